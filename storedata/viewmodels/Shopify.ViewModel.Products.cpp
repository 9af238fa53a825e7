/*
 * Keeps products in step between the table on screen, the cached "products" table and the store.
 * Replies enter through PopulateData, which turns either of two JSON shapes into rows; a row with
 * an unconfirmed change, or one at least as new as the reply, is left as it is. Edits leave
 * through ApplyChanges for one entity and through SaveMass for a batch of rows. The callbacks
 * wired in DoCreate then settle a creation or a deletion in the local tables. Code that moves the
 * view's cursor while the merchant may be editing holds a TEditKeeper and restores the edit
 * afterwards.
 */
#include "Shopify.ViewModel.Products.h"

#include <QSqlRecord>

#include "Qel.FMX.Platform.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.Cache.Columns.h"
#include "Shopify.Cache.Unconfirmed.h"
#include "Shopify.CacheManager.h"
#include "Shopify.CacheTask.Products.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Grid.Thumbs.Product.h"
#include "Shopify.Grid.Thumbs.h"
#include "Shopify.Model.API.Product.h"
#include "Shopify.Model.CacheData.Product.h"
#include "Shopify.Model.Collection.Manual.h"
#include "Shopify.Model.Entity.h"
#include "Shopify.Model.Product.Data.h"
#include "Shopify.MutationController.h"
#include "Shopify.Services.h"
#include "Shopify.ViewModel.FilterCriteria.h"
#include "Shopify.ViewModel.Variants.h"

