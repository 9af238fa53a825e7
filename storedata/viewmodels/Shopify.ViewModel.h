#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "Qel.DataSet.h"
#include "Qel.Entity.h"
#include "Qel.Messaging.h"
#include "Qel.SysUtils.h"
#include "Shopify.Model.h"
#include "Shopify.Types.h"

namespace qel {
// The listener codes of the view models (sender, code, data).
inline constexpr TQelMessageID vmRefreshed = 2; // TMessage<bool>: the "ReloadData" argument
inline constexpr TQelMessageID vmCollectionProducts = 3; // the products of a collection loaded
inline constexpr TQelMessageID vmBeforeRefresh = 4;
inline constexpr TQelMessageID vmAfterRefresh = 5;
inline constexpr TQelMessageID vmDataShown = 6;     // lists: TMessage<bool>, went to the store
inline constexpr TQelMessageID vmEntityApplied = 7; // written to the cache, queued as mutation
inline constexpr TQelMessageID vmEditing = 8;
inline constexpr TQelMessageID vmEditEnded = 9;
inline constexpr TQelMessageID vmBeforeSave = 10;    // TMessabeBeforeSave, may be aborted
inline constexpr TQelMessageID vmRefreshError = 11;  // TMessageViewModelError
inline constexpr TQelMessageID vmPagesChanged = 12;  // lists: the fill changed the page count
inline constexpr TQelMessageID vmImageLoaded = 1001; // TImageLoadInfo
inline constexpr TQelMessageID vmProductSearch = 1002;

// A temporary ID for a locally inserted row: "newid_" and the millisecond tick, moved on by
// one where needed so that no two IDs of this process are the same.
TShopifyID NewTemporaryID();
} // namespace qel

// Reading and writing the "ReloadData" refresh argument.
class TModelParamsHelper final
{
public:
    TModelParamsHelper() = delete;
    static std::pair<QString, QVariant> ReloadData(bool AValue);
    // False (and AValue unchanged, False for a fresh one) when the pair is absent.
    static bool ParseArgsReloadData(const TModelArgs &Args, bool &AValue);
};

// The data of listener code 11.
class TMessageViewModelError : public TMessageBase
{
public:
    explicit TMessageViewModelError(const QString &AMessage = QString()) : FMessage(AMessage) {}
    const QString &Message() const { return FMessage; }
    // Listeners may reword the text before it is shown.
    void SetMessage(const QString &AValue) { FMessage = AValue; }

private:
    QString FMessage;
};

// View models are owned by whoever created them; these interfaces do not keep them alive.
class IViewModel : public virtual IInterface
{
    QEL_INTERFACE(IViewModel, "{D4584AA9-B850-439F-9BCE-5FEF600B5153}")
public:
    virtual void Refresh() = 0;
    virtual void Refresh(const TModelArgs &Args) = 0;
};

class IViewModelChanges : public virtual IViewModel
{
    QEL_INTERFACE(IViewModelChanges, "{41FF8408-B468-492C-8B61-FBAA13894B9D}")
public:
    virtual QString CurrentID() = 0;
    virtual TQelDataSet *ViewData() = 0;
    virtual bool IsModified() = 0;
    virtual void AutoProcessChanges() = 0;
    virtual bool Save() = 0;
    virtual void Cancel() = 0;
    virtual void Insert() = 0;
    virtual void Delete() = 0;
    virtual void SetSelectedIDs(QVariantList *AList) = 0;
};

// Base of every view model: a model refreshed with named arguments that tells its listeners
// (code 2) when such a refresh returned.
//
// Construction is two-phase, since the kinds' virtual slots cannot run inside a constructor:
// Create runs the kinds' DoCreate once, and every accessor calls it first, so a view model made
// with a plain constructor (std::make_unique, TModelFactory::ModelOf) is complete on first use.
// Kinds must not call their own public operations from their constructors.
class TViewModel : public TModelBase, public virtual IViewModel
{
public:
    TViewModel();
    ~TViewModel() override;

    void Create();
    // The model's own refresh: no arguments, no code 2.
    void Refresh() override;
    // DoRefresh with Args, then code 2 with the "ReloadData" argument, also when DoRefresh
    // raised.
    void Refresh(const TModelArgs &Args) override;

    // Passes another model's listener message on to this view model's listeners, with this
    // view model as the sender; the data stays with its sender. Subscribe it with
    // TQelMessageListenerEvent(viewModel, &TViewModel::ForwardMessage).
    virtual void ForwardMessage(void *Sender, TQelMessageID AMsgID, TMessageBase *AData);

    QString ClassName() const { return qel::ClassNameOf(*this); }

protected:
    // The parts of construction that need the kinds' virtual slots; overrides call the base
    // first.
    virtual void DoCreate() {}

private:
    bool FCreated = false;
};

// A view model with the in-memory table that grids and frames bind to, and the pending-edit
// cycle around it: a snapshot of the row when editing starts, Save (code 10 veto, post, changed
// fields collected into the active entity, ApplyChanges), Cancel, Insert with a temporary ID,
// Delete of the current row or of the grid's selection, SaveMass. Main thread only.
class TViewModelChanges : public TViewModel, public virtual IViewModelChanges
{
public:
    TViewModelChanges();
    ~TViewModelChanges() override;

