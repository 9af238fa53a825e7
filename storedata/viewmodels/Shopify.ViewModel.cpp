/*
 * Carries the life cycle and edit cycle shared by the view models: creation on first use, refresh,
 * save, cancel, insert and delete. Entering edit state copies the row into FActiveEntity as a
 * snapshot; Save posts the row, compares it with that snapshot and hands the entity to
 * ApplyChanges, which derived classes override. FPostChange blocks Save and Cancel from running
 * inside one another. Since scrolling clears the snapshot, code that must move the cursor during
 * an edit wraps itself in a TEditKeeper, which sets the edit aside and puts it back.
 */
#include "Shopify.ViewModel.h"

#include <atomic>

#include <QDateTime>

#include "Qel.Logs.h"
#include "Qel.Notification.h"
#include "Qel.Task.h"
#include "Qel.Variants.h"
#include "Shopify.Classes.h"
#include "Shopify.Services.h"

namespace qel {
TShopifyID NewTemporaryID()
{
    // Shared by all callers in the process, and atomic so that two threads cannot be given the
    // same number.
    static std::atomic<qint64> last{0};
    const qint64 tick = QDateTime::currentMSecsSinceEpoch();
    qint64 previous = last.load();
    qint64 next = 0;
    // Numbers rise even within one millisecond or after the clock is set back: with 1000 as the
    // last one, tick 1000 gives 1001, and tick 990 then gives 1002. If another thread got in
    // between, the exchange reloads previous and the number is worked out again.
    do {
        next = tick > previous ? tick : previous + 1;
    } while (!last.compare_exchange_weak(previous, next));
    return NewIDPrefix + QString::number(next);
}
} // namespace qel

namespace {
const QString KReloadData = QStringLiteral("ReloadData");

// Undoes a TSkipChange increment on every way out.
class TSkipGuard final
{
public:
    explicit TSkipGuard(TSkipChange &ASkip) : FSkip(ASkip) { FSkip.DisableUpdate(); }
    ~TSkipGuard() { Release(); }
    // Can be called early to lift the block before a message goes out; FHeld keeps the destructor
    // from lifting it twice.
    void Release()
    {
        if (FHeld)
            FSkip.EnableUpdate();
        FHeld = false;
    }

private:
    TSkipChange &FSkip;
    bool FHeld = true;
};

} // namespace

// ---- TModelParamsHelper ----

std::pair<QString, QVariant> TModelParamsHelper::ReloadData(bool AValue)
{
    return {KReloadData, QVariant(AValue)};
}

bool TModelParamsHelper::ParseArgsReloadData(const TModelArgs &Args, bool &AValue)
{
    return TModelParams::ParseArgsValue(Args, KReloadData, AValue);
}

// ---- TViewModel ----

TViewModel::TViewModel() = default;
TViewModel::~TViewModel() = default;

void TViewModel::Create()
{
    if (FCreated)
        return;
    // Set before DoCreate, because code run from there may call ViewData or ActiveEntity, which
    // call Create again and would recurse without end.
    FCreated = true;
    DoCreate();
}

void TViewModel::Refresh()
{
    Create();
    TModelAbstract::Refresh();
}

void TViewModel::Refresh(const TModelArgs &Args)
{
    Create();
    // Used on both ways out, so vmRefreshed follows a failed refresh too. It marks the return of
    // DoRefresh; a derived class that asks the store may still be waiting for its reply.
    auto sendRefreshed = [this, &Args] {
        bool reload = false;
        TModelParamsHelper::ParseArgsReloadData(Args, reload);
        SendMessage(this, qel::vmRefreshed, std::make_unique<TMessage<bool>>(reload));
    };
    try {
        DoRefresh(Args);
    } catch (...) {
        sendRefreshed();
        throw;
    }
    sendRefreshed();
}

void TViewModel::ForwardMessage(void *, TQelMessageID AMsgID, TMessageBase *AData)
{
    // Passes the message on with this object as the sender. The last argument leaves AData with
    // whoever sent it first.
    SendMessage(this, AMsgID, AData, false);
}

