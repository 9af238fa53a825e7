/*
 * Checks the mass changer, which takes change rules from lines of field, action and input,
 * previews the results and hands them to a mass save. The fixture gives TViewMassChanger a view
 * model with three fixed records and answers its questions through a replaced dialog function that
 * also records them. A test adds fields, calls Init(), fills lines, then builds the preview or
 * applies the rules, and reads the outcome from the preview table, the grids or the values the
 * model kept. A refused rule shows as a recorded question and a false result.
 */
#include <memory>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "MassChanger.Fields.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.Registration.h"
#include "Shopify.Edit.Rows.h"
#include "Shopify.ViewModel.h"
#include "View.MassChanger.h"

namespace {

using TClass = TQelMassChangerFieldActionClass;

// Three records served at once (no store behind them); what the mass save receives is kept.
class TRecordsViewModel final : public TViewModelChanges
{
public:
    // SaveMass() and DoRefresh() fill these members, so a test can see what the view passed to the
    // model. SavedRows is appended to, not cleared, so a second save would add its rows after the
    // first.
    QStringList SavedFields;
    std::vector<QVariantMap> SavedRows;
    QStringList LoadedSelection;

    void SaveMass(TQelDataSet *ADataSet, const QStringList &AFields) override
    {
        SavedFields = AFields;
        ADataSet->First();
        while (!ADataSet->Eof()) {
            QVariantMap row;
            row[QStringLiteral("id")] = ADataSet->FieldByName(QStringLiteral("id"))->Value();
            for (const QString &name : AFields)
                row[name] = ADataSet->FieldByName(name)->Value();
            SavedRows.push_back(row);
            ADataSet->Next();
        }
    }

protected:
    std::unique_ptr<TQelDataSet> CreateViewData() override
    {
        auto data = std::make_unique<TQelDataSet>();
        data->AddField(QStringLiteral("id"), TFieldType::ftString, 255);
        data->AddField(QStringLiteral("title"), TFieldType::ftString, 255);
        data->AddField(QStringLiteral("price"), TFieldType::ftFloat);
        return data;
    }
    void DoRefresh(const TModelArgs &) override
    {
        LoadedSelection = SelectedIDsAsStrArray();
        TQelDataSet *data = ViewData();
        if (!data->Active())
            data->Open();
        // A repeated refresh would otherwise add p1 to p3 a second time.
        data->EmptyDataSet();
        data->AppendRecord({QStringLiteral("p1"), QStringLiteral("Shirt"), 10.0});
        // The empty title lets the rule cases tell a check on the new value from a check on the
        // stored one: appending "!" gives "!", while appending nothing leaves it empty.
        data->AppendRecord({QStringLiteral("p2"), QString(), 20.0});
        data->AppendRecord({QStringLiteral("p3"), QStringLiteral("Cap"), 30.0});
        data->First();
    }
};

class GuiMassChanger : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qel::RegisterLibraryClasses();
        // The previous function is kept for TearDown(). The new one reads FAnswer when asked, so a
        // test can change the reply between two questions.
        FSavedDialog = qel::SetDialogFunction([this](const qel::TDialogRequest &ARequest) {
            FQuestions << ARequest.Message;
            return FAnswer;
        });
        FView = std::make_unique<TViewMassChanger>();
        auto model = std::make_unique<TRecordsViewModel>();
        // Taken before the move, since the view owns the model afterwards. The pointer is valid
        // until TearDown() resets FView.
        FModel = model.get();
        FView->AddModel(std::move(model),
                        {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")});
    }
    void TearDown() override
    {
        FView.reset();
        qel::SetDialogFunction(FSavedDialog);
    }

    // Title (required, text) and price (required, numeric) as the launchers declare them.
    void AddRecordFields()
    {
        // SetRule() picks actions by index: 0 is Set to and 1 is Replace, so here Append is 2 and
        // Prepend is 3. For price the listed classes follow in the same way, from 2 for an
        // increase by value to 5 for a decrease by percent.
        FView->AddField(
            QStringLiteral("title"),
            TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowEditProperties>())
                .SetCaption(QStringLiteral("Title"))
                .SetRequired(),
            {TClass::Of<TFieldActionAppend>(), TClass::Of<TFieldActionPrepend>()});
        FView->AddField(
            QStringLiteral("price"), PriceRowParams(QStringLiteral("Price")).SetRequired(),
            {TClass::Of<TFieldActionIncreaseByValue>(), TClass::Of<TFieldActionDecreaseByValue>(),
             TClass::Of<TFieldActionIncreaseByPercent>(),
             TClass::Of<TFieldActionDecreaseByPercent>()});
        FView->Init();
    }

