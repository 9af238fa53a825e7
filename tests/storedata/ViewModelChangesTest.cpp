/*
 * Tests how TViewModelChanges edits, saves, deletes and refreshes rows, using a model whose
 * overrides keep the data in memory and note what they are asked to apply or delete. A recorder
 * subscribed to the model collects the message codes, and its hook lets a test act as a listener,
 * for example to veto a save. Most tests open an edit on the current row, call one model method
 * and then compare the noted calls, the dataset state and the messages. The delete tests build
 * their own model for each case.
 */
#include <set>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "Shopify.Classes.h"
#include "Shopify.ViewModel.h"
#include "ViewModelTestRecorder.h"

using qel::test::TViewModelRecorder;

namespace {

// A view model over an in-memory table of (id, title) that records what it is asked to apply
// and delete.
class TTestChangesViewModel : public TViewModelChanges
{
public:
    // The modified fields (name to value) of every entity handed to ApplyChanges.
    std::vector<std::map<QString, QVariant>> Applied;
    std::vector<QStringList> Deleted;
    bool DeleteAnswer = true;
    int Refreshes = 0;
    bool RaiseInRefresh = false;

    void AddRows(const QStringList &AIds)
    {
        for (const QString &id : AIds)
            ViewData()->AppendRecord({id, QString(QStringLiteral("Title ") + id)});
        // Puts the cursor back on the first row, so the fixture's edits fall on row a and not on
        // the last one added.
        ViewData()->First();
    }
    QStringList Ids()
    {
        QStringList result;
        for (const TShopifyID &id : GetViewIDs())
            result << id;
        return result;
    }

protected:
    std::unique_ptr<TQelDataSet> CreateViewData() override
    {
        auto data = std::make_unique<TQelDataSet>();
        data->AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
        data->AddField(QStringLiteral("title"), TFieldType::ftWideString, 255);
        data->Open();
        return data;
    }
    bool ApplyChanges(TEntityBase *AEntity) override
    {
        std::map<QString, QVariant> modified;
        for (int i = 0; i < AEntity->Fields().Count(); ++i) {
            const TEntityField *field = AEntity->Fields().GetItemByIndex(i);
            if (field->IsModified())
                modified[AEntity->Fields().GetKeyByIndex(i)] = field->Value();
        }
        // Records an entry even when no field is modified, so Applied counts the calls as well as
        // their content.
        Applied.push_back(modified);
        return true;
    }
    bool DeleteIDs(const QList<TShopifyID> &AIDs) override
    {
        Deleted.push_back(AIDs);
        return DeleteAnswer;
    }
    void DoRefresh(const TModelArgs &) override
    {
        // Counted before the throw, so a failing refresh is included.
        ++Refreshes;
        if (RaiseInRefresh)
            throw EQelException(QStringLiteral("refresh failed"));
    }
};

class ViewModelChanges : public ::testing::Test
{
protected:
    void SetUp() override { FModel.AddRows({QStringLiteral("a"), QStringLiteral("b")}); }
    // Leaves the row in edit state without posting it, which is the pending edit that Save, Cancel
    // and Refresh then deal with.
    void EditTitle(const QString &ATitle)
    {
        FModel.ViewData()->Edit();
        FModel.ViewData()->FieldByName(QStringLiteral("title"))->SetAsString(ATitle);
    }
    QString Title() { return FModel.ViewData()->FieldByName(QStringLiteral("title"))->AsString(); }
    // Every save from now on is vetoed by a listener.
    void VetoSaves()
    {
        FRecorder.Hook = [](int ACode, TMessageBase *AData) {
            // The code decides the type of AData, so the cast must stay behind this check.
            if (ACode == qel::vmBeforeSave)
                static_cast<TMessabeBeforeSave *>(AData)->Abort();
        };
    }