// ---- TViewModelChanges ----

TViewModelChanges::TViewModelChanges() = default;

TViewModelChanges::~TViewModelChanges()
{
    // The table goes first, as its event handlers work on FActiveEntity.
    FViewData.reset();
    FActiveEntity.reset();
}

void TViewModelChanges::DoCreate()
{
    TViewModel::DoCreate();
    FIsIsnerting = false;
    FPostChange = TSkipChange::Create();
    FActiveEntity = CreateEntity();
    FViewData = CreateViewData();
    // ViewData's callers use the pointer without a check, so a missing table is reported here, at
    // its cause.
    if (!FViewData)
        throw EQelException(ClassName() + QStringLiteral(": CreateViewData gave no table"));
    // Bound last, when the entity and the table that the handlers use both exist.
    BindViewDataEvents();
}

void TViewModelChanges::BindViewDataEvents()
{
    // The snapshot belongs to one row, so it is dropped as soon as the cursor reaches another.
    FViewData->SetAfterScroll([this](TQelDataSet *) { ClearEntity(); });
    // Taken before the edit starts, while the fields still hold the stored values.
    FViewData->SetBeforeEdit([this](TQelDataSet *) { TakeSnapshot(); });
    FViewData->SetAfterEdit([this](TQelDataSet *) { SendMessage(this, qel::vmEditing); });
    // Insert raises the flag around its call, so rows appended by a load or by TEditKeeper get no
    // temporary ID here.
    FViewData->SetOnNewRecord([this](TQelDataSet *ADataSet) {
        if (!FIsIsnerting)
            return;
        if (TQelField *id = ADataSet->FindField(GetIdFieldName()))
            id->SetAsString(qel::NewTemporaryID());
    });
}

// Creates the view model on first use, so callers need not call Create themselves.
TQelDataSet *TViewModelChanges::ViewData()
{
    Create();
    return FViewData.get();
}

TEntityBase *TViewModelChanges::ActiveEntity()
{
    Create();
    return FActiveEntity.get();
}

std::unique_ptr<TEntityBase> TViewModelChanges::CreateEntity()
{
    return std::make_unique<TEntityBase>();
}

void TViewModelChanges::ClearEntity()
{
    if (FActiveEntity)
        FActiveEntity->Clear();
}

void TViewModelChanges::TakeSnapshot()
{
    try {
        // A failure here is logged and does not keep the user from editing the row.
        ClearEntity();
    } catch (const std::exception &E) {
        qel::HLog(ClassName(), QStringLiteral("BeforeEdit"), qel::ExceptionMessage(E));
    }
    TQelDataSet *data = FViewData.get();
    if (!FActiveEntity || !data || !data->Active())
        return;
    for (int i = 0; i < data->FieldCount(); ++i) {
        const TQelField *field = data->Field(i);
        TEntityField *target = FActiveEntity->GetFieldValue(field->FieldName());
        if (!target)
            target = FActiveEntity->CreateField(field->FieldName());
        // Written as the stored value and unmarked, so that a later SetValue is measured against
        // it.
        target->SetFieldValue(field->Value());
        target->SetIsModified(false);
    }
    FActiveEntity->SetIsModified(false);
}

void TViewModelChanges::AssignEntityFromView()
{
    TQelDataSet *data = FViewData.get();
    if (!FActiveEntity || !data || !data->Active() || data->IsEmpty())
        return;
    for (int i = 0; i < data->FieldCount(); ++i) {
        // SetValue is the call that can mark a field as modified, which is what Save asks for
        // next. A field the snapshot lacks has nothing to be compared with and is just added.
        const TQelField *field = data->Field(i);
        if (TEntityField *target = FActiveEntity->GetFieldValue(field->FieldName()))
            target->SetValue(field->Value());
        else
            FActiveEntity->CreateField(field->FieldName())->SetFieldValue(field->Value());
    }
}

