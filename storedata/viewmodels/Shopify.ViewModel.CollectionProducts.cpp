/*
 * Gathers what one collection's products page shows: the product list, the rule set, the
 * sort-order choices and a product search; it also loads thumbnails into the image cache. The two
 * models it owns do the loading, and their messages are passed on to this object's listeners. The
 * rule set is instead parsed here from the current row of the table given to SetParentDataSet, so
 * that table has to be set and placed on the right row before a refresh. Downloads run in a
 * background task and report back on the main thread through FSelf.
 */
#include "Shopify.ViewModel.CollectionProducts.h"

#include "Qel.HttpClient.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Task.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.Model.API.QueryProducts.h"
#include "Shopify.Model.Collection.Products.h"
#include "Shopify.Model.Collection.SortOrder.h"

TViewModelCollectionProducts::TViewModelCollectionProducts()
    : FModel(std::make_unique<TModelCollectionProducts>()),
      FModelQueryProducts(std::make_unique<TModelQueryProducts>()),
      FRuleSet(std::make_unique<TShopifyRuleSet>()),
      FSelf(std::make_shared<TViewModelCollectionProducts *>(this))
{
    const TQelMessageListenerEvent forward(static_cast<TViewModel *>(this),
                                           &TViewModel::ForwardMessage);
    FModel->Subscribe(forward);
    FModelQueryProducts->Subscribe(forward);
}

TViewModelCollectionProducts::~TViewModelCollectionProducts()
{
    *FSelf = nullptr;
    const TQelMessageListenerEvent forward(static_cast<TViewModel *>(this),
                                           &TViewModel::ForwardMessage);
    FModelQueryProducts->UnSubscribe(forward);
    FModel->UnSubscribe(forward);
}

void TViewModelCollectionProducts::SetParentDataSet(TQelDataSet *AValue)
{
    if (FBindSourceDB != AValue)
        FBindSourceDB = AValue;
}

TQelDataSet *TViewModelCollectionProducts::ProductsDS() const
{
    return FModel->ViewData();
}

TModelCollectionSortOrder *TViewModelCollectionProducts::SortOrderModel()
{
    return ModelFactory().ModelOf<TModelCollectionSortOrder>(false);
}

TQelDataSetModel *TViewModelCollectionProducts::SortOrderBindSource()
{
    TModelCollectionSortOrder *model = SortOrderModel();
    return model ? model->BindSourceDB() : nullptr;
}

const qel::TObjectList<TApiObject> &TViewModelCollectionProducts::QueryProducts() const
{
    return FModelQueryProducts->Items();
}

void TViewModelCollectionProducts::DoRefresh(const TModelArgs &Args)
{
    // The rules come first, so RuleSet() already matches the current row if a message of the model
    // makes a listener read it.
    LoadRuleSet();
    FModel->Refresh(Args);
}

void TViewModelCollectionProducts::LoadRuleSet()
{
    // A new object on each call: an early return below leaves an empty rule set, not the rules of
    // the previous row. Pointers from an earlier RuleSet() call end here.
    FRuleSet = std::make_unique<TShopifyRuleSet>();
    if (!FBindSourceDB || !FBindSourceDB->Active() || FBindSourceDB->IsEmpty())
        return;
    const TQelField *field = FBindSourceDB->FindField(QStringLiteral("ruleSet"));
    if (!field || field->IsNull())
        return;
    const QString text = field->AsString().trimmed();
    // The cache may hold the JSON null as text, in any letter case.
    if (text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return;
    FRuleSet->LoadFromString(text);
}

void TViewModelCollectionProducts::SearchProducts(const TShopifyID &AColID,
                                                  const QString &ASearchText)
{
    FModelQueryProducts->Refresh(
        {{QStringLiteral("QueryArgs"), ASearchText}, {QStringLiteral("ColID"), AColID}});
}

void TViewModelCollectionProducts::RefreshImage(const TImageLoadInfo &AInfo)
{
    // Empty load information or a file already in the cache ends here without code 1001, so a
    // caller must not wait for a message.
    if (AInfo.IsEmpty() || ImageCache().GetExists(AInfo.FFileName))
        return;
    // The task holds the shared slot rather than this, so the slot outlives the view model and can
    // be found null.
    const std::shared_ptr<TViewModelCollectionProducts *> self = FSelf;
    const QString cacheDir = ImageCache().CacheDir();
    TTask::Run([self, AInfo, cacheDir] {
        try {
            const qel::HttpResponse response = qel::HttpClient::Get(AInfo.FUrl, {});
            if (response.StatusCode != 200)
                return;
            // A result for a store the cache has left is dropped.
            if (!ImageCache().AddToFolder(cacheDir, AInfo.FFileName, response.Body, true))
                return;
            // The slot is read inside the main-thread call, after the download, so a view model
            // destroyed in the meantime is seen as null.
            TMainThread::Sync([&] {
                if (TViewModelCollectionProducts *owner = *self)
                    owner->SendMessage(owner, qel::vmImageLoaded,
                                       std::make_unique<TMessageImageLoaded>(AInfo));
            });
        } catch (const std::exception &E) {
            Log::Exception(E, QStringLiteral("TViewModelCollectionProducts.RefreshImage"));
        }
    });
}
