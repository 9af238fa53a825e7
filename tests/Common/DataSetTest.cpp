/*
 * Specifies how TQelDataSet behaves as an in-memory table with a cursor: open it, move to a
 * record, start Edit or Insert, set fields, then Post or Cancel. Most of it is checked through a
 * table that logs its events, so both the resulting state and the exact order of events are fixed.
 * Further tests cover observers that react during a change, value conversion by field type,
 * searching, refused posts and batches. RecNo counts from one and is zero for an empty table in
 * browse state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <QStringList>

#include "Qel.DataSet.h"

namespace {
// A table of three products (id, title, qty) that logs its events as short words.
struct TLoggedTable
{
    TQelDataSet Table;
    QStringList Log;

    // Fills the table and returns to the first record before any handler is attached. A test
    // therefore starts in browse state on record 1 with an empty log, whatever events the setup
    // itself caused.
    explicit TLoggedTable(int ARows = 3)
    {
        Table.AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
        Table.AddField(QStringLiteral("title"), TFieldType::ftWideString, 255);
        Table.AddField(QStringLiteral("qty"), TFieldType::ftInteger);
        Table.Open();
        for (int i = 1; i <= ARows; ++i)
            Table.AppendRecord(
                {QStringLiteral("p%1").arg(i), QStringLiteral("Title %1").arg(i), i});
        Table.First();
        // Builds a handler that logs a fixed word. It keeps this and the bare character pointer,
        // so the object must not be copied or moved, and the names must be string literals, which
        // live for the whole program.
        auto log = [this](const char *AName) {
            return [this, AName](TQelDataSet *) { Log << QString::fromUtf8(AName); };
        };
        Table.SetBeforeEdit(log("BeforeEdit"));
        Table.SetAfterEdit(log("AfterEdit"));
        Table.SetBeforeInsert(log("BeforeInsert"));
        Table.SetAfterInsert(log("AfterInsert"));
        Table.SetOnNewRecord([this](TQelDataSet *ADataSet) {
            Log << QStringLiteral("OnNewRecord");
            // Setting a field here is itself logged, which is why "Change:id" follows
            // "OnNewRecord" in the expected texts.
            ADataSet->FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("newid_1"));
        });
        Table.SetBeforePost(log("BeforePost"));
        Table.SetAfterPost(log("AfterPost"));
        Table.SetBeforeCancel(log("BeforeCancel"));
        Table.SetAfterCancel(log("AfterCancel"));
        Table.SetBeforeDelete(log("BeforeDelete"));
        Table.SetAfterDelete(log("AfterDelete"));
        Table.SetBeforeScroll(log("BeforeScroll"));
        Table.SetAfterScroll(log("AfterScroll"));
        // A null field means that the record as a whole changed and is logged as plain "Change";
        // otherwise the field's name is added.
        Table.SetOnDataChange([this](TQelDataSet *, TQelField *AField) {
            Log << (AField ? QStringLiteral("Change:") + AField->FieldName()
                           : QStringLiteral("Change"));
        });
    }
    TQelField *F(const char *AName) { return Table.FieldByName(QString::fromUtf8(AName)); }
};

QString StateText(TDataSetState AState)
{
    switch (AState) {
    case TDataSetState::dsInactive:
        return QStringLiteral("inactive");
    case TDataSetState::dsBrowse:
        return QStringLiteral("browse");
    case TDataSetState::dsEdit:
        return QStringLiteral("edit");
    case TDataSetState::dsInsert:
        return QStringLiteral("insert");
    }
    // Reached only for a value outside the four states; the empty text then matches no expected
    // state.
    return QString();
}

struct TEventCase
{
    const char *Name;
    std::function<void(TLoggedTable &)> Action;
    // The whole log is compared, so an additional, absent or reordered event fails the case.
    const char *Events; // blank-separated
    const char *State;
    // While a record is being inserted it has a position but is not yet counted: after Append on
    // three records, RecNo is 4 and RecordCount still 3.
    int RecNo;
    int RecordCount;
};

class DataSetEvents : public ::testing::TestWithParam<TEventCase>
{
};

// Each case gets its own table, so cases don't depend on each other or on their order.
TEST_P(DataSetEvents, OrderStateAndPosition)
{
    const TEventCase &c = GetParam();
    TLoggedTable t;
    c.Action(t);
    EXPECT_EQ(t.Log.join(QLatin1Char(' ')), QString::fromUtf8(c.Events));
    EXPECT_EQ(StateText(t.Table.State()), QString::fromUtf8(c.State));
    EXPECT_EQ(t.Table.RecNo(), c.RecNo);
    EXPECT_EQ(t.Table.RecordCount(), c.RecordCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataSetEvents,
    ::testing::Values(
        TEventCase{"EditSetPost",
                   [](TLoggedTable &t) {
                       t.Table.Edit();
                       t.F("title")->SetAsString(QStringLiteral("New"));
                       // Setting the field reports a change of that field; Post reports one for
                       // the whole record, between BeforePost and AfterPost.
                       t.Table.Post();
                   },
                   "BeforeEdit AfterEdit Change:title BeforePost Change AfterPost", "browse", 1, 3},
        TEventCase{"EditTwiceIsOneEdit",
                   [](TLoggedTable &t) {
                       t.Table.Edit();
                       // The table is already in edit state, so the second call raises no events.
                       t.Table.Edit();
                   },
                   "BeforeEdit AfterEdit", "edit", 1, 3},
        TEventCase{"SameValueIsNoChange",
                   [](TLoggedTable &t) {
                       t.Table.Edit();
                       // Record 1 already has qty 1. Writing an equal value is not reported as a
                       // change.
                       t.F("qty")->SetAsInteger(1);
                   },
                   "BeforeEdit AfterEdit", "edit", 1, 3},
        TEventCase{"AppendGivesNewRecordAtTheEnd", [](TLoggedTable &t) { t.Table.Append(); },
                   "BeforeInsert BeforeScroll OnNewRecord Change:id Change AfterInsert "
                   "AfterScroll",
                   "insert", 4, 3},
        TEventCase{"InsertGoesBeforeTheCurrentRow",
                   [](TLoggedTable &t) {
                       t.Table.Next();
                       // Drops the events of the preparation, so that the expected text covers
                       // just the action under test. Other cases do the same.
                       t.Log.clear();
                       // The new record takes position 2 and pushes the former record 2 to
                       // position 3; Post then raises the count from 3 to 4.
                       t.Table.Insert();
                       t.F("title")->SetAsString(QStringLiteral("x"));
                       t.Table.Post();
                   },
                   "BeforeInsert BeforeScroll OnNewRecord Change:id Change AfterInsert "
                   "AfterScroll Change:title BeforePost Change AfterPost",
                   "browse", 2, 4},
        TEventCase{"EditOfAnEmptyTableInserts",
                   [](TLoggedTable &t) {
                       t.Table.EmptyDataSet();
                       t.Log.clear();
                       // There is no record to edit, so Edit starts an insert with the full series
                       // of insert events, giving RecNo 1 with a RecordCount of 0.
                       t.Table.Edit();
                   },
                   "BeforeInsert BeforeScroll OnNewRecord Change:id Change AfterInsert "
                   "AfterScroll",
                   "insert", 1, 0},
        TEventCase{"ScrollPostsAModifiedEdit",
                   [](TLoggedTable &t) {
                       t.Table.Edit();
                       t.F("qty")->SetAsInteger(9);
                       t.Log.clear();
                       // Leaving a modified record posts it first; the scroll events begin only
                       // after AfterPost.
                       t.Table.Next();
                   },
                   "BeforePost Change AfterPost BeforeScroll Change AfterScroll", "browse", 2, 3},
        TEventCase{"ScrollCancelsAnUnmodifiedInsert",
                   [](TLoggedTable &t) {
                       t.Table.Append(); // the id set in OnNewRecord is no modification
                       t.Log.clear();
                       // Nothing but the id from OnNewRecord was set, so moving away discards the
                       // new record instead of posting it, and three records remain.
                       t.Table.First();
                   },
                   "BeforeCancel Change AfterCancel BeforeScroll Change AfterScroll", "browse", 1,
                   3},
        TEventCase{"CancelOfAnAppendReturnsToThePreviousRow",
                   [](TLoggedTable &t) {
                       t.Table.Next();
                       t.Table.Append();
                       t.Log.clear();
                       // The table remembers where the cursor was before Append: it goes back to
                       // record 2, not to the last record, and without scroll events.
                       t.Table.Cancel();
                   },
                   "BeforeCancel Change AfterCancel", "browse", 2, 3},
        TEventCase{"DeleteScrollsToTheNextRow",
                   [](TLoggedTable &t) {
                       t.Table.Next();
                       t.Log.clear();
                       // Record 3 moves up into the gap, so RecNo stays 2 although another record
                       // is now current.
                       t.Table.Delete();
                   },
                   "BeforeDelete BeforeScroll Change AfterDelete AfterScroll", "browse", 2, 2},
        TEventCase{"DeleteOfTheLastRowMovesBack",
                   [](TLoggedTable &t) {
                       t.Table.Last();
                       t.Log.clear();
                       // No record follows the deleted one, so the cursor steps back from 3 to 2.
                       t.Table.Delete();
                   },
                   "BeforeDelete BeforeScroll Change AfterDelete AfterScroll", "browse", 2, 2},
        TEventCase{"DisabledControlsHoldDataChangeUntilEnabled",
                   [](TLoggedTable &t) {
                       t.Table.DisableControls();
                       t.Table.Edit();
                       t.F("title")->SetAsString(QStringLiteral("New"));
                       t.Table.Next();
                       // The data changes held back since DisableControls are merged into one. The
                       // before and after events are not held back, nor is the post that Next
                       // causes.
                       t.Table.EnableControls();
                   },
                   "BeforeEdit AfterEdit BeforePost AfterPost BeforeScroll AfterScroll Change",
                   "browse", 2, 3},
        TEventCase{"RecNoMovesAndClamps",
                   [](TLoggedTable &t) {
                       t.Table.SetRecNo(3);
                       t.Table.SetRecNo(3); // no move, no events
                       // 99 is limited to the last record, 3. The cursor is already there, so this
                       // call adds no events either, and the log shows a single scroll.
                       t.Table.SetRecNo(99);
                   },
                   "BeforeScroll Change AfterScroll", "browse", 3, 3}),
    [](const ::testing::TestParamInfo<TEventCase> &AInfo) { return AInfo.param.Name; });

// An observer that moves the cursor to the next row when the current one is about to go, as a
// grid's selection does with its current row.
struct TCursorFollower : IQelDataSetObserver
{
    void DataSetNotify(TQelDataSet *ADataSet, const TDataSetNotification &ANote) override
    {
        // Row counts from zero and RecNo from one, so the row about to go is record Row + 1 and
        // the one after it is Row + 2. The call moves the cursor while the data set is still in
        // the middle of removing the row.
        if (ANote.Kind == TDataSetNotification::TKind::BeginRemoveRow)
            ADataSet->SetRecNo(ANote.Row + 2);
    }
};

TEST(DataSet, CancelOfAnInsertRemovesOnlyTheNewRowWhenAnObserverMovesTheCursor)
{
    TLoggedTable t(4);
    TCursorFollower follower;
    t.Table.AddObserver(&follower);
    t.Table.SetRecNo(3);
    // The pending record now sits at position 3 and p3 at position 4.
    t.Table.Insert();
    EXPECT_EQ(t.Table.RecNo(), 3);
    // The observer is told about row 2 and moves the cursor to record 4, which is p3. Cancel must
    // still remove the row it inserted, not the one the cursor now points to; otherwise p3 would
    // be lost.
    t.Table.Cancel();
    // The follower is destroyed before the table, as it was declared later, so it has to be
    // unregistered first.
    t.Table.RemoveObserver(&follower);
    EXPECT_EQ(t.Table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(t.F("id")->AsString(), QStringLiteral("p3"));
    QStringList ids;
    for (t.Table.First(); !t.Table.Eof(); t.Table.Next())
        ids << t.F("id")->AsString();
    EXPECT_EQ(ids.join(u','), QStringLiteral("p1,p2,p3,p4"));
}

TEST(DataSet, WalkFromFirstToEofVisitsEveryRowOnce)
{
    TLoggedTable t(4);
    QStringList ids;
    // Eof becomes true when Next finds no further record, not on arrival at the last one. That is
    // why the last record is still visited and RecNo remains 4 after the loop.
    for (t.Table.First(); !t.Table.Eof(); t.Table.Next())
        ids << t.F("id")->AsString();
    EXPECT_EQ(ids.join(QLatin1Char(',')), QStringLiteral("p1,p2,p3,p4"));
    EXPECT_EQ(t.Table.RecNo(), 4);

    TQelDataSet empty;
    empty.AddField(QStringLiteral("id"), TFieldType::ftWideString);
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_THROW(empty.First(), EQelDataSetError); // closed
    empty.Open();
    // An open table without records is at its beginning and its end at once, so a walk with First
    // and Eof does nothing.
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.Bof());
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_TRUE(empty.FieldByName(QStringLiteral("ID"))->IsNull()); // names ignore case
}

TEST(DataSet, CloseEmptiesAnInMemoryTableAndLocateFindsByValue)
{
    TLoggedTable t;
    EXPECT_TRUE(
        t.Table.Locate(QStringLiteral("title"), QStringLiteral("title 2"), loCaseInsensitive));
    EXPECT_EQ(t.Table.RecNo(), 2);
    // Several fields are separated by semicolons, and the values are listed in the same order.
    EXPECT_TRUE(t.Table.Locate(QStringLiteral("id;qty"), QVariantList{QStringLiteral("p3"), 3}));
    EXPECT_EQ(t.Table.RecNo(), 3);
    // Searching starts from the top rather than from the cursor: the cursor is on record 3, yet
    // the first match, record 1, is found.
    EXPECT_TRUE(t.Table.Locate(QStringLiteral("title"), QStringLiteral("Tit"), loPartialKey));
    EXPECT_EQ(t.Table.RecNo(), 1);
    // Without options the comparison is exact, so the lower-case text does not match "Title 2".
    EXPECT_FALSE(t.Table.Locate(QStringLiteral("title"), QStringLiteral("title 2")));
    EXPECT_EQ(t.Table.RecNo(), 1);                                           // a miss keeps the row
    EXPECT_TRUE(t.Table.Locate(QStringLiteral("qty"), QStringLiteral("2"))); // converted
    EXPECT_EQ(t.Table.RecNo(), 2);

    t.Table.Close();
    t.Table.Open();
    // Closing discards the records of an in-memory table but keeps its field definitions.
    EXPECT_EQ(t.Table.RecordCount(), 0);
    EXPECT_EQ(t.Table.FieldCount(), 3);
}

struct TValueCase
{
    const char *Name;
    TFieldType Type;
    QVariant Input;
    QVariant Stored; // invalid: the value is refused
};

class DataSetValues : public ::testing::TestWithParam<TValueCase>
{
};

TEST_P(DataSetValues, ConvertedToTheFieldKindOrRefused)
{
    const TValueCase &c = GetParam();
    TQelDataSet t;
    // Size 10 is passed for every type; the 20-character date text shows that it does not shorten
    // a date field.
    TQelField *f = t.AddField(QStringLiteral("v"), c.Type, 10);
    t.Open();
    // A field can be written only during an edit or insert. In browse state each write throws the
    // same exception, so a refusal would prove nothing about the value.
    t.Append();
    if (!c.Stored.isValid()) {
        EXPECT_THROW(f->SetValue(c.Input), EQelDataSetError);
        // A refused value must leave the field as it was, here null in the new record.
        EXPECT_TRUE(f->IsNull());
        return;
    }
    f->SetValue(c.Input);
    EXPECT_EQ(f->Value(), c.Stored);
    // QVariant treats equal numbers of different types as equal, so 12 as int would match 12 as
    // qint64. The type needs its own check.
    EXPECT_EQ(f->Value().typeId(), c.Stored.typeId());
}

// Text is trimmed before it is read as a number, a fraction is refused for an integer field
// instead of being cut off, and 9000000000 lies beyond the 32-bit limit of 2147483647, so it needs
// a 64-bit value.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataSetValues,
    ::testing::Values(
        TValueCase{"IntegerFromText", TFieldType::ftInteger, QStringLiteral(" 12 "), 12},
        TValueCase{"IntegerRefusesWords", TFieldType::ftInteger, QStringLiteral("x"), {}},
        TValueCase{"IntegerRefusesFractions", TFieldType::ftInteger, 1.5, {}},
        TValueCase{"LargeintKeepsAllDigits", TFieldType::ftLargeint, QStringLiteral("9000000000"),
                   qint64(9000000000LL)},
        TValueCase{"FloatFromTextWithPoint", TFieldType::ftFloat, QStringLiteral("19.99"), 19.99},
        TValueCase{"BooleanFromText", TFieldType::ftBoolean, QStringLiteral("true"), true},
        TValueCase{"BooleanFromNumber", TFieldType::ftBoolean, 0, false},
        TValueCase{"TextFromNumber", TFieldType::ftWideString, 42, QStringLiteral("42")},
        TValueCase{"DateTextKeptAsIs", TFieldType::ftDateTime,
                   QStringLiteral("2024-01-02T03:04:05Z"), QStringLiteral("2024-01-02T03:04:05Z")}),
    [](const ::testing::TestParamInfo<TValueCase> &AInfo) { return AInfo.param.Name; });

TEST(DataSet, RefusedPostKeepsTheEditAndItsValues)
{
    TLoggedTable t;
    EXPECT_THROW(t.F("title")->SetAsString(QStringLiteral("x")), EQelDataSetError); // browse

    t.F("title")->SetRequired(true);
    t.Table.Append();
    t.F("qty")->SetAsInteger(5);
    // The refusal leaves the insert open with qty still 5, so the user can add the title and post
    // again.
    EXPECT_THROW(t.Table.Post(), EQelDataSetError); // required title missing
    EXPECT_EQ(t.Table.State(), TDataSetState::dsInsert);
    EXPECT_EQ(t.F("qty")->AsInteger(), 5);

    // An exception from the handler stops the post and passes through Post unchanged. The setter
    // replaces the logging handler, and nullptr later removes the veto.
    t.Table.SetBeforePost([](TQelDataSet *) { throw std::runtime_error("vetoed"); });
    t.F("title")->SetAsString(QStringLiteral("ok"));
    EXPECT_THROW(t.Table.Post(), std::runtime_error);
    EXPECT_EQ(t.Table.State(), TDataSetState::dsInsert);
    t.Table.SetBeforePost(nullptr);
    t.Table.Post();
    EXPECT_EQ(t.Table.RecordCount(), 4);
    EXPECT_EQ(t.F("title")->AsString(), QStringLiteral("ok"));

    t.Table.First();
    t.Table.Edit();
    t.F("title")->SetAsString(QStringLiteral("changed"));
    t.Table.Cancel();
    // Cancel brings back the value from before Edit.
    EXPECT_EQ(t.F("title")->AsString(), QStringLiteral("Title 1"));
}

TEST(DataSet, BatchAppendTellsObserversOnceAtTheEnd)
{
    struct TCounter : IQelDataSetObserver
    {
        QStringList Kinds;
        void DataSetNotify(TQelDataSet *, const TDataSetNotification &ANote) override
        {
            // Stored as number texts, so that a failed comparison prints readable lists.
            Kinds << QString::number(static_cast<int>(ANote.Kind));
        }
    } counter;
    TLoggedTable t;
    t.Table.AddObserver(&counter);
    t.Table.BeginBatch();
    for (int i = 0; i < 100; ++i)
        t.Table.AppendRecord({QStringLiteral("b%1").arg(i), QStringLiteral("t"), i});
    // Observers hear nothing useful per record: the 100 appends reach them as one reset followed
    // by one notice about the current record.
    t.Table.EndBatch();
    t.Table.RemoveObserver(&counter);
    using K = TDataSetNotification::TKind;
    const QStringList expected{QString::number(static_cast<int>(K::BeginReset)),
                               QString::number(static_cast<int>(K::EndReset)),
                               QString::number(static_cast<int>(K::CurrentChanged))};
    EXPECT_EQ(counter.Kinds, expected);
    EXPECT_EQ(t.Table.RecordCount(), 103);
    // count() matches whole entries, so "Change:id" and the like would not be included.
    EXPECT_EQ(t.Log.count(QStringLiteral("Change")), 1); // one data change after the batch
}
} // namespace