bool TViewModelChanges::IsModified()
{
    TQelDataSet *data = ViewData();
    // An open edit counts as modified even if nothing has been typed yet.
    if (data->State() == TDataSetState::dsEdit || data->State() == TDataSetState::dsInsert)
        return true;
    return HasPendingChanges();
}

QString TViewModelChanges::CurrentID()
{
    TQelDataSet *data = ViewData();
    const QString name = GetIdFieldName();
    // Gives an empty ID when there is no ID field, no open table or no row, so callers can test
    // the result alone.
    if (name.trimmed().isEmpty() || !data->Active() || data->IsEmpty())
        return QString();
    const TQelField *field = data->FindField(name);
    return field ? field->AsString() : QString();
}

QList<TShopifyID> TViewModelChanges::GetViewIDs()
{
    QList<TShopifyID> result;
    TQelDataSet *data = ViewData();
    const QString name = GetIdFieldName();
    if (!data->Active() || data->IsEmpty() || name.trimmed().isEmpty())
        return result;
    TQelField *field = data->FieldByName(name);
    // Keeps the bound controls from following the cursor through the whole table.
    TQelControlsGuard controls(data);
    const int recNo = data->RecNo();
    try {
        data->First();
        while (!data->Eof()) {
            const QVariant value = field->Value();
            // Rows with a null ID are left out, so the result can be shorter than the table.
            if (!field->IsNull()) {
                if (!value.canConvert<QString>())
                    throw EConvertError(QStringLiteral("Invalid variant type conversion"));
                result << value.toString();
            }
            data->Next();
        }
    } catch (...) {
        // The cursor returns to its row on failure as well as on success.
        data->SetRecNo(recNo);
        throw;
    }
    data->SetRecNo(recNo);
    return result;
}

void TViewModelChanges::AutoProcessChanges()
{
    // Settles an edit before a reload: saved if possible, dropped if the save is refused. A row
    // being inserted is left alone.
    if (IsModified() && !IsInserting() && !Save())
        Cancel();
}

bool TViewModelChanges::SavePendingChanges()
{
    if (IsModified())
        Save();
    // Asks again instead of using Save's result: a refused save may have put the row back into
    // edit state, and then the change is still pending.
    return !IsModified();
}

TViewModelChanges::TPendingEdit TViewModelChanges::PendingEdit()
{
    TPendingEdit edit;
    TQelDataSet *data = FViewData.get();
    if (!IsModified() || !FActiveEntity || !data || !data->Active() || data->IsEmpty())
        return edit;
    edit.ID = CurrentID();
    const TEntityField *title = FActiveEntity->GetFieldValue(QStringLiteral("title"));
    // The title comes from the snapshot, so a row is named as it was stored, not as retyped: title
    // Mug with ID 42 gives "Mug" (42), a blank title just 42.
    edit.Caption = title && !title->AsString().trimmed().isEmpty()
                       ? QStringLiteral("\"%1\" (%2)").arg(title->AsString(), edit.ID)
                       : edit.ID;
    for (int i = 0; i < data->FieldCount(); ++i) {
        const TQelField *field = data->Field(i);
        const TEntityField *stored = FActiveEntity->GetFieldValue(field->FieldName());
        // A field without a snapshot entry is compared with an empty variant, so it is listed once
        // it holds a value.
        if (!qel::VarSameValue(field->Value(), stored ? stored->Value() : QVariant()))
            edit.Fields << field->FieldName();
    }
    return edit;
}

void TViewModelChanges::Refresh()
{
    Create();
    AutoProcessChanges();
    TViewModel::Refresh();
}

void TViewModelChanges::Refresh(const TModelArgs &Args)
{
    Create();
    // Must come before the reload, which would otherwise replace the row beneath an open edit.
    AutoProcessChanges();
    TViewModel::Refresh(Args);
}