    // The line's field and action by name and index, its editors filled with AInputs.
    static void SetRule(TItemRuleRow *ALine, const QString &AField, int AAction,
                        const QStringList &AInputs)
    {
        // ASSERT_ macros return from this helper, not from the calling test, so the test goes on
        // after a failure here.
        ASSERT_TRUE(ALine->SelectField(AField)) << AField.toStdString();
        ALine->SelectAction(AAction);
        ASSERT_NE(ALine->FieldAction(), nullptr);
        const QList<QWidget *> &boxes = ALine->FieldAction()->ValueBoxList();
        // Surplus inputs or boxes are skipped. Replace takes two inputs, the text to find and then
        // its replacement.
        for (int i = 0; i < AInputs.size() && i < boxes.size(); ++i)
            qobject_cast<QLineEdit *>(boxes.at(i))->setText(AInputs.at(i));
    }

    QStringList Offered(TItemRuleRow *ALine) const
    {
        QStringList result;
        for (int i = 0; i < ALine->FieldBox()->count(); ++i)
            result << ALine->FieldBox()->itemText(i);
        return result;
    }

    static QStringList ColumnFields(TQelGrid *AGrid)
    {
        QStringList result;
        for (const TQelGridColumn *column : AGrid->Model()->Columns())
            result << column->FieldName();
        return result;
    }

    // Despite the name it reads any preview column: price gives the new value, price_old the one
    // before the rule.
    QVariant NewValue(int ARow, const QString &AField) const
    {
        TQelDataSet *table = FView->PreviewTable();
        return table->RowValue(ARow, table->FieldByName(AField)->Index());
    }

    std::unique_ptr<TViewMassChanger> FView;
    TRecordsViewModel *FModel = nullptr;
    QStringList FQuestions;
    TModalResult FAnswer = mrYes;
    qel::TDialogFunction FSavedDialog;
};

TEST_F(GuiMassChanger, EachFieldHasOneLineAtMost)
{
    AddProductMassFields(*FView);
    FView->Init();
    ASSERT_EQ(FView->Fields().size(), 8u);
    TItemRuleRow *first = FView->Lines().at(0);
    EXPECT_FALSE(first->ButtonClear()->isEnabled());
    EXPECT_FALSE(FView->ActionPreview()->isEnabled());
    ASSERT_TRUE(first->SelectField(QStringLiteral("title")));
    EXPECT_TRUE(FView->ActionPreview()->isEnabled());
    EXPECT_TRUE(first->ActionBox()->isVisibleTo(first));
    EXPECT_EQ(first->ActionBox()->itemText(0), QStringLiteral("Set to"));
    EXPECT_EQ(first->ActionBox()->itemText(1), QStringLiteral("Replace"));

    // One line exists already, so seven more make eight, one for each field; after that no further
    // line can be added.
    for (int i = 1; i < 8; ++i) {
        EXPECT_TRUE(FView->ActionAddLine()->isEnabled()) << i;
        FView->ActionAddLine()->trigger();
    }
    const QList<TItemRuleRow *> lines = FView->Lines();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_FALSE(FView->ActionAddLine()->isEnabled());
    EXPECT_TRUE(first->ButtonClear()->isEnabled());
    // A field chosen in one line disappears from another line's list but stays in its own, where
    // it is the current selection.
    EXPECT_FALSE(Offered(lines.at(1)).contains(QStringLiteral("Title")));
    EXPECT_TRUE(Offered(first).contains(QStringLiteral("Title")));
    ASSERT_TRUE(lines.at(1)->SelectField(QStringLiteral("vendor")));
    EXPECT_FALSE(Offered(lines.at(2)).contains(QStringLiteral("Vendor")));
    EXPECT_FALSE(lines.at(2)->SelectField(QStringLiteral("title")));
}

