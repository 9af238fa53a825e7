/*
 * Checks, on real widgets, how collection rules and store locations reach the screen and how rule
 * values are read back. A rule row is tested alone first, through a table of value and caption
 * pairs. The fixtures then build a chain of view table, data set model and frame, so a record put
 * into the table has to travel the whole chain before a widget is read. The conditions frame must
 * also be told to reload after its record changes, which its fixture does in one helper. The
 * location tests bind their own frames to a single shared record.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include "Control.ConditionRules.h"
#include "Frame.Collection.Conditions.h"
#include "Frame.Collection.Details.h"
#include "Frame.Location.Details.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.Bind.Editors.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Shopify.ViewModel.CollectionProducts.h"
#include "Shopify.ViewModel.Records.h"

namespace {
// One pair of stored values and the captions the two boxes must show for them. Column and relation
// are judged apart, so a case may expect one box to be filled and the other to stay empty.
struct TRuleChoiceCase
{
    const char *Name;
    const char *Column;
    const char *Relation;
    const char *ShownColumn; // the chosen item's text; empty when none is chosen
    const char *ShownRelation;
};

// GoogleTest finds this overload by the type of its argument and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const TRuleChoiceCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiConditionRules : public ::testing::TestWithParam<TRuleChoiceCase>
{
};

// Sets both values, then checks the captions and the values read back. An empty expected caption
// also means that the getter must return an empty string, so an unmatched value is not handed
// back.
TEST_P(GuiConditionRules, ChoosesTheItemOfTheExactValue)
{
    const TRuleChoiceCase &c = GetParam();
    TConditionRules row;
    row.SetColumn(QString::fromUtf8(c.Column));
    row.SetRelation(QString::fromUtf8(c.Relation));
    EXPECT_EQ(row.ColumnBox()->currentText(), QString::fromUtf8(c.ShownColumn));
    EXPECT_EQ(row.RelationBox()->currentText(), QString::fromUtf8(c.ShownRelation));
    // What is read back is the value, never the shared display text.
    EXPECT_EQ(row.Column(), c.ShownColumn[0] ? QString::fromUtf8(c.Column) : QString());
    EXPECT_EQ(row.Relation(), c.ShownRelation[0] ? QString::fromUtf8(c.Relation) : QString());
}

// Two columns share the caption "Compare at price": IS_PRICE_REDUCED and VARIANT_COMPARE_AT_PRICE.
// Choosing by caption would mix them up, so the read-back check on Column() tells them apart. In
// UnknownColumn the column finds no item while STARTS_WITH still gives "starts with".
// OtherLetterCase holds the match to exact case: "title" must not find TITLE.
INSTANTIATE_TEST_SUITE_P(
    Values, GuiConditionRules,
    ::testing::Values(TRuleChoiceCase{"Title", "TITLE", "EQUALS", "Product title", "is equal to"},
                      TRuleChoiceCase{"PriceReduced", "IS_PRICE_REDUCED", "IS_SET",
                                      "Compare at price", "is not empty"},
                      TRuleChoiceCase{"CompareAtPrice", "VARIANT_COMPARE_AT_PRICE", "IS_NOT_SET",
                                      "Compare at price", "is empty"},
                      TRuleChoiceCase{"VariantTitle", "VARIANT_TITLE", "NOT_CONTAINS",
                                      "Variant\u2019s title", "does not contain"},
                      TRuleChoiceCase{"UnknownColumn", "VARIANT_SKU", "STARTS_WITH", "",
                                      "starts with"},
                      TRuleChoiceCase{"OtherLetterCase", "title", "is_set", "", ""}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(GuiConditionRulesRow, RowKeepsItsHeightAndSharesTheWidthLeftByTheDeleteButton)
{
    // The row is made 636 wide and each box must come out at 200, which leaves 236 for the rest of
    // the row. The events are processed first so that the layout has settled before the widths are
    // read.
    TConditionRules row;
    row.resize(636, 50);
    row.show();
    QApplication::processEvents();
    EXPECT_EQ(row.height(), TConditionRules::RowHeight);
    EXPECT_EQ(row.ColumnBox()->width(), 200);
    EXPECT_EQ(row.RelationBox()->width(), 200);
    // The edit refuses typing, yet SetCondition must still fill it from code.
    EXPECT_TRUE(row.ConditionEdit()->isReadOnly());
    row.SetCondition(QStringLiteral("shirt"));
    EXPECT_EQ(row.Condition(), QStringLiteral("shirt"));
}

// A collections view table with one row and the conditions frame bound to it.
class GuiCollectionConditions : public ::testing::Test
{
protected:
    // Each step needs the one before it: the table must exist for the model to wrap it, and the
    // frame must be constructed before it is bound. The frame is shown because isVisible() is
    // false for any child of a hidden window.
    void SetUp() override
    {
        FData = qel::MakeViewData({{"id", TFieldType::ftWideString, 64},
                                   {"sortOrder", TFieldType::ftWideString, 20},
                                   {"ruleSet", TFieldType::ftWideMemo}});
        FData->Open();
        FSource = std::make_unique<TQelDataSetModel>(FData.get());
        FFrame = std::make_unique<TFrameCollectionConditions>();
        FFrame->AfterConstruction();
        FFrame->SetBindSourceDB(FSource.get());
        FFrame->resize(900, 500);
        FFrame->Show();
    }
    // Replaces the only record, then lets the view model parse its rule set and passes the refresh
    // message to the frame by hand. The rules must be loaded before the message goes out, as the
    // frame is to show the new ones. The closing event run lets layouts settle before positions
    // and widths are read.
    void ShowCollection(const QString &ARuleSet)
    {
        FData->EmptyDataSet();
        FData->AppendRecord(
            {QStringLiteral("gid://shopify/Collection/1"), QStringLiteral("MANUAL"), ARuleSet});
        FFrame->ViewModel()->LoadRuleSet();
        FFrame->OnViewModelMessaging(FFrame->ViewModel(), qel::vmRefreshed, nullptr);
        QApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the frame goes first, then the model it is bound
    // to, then the table under the model. Keep this order of declaration.
    std::unique_ptr<TQelDataSet> FData;
    std::unique_ptr<TQelDataSetModel> FSource;
    std::unique_ptr<TFrameCollectionConditions> FFrame;
};

TEST_F(GuiCollectionConditions, SmartCollectionShowsItsRulesAndItsChoice)
{
    // The adjacent raw strings join into one JSON text with three rules. The last one names a
    // column that the box does not offer.
    ShowCollection(
        QStringLiteral(R"({"appliedDisjunctively":true,"rules":[)"
                       R"({"column":"TAG","relation":"EQUALS","condition":"summer"},)"
                       R"({"column":"VARIANT_WEIGHT","relation":"GREATER_THAN","condition":"2"},)"
                       R"({"column":"SOMETHING_NEW","relation":"IS_SET","condition":""}]})"));
    EXPECT_TRUE(FFrame->LayoutConditions()->isVisible());
    EXPECT_FALSE(FFrame->LayoutSearch()->isVisible());
    EXPECT_TRUE(FFrame->RadioAny()->isChecked());
    EXPECT_FALSE(FFrame->RadioAll()->isChecked());
    const QList<TConditionRules *> rows = FFrame->RuleRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->ColumnBox()->currentText(), QStringLiteral("Product tag"));
    EXPECT_EQ(rows[0]->Condition(), QStringLiteral("summer"));
    // Rows are placed at a fixed pitch, so the distance between neighbours is compared, not their
    // absolute positions.
    EXPECT_EQ(rows[1]->y() - rows[0]->y(), TFrameCollectionConditions::RuleStep);
    EXPECT_EQ(rows[2]->y() - rows[1]->y(), TFrameCollectionConditions::RuleStep);
    EXPECT_EQ(rows[1]->Relation(), QStringLiteral("GREATER_THAN"));
    // The unknown column still gets a row, so the row count matches the rule count, but its column
    // reads back as empty.
    EXPECT_EQ(rows[2]->Column(), QString());

    // The next collection's rules replace these; "all" follows a conjunctive set.
    ShowCollection(QStringLiteral(
        R"({"appliedDisjunctively":false,"rules":[{"column":"TITLE","relation":"CONTAINS",)"
        R"("condition":"hat"}]})"));
    EXPECT_TRUE(FFrame->RadioAll()->isChecked());
    EXPECT_EQ(FFrame->RuleRows().size(), 1);
}

TEST_F(GuiCollectionConditions, ManualCollectionShowsTheSearchInsteadOfRules)
{
    // The JSON text null stands for a collection without rules.
    ShowCollection(QStringLiteral("null"));
    EXPECT_FALSE(FFrame->LayoutConditions()
                     ->findChild<QWidget *>(QStringLiteral("lConditionsArea"))
                     ->isVisible());
    EXPECT_TRUE(FFrame->LayoutSearch()->isVisible());
    EXPECT_TRUE(FFrame->RuleRows().isEmpty());
    // Each side takes half the frame.
    EXPECT_EQ(FFrame->LayoutSearch()->width(), 450);
    // The frame was made 900 wide in SetUp, hence 450 for each side.
    EXPECT_EQ(FFrame->LayoutConditions()->width(), 450);
}

TEST_F(GuiCollectionConditions, SearchEditKeysEmptyTheResults)
{
    // A null rule set text also has to leave the search usable.
    ShowCollection(QString());
    QLineEdit *edit = FFrame->SearchEdit();
    QListWidget *results = FFrame->SearchList();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("shirts"));
    // The result is put in by hand, so the key alone must account for the list becoming empty.
    AddListBoxItem(results, QStringLiteral("Shirt"), QStringLiteral("ACTIVE"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(results->count(), 0);
    // Backspace still edits the text.
    EXPECT_EQ(edit->text(), QStringLiteral("shirt"));

    // The list is filled again because Backspace emptied it. Escape must clear both the list and
    // the remaining text "shirt".
    AddListBoxItem(results, QStringLiteral("Shirt"), QStringLiteral("ACTIVE"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(results->count(), 0);
    EXPECT_TRUE(edit->text().isEmpty());
}

// The locations view table with one location.
class GuiLocationFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done before the tests build their grids, which read their rows' inline editors later.
        qel::RegisterBindEditors();
        using T = TFieldType;
        FData = qel::MakeViewData({{"id", T::ftWideString, 128},
                                   {"name", T::ftWideString, 255},
                                   {"isActive", T::ftBoolean},
                                   {"activatable", T::ftBoolean},
                                   {"addressVerified", T::ftBoolean},
                                   {"deactivatable", T::ftBoolean},
                                   {"deactivatedAt", T::ftDateTime},
                                   {"deletable", T::ftBoolean},
                                   {"fulfillsOnlineOrders", T::ftBoolean},
                                   {"hasActiveInventory", T::ftBoolean},
                                   {"hasUnfulfilledOrders", T::ftBoolean},
                                   {"shipsInventory", T::ftBoolean},
                                   {"legacyResourceId", T::ftLargeint},
                                   {"city", T::ftWideString, 128},
                                   {"province", T::ftWideString, 128}});
        FData->Open();
        // Values go by position, in the order of the fields above. The flags are a mix of true and
        // false, so that a row bound to the wrong field has a chance to show up.
        FData->AppendRecord({QStringLiteral("gid://shopify/Location/7"), QStringLiteral("Depot"),
                             false, true, true, false, QStringLiteral("2023-02-01T10:00:00Z"), true,
                             false, true, false, true, qint64(7), QStringLiteral("Leeds"),
                             QStringLiteral("West Yorkshire")});
        FSource = std::make_unique<TQelDataSetModel>(FData.get());
    }

    std::unique_ptr<TQelDataSet> FData;
    std::unique_ptr<TQelDataSetModel> FSource;
};

// Gives true only for a ticked TQelCheckBox; a row with another kind of editor counts as not
// ticked. The row itself must exist, as it is used without a test.
bool Checked(TCustomKeyVerticalGrid *AGrid, const char *AKey)
{
    auto *box =
        qobject_cast<TQelCheckBox *>(AGrid->GetRow(QString::fromLatin1(AKey))->InlineEditor());
    return box && box->IsChecked();
}

TEST_F(GuiLocationFrames, EveryDetailRowShowsItsFieldReadOnly)
{
    TFrameLocationDetails frame;
    frame.AfterConstruction();
    frame.SetBindSourceDB(FSource.get());
    TQelKeyVerticalGrid *grid = frame.Grid();
    // Without the show-IDs setting the rows start at the name.
    ASSERT_FALSE(grid->Rows().isEmpty());
    EXPECT_EQ(grid->Rows().first()->TagString(), QStringLiteral("name"));
    // Twelve is the table's fifteen fields less id, city and province.
    EXPECT_EQ(grid->Rows().size(), 12);
    EXPECT_EQ(grid->GetRowValue(QStringLiteral("name")), QVariant(QStringLiteral("Depot")));
    // Only the presence of a text is checked, as its date format is not fixed here.
    EXPECT_FALSE(grid->GetRowValue(QStringLiteral("deactivatedAt")).toString().isEmpty());
    EXPECT_EQ(grid->GetRowValue(QStringLiteral("legacyResourceId")).toString(),
              QStringLiteral("7"));
    EXPECT_FALSE(Checked(grid, "isActive"));
    EXPECT_TRUE(Checked(grid, "activatable"));
    EXPECT_TRUE(Checked(grid, "addressVerified"));
    EXPECT_TRUE(Checked(grid, "deletable"));
    EXPECT_TRUE(Checked(grid, "hasActiveInventory"));
    EXPECT_TRUE(Checked(grid, "shipsInventory"));
    EXPECT_FALSE(Checked(grid, "hasUnfulfilledOrders"));
    for (TQelVerticalGridRow *row : grid->Rows())
        EXPECT_TRUE(row->AbsoluteReadOnly()) << row->TagString().toStdString();

    // A location without a deactivation date shows an empty row.
    FData->Edit();
    // The frame stays bound during this edit, so the posted change must reach the existing grid
    // without binding it again.
    FData->FieldByName(QStringLiteral("deactivatedAt"))->Clear();
    FData->Post();
    EXPECT_TRUE(grid->GetRowValue(QStringLiteral("deactivatedAt")).toString().isEmpty());
}

// Uses the same record as the details test, but through the address frame, whose rows hold the
// province and city.
TEST_F(GuiLocationFrames, AddressRowsFollowTheRecord)
{
    TFrameLocationAddress frame;
    frame.AfterConstruction();
    frame.SetBindSourceDB(FSource.get());
    EXPECT_EQ(frame.Grid()->GetRow(QStringLiteral("province"))->Text(),
              QStringLiteral("Provience"));
    EXPECT_EQ(frame.Grid()->GetRowValue(QStringLiteral("city")), QVariant(QStringLiteral("Leeds")));
    EXPECT_EQ(frame.DisplayName(), QStringLiteral("Address"));
}
} // namespace