bool TViewModelChanges::Save()
{
    TQelDataSet *data = ViewData();
    // A Save or Cancel called by a listener during this one ends at this check.
    if (!FPostChange.CanUpdate())
        return false;
    TSkipGuard guard(FPostChange);

    // The listeners read the abort flag; the message stays ours and goes on every way out.
    auto beforeSave = std::make_unique<TMessabeBeforeSave>();
    SendMessage(this, qel::vmBeforeSave, beforeSave.get(), false);
    // An abort leaves the row in edit state, with no end message; the guard lifts the block on
    // return.
    if (beforeSave->Value())
        return false;
    beforeSave.reset();

    // A row inserted by an edit of an empty table has neither a snapshot nor a temporary ID:
    // it gets both here, so its typed fields count as changes and the row as a new record.
    if (data->State() == TDataSetState::dsInsert && FActiveEntity->Fields().Count() == 0)
        TakeBlankSnapshot();
    // Remembered here because Post ends the edit state, and the decision to reopen the edit needs
    // to know.
    const bool editing = data->IsEditing();
    if (editing)
        data->Post();
    // The snapshot as it was, for an edit the models refuse.
    const TEntityBase snapshot(*FActiveEntity);
    // Overwrites the snapshot with the posted values and marks the differences, which is why the
    // copy above is taken first.
    AssignEntityFromView();
    // Read together with the ID before ApplyChanges runs, since the flag is cleared after it and
    // the entity is open to change there.
    const bool modified = FActiveEntity->IsModified();
    const QString id = FActiveEntity->GetValueAsString(GetIdFieldName());
    const bool result = ApplyChanges(FActiveEntity.get());
    FActiveEntity->SetIsModified(false);
    // The edit is reopened if the models refused it, something had changed and the row really was
    // being edited.
    if (!result && modified && editing)
        ReopenEdit(id, snapshot);
    // Lifted before the message, so that a listener may start a Save or Cancel of its own.
    guard.Release();
    SendMessage(this, qel::vmEditEnded);
    return result;
}

void TViewModelChanges::TakeBlankSnapshot()
{
    TQelDataSet *data = FViewData.get();
    TQelField *id = data->FindField(GetIdFieldName());
    if (id && id->AsString().trimmed().isEmpty())
        id->SetAsString(qel::NewTemporaryID());
    FActiveEntity->Clear();
    // Each field but the ID is stored as null: a typed title Mug then differs from the snapshot,
    // while the new ID does not count as a change.
    for (int i = 0; i < data->FieldCount(); ++i) {
        const TQelField *field = data->Field(i);
        FActiveEntity->CreateField(field->FieldName())
            ->SetFieldValue(field == id ? field->Value() : QVariant());
    }
    FActiveEntity->SetIsModified(false);
}

void TViewModelChanges::ReopenEdit(const QString &AID, const TEntityBase &ASnapshot)
{
    // The edit stays pending: the row goes back into edit state with what was typed, against
    // the snapshot from before the save, so the next Save sends the same changes.
    TQelDataSet *data = FViewData.get();
    try {
        if (!data->Active() || data->IsEmpty())
            return;
        const QString name = GetIdFieldName();
        // The models may have moved the cursor. If the row can no longer be found there is nothing
        // to reopen.
        if (!AID.isEmpty() && CurrentID() != AID && !data->Locate(name, AID))
            return;
        // Edit fires BeforeEdit, which takes the typed values as the new snapshot; the loop below
        // puts the old ones back. With 10 stored and 12 typed, the snapshot goes from 12 to 10
        // again, and the next Save sees the change.
        data->Edit();
        for (int i = 0; i < ASnapshot.Fields().Count(); ++i)
            if (TEntityField *field =
                    FActiveEntity->GetFieldValue(ASnapshot.Fields().GetKeyByIndex(i)))
                field->SetFieldValue(ASnapshot.Fields().GetItemByIndex(i)->Value())
                    ->SetIsModified(false);
        FActiveEntity->SetIsModified(false);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("Save"), ClassName());
    }
}