namespace {
// Also the key of the unconfirmed-change records and the name given to the entities. The SQL texts
// below spell the table name out, so a rename has to reach them too.
const QString KProductsTable = QStringLiteral("products");
const QString KId = QStringLiteral("id");
// Both SEO names serve as view fields and, in SaveMass, as column names in a SELECT, so they must
// match the table's columns.
const QString KSeoTitleField = QStringLiteral("seo_title");
const QString KSeoDescriptionField = QStringLiteral("seo_description");

// Accepts ASCII digits alone, where QChar::isDigit would also take digits of other scripts.
// ResumeCursorOf puts the text unquoted into JSON, so a sign, a space or an empty text has to fail
// here.
bool IsAllDigits(const QString &AText)
{
    if (AText.isEmpty())
        return false;
    for (const QChar c : AText)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A stored date-time (the store's text, or a date-time an older version wrote) as an instant.
QDateTime StoredDateTime(const QVariant &AValue)
{
    // Null and unreadable values end as an invalid QDateTime, which IsNewerThanRow takes to mean
    // that the reply wins.
    if (!AValue.isValid() || AValue.isNull())
        return QDateTime();
    if (AValue.typeId() == QMetaType::QDateTime)
        return AValue.toDateTime();
    return TShopifyDateTimeHelper::ToDateTime(AValue.toString());
}

// Whether a reply's product is newer than the row that holds it; a row without a readable
// date is always older.
bool IsNewerThanRow(const TShopifyProduct &AProduct, const TQelField *AStored)
{
    const QDateTime stored = AStored ? StoredDateTime(AStored->Value()) : QDateTime();
    if (!stored.isValid())
        return true;
    const QDateTime reply = TShopifyDateTimeHelper::ToDateTime(AProduct.UpdatedAt());
    // Strictly later, in milliseconds: a stored 10:00:00.000 against a reply of 10:00:00.000 gives
    // false, against 10:00:00.001 true. A reply without a readable date loses to a row that has
    // one.
    return reply.isValid() && reply.toMSecsSinceEpoch() > stored.toMSecsSinceEpoch();
}

// The core's connection comes first, the platform service is the fallback. The result may be null,
// so callers test it before use.
std::shared_ptr<IDataConnection> DataConnection()
{
    if (const std::shared_ptr<ICore> core = AppCore())
        if (std::shared_ptr<IDataConnection> connection = core->DataConnection())
            return connection;
    std::shared_ptr<IDataConnection> connection;
    PlatformServiceSupports(connection);
    return connection;
}

std::shared_ptr<ICacheManager> ProductsCacheManager()
{
    std::shared_ptr<ICacheManager> manager;
    PlatformServiceSupports(manager);
    return manager;
}

// Every field of the current row into AEntity, none marked (a fresh entity).
void LoadEntityFromRow(TEntityBase &AEntity, TQelDataSet *ADataSet)
{
    for (int i = 0; i < ADataSet->FieldCount(); ++i) {
        const TQelField *field = ADataSet->Field(i);
        TEntityField *target = AEntity.GetFieldValue(field->FieldName());
        if (!target)
            target = AEntity.CreateField(field->FieldName());
        // The flag is cleared after the value is set, so the entity becomes a plain baseline for
        // UpdateEntityFromRow to compare with.
        target->SetFieldValue(field->Value());
        target->SetIsModified(false);
    }
    AEntity.SetIsModified(false);
}

// The current row into AEntity again: fields whose value changed are marked modified.
void UpdateEntityFromRow(TEntityBase &AEntity, TQelDataSet *ADataSet)
{
    // Expects an entity loaded from this row before it was changed. SetValue is used here instead
    // of SetFieldValue because it is the one that marks a difference.
    for (int i = 0; i < ADataSet->FieldCount(); ++i) {
        const TQelField *field = ADataSet->Field(i);
        if (TEntityField *target = AEntity.GetFieldValue(field->FieldName()))
            target->SetValue(field->Value());
        else
            AEntity.CreateField(field->FieldName())->SetValue(field->Value());
    }
}
} // namespace

TViewModelProducts::TViewModelProducts() = default;

TViewModelProducts::~TViewModelProducts()
{
    // Before anything below waits on the main thread and lets a queued reply in.
    Detach();
    // Undoes the AddItem of DoInitialize, so the manager does not keep thumbs whose view model is
    // gone. The pointer is null if DoInitialize never ran.
    if (FGridThumbs)
        if (const std::shared_ptr<ICore> core = AppCore())
            if (const std::shared_ptr<IGridThumbsManager> manager = core->GridThumbsManager())
                manager->RemoveItem(FGridThumbs);
    FGridThumbs.reset();
}

// Ties the results of mutations back to the tables: a creation arrives with both the draft's ID
// and the store's product, a deletion with the ID alone. If the mutation model is of another kind,
// nothing is wired.
void TViewModelProducts::DoCreate()
{
    TViewModelChild::DoCreate();
    if (TModelProductApiData *mutation = ProductMutation()) {
        // The mutation model is owned by this view model, so it never outlives it.
        mutation->SetOnNewProduct(
            [this](TModelProductApiData *, const TShopifyID &AOldID, TShopifyProduct *AProduct) {
                OnNewProduct(AOldID, AProduct);
            });
        mutation->SetOnDeleteProduct(
            [this](TModelProductApiData *, const TShopifyID &AID) { OnDeleteProduct(AID); });
        mutation->SetViewData(ViewData());
    }
}

// Null when there is no mutation model or it is of another class, so the result must be tested.
TModelProductApiData *TViewModelProducts::ProductMutation()
{
    return dynamic_cast<TModelProductApiData *>(ApiMutation());
}

void TViewModelProducts::DoInitialize()
{
    TViewModelChild::DoInitialize();
    // A failure here is logged and the list still opens. Both refreshes share the one try, so if
    // the first throws, the second is not run.
    try {
        ModelFactory().ModelOf<TModelProductData>()->Refresh();
        ModelFactory().ModelOf<TModelCollectionManual>()->Refresh();
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("DoInitialize"), ClassName());
    }
    FGridThumbs = TProductGridThumbs::Create(TProductGridThumbs::KGridName);
    if (const std::shared_ptr<ICore> core = AppCore())
        if (const std::shared_ptr<IGridThumbsManager> manager = core->GridThumbsManager())
            manager->AddItem(FGridThumbs);
    // With FCountLater set, the pagination keeps the count it has until CountItems is called from
    // elsewhere.
    if (!FCountLater)
        CountItems();
}

// Counts the rows of the local table, not the store's products, so the figure depends on how far
// the cache is filled. Without a connection the old count stays.
void TViewModelProducts::CountItems()
{
    if (const std::shared_ptr<IDataConnection> connection = DataConnection())
        Pagination()->SetItemsCount(connection->GetCountTableRows(KProductsTable));
}

void TViewModelProducts::DoActivate()
{
    TViewModelChild::DoActivate();
    if (const std::shared_ptr<ICacheManager> manager = ProductsCacheManager())
        manager->SetActiveGroup(1);
}

// Builds a page cursor from a numeric ID: the JSON text is encoded as base64, and arg replaces
// both marks with the same number. For 123 the text is {"last_id":123,"last_value":123}. Anything
// but plain digits gives an empty cursor.
QString TViewModelProducts::ResumeCursorOf(const QString &ALegacyID)
{
    if (!IsAllDigits(ALegacyID))
        return QString();
    const QString text = QStringLiteral("{\"last_id\":%1,\"last_value\":%1}").arg(ALegacyID);
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Finds the cursor that continues after the last row of a cached page. It reloads the cache model
// for that page and clears it afterwards, so rows the model held before the call are lost. With no
// cache, a negative index or a filter the cache cannot serve, it returns an empty text before
// touching the model.
QString TViewModelProducts::PageResumeCursor(int APageIndex)
{
    TModelCacheData *cache = CacheData();
    if (!cache || APageIndex < 0 || !FilterCriteria()->CanUseCache())
        return QString();
    // The page as the cache serves it, so the row is the one the merchant saw last.
    cache->Refresh({{QStringLiteral("PageIndex"), APageIndex},
                    {QStringLiteral("RecCount"), FilterCriteria()->RecCount()}});
    QString lastID;
    if (cache->HasData()) {
        TQelDataSet *rows = cache->ViewData();
        rows->Last();
        lastID = rows->FieldByName(IdFieldName())->AsString();
    }
    // The ID was copied out above, because its row goes away here.
    cache->Clear();
    return ResumeCursorOf(TShopifyIDHelper::LegacyID(lastID));
}

QString TViewModelProducts::ResumeCursor()
{
    // The fill's own progress: a row the merchant created may hold a higher ID than any row
    // the fill has reached.
    return TProductCacheTask::ResumeCursor();
}

void TViewModelProducts::DoStartCacheTask()
{
    TViewModelChild::DoStartCacheTask();
    const std::shared_ptr<ICacheManager> manager = ProductsCacheManager();
    if (!manager)
        return;
    auto task = std::make_unique<TProductCacheTask>();
    // The cursor has to be set before AddTask: the move hands the task to the manager and leaves
    // this pointer empty.
    task->SetCursor(ResumeCursor());
    manager->AddTask(std::move(task), true);
}

void TViewModelProducts::DoAfterRefresh()
{
    TViewModelChild::DoAfterRefresh();
    if (FGridThumbs)
        FGridThumbs->Refresh(GetViewIDs());
}

// A "products" object takes precedence over "nodes"; a reply with neither is ignored. If
// "products" is there but is null, the "nodes" test still gets its turn. The first shape also
// records a page for the pagination, the second does not.
void TViewModelProducts::PopulateData(const qel::TJson &AJson, TQelDataSet *ADataSet)
{
    if (!AJson.is_object())
        return;
    if (auto products = AJson.find("products"); products != AJson.end() && products->is_object())
        PopulateProductsData(*products, ADataSet);
    else if (AJson.contains("nodes"))
        PopulateNodesData(AJson, ADataSet);
}

// Writes the columns that the shared column list marks as filled by a reply, so a new product
// column is added there and not here. The caller must have put the row into edit or append mode
// and must post it. A null ANode means there is no JSON to consult, and the product's SEO values
// are then written as they stand.
void TViewModelProducts::CopyProductToRow(const TShopifyProduct &AProduct, const qel::TJson *ANode,
                                          TQelDataSet *ADataSet)
{
    // This column takes the product's ID, not a picture or an address.
    SetFieldIfPresent(ADataSet, QStringLiteral("image"), AProduct.ID());
    // A reply without an SEO object leaves the row's SEO texts as they are.
    const bool hasSeo = !ANode || (ANode->contains("seo") && (*ANode)["seo"].is_object());
    for (const qel::TProductColumns::TColumn &column : qel::ProductColumns().Columns()) {
        if (!(column.Writers & qel::KReply) ||
            (!hasSeo && QLatin1String(column.Path).startsWith(QLatin1String("seo."))))
            continue;
        const QVariant value = column.Value(AProduct);
        // A product without a publish date leaves the row's as it is.
        if (value.isNull() && QLatin1String(column.Name) == QLatin1String("publishedAt"))
            continue;
        // Unlike the image field above, which may be absent, each column written here must exist
        // in ADataSet.
        ADataSet->FieldByName(QLatin1String(column.Name))->SetValue(value);
    }
}

// Adds the product or overwrites its row, found by ID. The unconfirmed and date checks concern a
// row that is already there; a product without a row is appended. Errors are caught for each
// product, so one bad product does not stop the rest of the page.
void TViewModelProducts::UpsertProduct(const TShopifyProduct &AProduct, const qel::TJson *ANode,
                                       TQelDataSet *ADataSet, const QSet<TShopifyID> &AUnconfirmed,
                                       const QString &AMethodName)
{
    try {
        if (TShopifyIDHelper::IsEmpty(AProduct.ID()))
            return;
        if (ADataSet->Locate(KId, AProduct.ID())) {
            // A reply never takes back a change still on its way, nor one it does not know of.
            if (AUnconfirmed.contains(AProduct.ID()) ||
                !IsNewerThanRow(AProduct, ADataSet->FindField(QStringLiteral("updatedAt"))))
                return;
            ADataSet->Edit();
        } else {
            ADataSet->Append();
        }
        CopyProductToRow(AProduct, ANode, ADataSet);
        ADataSet->Post();
    } catch (const std::exception &E) {
        // Without the cancel the half-filled row would stay open, and the next product's Locate
        // would meet it.
        if (ADataSet->IsEditing())
            ADataSet->Cancel();
        TUtils::ExceptionLog(E, AMethodName, ClassName());
    }
}

void TViewModelProducts::PopulateProductsData(const qel::TJson &AJson, TQelDataSet *ADataSet)
{
    if (!ADataSet || !ADataSet->Active())
        return;
    // FViewApiData is reused from page to page. Edges and flags are reset first, so that a reply
    // lacking one of them does not inherit it from the page before.
    FViewApiData.Edges().clear();
    FViewApiData.PageInfo().SetHasNextPage(false);
    FViewApiData.PageInfo().SetHasPreviousPage(false);
    FViewApiData.LoadFromJson(AJson);

    // The raw edges are kept beside the parsed ones because CopyProductToRow has to know whether
    // the reply held an SEO object at all. The two lists are matched by index, so their order must
    // agree.
    const qel::TJson *edgesJson = nullptr;
    if (auto edges = AJson.find("edges"); edges != AJson.end() && edges->is_array())
        edgesJson = &*edges;
    QString lastCursor;
    // Read once for the whole page instead of once for each product.
    const QSet<TShopifyID> unconfirmed = UnconfirmedIDs();
    for (qsizetype i = 0; i < FViewApiData.Edges().Count(); ++i) {
        const auto &edge = FViewApiData.Edges()[static_cast<size_t>(i)];
        if (!edge)
            continue;
        // Taken before the row is written, so the page's cursor moves on even when the product is
        // skipped as unconfirmed or no newer than its row.
        lastCursor = edge->Cursor();
        const qel::TJson *node = nullptr;
        if (edgesJson && static_cast<size_t>(i) < edgesJson->size()) {
            const qel::TJson &item = (*edgesJson)[static_cast<size_t>(i)];
            if (item.is_object() && item.contains("node"))
                node = &item["node"];
        }
        UpsertProduct(edge->Node(), node, ADataSet, unconfirmed,
                      QStringLiteral("PopulateProductsData"));
    }
    // A next page is offered only if the table holds rows: a reply that says there is more but
    // leaves the table empty counts as the last page.
    const bool hasNext = FViewApiData.PageInfo().HasNextPage() && !ADataSet->IsEmpty();
    AddPageRecord(
        TPaginationPage::Create(hasNext, FViewApiData.PageInfo().HasPreviousPage(), lastCursor));
}

void TViewModelProducts::PopulateNodesData(const qel::TJson &AJson, TQelDataSet *ADataSet)
{
    if (!ADataSet || !ADataSet->Active())
        return;
    auto nodes = AJson.find("nodes");
    if (nodes == AJson.end() || !nodes->is_array())
        return;
    const QSet<TShopifyID> unconfirmed = UnconfirmedIDs();
    for (const qel::TJson &node : *nodes) {
        // An ID the store does not know gives null.
        if (!node.is_object())
            continue;
        // A fresh object for each node, so a value missing from one node cannot be filled by the
        // node before it.
        TShopifyProduct product;
        try {
            product.LoadFromJson(node);
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(E, QStringLiteral("PopulateNodesData"), ClassName());
            continue;
        }
        UpsertProduct(product, &node, ADataSet, unconfirmed, QStringLiteral("PopulateNodesData"));
    }
}

// The IDs whose local changes the store has not confirmed yet. If the records cannot be read, the
// failure is logged and the date check alone protects the rows.
QSet<TShopifyID> TViewModelProducts::UnconfirmedIDs()
{
    QSet<TShopifyID> ids;
    if (const std::shared_ptr<IDataConnection> connection = DataConnection())
        try {
            for (const auto &entry : qel::TUnconfirmedChanges::Read(*connection, KProductsTable))
                ids.insert(entry.ID);
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(E, QStringLiteral("UnconfirmedIDs"), ClassName());
        }
    return ids;
}

// Resolves what the mass-edit record stands for before the base saves. With nothing selected the
// save is refused and false returned; with one product selected the entity takes that product's ID
// and is saved like a single edit; with two or more it keeps the mass-edit ID and carries the
// selection along.
bool TViewModelProducts::ApplyChanges(TEntityBase *AEntity)
{
    auto *product = dynamic_cast<TEntityProduct *>(AEntity);
    if (product) {
        const QVariantList selected = SelectedIDs() ? *SelectedIDs() : QVariantList();
        const TShopifyID id = AEntity->GetValueAsString(KId);
        // The mass-edit record stands for the selection; it is no product of its own.
        if (TShopifyIDHelper::IsMassEditor(id) && selected.size() <= 1) {
            if (selected.isEmpty()) {
                Log::w(ClassName() + QStringLiteral(".ApplyChanges: no selected product for the "
                                                    "mass-edit record"));
                return false;
            }
            if (TEntityField *field = AEntity->GetFieldValue(KId))
                field->SetFieldValue(selected.first());
        }
        product->SetSelected(selected);
    }
    bool result = false;
    try {
        result = TViewModelChild::ApplyChanges(AEntity);
    } catch (...) {
        // The selection belongs to this one save. It is dropped on failure as well as on success,
        // so an entity saved again does not carry old IDs.
        if (product)
            product->Selected().clear();
        throw;
    }
    if (product)
        product->Selected().clear();
    return result;
}

// Compares class names, so renaming one of these classes, or deriving from it under another name,
// silently ends the sharing.
bool TViewModelProducts::SharesSelection(TViewModelChanges *AChild) const
{
    const QString name = qel::ClassNameOf(*AChild);
    return name == QLatin1String("TViewModelProductCollections") ||
           name == QLatin1String("TViewModelVariants");
}

void TViewModelProducts::SetSelectedIDs(QVariantList *AList)
{
    TViewModelChild::SetSelectedIDs(AList);
    // The pointer itself is passed on, not a copy, so these children work on the same list as this
    // view model.
    for (TViewModelChanges *child : Childs())
        if (SharesSelection(child))
            child->SetSelectedIDs(AList);
}

// Applies a batch edit in which each row of ADataSet holds one product's values and AFields names
// the edited columns. For each row it updates the view if the product is shown there, adds a line
// to one bulk mutation, and updates the cache. Without a mutation controller the local writes
// still happen and just the store is left out. The entity and the input are reused from row to
// row, so each pass must set the fields it relies on.
void TViewModelProducts::SaveMass(TQelDataSet *ADataSet, const QStringList &AFields)
{
    if (!ADataSet || !ADataSet->Active())
        return;
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IMutationController> controller =
        core ? core->MutationController() : nullptr;
    std::unique_ptr<TMutationBulkOperationRunMutation> item;
    if (controller)
        item = controller->CreateItemOf<TMutationBulkOperationRunMutation>();
    else
        Log::w(ClassName() + QStringLiteral(".SaveMass: no mutation controller, the store is "
                                            "not changed"));

    TEntityProduct entity(KProductsTable);
    entity.CreateField(KId);
    QStringList changed;
    // The ID is no edit, and repeats would create a field twice: title, id, title leaves just
    // title.
    for (const QString &name : AFields)
        if (name != KId && !changed.contains(name)) {
            changed << name;
            entity.CreateField(name);
        }
    // The store takes the SEO pair as one object: the partner of an edited half is sent as it
    // is, taken from each product's own row.
    QString partner;
    if (changed.contains(KSeoTitleField) && !changed.contains(KSeoDescriptionField))
        partner = KSeoDescriptionField;
    else if (changed.contains(KSeoDescriptionField) && !changed.contains(KSeoTitleField))
        partner = KSeoTitleField;
    // Edited seo_title alone makes seo_description the partner, and the reverse; with both edited,
    // or neither, there is no partner.
    if (!partner.isEmpty())
        entity.CreateField(partner);

    TQelDataSet *view = ViewData();
    const std::shared_ptr<IDataConnection> connection = DataConnection();
    TShopifyProductInput input;
    // The loop walks the caller's own table, so its position is put back at the end.
    const int saveRecNo = ADataSet->RecNo();
    // Locating the rows must not post and forget the merchant's edit of another row.
    TEditKeeper keeper(*this);
    {
        TQelControlsGuard controls(ADataSet);
        ADataSet->First();
        while (!ADataSet->Eof()) {
            const TShopifyID id = ADataSet->FieldByName(KId)->AsString();
            // The row counts as changed; of its fields only those set below do, so the SEO
            // partner goes as it is stored.
            entity.SetIsModified(true);
            entity.FieldValue(KId)->SetFieldValue(id)->SetIsModified(false);
            const bool inView = view->Active() && !id.isEmpty() && view->Locate(KId, id);

            // True when no partner is needed. Otherwise the value is looked for in the view row,
            // then in the cached table, then in ADataSet itself, and the first hit wins. A stored
            // null counts as known; only a row or field that cannot be found does not.
            bool partnerKnown = true;
            if (!partner.isEmpty()) {
                QVariant value;
                partnerKnown = false;
                if (inView) {
                    value = view->FieldByName(partner)->Value();
                    partnerKnown = true;
                } else if (connection) {
                    std::vector<QSqlRecord> rows;
                    // A column name cannot be bound as a parameter, so it is joined into the text;
                    // partner is one of the two constants above. The ID is bound.
                    connection->OpenRows(QStringLiteral("SELECT ") + partner +
                                             QStringLiteral(" FROM products WHERE id = ?"),
                                         rows, {id});
                    if (!rows.empty()) {
                        value = rows.front().value(0);
                        partnerKnown = true;
                    }
                }
                if (!partnerKnown)
                    if (const TQelField *own = ADataSet->FindField(partner)) {
                        value = own->Value();
                        partnerKnown = true;
                    }
                entity.FieldValue(partner)->SetFieldValue(value)->SetIsModified(false);
            }

            for (const QString &name : changed) {
                const TQelField *source = ADataSet->FindField(name);
                const QVariant value = source ? source->Value() : QVariant();
                entity.FieldValue(name)->SetFieldValue(value)->SetIsModified(true);
                if (inView)
                    if (TQelField *target = view->FindField(name)) {
                        // Edit mode is entered at the first edited field the view has, so a row
                        // with nothing to write is never opened.
                        if (!view->IsEditing())
                            view->Edit();
                        target->SetValue(value);
                    }
            }
            if (!partnerKnown) {
                // Sending the edited half alone would wipe the other one in the store.
                Log::w(ClassName() + QStringLiteral(".SaveMass: SEO of ") + id +
                       QStringLiteral(" left out, its current SEO is not known"));
                // Just the SEO pair is unmarked; the product's other edited fields keep their
                // marks.
                entity.FieldValue(KSeoTitleField)->SetIsModified(false);
                entity.FieldValue(KSeoDescriptionField)->SetIsModified(false);
            }
            // Posted before the next round, whose Locate moves the view to another row.
            if (inView && view->IsEditing())
                view->Post();

            // A product with a local ID does not exist in the store yet, so it gets no line; its
            // view row and cache entry are updated all the same.
            if (item && !TShopifyIDHelper::IsLocal(id)) {
                input.LoadData(entity);
                // The mutation text is built once, from the first row that is sent. Later rows add
                // only their variables.
                if (item->Mutation().isEmpty())
                    item->SetMutation(TModelProductApiData::ProductDocument(
                        QStringLiteral("productUpdate"), input));
                // A bulk operation reads its variables as JSON Lines: one object such as
                // {"input":{...}} on a line of its own, ended by a line feed. The object's text
                // must therefore contain no line break.
                qel::TJson line = qel::TJson::object();
                line["input"] = input.ToJson();
                item->Vars().append(qel::JsonToText(line));
                item->Vars().append('\n');
            }
            if (TModelCacheData *cache = CacheData())
                cache->Update(&entity);
            ADataSet->Next();
        }
        // An empty table has no position to go back to.
        if (saveRecNo > 0)
            ADataSet->SetRecNo(saveRecNo);
    }
    if (view->IsEditing())
        view->Post();
    keeper.Restore();

    // With no lines there is nothing to run, as when the rows all have local IDs. The handlers are
    // arranged before the move, since item is empty after it.
    if (item && !item->Vars().isEmpty()) {
        item->SetOnFinish(nullptr);
        TModelProductApiData::WatchRefusals(*item);
        controller->AddItem(std::move(item));
    }
    TViewModelChild::SaveMass(ADataSet, AFields);
    // Emptied before the message goes out, so its receivers find the tables written and the
    // selection gone.
    EmptySelection();
    TMessageManager::DefaultManager().SendMessage(this, new TMessageMassChangerProductsRefresh());
}

void TViewModelProducts::Insert()
{
    TViewModelChild::Insert();
    // Set after the snapshot: the status counts as the merchant's, so the create carries it.
    if (TQelField *status = ViewData()->FindField(QStringLiteral("status")))
        if (status->AsString().isEmpty())
            status->SetAsString(qel::ProductStatusActive);
}

// Tells the listeners in a later turn of the main thread, after the current handler has returned.
// The view model may be destroyed in between, hence the token check before this is used.
void TViewModelProducts::QueueEditEnded()
{
    const std::weak_ptr<void> alive = AliveToken();
    TMainThread::Queue([this, alive] {
        if (!alive.expired())
            SendMessage(this, qel::vmEditEnded);
    });
}

// Turns a draft into the store's product. The database row is renamed first, then the view row is
// filled from the reply, the cache is updated and the draft's variants are reloaded. An error in
// the database part is logged and the view is still brought up to date.
void TViewModelProducts::OnNewProduct(const TShopifyID &AOldID, TShopifyProduct *AProduct)
{
    if (!AProduct)
        return;
    const TShopifyID newID = AProduct->ID();
    FilterCriteria()->NodeIDs().append(newID);
    if (const std::shared_ptr<IDataConnection> connection = DataConnection())
        try {
            // The row takes the store's ID and edit time; its record moves along with it.
            qel::TDataTransaction transaction(*connection);
            // A fill made after the store created it may have cached it before this reply:
            // the draft, the merchant's own values, takes that row's place.
            connection->ExecSQL(QStringLiteral("DELETE FROM products WHERE id = ?"), {newID});
            connection->ExecSQL(
                QStringLiteral("UPDATE products SET id = ?, createdAt = ?, updatedAt = ? "
                               "WHERE id = ?"),
                {newID, qel::StoreDateOrNull(AProduct->CreatedAt()),
                 qel::StoreDateOrNull(AProduct->UpdatedAt()), AOldID});
            qel::TUnconfirmedChanges::Rename(*connection, KProductsTable, AOldID, newID);
            // Committed last, so the row and its unconfirmed-change record take the new ID
            // together or not at all.
            transaction.Commit();
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(E, QStringLiteral("OnNewProduct"), ClassName());
        }

    TQelDataSet *view = ViewData();
    // The merchant may be editing a row (this one too): the edit is kept, not posted and lost.
    TEditKeeper keeper(*this);
    // If the row being edited is the draft itself, Restore would otherwise look for an ID that no
    // longer exists.
    keeper.Renamed(AOldID, newID);
    try {
        TQelControlsGuard controls(view);
        if (view->Active()) {
            // The draft may not be in the view any more, after a page change for example; the
            // product is then added as a new row.
            if (!AOldID.isEmpty() && view->Locate(KId, AOldID))
                view->Edit();
            else
                view->Append();
            TEntityProduct entity(KProductsTable);
            // A snapshot from before the reply is written. After the post UpdateEntityFromRow
            // compares with it, so the values the reply changed, the ID among them, are the ones
            // marked when the cache gets the entity.
            LoadEntityFromRow(entity, view);
            // There is no JSON node here, so the SEO values of AProduct are written without the
            // check for a missing SEO object.
            CopyProductToRow(*AProduct, nullptr, view);
            view->Post();
            UpdateEntityFromRow(entity, view);
            if (auto *cache = dynamic_cast<TModelCacheDataProducts *>(CacheData()))
                cache->UpdateFromStore(&entity);
        }
    } catch (const std::exception &E) {
        if (view->IsEditing())
            view->Cancel();
        TUtils::ExceptionLog(E, QStringLiteral("OnNewProduct"), ClassName());
    }
    // Outside the try, so the merchant's edit comes back even when filling the row failed.
    keeper.Restore();
    ReadCreatedVariants(AOldID, newID);
    QueueEditEnded();
}

// Acts only on a variants view that shows exactly the draft. One that shows another product, or
// several, is left alone.
void TViewModelProducts::ReadCreatedVariants(const TShopifyID &AOldID, const TShopifyID &ANewID)
{
    // The store gave the product its variants (a "Default Title" one at least): the variants
    // shown for the draft are read from it.
    for (TViewModelChanges *child : Childs())
        if (auto *variants = dynamic_cast<TViewModelVariants *>(child))
            if (variants->ProductIDs() == QList<TShopifyID>{AOldID})
                variants->Refresh(
                    {{QStringLiteral("ProductID"), ANewID}, TModelParamsHelper::ReloadData(true)});
}

void TViewModelProducts::OnDeleteProduct(const TShopifyID &AID)
{
    // A result that arrives on another thread is handled where the tables live.
    if (!TMainThread::IsMainThread()) {
        // The object may be destroyed before the queued call runs, so it holds a weak token and a
        // copy of the ID. Run on the main thread, the same method then passes the check above and
        // does the work.
        const std::weak_ptr<void> alive = AliveToken();
        TMainThread::Queue([this, alive, AID] {
            if (!alive.expired())
                OnDeleteProduct(AID);
        });
        return;
    }
    // With an empty ID nothing is removed, but the end of the edit is still announced below.
    if (!TShopifyIDHelper::IsEmpty(AID)) {
        Log::i(QStringLiteral("deleted product id: ") + AID);
        if (TModelCacheData *cache = CacheData()) {
            // Removes the row from the cache model's loaded rows; the database table is a separate
            // copy and is handled next.
            TQelDataSet *cached = cache->ViewData();
            if (cached && cached->Active() && cached->Locate(KId, AID))
                cached->Delete();
        }
        if (const std::shared_ptr<IDataConnection> connection = DataConnection()) {
            connection->ExecSQL(QStringLiteral("DELETE FROM products WHERE id = ?"), {AID});
            // The record goes with the row, or UnconfirmedIDs would go on reporting a product that
            // no longer exists.
            qel::TUnconfirmedChanges::Forget(*connection, KProductsTable, AID);
        }
    }
    QueueEditEnded();
}

std::unique_ptr<TEntityBase> TViewModelProducts::CreateEntity()
{
    return std::make_unique<TEntityProduct>(KProductsTable);
}

// Defines the view table. Its field names must cover the reply columns of the shared column list,
// because CopyProductToRow looks each of them up by name.
std::unique_ptr<TQelDataSet> TViewModelProducts::CreateViewData()
{
    auto data = std::make_unique<TQelDataSet>();
    data->AddField(QStringLiteral("image"), TFieldType::ftWideString, 64);
    data->AddField(KId, TFieldType::ftWideString, 64);
    data->AddField(QStringLiteral("handle"), TFieldType::ftWideString, 255);
    data->AddField(QStringLiteral("status"), TFieldType::ftWideString, 20);
    data->AddField(QStringLiteral("title"), TFieldType::ftWideString, 255)->SetRequired(true);
    data->AddField(QStringLiteral("productType"), TFieldType::ftWideString, 32);
    // Not required here: a new product may be created without a vendor; the Details check
    // refuses an existing product whose vendor was cleared.
    data->AddField(QStringLiteral("vendor"), TFieldType::ftWideString, 128);
    data->AddField(QStringLiteral("description"), TFieldType::ftWideMemo);
    data->AddField(QStringLiteral("descriptionHtml"), TFieldType::ftWideMemo);
    data->AddField(QStringLiteral("tracksInventory"), TFieldType::ftInteger);
    data->AddField(QStringLiteral("totalInventory"), TFieldType::ftInteger);
    data->AddField(QStringLiteral("totalVariants"), TFieldType::ftInteger);
    data->AddField(QStringLiteral("hasOnlyDefaultVariant"), TFieldType::ftInteger);
    data->AddField(QStringLiteral("hasOutOfStockVariants"), TFieldType::ftInteger);
    data->AddField(QStringLiteral("isGiftCard"), TFieldType::ftInteger);
    data->AddField(KSeoTitleField, TFieldType::ftWideString, 255);
    data->AddField(KSeoDescriptionField, TFieldType::ftWideMemo);
    data->AddField(QStringLiteral("tags"), TFieldType::ftWideMemo);
    data->AddField(QStringLiteral("createdAt"), TFieldType::ftDateTime);
    data->AddField(QStringLiteral("updatedAt"), TFieldType::ftDateTime);
    data->AddField(QStringLiteral("publishedAt"), TFieldType::ftDateTime);
    // Opened before it is returned: the populate methods do nothing on a table that is not active.
    data->Open();
    return data;
}

// OnNewProduct casts the cache to this class to call UpdateFromStore; with another class that step
// would be skipped without a message.
std::unique_ptr<TModelCacheData> TViewModelProducts::CacheDataClass()
{
    return std::make_unique<TModelCacheDataProducts>();
}

// ProductMutation casts to this class; with another one DoCreate would set no callbacks and
// creations and deletions would go unnoticed here.
std::unique_ptr<TModelApiMutation> TViewModelProducts::ApiMutationClass()
{
    return std::make_unique<TModelProductApiData>();
}

TMessageClass TViewModelProducts::CountMessageClass() const
{
    return MessageClassOf<TMessageProductCountChange>();
}

TMessageClass TViewModelProducts::RefreshMessageClass() const
{
    return MessageClassOf<TMessageProductsRefresh>();
}

std::unique_ptr<TShopifyFilterCriteria> TViewModelProducts::FilterCriteriaClass()
{
    return std::make_unique<TFilterCriteriaProduct>();
}