    TQelDataSet *ViewData() override;
    TEntityBase *ActiveEntity();
    bool IsModified() override;
    bool IsInserting() const { return FIsIsnerting; }
    QString IdFieldName() const { return GetIdFieldName(); }
    QVariantList *SelectedIDs() const { return FSelectedIDs; }

    // The current row's ID text; empty without an ID field name or rows.
    QString CurrentID() override;
    // The non-null IDs of every row, in row order; the current row stays.
    QList<TShopifyID> GetViewIDs();
    // Saves pending edits, or cancels them when the save is vetoed; before every reload.
    void AutoProcessChanges() override;
    // Saves whatever is pending, a new row included, before the program leaves the store
    // (closing, a store switch). Nothing is discarded: a vetoed or refused save leaves the edit
    // as it was. True when nothing is pending any more.
    bool SavePendingChanges();
    // The edit still pending on the current row, for a log: the row's ID, how the merchant
    // knows the row (its stored title, else its ID) and the fields that differ from the row as
    // stored. Empty fields when nothing is pending.
    struct TPendingEdit
    {
        QString ID;
        QString Caption;
        QStringList Fields;
    };
    TPendingEdit PendingEdit();
    // The cache table whose rows this view model edits; empty for none.
    virtual QString RecordTable() const { return QString(); }
    // Every reload saves pending edits first (AutoProcessChanges), so none is lost with the
    // rows it belonged to.
    void Refresh() override;
    void Refresh(const TModelArgs &Args) override;
    bool Save() override;
    void Cancel() override;
    void Insert() override;
    void Delete() override;
    QStringList SelectedIDsAsStrArray() const;

    // Keeps the reference to the grid's list (not a copy, not owned); nullptr for none.
    void SetSelectedIDs(QVariantList *AList) override;
    // Runs after this view model emptied the selection list itself (a delete or a save that
    // used it), so that the list's owner shows the selection it has now.
    void SetOnSelectionEmptied(std::function<void()> AHandler)
    {
        FOnSelectionEmptied = std::move(AHandler);
    }
    // Writes the fields AFields of ADataSet to the selected rows; the base only sends code 9.
    virtual void SaveMass(TQelDataSet *ADataSet, const QStringList &AFields);

    // Expires with the view model, for parents and views that keep a reference to it.
    std::weak_ptr<void> AliveToken() const { return FAlive; }

protected:
    void DoCreate() override;

    virtual std::unique_ptr<TEntityBase> CreateEntity();
    // Each kind makes its table and its fields.
    virtual std::unique_ptr<TQelDataSet> CreateViewData() = 0;
    virtual void ClearEntity();
    virtual bool HasPendingChanges() { return false; }
    virtual bool ApplyChanges(TEntityBase *AEntity);
    virtual void CancelChanges();
    virtual QString GetIdFieldName() const { return QStringLiteral("id"); }
    virtual bool DeleteIDs(const QList<TShopifyID> &AIDs);

    // The current row into the active entity with no field marked (the snapshot).
    void TakeSnapshot();
    // The current row into the active entity: a field that differs from the snapshot is
    // marked modified. Fields the snapshot lacks are taken unmarked, so a save without an
    // edit (children only, say) does not pass the whole row off as changed.
    void AssignEntityFromView();
    // An inserted row without a snapshot: a temporary ID when it has none, and a snapshot of a
    // blank row with that ID.
    void TakeBlankSnapshot();
    // Puts the saved row back into edit state against ASnapshot (a save the models refused).
    void ReopenEdit(const QString &AID, const TEntityBase &ASnapshot);

    // Empties the selection list, when there is one, and tells its owner.
    void EmptySelection();

    // Code 11 with AMessage, then the error toast with the text as the listeners left it.
    void ReportError(const QString &AMessage);

    // Keeps an edit in progress of the view table across work that moves its cursor (a store
    // result, a delete of a selection, a mass save): the edit is set aside while the work runs
    // and put back afterwards, with the typed values and a snapshot of the row as it is stored
    // by then, so a later Save sends what was typed. A row the work removed loses its edit.
    class TEditKeeper final
    {
    public:
        explicit TEditKeeper(TViewModelChanges &AOwner);
        ~TEditKeeper();
        Q_DISABLE_COPY_MOVE(TEditKeeper)

        // The kept row now carries ANewID (a created product's store ID).
        void Renamed(const QString &AOldID, const QString &ANewID);
        // Puts the edit back now; the destructor does it otherwise.
        void Restore();

    private:
        TViewModelChanges &FOwner;
        bool FKept = false;
        bool FInserted = false;
        QString FID;
        QVariantList FValues;       // every field as typed
        std::vector<bool> FChanged; // fields whose typed value differs from the stored row
        std::vector<std::pair<QString, QVariant>> FSnapshot; // an inserted row's snapshot
    };

private:
    void BindViewDataEvents();

    std::unique_ptr<TEntityBase> FActiveEntity;
    std::unique_ptr<TQelDataSet> FViewData;
    TSkipChange FPostChange;
    QVariantList *FSelectedIDs = nullptr; // the grid's, not owned
    std::function<void()> FOnSelectionEmptied;
    bool FIsIsnerting = false;
    std::shared_ptr<void> FAlive = std::make_shared<int>(0);

    friend class TViewModelChild;
};
