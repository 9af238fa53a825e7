#pragma once

#include <memory>

#include <QList>
#include <QStringList>

#include "Shopify.Types.h"
#include "Shopify.ViewModel.h"

class TModelCacheDataProductMedia;
class TModelProductMediaApiData;
class TShopifyProduct;
class TShopifyProductCreateMediaPayload;

namespace qel {
// A call run on the main thread a while after Start, unless its owner is gone by then: the
// waits live on pool threads and hold only a token that the owner's destruction expires.
// Several calls may wait at once. Main thread.
class TDelayedCall final
{
public:
    TDelayedCall() = default;
    // Wakes the waits, which then end without calling.
    ~TDelayedCall();
    Q_DISABLE_COPY_MOVE(TDelayedCall)

    void Start(int ADelayMs, std::function<void()> AProc);

private:
    struct TState;
    std::shared_ptr<TState> FState;
};
} // namespace qel

// The media of one product, cached in table "images": adding files or addresses, deleting
// media and reloading once the store has processed new media.
class TViewModelProductMedia : public TViewModelChanges
{
public:
    static constexpr int KMediaCount = 15;
    static constexpr int KDefaultReloadDelayMs = 5000;

    TViewModelProductMedia();
    ~TViewModelProductMedia() override;

    const TShopifyID &ProductID() const { return FProductID; }
    TModelCacheDataProductMedia *CacheData() const { return FCacheData.get(); }
    TModelProductMediaApiData *ApiMutation() const { return FApiMutation.get(); }
    // The wait before the second reload after media came back still processing.
    int ReloadDelayMs() const { return FReloadDelayMs; }
    void SetReloadDelayMs(int AValue) { FReloadDelayMs = AValue; }

    // Uploads the files as media of every selected product (the selection is emptied), else
    // of the product shown.
    void ProductImageAdd(const QStringList &AFiles);
    // The same by address: images become images, others external videos.
    void ProductMediaAddURL(const QStringList &AURLs);
    // Removes the rows from the cache at once and asks the store to delete the media.
    void ProductMediaDelete(const QList<TShopifyID> &AMediaIDs);
    void ReloadMedia();

    static QString ProductMediaQuery();
    static QString ProductMediaVariables(const TShopifyID &AProductID);

protected:
    void DoRefresh(const TModelArgs &Args) override;
    std::unique_ptr<TEntityBase> CreateEntity() override;
    std::unique_ptr<TQelDataSet> CreateViewData() override;
    bool ApplyChanges(TEntityBase *AEntity) override;

    virtual void DoBeginLoad();
    virtual void DoEndLoad();
    // Reloads at once and, while some medium is still processing, once more after the delay.
    void DoMediaAdded(TShopifyProductCreateMediaPayload *ASender);
    void DoMediaDeleted();
    // The reply for AAskedID into the cache and the view table.
    void PopulateMedia(const TShopifyProduct *AProduct, const TShopifyID &AAskedID);

private:
    void CopyCacheToView();
    // The target product IDs of an addition: the selection (then emptied), else the one shown.
    QList<TShopifyID> TakeTargets();

    TShopifyID FProductID;
    std::unique_ptr<TModelCacheDataProductMedia> FCacheData;
    std::unique_ptr<TModelProductMediaApiData> FApiMutation;
    int FReloadDelayMs = KDefaultReloadDelayMs;
    std::shared_ptr<TViewModelProductMedia *> FSelf;
    // Declared last, so its waits are woken before anything else goes.
    qel::TDelayedCall FDelayedReload;
};