void TViewModelChanges::ReportError(const QString &AMessage)
{
    TMessageViewModelError error(AMessage);
    SendMessage(this, qel::vmRefreshError, &error, false);
    // Listeners may have reworded the text.
    const QString text = error.Message();
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IQelNotificationCenter> center =
        core ? core->NotificationCenter() : nullptr;
    // A listener can keep the toast from showing by blanking the text.
    if (center && !text.trimmed().isEmpty())
        center->ShowError(text);
}

// ---- TViewModelChanges::TEditKeeper ----

TViewModelChanges::TEditKeeper::TEditKeeper(TViewModelChanges &AOwner) : FOwner(AOwner)
{
    // With no edit open FKept stays false, and Restore has nothing to do.
    TQelDataSet *data = FOwner.ViewData();
    if (!data->Active() || !data->IsEditing())
        return;
    FInserted = data->State() == TDataSetState::dsInsert;
    if (const TQelField *id = data->FindField(FOwner.GetIdFieldName()))
        FID = id->AsString();
    // Stored in field order, so index i here and Field(i) of the table belong together.
    for (int i = 0; i < data->FieldCount(); ++i)
        FValues << data->Field(i)->Value();
    // An insert has no stored row to take a snapshot from again, so its snapshot is copied before
    // cursor moves clear it.
    if (FInserted && FOwner.FActiveEntity)
        for (int i = 0; i < FOwner.FActiveEntity->Fields().Count(); ++i)
            FSnapshot.emplace_back(FOwner.FActiveEntity->Fields().GetKeyByIndex(i),
                                   FOwner.FActiveEntity->Fields().GetItemByIndex(i)->Value());
    data->Cancel();
    // After Cancel the fields show the stored values, so a difference marks what was typed. For an
    // insert the cursor is now on some other row, so each field is marked without comparing.
    for (int i = 0; i < data->FieldCount(); ++i)
        FChanged.push_back(FInserted || data->Field(i)->Value() != FValues[i]);
    FKept = true;
}

TViewModelChanges::TEditKeeper::~TEditKeeper()
{
    // An exception must not leave a destructor, so it is logged. Callers who want to hear of it
    // call Restore themselves.
    try {
        Restore();
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("TEditKeeper"), FOwner.ClassName());
    }
}

void TViewModelChanges::TEditKeeper::Renamed(const QString &AOldID, const QString &ANewID)
{
    // Lets Restore find the row when its ID was replaced while the edit was set aside.
    if (FKept && !FID.isEmpty() && FID == AOldID)
        FID = ANewID;
}

void TViewModelChanges::TEditKeeper::Restore()
{
    if (!FKept)
        return;
    // Cleared first, so the destructor does not try again after an explicit call, even one that
    // threw.
    FKept = false;
    TQelDataSet *data = FOwner.ViewData();
    if (!data->Active())
        return;
    // Ends an edit the caller left open before the cursor moves on.
    if (data->IsEditing())
        data->CheckBrowseMode();
    const QString name = FOwner.GetIdFieldName();
    if (FInserted) {
        // The kept values include the ID, so the row returns under the one it had.
        data->Append();
        for (int i = 0; i < data->FieldCount() && i < FValues.size(); ++i)
            if (!FValues[i].isNull())
                data->Field(i)->SetValue(FValues[i]);
        // Rebuilt after the append, so the typed values again count as changes against the
        // original snapshot.
        TEntityBase *entity = FOwner.FActiveEntity.get();
        entity->Clear();
        for (const auto &[field, value] : FSnapshot)
            entity->CreateField(field)->SetFieldValue(value);
        entity->SetIsModified(false);
        return;
    }
    // The row may have been deleted or reloaded away in between; the edit then ends, which is
    // noted in the log.
    if (FID.isEmpty() || !data->Locate(name, FID)) {
        Log::i(FOwner.ClassName() + QStringLiteral(": the edit of ") + FID +
               QStringLiteral(" ended with its row"));
        return;
    }
    // Takes a fresh snapshot that includes whatever the caller wrote to the row in the meantime.
    data->Edit();
    // Typed fields alone are written back: if the price was retyped to 12 while the stored
    // quantity went from 5 to 7, the row ends with 12 and 7. The ID is left out so that a renamed
    // row keeps its new one.
    for (int i = 0; i < data->FieldCount() && i < FValues.size(); ++i)
        if (FChanged[static_cast<size_t>(i)] && data->Field(i)->FieldName() != name)
            data->Field(i)->SetValue(FValues[i]);
}

