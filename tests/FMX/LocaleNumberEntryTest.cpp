#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>
#include <QStyleOptionViewItem>
#include <QTest>

#include "LocaleTest.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.Model.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Editor.Conversion.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.Validator.h"
#include "Qel.FMX.VerticalGrid.h"

// Numbers typed into rows and cells, in whatever locale CTest runs the suite under: a text is
// read with the locale's decimal point, and one with its group separator is refused.
namespace {
using qeltest::InLocale;

struct TReadCase
{
    const char *Name;
    const char *Text; // "d" and "g" as in InLocale
    bool Read;
    QVariant Value;
};

const TReadCase cReadCases[] = {
    {"WholeNumber", "1999", true, qlonglong(1999)},
    {"DecimalPoint", "19d99", true, 19.99},
    {"NegativeDecimal", "-3d25", true, -3.25},
    {"GroupedIsNoNumber", "19g99", false, {}},
    {"GroupedThousands", "1g999d5", false, {}},
    {"Exponent", "1e5", false, {}},
    {"Sum", "12*3", false, {}},
    {"TwoPoints", "1d2d3", false, {}},
};

class LocaleNumberRead : public ::testing::TestWithParam<TReadCase>
{
protected:
    void SetUp() override { qeltest::AssertLocaleInEffect(); }
};

TEST_P(LocaleNumberRead, OnlyAPlainNumberInTheLocaleReads)
{
    const TReadCase &c = GetParam();
    QVariant value;
    ASSERT_EQ(qel::ReadLocaleNumber(InLocale(c.Text), value), c.Read)
        << InLocale(c.Text).toStdString();
    if (c.Read) {
        EXPECT_EQ(value, c.Value);
        // What is read prints back as the same text.
        EXPECT_EQ(qel::LocaleNumberText(value), InLocale(c.Text));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LocaleNumberRead, ::testing::ValuesIn(cReadCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(LocaleNumberText, HasNoGroupSeparators)
{
    qeltest::AssertLocaleInEffect();
    EXPECT_EQ(qel::LocaleNumberText(1234567.5), InLocale("1234567d5"));
    EXPECT_EQ(qel::LocaleNumberText(qlonglong(1999)), QStringLiteral("1999"));
    EXPECT_EQ(qel::LocaleNumberText(QVariant()), QString());
}

// A price row of a record editor linked to its field, as the variant details link it.
class LocaleNumberRow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qeltest::AssertLocaleInEffect();
        Data.AddField(QStringLiteral("price"), TFieldType::ftFloat);
        Data.Open();
        Data.AppendRecord({55.99});
        Data.First();
        Row = Grid.AddRow(TVerticalGridRowParams::Create(
                              RowPropertiesClass<TVerticalGridRowFloatEditProperties>())
                              .SetCaption(QStringLiteral("Price"))
                              .SetValue(0));
        ASSERT_NE(Row, nullptr);
        Edit = qobject_cast<QLineEdit *>(Row->InlineEditor());
        ASSERT_NE(Edit, nullptr);
        CreateLinkControlToField(&Bindings, QStringLiteral("price"), Edit, &Data);
        Validator.AddControl(Edit, {std::make_shared<TEditorDataValidator>(Edit)});
    }
    double Price() const { return Data.FieldByName(QStringLiteral("price"))->AsFloat(); }
    void Type(const QString &AText)
    {
        Edit->selectAll();
        QTest::keyClicks(Edit, AText);
    }

    TQelDataSet Data;
    TQelVerticalGrid Grid;
    TQelVerticalGridRow *Row = nullptr;
    QLineEdit *Edit = nullptr;
    TBindingsList Bindings;
    TQelValidator Validator;
};

TEST_F(LocaleNumberRow, TheStoredNumberIsShownInTheLocaleAndTakesInput)
{
    EXPECT_EQ(Edit->text(), InLocale("55d99"));
    // The row's own character filter lets the shown text in, so it can be edited.
    EXPECT_TRUE(Edit->hasAcceptableInput());
    Edit->setCursorPosition(int(Edit->text().size()));
    QTest::keyClick(Edit, Qt::Key_Backspace);
    EXPECT_EQ(Edit->text(), InLocale("55d9"));
    EXPECT_DOUBLE_EQ(Price(), 55.9);
}

TEST_F(LocaleNumberRow, ATypedDecimalIsStoredAsShown)
{
    Type(InLocale("24d5"));
    EXPECT_EQ(Edit->text(), InLocale("24d5"));
    EXPECT_DOUBLE_EQ(Price(), 24.5);
    EXPECT_TRUE(Validator.IsValid());
    // A post shows the field again: the merchant's text stays as typed.
    Data.Post();
    EXPECT_EQ(Edit->text(), InLocale("24d5"));
}

TEST_F(LocaleNumberRow, TheWorkedOutSumReachesTheField)
{
    Type(QStringLiteral("12*3"));
    QTest::keyClick(Edit, Qt::Key_Return);
    EXPECT_EQ(Edit->text(), QStringLiteral("36"));
    EXPECT_DOUBLE_EQ(Price(), 36);
    EXPECT_TRUE(Validator.IsValid());
}

TEST_F(LocaleNumberRow, TextThatIsNoNumberIsMarkedAndNotApplied)
{
    Type(QStringLiteral("7"));
    ASSERT_DOUBLE_EQ(Price(), 7);
    QTest::keyClicks(Edit, QStringLiteral("*"));
    QTest::keyClick(Edit, Qt::Key_Return);
    EXPECT_EQ(Edit->text(), QStringLiteral("7*"));
    EXPECT_DOUBLE_EQ(Price(), 7);
    EXPECT_FALSE(Validator.IsValid());
    QWidget *mark = Validator.ControlEffect(Edit);
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isHidden());
    // Fixed, the mark goes and the number is stored.
    QTest::keyClicks(Edit, QStringLiteral("2"));
    QTest::keyClick(Edit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(Price(), 14);
    EXPECT_TRUE(Validator.IsValid());
    EXPECT_TRUE(mark->isHidden());
}

struct TCellCase
{
    const char *Name;
    const char *Text; // "d" and "g" as in InLocale
    bool Written;
    QVariant Value;
};

const TCellCase cCellCases[] = {
    {"Decimal", "19d99", true, 19.99},
    {"Whole", "20", true, 20.0},
    {"StoreNotationOfAnotherLocaleIsRefused", "19g99", false, {}},
    {"GroupedThousandsAreRefused", "1g999d50", false, {}},
    {"MoreDecimalsThanTheCellIsRefused", "1d999", false, {}},
    {"OutOfRangeIsRefused", "3000000000", false, {}},
};

class LocaleNumberCell : public ::testing::TestWithParam<TCellCase>
{
protected:
    void SetUp() override { qeltest::AssertLocaleInEffect(); }
};

TEST_P(LocaleNumberCell, WritesTheTypedNumberOrNothing)
{
    const TCellCase &c = GetParam();
    TQelDataSet data;
    data.AddField(QStringLiteral("price"), TFieldType::ftFloat);
    data.Open();
    data.AppendRecord({55.5});
    TQelDataSetModel model(&data);
    qel::TNumberCell cell(nullptr, -qel::CurrencyCellLimit, qel::CurrencyCellLimit, 2);
    QWidget host;
    const QModelIndex index = model.index(0, 0);
    std::unique_ptr<QWidget> editor(cell.createEditor(&host, QStyleOptionViewItem(), index));
    cell.setEditorData(editor.get(), index);
    auto *edit = qobject_cast<QLineEdit *>(editor.get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), InLocale("55d5"));
    edit->clear();
    QTest::keyClicks(edit, InLocale(c.Text));
    ASSERT_EQ(edit->text(), InLocale(c.Text)) << "every separator gets in, to be judged whole";
    cell.setModelData(editor.get(), &model, index);
    EXPECT_EQ(data.FieldByName(QStringLiteral("price"))->Value(), c.Written ? c.Value : 55.5);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocaleNumberCell, ::testing::ValuesIn(cCellCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A text a number cell refuses on Enter is marked, and the hint beside it shows the form the
// cell takes in the locale; a text it takes is not marked.
struct THintCase
{
    const char *Name;
    int Decimals;
    const char *Text;    // "d" and "g" as in InLocale
    const char *Example; // the form the hint shows; nullptr: no mark
};

const THintCase cHintCases[] = {
    {"RefusedPriceShowsTheDecimalForm", 2, "15g5", "1234d56"},
    {"RefusedWholeNumberShowsTheWholeForm", 0, "15d5", "1234"},
    {"AcceptedPriceIsNotMarked", 2, "15d5", nullptr},
};

class LocaleNumberCellHint : public ::testing::TestWithParam<THintCase>
{
protected:
    void SetUp() override { qeltest::AssertLocaleInEffect(); }
};

TEST_P(LocaleNumberCellHint, MarksARefusedTextWithTheExpectedForm)
{
    const THintCase &c = GetParam();
    qel::TNumberCell cell(nullptr, -qel::CurrencyCellLimit, qel::CurrencyCellLimit, c.Decimals);
    QWidget host;
    host.resize(200, 60);
    // The editor is the cell's own, whatever it edits.
    QWidget *editor = cell.createEditor(&host, QStyleOptionViewItem(), QModelIndex());
    auto *edit = qobject_cast<QLineEdit *>(editor);
    ASSERT_NE(edit, nullptr);
    edit->setGeometry(10, 20, 80, 30);
    edit->installEventFilter(&cell);
    host.show();
    edit->setFocus();
    QTest::keyClicks(edit, InLocale(c.Text));
    QTest::keyClick(edit, Qt::Key_Return);
    QWidget *mark = cell.Validator()->ControlEffect(edit);
    EXPECT_EQ(mark && mark->isVisible(), c.Example != nullptr);
    EXPECT_EQ(cell.Validator()->IsHintOpen(), c.Example != nullptr);
    if (c.Example) {
        EXPECT_EQ(mark->geometry(), edit->rect());
        EXPECT_TRUE(cell.Validator()->ValidationHintText()->text().contains(
            QStringLiteral("(Ex: %1)").arg(InLocale(c.Example))))
            << cell.Validator()->ValidationHintText()->text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LocaleNumberCellHint, ::testing::ValuesIn(cHintCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
