/*
 * Tests TQelDataSetModel, the Qt item model over a TQelDataSet. Changes made on the data set must
 * reach the model as matching row and data signals, and edits made through the model must move the
 * data set's cursor and put it into edit state. The display tests compare two roles of one cell:
 * the display role follows the user's locale, while the edit role returns the stored value. Model
 * rows count from zero, whereas RecNo counts from one.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QDateTime>
#include <QLocale>

#include "LocaleTest.h"
#include "Qel.DataSet.Model.h"
#include "Qel.SysUtils.h"

namespace {
// Counts the model's signals and checks that rowCount always agrees with what was announced.
struct TModelWatch
{
    // The lambdas capture this and are connected without a context object, so destroying the watch
    // does not disconnect them. It must stay in place and alive as long as the model can emit
    // signals; the test declares it after the model and lets both go at its end.
    explicit TModelWatch(TQelDataSetModel &AModel) : Model(AModel)
    {
        // A reset does not say how many rows there are now, so the count is read afresh.
        // Insertions and removals are added up from the announced ranges instead, which exposes a
        // signal that doesn't fit rowCount().
        QObject::connect(&Model, &QAbstractItemModel::modelReset, [this] {
            ++Resets;
            Rows = Model.rowCount();
        });
        QObject::connect(&Model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex &, int AFirst, int ALast) {
                             // Both ends of the range are inclusive: first 2 and last 2 mean one
                             // row.
                             Rows += ALast - AFirst + 1;
                             ++Inserts;
                         });
        QObject::connect(&Model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex &, int AFirst, int ALast) {
                             Rows -= ALast - AFirst + 1;
                             ++Removes;
                         });
        QObject::connect(&Model, &QAbstractItemModel::dataChanged, [this] { ++Changes; });
        Rows = Model.rowCount();
    }
    TQelDataSetModel &Model;
    int Rows = 0, Resets = 0, Inserts = 0, Removes = 0, Changes = 0;
};

// Returns an open table with two records. It is handed out by pointer so that a test can destroy
// the data set before the model.
std::unique_ptr<TQelDataSet> MakeTable()
{
    auto t = std::make_unique<TQelDataSet>();
    t->AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
    t->AddField(QStringLiteral("title"), TFieldType::ftWideString, 255)
        ->SetDisplayLabel(QStringLiteral("Title"));
    t->AddField(QStringLiteral("tracked"), TFieldType::ftBoolean);
    t->Open();
    t->AppendRecord({QStringLiteral("p1"), QStringLiteral("Hat"), false});
    t->AppendRecord({QStringLiteral("p2"), QStringLiteral("Cap"), true});
    return t;
}
} // namespace

TEST(DataSetModel, FollowsRowsAndShowsTheEditedValues)
{
    auto table = MakeTable();
    TQelDataSetModel model(table.get());
    TModelWatch watch(model);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Title"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Cap"));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::CheckStateRole).toInt(), Qt::Checked);

    // The pending record already counts as a model row before it is posted, and Cancel has to
    // announce its removal.
    table->Append(); // shown while being inserted
    EXPECT_EQ(watch.Rows, 3);
    EXPECT_EQ(model.rowCount(), 3);
    table->Cancel();
    EXPECT_EQ(watch.Rows, 2);

    table->First();
    table->Edit();
    table->FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Beret"));
    // The model shows the value still being edited, before Post stores it.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Beret"));
    // Only a lower bound, because the exact number of dataChanged signals is not part of what is
    // promised.
    EXPECT_GE(watch.Changes, 1);
    table->Post();
    table->Delete();
    EXPECT_EQ(watch.Rows, 1);
    EXPECT_EQ(model.rowCount(), 1);

    // Disabled controls: one reset at the end, counts agree again.
    table->DisableControls();
    for (int i = 0; i < 10; ++i)
        table->AppendRecord({QStringLiteral("b%1").arg(i), QStringLiteral("t"), false});
    // One record was left, and the ten added while controls were disabled make 11. They arrive as
    // a single reset, so the insert count stays at the one Append and the remove count at Cancel
    // plus Delete.
    table->EnableControls();
    EXPECT_EQ(watch.Rows, 11);
    EXPECT_EQ(watch.Resets, 1);
    EXPECT_EQ(watch.Inserts, 1);
    EXPECT_EQ(watch.Removes, 2);
}

TEST(DataSetModel, EditsThroughTheModelAreTheUsersChange)
{
    auto table = MakeTable();
    TQelDataSetModel model(table.get());
    // From here on model columns follow this list, not the field order: column 0 is "title" and
    // column 1 is "tracked".
    model.SetColumns({QStringLiteral("title"), QStringLiteral("tracked")});
    EXPECT_EQ(model.columnCount(), 2);

    // Writing to model row 1 moves the cursor to record 2 and starts an edit there, which stays
    // open until something posts it.
    EXPECT_TRUE(model.setData(model.index(1, 0), QStringLiteral("Fedora")));
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(table->State(), TDataSetState::dsEdit);
    EXPECT_EQ(table->FieldByName(QStringLiteral("title"))->AsString(), QStringLiteral("Fedora"));

    // Another row: the pending edit is posted first.
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(table->RecNo(), 1);
    // RowValue counts rows and fields from zero, so (1, 1) is the title of record 2. It proves
    // that the earlier edit was stored before the cursor moved to record 1.
    EXPECT_EQ(table->RowValue(1, 1).toString(), QStringLiteral("Fedora"));
    EXPECT_TRUE(table->FieldByName(QStringLiteral("tracked"))->AsBoolean());

    // Read-only applies both to the item flags, which keep a view from opening an editor, and to
    // setData itself, which must refuse a direct call.
    table->FieldByName(QStringLiteral("title"))->SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("x")));

    // After this the model must report itself empty instead of reaching into the destroyed table.
    table.reset(); // the model outlives its data set
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.DataSet(), nullptr);
}

namespace {
// What a field shows the merchant, under every user locale: money with two decimals and the
// user's decimal separator, a stored ISO moment in local time; the stored value stays.
struct TDisplayCase
{
    const char *Name;
    const char *Format;
    QVariant Value;
    const char *Shown; // "," stands for the user's decimal separator
};

void PrintTo(const TDisplayCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class LocaleFieldDisplay : public ::testing::TestWithParam<TDisplayCase>
{
protected:
    // Checks the locale before each case, since the expected texts are built from the system
    // locale.
    void SetUp() override { qeltest::AssertLocaleInEffect(); }
};

TEST_P(LocaleFieldDisplay, TheGridShowsTheDisplayFormAndEditsTheValue)
{
    const TDisplayCase &c = GetParam();
    TQelDataSet table;
    TQelField *price = table.AddField(QStringLiteral("price"), TFieldType::ftFloat);
    price->SetDisplayFormat(QString::fromLatin1(c.Format));
    table.Open();
    table.AppendRecord({c.Value});
    TQelDataSetModel model(&table);
    const QModelIndex cell = model.index(0, 0);
    // Turns the comma of the table into the real separator: "79,50" becomes "79.50" where the
    // user's locale has a decimal point.
    const QString shown =
        QString::fromLatin1(c.Shown).replace(QLatin1Char(','), QLocale::system().decimalPoint());
    EXPECT_EQ(model.data(cell, Qt::DisplayRole).toString(), shown);
    EXPECT_EQ(price->DisplayText(), shown);
    // Formatting must not leak into editing: 45.999 is shown as 46,00, but the editor still
    // receives 45.999.
    EXPECT_EQ(model.data(cell, Qt::EditRole), c.Value);
    EXPECT_EQ(price->Value(), c.Value);
}

INSTANTIATE_TEST_SUITE_P(
    Money, LocaleFieldDisplay,
    ::testing::Values(TDisplayCase{"OneDecimalGetsTwo", "#0.00", QVariant(79.5), "79,50"},
                      TDisplayCase{"ZeroShowsItsDecimals", "#0.00", QVariant(0.0), "0,00"},
                      TDisplayCase{"ABelowOneKeepsItsZero", "#0.00", QVariant(0.5), "0,50"},
                      TDisplayCase{"ThirdDecimalRounds", "#0.00", QVariant(45.999), "46,00"},
                      TDisplayCase{"NullShowsNothing", "#0.00", QVariant(), ""}),
    [](const ::testing::TestParamInfo<TDisplayCase> &AInfo) { return AInfo.param.Name; });

TEST(LocaleFieldDisplayOfMoments, AStoredIsoMomentShowsInLocalTimeAndStaysIso)
{
    qeltest::AssertLocaleInEffect();
    TQelDataSet table;
    TQelField *updated = table.AddField(QStringLiteral("updatedAt"), TFieldType::ftDateTime);
    TQelField *note = table.AddField(QStringLiteral("note"), TFieldType::ftWideString);
    table.Open();
    const QString iso = QStringLiteral("2023-01-02T08:00:00Z");
    // Both fields get identical text, so any difference in what is shown comes from the field type
    // alone.
    table.AppendRecord({iso, QStringLiteral("2023-01-02T08:00:00Z")});
    TQelDataSetModel model(&table);
    const QString shown = model.data(model.index(0, 0), Qt::DisplayRole).toString();
    EXPECT_NE(shown, iso);
    EXPECT_EQ(shown, updated->DisplayText());
    // The merchant's form of the moment reads back as the same moment in local time.
    EXPECT_EQ(TFormatConverter().StrToDateTime(shown),
              QDateTime::fromString(iso, Qt::ISODate).toLocalTime());
    // An editor gets the ISO text unchanged, so opening and closing it can't rewrite the stored
    // moment in local form.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole).toString(), iso);
    // A text field holding the same text shows it as it is.
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), iso);
    EXPECT_FALSE(note->HasDisplayForm());
}
} // namespace
