/*
 * Supplies the collections list with its row layout, cache model, message classes and filter, and
 * turns store replies into rows. Initialization refreshes the sort-order model, registers the grid
 * thumbnails and takes the row count from the local table; the cache task is queued separately
 * with a cursor from which it resumes. A reply goes through PopulateData to one of two node paths,
 * and both fill rows with FillCollection. The thumbnail and cache managers are looked up anew for
 * each use and may be absent.
 */
#include "Shopify.ViewModel.Collections.h"

#include <QSqlRecord>

#include "Qel.FMX.Platform.h"
#include "Qel.Logs.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Columns.h"
#include "Shopify.CacheManager.h"
#include "Shopify.CacheTask.Collections.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Grid.Thumbs.Collection.h"
#include "Shopify.Model.CacheData.Collection.h"
#include "Shopify.Model.Collection.SortOrder.h"
#include "Shopify.Services.h"
#include "Shopify.ViewModel.FilterCriteria.h"
#include "Shopify.ViewModel.Products.h"

namespace {
const QString KCollections = QStringLiteral("collections");

std::shared_ptr<IGridThumbsManager> ThumbsManager()
{
    const std::shared_ptr<ICore> core = AppCore();
    return core ? core->GridThumbsManager() : nullptr;
}

std::shared_ptr<ICacheManager> CollectionsCacheManager()
{
    std::shared_ptr<ICacheManager> manager;
    PlatformServiceSupports<ICacheManager>(manager);
    return manager;
}

} // namespace

QString qel::CollectionsResumeCursor()
{
    // The fill's own progress, never the newest row of the table.
    return TCollectionCacheTask::ResumeCursor();
}

TViewModelCollections::TViewModelCollections() = default;

TViewModelCollections::~TViewModelCollections()
{
    // Before anything below waits on the main thread and lets a queued reply in.
    Detach();
    // FGridThumbs is null if DoInitialize never ran; otherwise the item added there is taken out
    // of the manager again.
    if (FGridThumbs)
        if (auto manager = ThumbsManager())
            manager->RemoveItem(FGridThumbs);
}

// The column names are a contract with FillCollection, which writes by name, and with LoadRuleSet
// of the products view model, which looks up ruleSet and reads it as text.
std::unique_ptr<TQelDataSet> TViewModelCollections::CreateViewData()
{
    auto data = std::make_unique<TQelDataSet>();
    // Holds the collection's ID, not a picture; FillCollection sets it.
    data->AddField(QStringLiteral("image"), TFieldType::ftWideString, 64);
    data->AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
    data->AddField(QStringLiteral("handle"), TFieldType::ftWideString, 128);
    data->AddField(QStringLiteral("title"), TFieldType::ftWideString, 255);
    data->AddField(QStringLiteral("description"), TFieldType::ftWideMemo);
    data->AddField(QStringLiteral("descriptionHtml"), TFieldType::ftWideMemo);
    data->AddField(QStringLiteral("seo_title"), TFieldType::ftWideString, 255);
    data->AddField(QStringLiteral("seo_description"), TFieldType::ftWideMemo);
    data->AddField(QStringLiteral("sortOrder"), TFieldType::ftWideString, 20);
    data->AddField(QStringLiteral("productsCount"), TFieldType::ftInteger);
    data->AddField(QStringLiteral("isCustom"), TFieldType::ftBoolean);
    data->AddField(QStringLiteral("ruleSet"), TFieldType::ftWideMemo);
    data->AddField(QStringLiteral("updatedAt"), TFieldType::ftDateTime);
    return data;
}

std::unique_ptr<TModelCacheData> TViewModelCollections::CacheDataClass()
{
    return std::make_unique<TModelCacheDataCollections>();
}

TMessageClass TViewModelCollections::CountMessageClass() const
{
    return MessageClassOf<TMessageCollectionCountChange>();
}

TMessageClass TViewModelCollections::RefreshMessageClass() const
{
    return MessageClassOf<TMessageCollectionsRefresh>();
}