    TTestChangesViewModel FModel;
    // Declared after the model so that it is destroyed before the model it listens to.
    TViewModelRecorder FRecorder{FModel};
};

TEST_F(ViewModelChanges, SaveAppliesOnlyTheChangedFieldsAndEndsTheEdit)
{
    EditTitle(QStringLiteral("New"));
    EXPECT_TRUE(FModel.IsModified());
    EXPECT_TRUE(FModel.Save());

    ASSERT_EQ(FModel.Applied.size(), 1u);
    EXPECT_EQ(FModel.Applied[0],
              (std::map<QString, QVariant>{{QStringLiteral("title"), QStringLiteral("New")}}));
    EXPECT_EQ(FModel.ViewData()->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Title(), QStringLiteral("New"));
    EXPECT_FALSE(FModel.IsModified());
    EXPECT_EQ(FRecorder.Codes,
              (std::vector<int>{qel::vmEditing, qel::vmBeforeSave, qel::vmEditEnded}));
}

TEST_F(ViewModelChanges, SaveWithoutAnEditStillAppliesAnUnmodifiedEntity)
{
    EXPECT_TRUE(FModel.Save());
    ASSERT_EQ(FModel.Applied.size(), 1u);
    EXPECT_TRUE(FModel.Applied[0].empty());
    EXPECT_EQ(FRecorder.Count(qel::vmEditEnded), 1);
}

TEST_F(ViewModelChanges, AVetoKeepsTheEditAndAutoProcessingThenCancelsIt)
{
    VetoSaves();
    EditTitle(QStringLiteral("Vetoed"));
    EXPECT_FALSE(FModel.Save());
    EXPECT_EQ(FModel.ViewData()->State(), TDataSetState::dsEdit);
    EXPECT_TRUE(FModel.Applied.empty());
    EXPECT_EQ(FRecorder.Count(qel::vmEditEnded), 0);

    // AutoProcessChanges meets the same veto but does not leave the edit open: it drops it, and
    // the title is Title a again.
    FModel.AutoProcessChanges();
    EXPECT_EQ(FModel.ViewData()->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Title(), QStringLiteral("Title a"));
    EXPECT_TRUE(FModel.Applied.empty());
    EXPECT_EQ(FRecorder.Count(qel::vmEditEnded), 1);
}

TEST_F(ViewModelChanges, SaveInsideTheBeforeSaveListenerIsRefusedButRunsAfterTheEdit)
{
    // Both flags start at the opposite of the expected answer, so a listener that is never called
    // fails the test.
    bool inner10 = true;
    bool inner9 = false;
    int saves9 = 0;
    FRecorder.Hook = [&](int ACode, TMessageBase *) {
        // A save from this listener runs while the outer save is still under way and must return
        // false. The check on Applied keeps a later save, made once something was applied, from
        // trying this again.
        if (ACode == qel::vmBeforeSave && FModel.Applied.empty())
            inner10 = FModel.Save();
        // Counted because the inner save ends with vmEditEnded too and would otherwise call Save
        // without end. The outer save and this one make the two entries in Applied.
        if (ACode == qel::vmEditEnded && saves9++ == 0)
            inner9 = FModel.Save();
    };
    EditTitle(QStringLiteral("New"));
    EXPECT_TRUE(FModel.Save());
    EXPECT_FALSE(inner10);
    EXPECT_TRUE(inner9);
    EXPECT_EQ(FModel.Applied.size(), 2u);
}

TEST_F(ViewModelChanges, CancelRestoresTheRowAndEndsTheEdit)
{
    EditTitle(QStringLiteral("Dropped"));
    FModel.Cancel();
    EXPECT_EQ(Title(), QStringLiteral("Title a"));
    EXPECT_FALSE(FModel.IsModified());
    EXPECT_EQ(FRecorder.Count(qel::vmEditEnded), 1);
}

TEST_F(ViewModelChanges, InsertsGetDistinctTemporaryIdsThatAreNoChange)
{
    const QRegularExpression pattern(QStringLiteral("^newid_\\d+$"));
    std::set<QString> ids;
    for (int i = 0; i < 20; ++i) {
        FModel.Insert();
        EXPECT_FALSE(FModel.IsInserting());
        EXPECT_TRUE(FModel.IsModified());
        const QString id = FModel.CurrentID();
        EXPECT_TRUE(pattern.match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
        // The model counts the new row as modified, but its entity does not: the temporary id is
        // no modified field, so Save hands over the title alone.
        EXPECT_FALSE(FModel.ActiveEntity()->IsModified());
        FModel.ViewData()->FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("T"));
        EXPECT_TRUE(FModel.Save());
        EXPECT_EQ(FModel.Applied.back(),
                  (std::map<QString, QVariant>{{QStringLiteral("title"), QStringLiteral("T")}}));
    }
    EXPECT_EQ(ids.size(), 20u);
    EXPECT_EQ(FRecorder.Count(qel::vmEditing), 20);
}

struct TDeleteCase
{
    const char *Name;
    QVariantList Selection; // empty: no selection list
    bool Answer;
    // TEMP in these lists stands for the id of the inserted row, which is known only at run time.
    QStringList AskedIds;
    QStringList RowsLeft;
    // Also true for a case without a selection, because the compared list is empty from the start.
    bool SelectionEmptied;
    int EditEnded;
};

class ViewModelChangesDelete : public ::testing::TestWithParam<TDeleteCase>
{
};

TEST_P(ViewModelChangesDelete, RemovesWhatTheAnswerAllows)
{
    const TDeleteCase &c = GetParam();
    TTestChangesViewModel model;
    model.AddRows({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // The posted insert becomes the current row and has a temporary id. It is made while the
    // cursor is on a, and the cases expect it ahead of a.
    model.Insert();
    model.ViewData()->Post();
    const QString tempId = model.CurrentID();
    QVariantList selection = c.Selection;
    int ownerTold = 0;
    if (!selection.isEmpty()) {
        model.SetSelectedIDs(&selection);
        model.SetOnSelectionEmptied([&ownerTold] { ++ownerTold; });
    }
    model.DeleteAnswer = c.Answer;
    // Created after the setup so that the insert's own messages are not counted.
    TViewModelRecorder recorder(model);

    model.Delete();

    QStringList asked = c.AskedIds;
    asked.replaceInStrings(QStringLiteral("TEMP"), tempId);
    QStringList left = c.RowsLeft;
    left.replaceInStrings(QStringLiteral("TEMP"), tempId);
    // DeleteIDs is called exactly once in each case, and the temporary id is passed to it like any
    // other.
    ASSERT_EQ(model.Deleted.size(), 1u);
    EXPECT_EQ(model.Deleted[0], asked);
    EXPECT_EQ(model.Ids(), left);
    EXPECT_EQ(selection.isEmpty(), c.SelectionEmptied);
    // The list's owner hears of a selection the delete emptied.
    EXPECT_EQ(ownerTold, !c.Selection.isEmpty() && c.SelectionEmptied ? 1 : 0);
    EXPECT_EQ(recorder.Count(qel::vmEditEnded), c.EditEnded);
}

// A refused delete keeps rows and selection and sends no vmEditEnded. The accepted one sends it
// once although two rows go, and it empties the whole selection, including x, which has no row
// here.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewModelChangesDelete,
    ::testing::Values(
        // The temporary row goes although the store is not asked (the answer is false).
        TDeleteCase{"CurrentTemporaryRow",
                    {},
                    false,
                    {QStringLiteral("TEMP")},
                    {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                    true,
                    1},
        TDeleteCase{
            "SelectionRefused",
            {QStringLiteral("a"), QStringLiteral("c")},
            false,
            {QStringLiteral("a"), QStringLiteral("c")},
            {QStringLiteral("TEMP"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
            false,
            0},
        // An ID of another page is skipped.
        TDeleteCase{"SelectionAccepted",
                    {QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("c")},
                    true,
                    {QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("c")},
                    {QStringLiteral("TEMP"), QStringLiteral("b")},
                    true,
                    1}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ViewModelChanges, CurrentIdIsEmptyOnAnEmptyOrClosedTable)
{
    EXPECT_EQ(FModel.CurrentID(), QStringLiteral("a"));
    FModel.ViewData()->EmptyDataSet();
    EXPECT_EQ(FModel.CurrentID(), QString());
    FModel.ViewData()->Close();
    EXPECT_EQ(FModel.CurrentID(), QString());
    EXPECT_TRUE(FModel.GetViewIDs().isEmpty());
}

TEST_F(ViewModelChanges, ViewIdsKeepRowOrderAndTheCurrentRow)
{
    FModel.AddRows({QStringLiteral("c")});
    FModel.ViewData()->SetRecNo(2);
    FModel.ViewData()->AppendRecord({QVariant(), QStringLiteral("no id")});
    // The row is set again after the append, so that the check below shows GetViewIDs returning to
    // it after reading the rows. The row with a null id is left out of the result.
    FModel.ViewData()->SetRecNo(2);
    EXPECT_EQ(FModel.Ids(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(FModel.ViewData()->RecNo(), 2);
}

TEST_F(ViewModelChanges, SelectedIdsAreTheGridsListAsTexts)
{
    EXPECT_TRUE(FModel.SelectedIDsAsStrArray().isEmpty());
    QVariantList selection{QStringLiteral("gid://shopify/Product/2"), 7};
    FModel.SetSelectedIDs(&selection);
    // Added after SetSelectedIDs and still seen, so the model works on the caller's list and not
    // on a copy; the list must outlive its use. The number 7 comes back as text.
    selection << QStringLiteral("later");
    EXPECT_EQ(FModel.SelectedIDsAsStrArray(),
              (QStringList{QStringLiteral("gid://shopify/Product/2"), QStringLiteral("7"),
                           QStringLiteral("later")}));
}

TEST_F(ViewModelChanges, RefreshWithArgumentsAlwaysEndsWithCode2)
{
    FModel.Refresh();
    EXPECT_EQ(FRecorder.Count(qel::vmRefreshed), 0);

    // Only the overload with arguments sends vmRefreshed; its flag is the ReloadData value, and
    // false when the arguments lack it.
    FModel.Refresh(TModelArgs{});
    ASSERT_EQ(FRecorder.Count(qel::vmRefreshed), 1);
    EXPECT_FALSE(FRecorder.Bools[qel::vmRefreshed]);

    FModel.Refresh(TModelArgs{TModelParamsHelper::ReloadData(true)});
    EXPECT_TRUE(FRecorder.Bools[qel::vmRefreshed]);

    // The message is sent although the exception goes on to the caller. The flag was true before,
    // so the false comes from this call.
    FModel.RaiseInRefresh = true;
    EXPECT_THROW(FModel.Refresh(TModelArgs{TModelParamsHelper::ReloadData(false)}), EQelException);
    EXPECT_EQ(FRecorder.Count(qel::vmRefreshed), 3);
    EXPECT_FALSE(FRecorder.Bools[qel::vmRefreshed]);
    EXPECT_EQ(FModel.Refreshes, 4);
}

TEST_F(ViewModelChanges, EveryRefreshSavesThePendingEditFirst)
{
    EditTitle(QStringLiteral("Before the reload"));
    FModel.Refresh();
    ASSERT_EQ(FModel.Applied.size(), 1u);
    EXPECT_EQ(FModel.Applied[0].at(QStringLiteral("title")), QStringLiteral("Before the reload"));
    EXPECT_EQ(FModel.Refreshes, 1);

    EditTitle(QStringLiteral("Before the next one"));
    FModel.Refresh({TModelParamsHelper::ReloadData(true)});
    ASSERT_EQ(FModel.Applied.size(), 2u);
    EXPECT_EQ(FModel.Applied[1].at(QStringLiteral("title")), QStringLiteral("Before the next one"));
    EXPECT_FALSE(FModel.IsModified());
}

TEST_F(ViewModelChanges, SavingBeforeLeavingTakesANewRowAndKeepsAVetoedEdit)
{
    FModel.Insert();
    FModel.ViewData()->FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Added"));
    EXPECT_TRUE(FModel.SavePendingChanges());
    ASSERT_EQ(FModel.Applied.size(), 1u);
    EXPECT_EQ(FModel.Applied[0].at(QStringLiteral("title")), QStringLiteral("Added"));
    EXPECT_EQ(FModel.ViewData()->RecordCount(), 3);

    VetoSaves();
    EditTitle(QStringLiteral("Vetoed"));
    // Unlike AutoProcessChanges, SavePendingChanges keeps a vetoed edit open with its text.
    EXPECT_FALSE(FModel.SavePendingChanges());
    EXPECT_EQ(FModel.ViewData()->State(), TDataSetState::dsEdit);
    EXPECT_EQ(Title(), QStringLiteral("Vetoed"));
    EXPECT_EQ(FModel.Applied.size(), 1u);
    EXPECT_TRUE(FModel.IsModified());

    FRecorder.Hook = nullptr;
    FModel.Cancel();
    // With nothing pending it returns true without calling ApplyChanges, whereas Save would apply
    // an unmodified entity.
    EXPECT_TRUE(FModel.SavePendingChanges());
    EXPECT_EQ(FModel.Applied.size(), 1u);
}

TEST(ViewModelParams, ReloadDataReadsOnlyABooleanPair)
{
    bool value = false;
    EXPECT_FALSE(TModelParamsHelper::ParseArgsReloadData({}, value));
    EXPECT_FALSE(value);
    EXPECT_FALSE(TModelParamsHelper::ParseArgsReloadData(
        {{QStringLiteral("ReloadData"), QStringLiteral("true")}}, value));
    // The later pair decides: the first carries false, yet the value ends as true.
    EXPECT_TRUE(TModelParamsHelper::ParseArgsReloadData(
        {{QStringLiteral("reloaddata"), false}, TModelParamsHelper::ReloadData(true)}, value));
    EXPECT_TRUE(value);
}

TEST_F(ViewModelChanges, ForwardedMessagesComeFromTheForwardingModel)
{
    TTestChangesViewModel child;
    child.AddRows({QStringLiteral("x")});
    child.Subscribe(
        TQelMessageListenerEvent(static_cast<TViewModel *>(&FModel), &TViewModel::ForwardMessage));
    child.ViewData()->Edit();
    child.Cancel();
    // FRecorder listens to FModel, so the codes of the child's edit reach it through
    // ForwardMessage, which names FModel as the sender. The sender is compared as a plain address,
    // hence the cast to the TViewModel base first.
    EXPECT_EQ(FRecorder.Codes, (std::vector<int>{qel::vmEditing, qel::vmEditEnded}));
    EXPECT_EQ(FRecorder.Senders[0], static_cast<void *>(static_cast<TViewModel *>(&FModel)));
}

} // namespace