TEST_F(GuiMassChanger, ClearAllAsksAndLeavesOneEmptyLine)
{
    AddRecordFields();
    FView->Lines().at(0)->SelectField(QStringLiteral("title"));
    FView->AddLine();
    FAnswer = mrNo;
    FView->ActionClearAll()->trigger();
    EXPECT_EQ(FView->Lines().size(), 2);

    FAnswer = mrYes;
    FView->ActionClearAll()->trigger();
    EXPECT_EQ(FQuestions, QStringList(2, QStringLiteral("Do you want to clear all lines?")));
    ASSERT_EQ(FView->Lines().size(), 1);
    EXPECT_EQ(FView->Lines().at(0)->Config(), nullptr);
    EXPECT_EQ(Offered(FView->Lines().at(0)).size(), 2);
}

TEST_F(GuiMassChanger, AClearedLineGoesAfterItsClick)
{
    AddRecordFields();
    FView->AddLine();
    TItemRuleRow *second = FView->Lines().at(1);
    second->SelectField(QStringLiteral("price"));
    second->ButtonClear()->click();
    // The line is still there right after the click, because deleting it at once would destroy the
    // button while its own signal is running. processEvents() then carries out the removal, after
    // which second must not be used.
    EXPECT_EQ(FView->Lines().size(), 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(FView->Lines().size(), 1);
    EXPECT_TRUE(Offered(FView->Lines().at(0)).contains(QStringLiteral("Price")));
    EXPECT_TRUE(FView->ActionAddLine()->isEnabled());
}

struct TRuleCase
{
    const char *Name;
    const char *Field;
    int Action; // index among the field's actions: Set to, Replace, then the extra ones
    QStringList Inputs;
    bool Refused;
    QVariantList NewValues; // of the three records, when not refused
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TRuleCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TRuleCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// GuiMassChanger already derives from Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class GuiMassChangerRules : public GuiMassChanger, public ::testing::WithParamInterface<TRuleCase>
{
};

TEST_P(GuiMassChangerRules, RequiredFieldsAndComputedValues)
{
    const TRuleCase &rule = GetParam();
    AddRecordFields();
    SetRule(FView->Lines().at(0), QString::fromLatin1(rule.Field), rule.Action, rule.Inputs);
    const bool built = FView->BuildPreview();
    EXPECT_EQ(built, !rule.Refused);
    const QString caption = QString::fromLatin1(rule.Field) == QLatin1String("title")
                                ? QStringLiteral("Title")
                                : QStringLiteral("Price");
    // A refused rule must ask exactly once, naming the caption rather than the field name, and has
    // no values to compare.
    if (rule.Refused) {
        EXPECT_EQ(FQuestions,
                  QStringList(QStringLiteral("The \"%1\" field can't be empty.").arg(caption)));
        return;
    }
    EXPECT_TRUE(FQuestions.isEmpty()) << FQuestions.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(FView->PreviewTable()->RecordCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const QVariant value = NewValue(row, QString::fromLatin1(rule.Field));
        const QVariant &expected = rule.NewValues.at(row);
        // Integers in the table stand for numeric results. They are compared with a tolerance
        // because 10 percent on top of 10.0 need not come out as exactly 11 in floating point.
        if (expected.typeId() == QMetaType::Int)
            EXPECT_NEAR(value.toDouble(), expected.toDouble(), 1e-9) << row;
        else
            EXPECT_EQ(value.toString(), expected.toString()) << row;
    }
}

// What counts is the resulting value, not the input alone: replacing Shirt with nothing would
// empty the title of p1. Prices 10, 20 and 30 raised by 10 percent give 11, 22 and 33.
const TRuleCase KRuleCases[] = {
    {"SetToEmptyTitleIsRefused", "title", 0, {QString()}, true, {}},
    {"SetToTitle",
     "title",
     0,
     {QStringLiteral("Hat")},
     false,
     {QStringLiteral("Hat"), QStringLiteral("Hat"), QStringLiteral("Hat")}},
    {"ReplaceWithNothingIsRefused", "title", 1, {QStringLiteral("Shirt"), QString()}, true, {}},
    {"AppendChecksEveryNewTitle",
     "title",
     2,
     {QStringLiteral("!")},
     false,
     {QStringLiteral("Shirt!"), QStringLiteral("!"), QStringLiteral("Cap!")}},
    {"AppendingNothingToAnEmptyTitleIsRefused", "title", 2, {QString()}, true, {}},
    {"IncreasePriceByTenPercent", "price", 4, {QStringLiteral("10")}, false, {11, 22, 33}},
    {"SetToEmptyPriceIsRefused", "price", 0, {QString()}, true, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, GuiMassChangerRules, ::testing::ValuesIn(KRuleCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(GuiMassChanger, PreviewShowsOldAndNewValuesSideBySide)
{
    AddRecordFields();
    SetRule(FView->Lines().at(0), QStringLiteral("price"), 4, {QStringLiteral("10")});
    FView->ActionPreview()->trigger();
    EXPECT_EQ(FView->TabControl()->currentIndex(), 1);
    EXPECT_EQ(FModel->LoadedSelection,
              (QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")}));
    // Without a title rule the left grid names each record.
    EXPECT_EQ(ColumnFields(FView->GridOLD()),
              (QStringList{QStringLiteral("Title"), QStringLiteral("price_old")}));
    EXPECT_EQ(ColumnFields(FView->GridNEW()), QStringList(QStringLiteral("price")));
    EXPECT_DOUBLE_EQ(NewValue(0, QStringLiteral("price_old")).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(NewValue(0, QStringLiteral("price")).toDouble(), 11.0);
    EXPECT_EQ(NewValue(0, QStringLiteral("Title")).toString(), QStringLiteral("Shirt"));

    // The grids follow each other by row, in both directions. Columns cannot be matched, since the
    // left grid has two here and the right one.
    FView->GridNEW()->setCurrentIndex(FView->GridNEW()->Model()->index(2, 0));
    EXPECT_EQ(FView->GridOLD()->currentIndex().row(), 2);
    FView->GridOLD()->setCurrentIndex(FView->GridOLD()->Model()->index(1, 1));
    EXPECT_EQ(FView->GridNEW()->currentIndex().row(), 1);

    FView->AddLine();
    SetRule(FView->Lines().at(1), QStringLiteral("title"), 2, {QStringLiteral("!")});
    ASSERT_TRUE(FView->BuildPreview());
    // Now that a title rule exists, title_old takes the place of the separate Title column, and
    // title comes before price although its line was added second.
    EXPECT_EQ(ColumnFields(FView->GridOLD()),
              (QStringList{QStringLiteral("title_old"), QStringLiteral("price_old")}));
    EXPECT_EQ(ColumnFields(FView->GridNEW()),
              (QStringList{QStringLiteral("title"), QStringLiteral("price")}));
}

TEST_F(GuiMassChanger, ApplyHandsTheNewValuesToTheMassSave)
{
    AddRecordFields();
    FView->AddLine();
    // Action 2 adds the value 5, so 10 becomes 15 and 30 becomes 35; action 3 on the next line
    // puts "New " in front of each title.
    SetRule(FView->Lines().at(0), QStringLiteral("price"), 2, {QStringLiteral("5")});
    SetRule(FView->Lines().at(1), QStringLiteral("title"), 3, {QStringLiteral("New ")});
    ASSERT_TRUE(FView->ApplyActions());
    // In the order of the configured fields, not of the lines.
    EXPECT_EQ(FModel->SavedFields, (QStringList{QStringLiteral("title"), QStringLiteral("price")}));
    ASSERT_EQ(FModel->SavedRows.size(), 3u);
    EXPECT_EQ(FModel->SavedRows[0][QStringLiteral("title")].toString(),
              QStringLiteral("New Shirt"));
    EXPECT_DOUBLE_EQ(FModel->SavedRows[0][QStringLiteral("price")].toDouble(), 15.0);
    EXPECT_EQ(FModel->SavedRows[2][QStringLiteral("id")].toString(), QStringLiteral("p3"));
    EXPECT_DOUBLE_EQ(FModel->SavedRows[2][QStringLiteral("price")].toDouble(), 35.0);
}

TEST_F(GuiMassChanger, ARefusedRuleSavesNothing)
{
    AddRecordFields();
    SetRule(FView->Lines().at(0), QStringLiteral("title"), 0, {QString()});
    EXPECT_FALSE(FView->ApplyActions());
    // Both stay empty because the refusal ends the apply before SaveMass() is called; SavedFields
    // would otherwise hold title.
    EXPECT_TRUE(FModel->SavedFields.isEmpty());
    EXPECT_TRUE(FModel->SavedRows.empty());
}

} // namespace