void TViewModelChanges::Cancel()
{
    Create();
    if (!FPostChange.CanUpdate())
        return;
    {
        // The block ends the guard before vmEditEnded is sent, so listeners may save or cancel
        // again.
        TSkipGuard guard(FPostChange);
        CancelChanges();
    }
    SendMessage(this, qel::vmEditEnded);
}

void TViewModelChanges::Insert()
{
    TQelDataSet *data = ViewData();
    // Tells the OnNewRecord handler to give this row a temporary ID.
    FIsIsnerting = true;
    try {
        TQelControlsGuard controls(data);
        data->Insert();
        // Taken right after the insert, so the temporary ID and any preset values count as stored
        // and just later input as changed.
        TakeSnapshot();
    } catch (...) {
        FIsIsnerting = false;
        throw;
    }
    FIsIsnerting = false;
    SendMessage(this, qel::vmEditing);
}

void TViewModelChanges::Delete()
{
    TQelDataSet *data = ViewData();
    // Without a selection the current row is deleted; with one, the selected rows are, whichever
    // row the cursor is on.
    if (!FSelectedIDs || FSelectedIDs->isEmpty()) {
        // Nothing to delete on an empty table.
        if (!data->Active() || data->IsEmpty())
            return;
        DeleteIDs({CurrentID()});
        data->Delete();
        SendMessage(this, qel::vmEditEnded);
        return;
    }
    const QStringList ids = SelectedIDsAsStrArray();
    // A refusal leaves the rows and the selection as they were.
    if (!DeleteIDs(ids))
        return;
    const QString name = GetIdFieldName();
    {
        // Finding the rows must not post and forget an edit of a row that stays.
        TEditKeeper keeper(*this);
        for (const QString &id : ids)
            if (data->Active() && data->Locate(name, id))
                data->Delete();
    }
    EmptySelection();
    SendMessage(this, qel::vmEditEnded);
}

QStringList TViewModelChanges::SelectedIDsAsStrArray() const
{
    QStringList result;
    if (FSelectedIDs)
        for (const QVariant &id : *FSelectedIDs)
            result << id.toString();
    return result;
}

void TViewModelChanges::SetSelectedIDs(QVariantList *AList)
{
    // The list is neither copied nor owned: it has to outlive its use here, until another list or
    // null is set.
    FSelectedIDs = AList;
    // The callback belongs to the list and goes with it.
    if (!AList)
        FOnSelectionEmptied = nullptr;
}

void TViewModelChanges::EmptySelection()
{
    if (!FSelectedIDs)
        return;
    // Emptied before the callback, which therefore finds no selection. Without a list the callback
    // is not called at all.
    FSelectedIDs->clear();
    if (FOnSelectionEmptied)
        FOnSelectionEmptied();
}

void TViewModelChanges::SaveMass(TQelDataSet *, const QStringList &)
{
    // The base class just announces the end of the edit; derived classes do the saving.
    SendMessage(this, qel::vmEditEnded);
}

bool TViewModelChanges::ApplyChanges(TEntityBase *)
{
    // Accepts any change by default, so Save succeeds for a view model that has nothing to write.
    return true;
}

void TViewModelChanges::CancelChanges()
{
    TQelDataSet *data = ViewData();
    // A table in browse state has no edit to undo, so it is left untouched.
    if (data->State() == TDataSetState::dsEdit || data->State() == TDataSetState::dsInsert)
        data->Cancel();
}

bool TViewModelChanges::DeleteIDs(const QList<TShopifyID> &)
{
    // Refuses by default: a selection is deleted just in classes that override this.
    return false;
}
