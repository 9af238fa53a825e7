/*
 * Drives the vertical grid's row editors through their properties objects: a widget is created,
 * handed over with SetEditor and prepared by InitEditor, then fed keys or SetValue, and the
 * outcome is read from Value. Number rows run from a table of typed texts, ended once by Enter and
 * once by CommitOpenEditors, with the same result expected. The default locale and the default
 * text alignment are shared by the whole process, so tests that change them do so before the
 * editor is made and reset them afterwards.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include "Qel.FMX.ComboEdit.Style.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.FMX.TokenEdit.h"
#include "Qel.FMX.VerticalGrid.TokenProperties.h"
#include "Qel.FMX.VerticalGrid.h"

namespace {
// A properties object with its editor made and prepared, as a row does it.
template <typename TProperties> struct TRowEditor
{
    // The editor must exist before it can be handed to the other calls. Members are destroyed in
    // reverse order, so Properties goes before Host, the widget passed to CreateEditor.
    TRowEditor()
    {
        Editor = Properties.CreateEditor(&Host);
        Properties.SetEditor(Editor);
        Properties.InitEditor(Editor);
        Properties.EditorApplyStyleLookup(Editor);
    }
    QWidget Host;
    TProperties Properties;
    QWidget *Editor = nullptr;
};

struct NumCase
{
    const char *Name;
    const char *Locale;
    bool Float;
    const char *Typed;
    const char *Shown;
    QVariant Value;
};

void PrintTo(const NumCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiNumRow : public ::testing::TestWithParam<NumCase>
{
protected:
    void SetUp() override
    {
        // Set before the editor is made, as the locale decides the decimal sign: under de_DE,
        // 1,5+1 is a sum and shows 2,5.
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().Locale)));
        if (GetParam().Float)
            FProperties = std::make_unique<TVerticalGridRowFloatEditProperties>();
        else
            FProperties = std::make_unique<TVerticalGridRowIntEditProperties>();
        FEdit = qobject_cast<QLineEdit *>(FProperties->CreateEditor(&FHost));
        ASSERT_NE(FEdit, nullptr);
        FProperties->SetEditor(FEdit);
        FProperties->InitEditor(FEdit);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QWidget FHost;
    std::unique_ptr<TVerticalGridRowNumEditProperties> FProperties;
    QLineEdit *FEdit = nullptr;
};

TEST_P(GuiNumRow, EnterWorksOutTheSum)
{
    const NumCase &c = GetParam();
    QTest::keyClicks(FEdit, QString::fromUtf8(c.Typed));
    QTest::keyClick(FEdit, Qt::Key_Return);
    EXPECT_EQ(FEdit->text(), QString::fromUtf8(c.Shown));
    EXPECT_EQ(FProperties->Value(), c.Value);
    // QVariant equality converts between number types, so 36 as a double would pass the line
    // above; comparing the type insists on qlonglong for the integer cases and double for the
    // float ones.
    EXPECT_EQ(FProperties->Value().typeId(), c.Value.typeId());
}

// Apply and its short-cut commit the open editors before they save: the focused row's entry
// is taken as Enter takes it, the focus left where it is.
TEST_P(GuiNumRow, CommittingTheFocusedEditorWorksOutTheSumAsEnterDoes)
{
    const NumCase &c = GetParam();
    FHost.show();
    QApplication::setActiveWindow(&FHost);
    FEdit->setFocus();
    // A widget gets the focus only in an active window, hence show and setActiveWindow first.
    ASSERT_EQ(QApplication::focusWidget(), FEdit);
    QTest::keyClicks(FEdit, QString::fromUtf8(c.Typed));
    // Taken after the input filter has worked: 4a2 is already 42 here, so the commit changes
    // nothing and no EditorDataEdited is expected, whereas 12*3 turning into 36 gives exactly one.
    const QString typed = FEdit->text();
    int edited = 0;
    QObject::connect(FProperties.get(), &TQelEditorConversion::EditorDataEdited,
                     [&](QWidget *AEditor) { edited += AEditor == FEdit ? 1 : 0; });
    CommitOpenEditors(&FHost);
    EXPECT_EQ(FEdit->text(), QString::fromUtf8(c.Shown));
    EXPECT_EQ(FProperties->Value(), c.Value);
    EXPECT_EQ(edited, typed == FEdit->text() ? 0 : 1);
    EXPECT_EQ(QApplication::focusWidget(), FEdit);
}

// An expression that cannot be worked out, 12* or 5/0, stays in the editor and Value returns it as
// a string; an empty editor gives an invalid QVariant, not 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuiNumRow,
    ::testing::Values(
        NumCase{"Product", "en_US", false, "12*3", "36", QVariant(qlonglong(36))},
        NumCase{"Incomplete", "en_US", false, "12*", "12*", QVariant(QStringLiteral("12*"))},
        NumCase{"Empty", "en_US", false, "", "", QVariant()},
        NumCase{"LettersFiltered", "en_US", false, "4a2", "42", QVariant(qlonglong(42))},
        NumCase{"CommaLocaleSum", "de_DE", true, "1,5+1", "2,5", QVariant(2.5)},
        NumCase{"CommaLocaleFloat", "de_DE", true, "0,25", "0,25", QVariant(0.25)},
        NumCase{"DivisionByZeroStays", "en_US", false, "5/0", "5/0",
                QVariant(QStringLiteral("5/0"))}),
    [](const ::testing::TestParamInfo<NumCase> &AInfo) { return AInfo.param.Name; });

TEST(GuiNumRow, WithoutAllowCalcNoOperatorsGetIn)
{
    TRowEditor<TVerticalGridRowIntEditProperties> row;
    row.Properties.SetAllowCalc(false);
    auto *edit = qobject_cast<QLineEdit *>(row.Editor);
    QTest::keyClicks(edit, QStringLiteral("12*3"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("123"));
}

TEST(Arithmetic, Evaluates)
{
    double result = 0;
    // Products and quotients bind first: 2 + 12 - 2.5 is 11.5. A minus directly after an operator
    // is a sign, as the next expression shows.
    EXPECT_TRUE(qel::EvaluateArithmetic(QStringLiteral("2+3*4-10/4"), result));
    EXPECT_DOUBLE_EQ(result, 11.5);
    EXPECT_TRUE(qel::EvaluateArithmetic(QStringLiteral("-2*-3"), result));
    EXPECT_DOUBLE_EQ(result, 6);
    QString error;
    EXPECT_FALSE(qel::EvaluateArithmetic(QStringLiteral("1+"), result, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(qel::EvaluateArithmetic(QStringLiteral("1..2"), result));
}

TEST(GuiRowEditors, CheckBoxReadsBooleans)
{
    TRowEditor<TVerticalGridRowCheckBoxProperties> row;
    row.Properties.SetValue(QStringLiteral("True"));
    EXPECT_EQ(row.Properties.Value(), QVariant(true));
    // True was set just before, so reading false shows that unreadable text clears the box rather
    // than leaving it alone.
    row.Properties.SetValue(QStringLiteral("maybe"));
    EXPECT_EQ(row.Properties.Value(), QVariant(false));
    EXPECT_EQ(row.Properties.GetEditorMargins(), QMargins(8, 1, 1, 1));
}

TEST(GuiRowEditors, ComboBoxSelectsOnlyItsItems)
{
    TRowEditor<TVerticalGridRowComboBoxProperties> row;
    auto *box = qobject_cast<QComboBox *>(row.Editor);
    box->addItems({QStringLiteral("Active"), QStringLiteral("Draft")});
    row.Properties.SetValue(QStringLiteral("Draft"));
    EXPECT_EQ(row.Properties.Value(), QVariant(QStringLiteral("Draft")));
    // A text outside the list clears the selection, and Value is then an empty string, not the
    // rejected text.
    row.Properties.SetValue(QStringLiteral("Archived"));
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(row.Properties.Value(), QVariant(QString()));
}

TEST(GuiRowEditors, ComboEditTakesAnyText)
{
    TRowEditor<TVerticalGridRowComboEditProperties> row;
    auto *box = qobject_cast<QComboBox *>(row.Editor);
    box->addItems({QStringLiteral("Shirts"), QStringLiteral("Hats")});
    row.Properties.SetValue(QStringLiteral("Socks"));
    EXPECT_EQ(row.Properties.Value(), QVariant(QStringLiteral("Socks")));
}

TEST(GuiRowEditors, TokenRowKeepsEmptyPartsAndReadsWithout)
{
    TRowEditor<TVerticalGridRowTokenProperties> row;
    row.Properties.SetValue(QStringLiteral("red,green,,blue"));
    auto *edit = qobject_cast<TCustomTokenEdit *>(row.Editor);
    // Four tokens are held, the empty one between the two commas included; Value joins the three
    // that have text.
    EXPECT_EQ(edit->Count(), 4);
    EXPECT_EQ(row.Properties.Value(), QVariant(QStringLiteral("red,green,blue")));
}

TEST(GuiRowEditors, EditRowAlignmentOnlyWithTheDefault)
{
    {
        TRowEditor<TVerticalGridRowEditProperties> row;
        EXPECT_EQ(qobject_cast<QLineEdit *>(row.Editor)->alignment(), QLineEdit().alignment());
    }
    // The call returns a reference to the shared default. It is set before the row makes its
    // editor and cleared at the end, or edit rows made later would be aligned right too.
    qel::DefaultEditTextAlign() = Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter);
    TRowEditor<TVerticalGridRowEditProperties> row;
    EXPECT_EQ(qobject_cast<QLineEdit *>(row.Editor)->alignment(),
              Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    qel::DefaultEditTextAlign().Clear();
}

TEST(GuiRowEditors, HandlerMayShowTheValueItself)
{
    TRowEditor<TVerticalGridRowEditProperties> row;
    // Once the handler returns true the row leaves its upper-case text in place, and Value reads
    // that back from the editor.
    row.Properties.SetOnSetRowControlValue([](QWidget *AEditor, const QVariant &AValue) {
        qobject_cast<QLineEdit *>(AEditor)->setText(AValue.toString().toUpper());
        return true;
    });
    row.Properties.SetValue(QStringLiteral("hat"));
    EXPECT_EQ(row.Properties.Value(), QVariant(QStringLiteral("HAT")));
}
} // namespace