std::unique_ptr<TShopifyFilterCriteria> TViewModelCollections::FilterCriteriaClass()
{
    return std::make_unique<TFilterCriteriaCollections>();
}

void TViewModelCollections::DoInitialize()
{
    TViewModelChild::DoInitialize();
    ModelFactory().ModelOf<TModelCollectionSortOrder>()->Refresh();
    FGridThumbs = TCollectionGridThumbs::Create(TCollectionGridThumbs::KGridName);
    if (auto manager = ThumbsManager())
        manager->AddItem(FGridThumbs);
    // The item count comes from the cache table, so paging has a total without asking the store;
    // without a connection the count is left alone.
    if (const std::shared_ptr<IDataConnection> data = GetDataConnection())
        Pagination()->SetItemsCount(data->GetCountTableRows(KCollections));
}

void TViewModelCollections::DoActivate()
{
    TViewModelChild::DoActivate();
    if (auto manager = CollectionsCacheManager())
        manager->SetActiveGroup(2);
}

void TViewModelCollections::DoStartCacheTask()
{
    TViewModelChild::DoStartCacheTask();
    auto manager = CollectionsCacheManager();
    if (!manager)
        return;
    auto task = std::make_unique<TCollectionCacheTask>();
    // The cursor has to be set before the task is moved into the manager; after that the local
    // pointer is empty.
    task->SetCursor(qel::CollectionsResumeCursor());
    manager->AddTask(std::move(task), true);
}

void TViewModelCollections::DoAfterRefresh()
{
    TViewModelChild::DoAfterRefresh();
    if (FGridThumbs)
        FGridThumbs->Refresh(GetViewIDs());
}

// The result is false for every input. A modified entity also leaves a warning in the log, while
// null or an unchanged one is refused silently.
bool TViewModelCollections::ApplyChanges(TEntityBase *AEntity)
{
    if (AEntity && AEntity->IsModified())
        Log::w(QStringLiteral("TViewModelCollections.ApplyChanges: collections are read only"));
    return false;
}

// The key tells the reply's shape: a page query of TFilterCriteriaCollections is answered under
// collections, a query by IDs under nodes. With both present collections wins, and with neither no
// row is added.
void TViewModelCollections::PopulateData(const qel::TJson &AJson, TQelDataSet *ADataSet)
{
    if (!AJson.is_object())
        return;
    if (AJson.contains("collections"))
        PopulateCollectionsData(AJson, ADataSet);
    else if (AJson.contains("nodes"))
        PopulateNodesData(AJson, ADataSet);
}

void TViewModelCollections::PopulateCollectionsData(const qel::TJson &AJson, TQelDataSet *ADataSet)
{
    PopulateNodes(AJson, KCollections, ADataSet, &FillCollection,
                  QStringLiteral("PopulateCollectionsData"));
}

void TViewModelCollections::PopulateNodesData(const qel::TJson &AJson, TQelDataSet *ADataSet)
{
    PopulateNodes(AJson, QString(), ADataSet, &FillCollection, QStringLiteral("PopulateNodesData"));
}

void TViewModelCollections::FillCollection(TQelDataSet *ADataSet, const qel::TJson &ANode)
{
    // The node is parsed into an entity first because the column table takes its values from a
    // TShopifyCollection, not from JSON.
    TShopifyCollection collection;
    collection.LoadFromJson(ANode);
    SetFieldIfPresent(ADataSet, QStringLiteral("image"), collection.ID());
    // A Boolean field takes the 0 or 1 of isCustom as false or true.
    for (const qel::TCollectionColumns::TColumn &column : qel::CollectionColumns().Columns())
        if (column.Writers & qel::KReply)
            SetFieldIfPresent(ADataSet, QLatin1String(column.Name), column.Value(collection));
    // A list row keeps a blank date of the store empty.
    if (TShopifyDateTimeHelper::IsEmpty(collection.UpdatedAt()))
        SetFieldIfPresent(ADataSet, QStringLiteral("updatedAt"), QVariant());
}
