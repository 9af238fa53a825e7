#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

#include <QString>

#include "Qel.Task.h"
#include "Shopify.ViewModel.h"

class TApiObject;
class TModelApiMutation;
class TModelCacheData;

namespace qel {
// One field of a view table.
struct TViewField
{
    const char *Name;
    TFieldType Type;
    int Size = 0;
    // The field's display format (TQelField::DisplayFormat); none when null.
    const char *DisplayFormat = nullptr;
};

// Money shows two decimals (79.50, not 79.5).
inline constexpr const char *MoneyDisplayFormat = "#0.00";

// A view table with AFields, in order, opened.
std::unique_ptr<TQelDataSet> MakeViewData(std::initializer_list<TViewField> AFields);
// A view table with AHead's fields, then those of a variant with its inventory item (sku to
// position) that AHead does not hold; the barcode is ABarcodeSize long (0: the default length).
std::unique_ptr<TQelDataSet> MakeVariantViewData(std::initializer_list<TViewField> AHead,
                                                 int ABarcodeSize);
// Deletes the rows of AData one by one, first to last.
void DeleteRows(TQelDataSet *AData);

// The base of the view models that show named records (a product's variants, an inventory
// item, its levels): no paging and no filter; each refresh serves the records from the cache
// or asks the store with one request on a pool task whose reply is written on the main thread.
class TViewModelRecords : public TViewModelChanges
{
public:
    TViewModelRecords();
    ~TViewModelRecords() override;

protected:
    // Empties the view table.
    virtual void DoBeginLoad();
    // Opens the view table and goes to its first row; the kinds add their codes.
    virtual void DoEndLoad();

    // Starts a load (DoBeginLoad) and loads ACacheData with ACacheArgs. When the cache holds
    // rows and Args do not ask to reload, they are shown and the load ends: the result is
    // true. Else the caller asks the store.
    bool LoadFromCache(const TModelArgs &Args, TModelCacheData *ACacheData,
                       const TModelArgs &ACacheArgs);
    // The inventory item the refresh argument "InventoryID" names into AID: true when there is
    // one to load. A blank ID (a new product, a mass edit: no single item) empties AID and the
    // view table, so nothing of the item shown before stays; an absent one changes nothing.
    bool TakeInventoryID(const TModelArgs &Args, TShopifyID &AID);
    // The cache rows into the view table (closed, reopened, filled in one batch), then the
    // cache model is cleared.
    void CopyCacheToView(TModelCacheData *ACacheData);
    // The base result; a modified entity is written to the cache and queued as a mutation.
    bool ApplyToModels(TEntityBase *AEntity, TModelCacheData *ACacheData,
                       TModelApiMutation *AApiMutation);

    // Writes AValue, a value the store already holds, into AField of the current row: the edit
    // events are held back, so there is no snapshot, no code 8 and nothing pending.
    void WriteStoredValue(const QString &AField, const QVariant &AValue);

    // Runs AProc; its exception is logged as one of PopulateData, so the load still ends.
    void Guarded(const std::function<void()> &AProc);

    // What a store request hands back to the main thread: the call's result and error text.
    using TReplyProc = std::function<void(bool ASuccess, const QString &AError)>;
    using TCancelProc = std::function<void()>;
    // Runs one GraphQL request on a pool task: AQuery's node ANodeName into ATarget, then
    // AReply on the main thread while the task waits. AReply never runs once this view model
    // is gone (or detached), so the target and the reply may refer to it. A store switch
    // before the reply ends the request with ACancelled instead (without one, AReply with a
    // failure and no text), and its reply is not written.
    ITask RunStoreRequest(const QString &AQuery, const QString &ANodeName,
                          std::shared_ptr<TApiObject> ATarget, TReplyProc AReply,
                          TCancelProc ACancelled = {});

public:
    // Cuts the view model off its requests: no reply reaches it afterwards. The kinds'
    // destructors call it first; calling it again does nothing.
    void Detach();

private:
    struct TLink;
    std::shared_ptr<TLink> FLink;
};

// A records view model that owns its cache model and its mutation model, made when it is
// created; an applied change goes to both.
template <class TCacheData, class TApiMutation> class TViewModelRecordsOf : public TViewModelRecords
{
public:
    TCacheData *CacheData()
    {
        Create();
        return FCacheData.get();
    }

protected:
    void DoCreate() override
    {
        TViewModelRecords::DoCreate();
        FCacheData = std::make_unique<TCacheData>();
        FApiMutation = std::make_unique<TApiMutation>();
    }
    bool ApplyChanges(TEntityBase *AEntity) override
    {
        Create();
        return ApplyToModels(AEntity, FCacheData.get(), FApiMutation.get());
    }

    std::unique_ptr<TCacheData> FCacheData;
    std::unique_ptr<TApiMutation> FApiMutation;
};
} // namespace qel
