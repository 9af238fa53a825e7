/*
 * Fills a variants table from the local cache or the store, and sends mass edits back as one bulk
 * operation. A refresh settles which product IDs are meant, runs the cache query, and then either
 * copies its rows to the view or sends a GraphQL request. The reply goes into the cache query
 * first and from there to the view, so both paths end in the same copy. FGeneration and FLoading
 * tie a request to its reply: a load that starts a request is closed by the reply or by
 * AbandonRunningLoad. Mass edits write to the view, the cache and the bulk variables in one pass.
 */
#include "Shopify.ViewModel.Variants.h"

#include <algorithm>
#include <vector>

#include <QDateTime>
#include <QSet>
#include <QSqlRecord>

#include "Qel.GraphQL.h"
#include "Qel.JsonWriter.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Notification.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Unconfirmed.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Grid.Thumbs.Product.h"
#include "Shopify.Model.API.Variant.h"
#include "Shopify.Model.CacheData.Variant.h"
#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.Model.Entity.h"
#include "Shopify.MutationController.h"
#include "Shopify.Services.h"

namespace {
const QString KProductID = QStringLiteral("ProductID");
const QString KVariantsFilterSelectedIDs = QStringLiteral("FilterSelectedIDs");
const QString KOnlyRefresh = QStringLiteral("OnlyRefresh");
const QString KProductIDs = QStringLiteral("ProductIDs");

// A date of the reply in the API's own text form; null when the reply had none.
QVariant DateValue(const QDateTime &AValue)
{
    // Converted to UTC before formatting, so 12:00 at offset +02:00 is stored as 10:00:00Z and the
    // texts compare in time order.
    return AValue.isValid() ? QVariant(AValue.toUTC().toString(Qt::ISODate)) : QVariant();
}

QVariant MoneyValue(const TShopifyMoney &AValue)
{
    // A blank amount becomes null, not 0, so a missing compare-at price stays distinct from a
    // price of zero.
    return AValue.trimmed().isEmpty() ? QVariant() : QVariant(TShopifyMoneyHelper::ToFloat(AValue));
}

QVariant TextValue(const QString &AValue)
{
    // The variant keeps the string type even for a null text, unlike the two helpers above, which
    // then give an invalid variant.
    return AValue.isNull() ? QVariant(QString()) : QVariant(AValue);
}

// Adds to AProduct what LoadProductVariants and PopulateVarImage read from the reply. A field
// newly read there has to be selected here too, or it arrives without a value.
void SelectVariantNode(TGraphQLObject *AProduct, int AFirst)
{
    // The product ID is needed in the reply itself: it is written to id_parent, and
    // LoadNodesVariants matches each node by it.
    AProduct->AddField(QStringLiteral("id"));
    AProduct->EnterField(QStringLiteral("options"))
        ->AddField({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("values")});
    // EnterField moves down to the nested object while AddField and AddArgument stay on the same
    // one, so the chain ends on the variant node and the later calls add to that.
    TGraphQLObject *node = AProduct->EnterField(QStringLiteral("variants"))
                               ->AddArgument(QStringLiteral("first"), AFirst)
                               ->EnterField(QStringLiteral("edges"))
                               ->AddField(QStringLiteral("cursor"))
                               ->EnterField(QStringLiteral("node"));
    node->AddField({QStringLiteral("id"), QStringLiteral("sku"), QStringLiteral("title"),
                    QStringLiteral("barcode"), QStringLiteral("displayName"),
                    QStringLiteral("availableForSale"), QStringLiteral("inventoryQuantity"),
                    QStringLiteral("inventoryPolicy")});
    node->EnterField(QStringLiteral("image"))->AddField(QStringLiteral("id"));
    // The unit cost hangs below the inventory item, not the variant, and is itself an object of
    // which the amount alone is asked for.
    node->EnterField(QStringLiteral("inventoryItem"))
        ->AddField({QStringLiteral("id"), QStringLiteral("requiresShipping"),
                    QStringLiteral("tracked"), QStringLiteral("countryCodeOfOrigin"),
                    QStringLiteral("provinceCodeOfOrigin"), QStringLiteral("harmonizedSystemCode")})
        ->EnterField(QStringLiteral("unitCost"))
        ->AddField(QStringLiteral("amount"));
    node->AddField({QStringLiteral("price"), QStringLiteral("compareAtPrice"),
                    QStringLiteral("taxable"), QStringLiteral("taxCode"), QStringLiteral("weight"),
                    QStringLiteral("weightUnit"), QStringLiteral("createdAt"),
                    QStringLiteral("updatedAt"), QStringLiteral("position")});
}

// One line of the bulk variables: {"input": the variant input}.
QByteArray VariantLine(TShopifyProductVariantInput &AInput)
{
    qel::TJson line = qel::TJson::object();
    line["input"] = TModelVariantApiData::VariantInputJson(AInput);
    // The line break ends the record, so SaveMass can append one line after another to the same
    // variables.
    return qel::JsonToText(line) + '\n';
}

// False announces that the operation was handed over, true that it ended. ASender may be null when
// the view model is gone by then.
void BroadcastMassRefresh(const void *ASender, bool AValue)
{
    TMessageManager::DefaultManager().SendMessage(ASender,
                                                  new TMessageMassChangerVariantsRefresh(AValue));
}
} // namespace

TViewModelVariants::TViewModelVariants() = default;

TViewModelVariants::~TViewModelVariants()
{
    // Before the models go and anything below lets a queued reply in.
    Detach();
    // Cancelled after Detach, so the request is told to stop once its reply can no longer reach
    // this half-destroyed object.
    if (FTaskRefresh)
        FTaskRefresh->Cancel();
    FCacheData.reset();
    FApiMutation.reset();
    // Null when Create never ran. The core and its manager are checked as well, since either may
    // be gone before this object.
    if (FGridThumbs) {
        std::shared_ptr<ICore> core = AppCore();
        if (std::shared_ptr<IGridThumbsManager> manager =
                core ? core->GridThumbsManager() : nullptr)
            manager->RemoveItem(FGridThumbs);
    }
}

// Runs once per object, because Create sets its flag before calling it. The thumbs item registered
// here is taken out again by the destructor.
void TViewModelVariants::DoCreate()
{
    TViewModelRecordsOf::DoCreate();
    FGridThumbs = TVariantGridThumbs::Create();
    std::shared_ptr<ICore> core = AppCore();
    if (std::shared_ptr<IGridThumbsManager> manager = core ? core->GridThumbsManager() : nullptr)
        manager->AddItem(FGridThumbs);
    SetState(TModelState::Empty);
}

std::unique_ptr<TEntityBase> TViewModelVariants::CreateEntity()
{
    return std::make_unique<TEntityVariant>(QStringLiteral("variants"));
}

std::unique_ptr<TQelDataSet> TViewModelVariants::CreateViewData()
{
    using T = TFieldType;
    // The width of 64 for the two ID columns matches the cut to 64 characters that
    // PopulateVarImage makes before it stores the same kind of IDs.
    return qel::MakeVariantViewData({{"image", T::ftWideString, 64}, {"id", T::ftWideString, 64}},
                                    255);
}

// Listeners hear of the refresh before the base class begins the load, so they still meet the
// table as it was.
void TViewModelVariants::DoBeginLoad()
{
    SendMessage(this, qel::vmBeforeRefresh);
    qel::TViewModelRecords::DoBeginLoad();
}

void TViewModelVariants::DoEndLoad()
{
    // The base class ends the load first; listeners to the two messages then find it closed, and
    // the one about shown data comes last.
    qel::TViewModelRecords::DoEndLoad();
    SendMessage(this, qel::vmAfterRefresh);
    SendMessage(this, qel::vmDataShown);
}

QString TViewModelVariants::BuildVariantsQuery(const QList<TShopifyID> &AIDs, int AFirst)
{
    // Keeps the page size within the permitted range: 0 becomes 1 and 250 becomes 100.
    const int first = std::clamp(AFirst, 1, KMaxVariants);
    auto query = TGraphQLObject::Query(QStringLiteral("GetVariants"));
    // One ID asks for the product directly; any other number uses the node list, whose entries
    // expose variants through the Product fragment. StartRefreshTask makes the same size test to
    // choose the reply type, so the two must change together.
    if (AIDs.size() == 1) {
        SelectVariantNode(query->EnterField(QStringLiteral("product"))
                              ->AddArgument(QStringLiteral("id"), AIDs.first()),
                          first);
    } else {
        SelectVariantNode(query->EnterField(QStringLiteral("nodes"))
                              ->AddArgument(QStringLiteral("ids"), QStringList(AIDs))
                              ->EnterInlineFragment(QStringLiteral("Product")),
                          first);
    }
    return query->ToString();
}

// Gives the page size for the next request. One size applies to all products of the query, hence
// the largest count wins: 3 and 12 give 12.
int TViewModelVariants::CachedVariantCount(const QList<TShopifyID> &AIDs)
{
    // The store's requested cost grows with the number asked for: ask for what the product
    // holds, all of it when the cache does not know.
    const std::shared_ptr<IDataConnection> data = GetDataConnection();
    if (!data || AIDs.isEmpty())
        return KMaxVariants;
    int largest = 0;
    try {
        for (const TShopifyID &id : AIDs) {
            std::vector<QSqlRecord> rows;
            data->OpenRows(QStringLiteral("SELECT totalVariants FROM products WHERE id = ?"), rows,
                           {QString(id)});
            const int count = rows.empty() ? 0 : rows.front().value(0).toInt();
            // One product without a row or with a count of 0 makes the whole answer unknown, since
            // a smaller page could cut off its variants.
            if (count <= 0)
                return KMaxVariants;
            largest = std::max(largest, count);
        }
    } catch (const std::exception &E) {
        // A failing read costs no more than a larger request, so it is logged and the refresh goes
        // on.
        TUtils::ExceptionLog(E, QStringLiteral("CachedVariantCount"), ClassName());
        return KMaxVariants;
    }
    // May be above KMaxVariants; BuildVariantsQuery brings a count such as 140 down to 100.
    return largest;
}

// Decides which products to show from the first argument that parses: ProductID, then
// FilterSelectedIDs, then OnlyRefresh, which keeps the current FProductIDs and whose own value is
// not looked at.
void TViewModelVariants::DoRefresh(const TModelArgs &Args)
{
    Create();
    bool filterSelected = false;
    bool onlyRefresh = false;
    QString productID;
    const bool productGiven = TModelParams::ParseArgsValue(Args, KProductID, productID);
    if (productGiven) {
        FProductIDs = {productID};
    } else if (TModelParams::ParseArgsValue(Args, KVariantsFilterSelectedIDs, filterSelected)) {
        // Without a selection list nothing changes: the products shown and a request under way
        // stay as they are.
        if (!SelectedIDs())
            return;
        FProductIDs = SelectedIDsAsStrArray();
    } else if (!TModelParams::ParseArgsValue(Args, KOnlyRefresh, onlyRefresh)) {
        // Arguments that name none of the three keys do not concern this view model, so a running
        // load is left alone.
        return;
    }
    if (FProductIDs.isEmpty() || TShopifyIDHelper::IsEmpty(FProductIDs.first())) {
        // No product (an empty list): the panes show nothing of the one shown before.
        if (productGiven)
            ShowNoProduct();
        return;
    }

    // Closes the earlier load before LoadQuietly opens the next one; the other way round, the end
    // messages of the old load would arrive inside the new one.
    AbandonRunningLoad();
    bool reload = false;
    TModelParamsHelper::ParseArgsReloadData(Args, reload);
    // A mass selection with a true value goes to the store even when the cache has rows. If
    // LoadQuietly returns false the load is complete and ends here; if true, its end comes with
    // the reply or with AbandonRunningLoad.
    if (LoadQuietly(reload || filterSelected))
        StartRefreshTask();
    else
        DoEndLoad();
}

bool TViewModelVariants::LoadQuietly(bool AFetch)
{
    // The bound editors see the table once, loaded: emptied in between, every editor of the
    // variant details (a check box restyles itself) would change twice per product.
    TQelControlsGuard quiet(ViewData());
    DoBeginLoad();
    // Runs the cache query for the chosen products. The reply is later written into this same
    // query, so it must be open for them before a request starts.
    FCacheData->Refresh({{KProductIDs, QVariant(QStringList(FProductIDs))}});
    if (TShopifyIDHelper::IsLocal(FProductIDs.first())) {
        // No store variants exist for a pseudo or temporary product.
        if (TQelDataSet *cached = FCacheData->ViewData(); cached->Active())
            qel::DeleteRows(cached);
        return false;
    }
    // Returning true leaves filling the view to LoadProductVariants or LoadNodesVariants once the
    // reply is there.
    if (AFetch || !FCacheData->HasData())
        return true;
    CopyCacheToView(FCacheData.get());
    // The copy may leave the cursor on another row, and the bound editors should start on the
    // first variant.
    ViewData()->First();
    return false;
}

void TViewModelVariants::ShowNoProduct()
{
    // The running request is closed while FProductIDs still names its products; the empty load
    // below is then a load of its own.
    AbandonRunningLoad();
    // With the list empty, a later OnlyRefresh stops at the check in DoRefresh instead of bringing
    // the old product back.
    FProductIDs.clear();
    TQelControlsGuard quiet(ViewData());
    DoBeginLoad();
    if (TQelDataSet *view = ViewData(); view->Active())
        qel::DeleteRows(view);
    // Set before the load ends, so that listeners to the end messages already read the state as
    // Empty.
    SetState(TModelState::Empty);
    DoEndLoad();
}

void TViewModelVariants::AbandonRunningLoad()
{
    // No load is open, so no end messages may go out: they would have no matching start.
    if (!FLoading)
        return;
    // A cancelled task may never run its body: its load is closed here, and whatever it
    // still brings back is dropped.
    FLoading = false;
    // Outdates the request even if its reply is already queued: a request sent as number 7
    // compares itself with 8 and is dropped.
    ++FGeneration;
    if (FTaskRefresh)
        FTaskRefresh->Cancel();
    SetState(TModelState::Empty);
    DoEndLoad();
}

// Sends the request for FProductIDs. LoadQuietly must have opened the load before, because
// RefreshReplied closes it.
void TViewModelVariants::StartRefreshTask()
{
    SetState(TModelState::Working);
    FLoading = true;
    const int generation = ++FGeneration;
    // A copy taken at the time of sending. The reply is compared with it, as FProductIDs may have
    // changed in the meantime.
    const QList<TShopifyID> ids = FProductIDs;
    std::shared_ptr<TApiObject> reply;
    QString nodeName;
    // The reply object has to fit the document that BuildVariantsQuery makes for the same number
    // of IDs. The callback holds it by shared pointer, so it lives until the reply is handled.
    if (ids.size() == 1) {
        reply = std::make_shared<TShopifyProduct>();
        nodeName = QStringLiteral("product");
    } else {
        reply = std::make_shared<TShopifyNodes<TShopifyProduct>>();
    }
    FTaskRefresh = RunStoreRequest(
        BuildVariantsQuery(ids, CachedVariantCount(ids)), nodeName, reply,
        [this, generation, ids, reply](bool ASuccess, const QString &AError) {
            RefreshReplied(generation, ids, ASuccess, AError, reply.get());
        },
        // A store switch ends the load as a new one would.
        [this, generation] {
            // A late notice of a store switch for an older request must not end the load that has
            // replaced it.
            if (generation == FGeneration)
                AbandonRunningLoad();
        });
}

// Takes the outcome of a request, provided its number and its products are still the current ones,
// and closes the load on success, failure and exception alike.
void TViewModelVariants::RefreshReplied(int AGeneration, const QList<TShopifyID> &AIDs,
                                        bool ASuccess, const QString &AError,
                                        const TApiObject *AReply)
{
    // The load of a superseded request was closed when it was superseded.
    if (AGeneration != FGeneration || AIDs != FProductIDs) {
        Log::d(ClassName() + QStringLiteral(".PopulateData: dropped the reply for ") +
               AIDs.join(QLatin1Char(',')));
        return;
    }
    // Cleared before any message goes out: a refresh started by a listener then finds no running
    // load and does not close this one a second time.
    FLoading = false;
    try {
        if (ASuccess) {
            // The type of the reply tells the single product from the node list. The single
            // product clears the cache query itself; the list clears it once for all its products.
            if (const auto *product = dynamic_cast<const TShopifyProduct *>(AReply))
                LoadProductVariants(*product, true);
            else if (const auto *nodes =
                         dynamic_cast<const TShopifyNodes<TShopifyProduct> *>(AReply))
                LoadNodesVariants(*nodes);
            SetState(TModelState::Done);
        } else {
            SetState(TModelState::Empty);
            TMessageViewModelError error(AError);
            // The message lives on this stack, so listeners may use it during the call alone.
            SendMessage(this, qel::vmRefreshError, &error, false);
            // Listeners may have reworded the text.
            const QString text = error.Message();
            std::shared_ptr<ICore> core = AppCore();
            std::shared_ptr<IQelNotificationCenter> center =
                core ? core->NotificationCenter() : nullptr;
            // A listener that blanks the text thereby suppresses the toast.
            if (center && !text.trimmed().isEmpty())
                center->ShowError(text);
        }
    } catch (...) {
        // Without this a throwing load would leave the view in its loading state; the exception
        // still goes on to the caller.
        DoEndLoad();
        throw;
    }
    DoEndLoad();
}

void TViewModelVariants::LoadProductVariants(const TShopifyProduct &AProduct, bool AClear)
{
    TQelDataSet *cached = FCacheData->ViewData();
    if (!cached->Active())
        return;
    // As the fill does: a row whose change is on its way to the store keeps the merchant's
    // values.
    QSet<QString> recorded;
    // Without a connection the set stays empty, and any row may then be replaced by the store's
    // values.
    if (const std::shared_ptr<IDataConnection> data = GetDataConnection())
        for (const auto &entry : qel::TUnconfirmedChanges::Read(*data, qel::KVariantRows))
            recorded.insert(entry.ID);
    // Delete puts the cursor on the following row, so Next is called just for rows that are kept.
    // Calling it after a delete as well would skip every other row.
    if (AClear) {
        cached->First();
        while (!cached->Eof())
            if (recorded.contains(cached->FieldByName(QStringLiteral("id"))->AsString()))
                cached->Next();
            else
                cached->Delete();
    }
    const auto &edges = AProduct.Variants().Edges();
    for (qsizetype i = 0; i < edges.Count(); ++i) {
        if (!edges.Items(i))
            continue;
        const TShopifyVariant &variant = edges.Items(i)->Node();
        // The ID is the key for the update or insert below; a variant without one could not be
        // found again.
        if (TShopifyIDHelper::IsEmpty(variant.ID()))
            continue;
        // An upsert by ID: a known row is edited, a new one appended. If the merchant's price of
        // 12 is still unconfirmed and the reply says 10, the row is skipped and 12 stays.
        const bool located = cached->Locate(QStringLiteral("id"), variant.ID());
        if (located && recorded.contains(variant.ID()))
            continue;
        if (located)
            cached->Edit();
        else
            cached->Append();
        const TShopifyInventoryItem &item = variant.InventoryItem();
        // Writes to the row now in edit or append state, so it must not be called after Post.
        auto set = [cached](const char *AName, const QVariant &AValue) {
            cached->FieldByName(QLatin1String(AName))->SetValue(AValue);
        };
        set("id_parent", AProduct.ID());
        set("id", variant.ID());
        set("sku", TextValue(variant.Sku()));
        set("title", TextValue(variant.Title()));
        set("barcode", TextValue(variant.Barcode()));
        set("displayName", TextValue(variant.DisplayName()));
        set("availableForSale", variant.AvailableForSale() ? 1 : 0);
        set("inventoryQuantity", variant.InventoryQuantity());
        set("inventoryPolicy", TextValue(variant.InventoryPolicy()));
        set("inventory_item_id", TextValue(item.ID()));
        set("requiresShipping", item.RequiresShipping() ? 1 : 0);
        set("tracked", item.Tracked() ? 1 : 0);
        set("countryCodeOfOrigin", TextValue(item.CountryCodeOfOrigin()));
        set("provinceCodeOfOrigin", TextValue(item.ProvinceCodeOfOrigin()));
        set("harmonizedSystemCode", TextValue(item.HarmonizedSystemCode()));
        // Without a unit cost the cached value stays.
        if (!item.UnitCost().Amount().trimmed().isEmpty())
            set("unitCost", TShopifyMoneyHelper::ToFloat(item.UnitCost().Amount()));
        set("price", MoneyValue(variant.Price()));
        set("compareAtPrice", MoneyValue(variant.CompareAtPrice()));
        set("taxable", variant.Taxable() ? 1 : 0);
        set("taxCode", TextValue(variant.TaxCode()));
        set("weight", variant.Weight());
        set("weightUnit", TextValue(variant.WeightUnit()));
        set("createdAt", DateValue(variant.CreatedAt()));
        set("updatedAt", DateValue(variant.UpdatedAt()));
        set("position", variant.Position());
        cached->Post();
    }
    // Reads the reply, not the table, so variants whose rows were skipped above get their image
    // links too.
    PopulateVarImage(AProduct);
    // With AClear false the caller adds further products and copies to the view once at the end.
    if (AClear)
        CopyCacheToView(FCacheData.get());
}

void TViewModelVariants::LoadNodesVariants(const TShopifyNodes<TShopifyProduct> &ANodes)
{
    TQelDataSet *cached = FCacheData->ViewData();
    if (!cached->Active())
        return;
    // Emptied once for all products, and each is then loaded with AClear false; clearing per
    // product would remove the rows of the one before.
    qel::DeleteRows(cached);
    const auto &nodes = ANodes.Nodes();
    for (qsizetype i = 0; i < nodes.Count(); ++i) {
        const TShopifyProduct *product = nodes.Items(i);
        // An unknown ID comes back as null; a node of another product was not asked for.
        if (product && FProductIDs.contains(product->ID()))
            LoadProductVariants(*product, false);
    }
    CopyCacheToView(FCacheData.get());
}

void TViewModelVariants::PopulateVarImage(const TShopifyProduct &AProduct)
{
    std::shared_ptr<IDataConnection> connection = TModelBase::GetDataConnection();
    if (!connection)
        return;
    // In this table id is the image and id_parent the variant. OR IGNORE passes over a row that
    // would break a uniqueness rule, so repeated loads raise no error for it.
    static const QString sql = QStringLiteral(
        "INSERT OR IGNORE INTO variant_image ( id, id_parent ) VALUES ( :id, :id_parent )");
    // One transaction around the whole loop spares a separate commit for each link.
    connection->StartTransaction();
    try {
        const auto &edges = AProduct.Variants().Edges();
        for (qsizetype i = 0; i < edges.Count(); ++i) {
            // The inner handler confines a failure to its own variant: it is logged and the next
            // one is tried.
            try {
                if (!edges.Items(i))
                    continue;
                const TShopifyVariant &variant = edges.Items(i)->Node();
                const TShopifyID imageID = variant.Image().ID();
                if (TShopifyIDHelper::IsEmpty(imageID))
                    continue;
                connection->ExecSQL(sql, {imageID.left(64), variant.ID().left(64)});
            } catch (const std::exception &E) {
                TUtils::ExceptionLog(E, QStringLiteral("PopulateVarImage"), ClassName());
            }
        }
    } catch (...) {
        // Reached for exceptions that are not std::exception. The links written so far are kept,
        // and the transaction does not stay open.
        connection->Commit();
        throw;
    }
    connection->Commit();
}

void TViewModelVariants::SaveMass(TQelDataSet *ADataSet, const QStringList &AFields)
{
    Create();
    std::shared_ptr<ICore> core = AppCore();
    std::shared_ptr<IMutationController> controller = core ? core->MutationController() : nullptr;
    if (!controller || !ADataSet)
        return;
    // One item gathers all rows: three rows give one mutation document and three lines of
    // variables.
    std::unique_ptr<TMutationBulkOperationRunMutation> item =
        controller->CreateItemOf<TMutationBulkOperationRunMutation>();
    TShopifyProductVariantInput input;
    // An entity of its own, reused for each row, so the active entity's snapshot is not used as a
    // work area.
    TEntityVariant entity(QStringLiteral("variants"));
    // The ID identifies the row and is not marked as modified, while the fields of the mass edit
    // are marked before the loop starts.
    entity.CreateField(QStringLiteral("id"));
    for (const QString &name : AFields)
        entity.CreateField(name)->SetIsModified(true);

    TQelDataSet *view = ViewData();
    // The field follows the cursor of ADataSet, so it yields the ID of each row in turn.
    const TQelField *sourceID = ADataSet->FieldByName(QStringLiteral("id"));
    // Locating the rows must not post and forget the merchant's edit of another row.
    TEditKeeper keeper(*this);
    ADataSet->First();
    while (!ADataSet->Eof()) {
        const QString id = sourceID->AsString();
        entity.FieldValue(QStringLiteral("id"))->SetFieldValue(id);
        // A row that is not in the view is still sent to the store and written to the cache; just
        // the display step is left out.
        const bool inView = view->Active() && view->Locate(IdFieldName(), id);
        for (const QString &name : AFields) {
            const QVariant value = ADataSet->FieldByName(name)->Value();
            entity.FieldValue(name)->SetValue(value);
            if (inView) {
                // Edit is entered at the first field of a row. Locating the next row posts it,
                // which leaves the last row to the Post after the loop.
                if (!view->IsEditing())
                    view->Edit();
                view->FieldByName(name)->SetValue(value);
            }
        }
        input.LoadData(entity);
        // The document is the same for each row, so it is set with the first one; the rows differ
        // in their variables.
        if (item->Mutation().isEmpty())
            item->SetMutation(TModelVariantApiData::VariantUpdateDocument());
        item->Vars().append(VariantLine(input));
        // The cache takes the new values at once, without waiting for the store.
        FCacheData->Update(&entity);
        // Recorded under the same key by which LoadProductVariants asks for unconfirmed rows.
        qel::TChangeRecord::Mark(qel::KVariantRows, id);
        ADataSet->Next();
    }
    if (view->IsEditing())
        view->Post();
    // Puts the merchant's edit back before the operation is queued. The keeper's destructor then
    // finds nothing left to do.
    keeper.Restore();

    // The bulk item's finish needs nothing; its end tells the products list to reload.
    const std::weak_ptr<void> alive = AliveToken();
    const void *self = this;
    // The pointer serves as the sender's identity and is not dereferenced. The token is tested on
    // the main thread, when the message is sent, because the view model may go between the two
    // steps.
    item->SetOnDone([alive, self](TMutationItem *) {
        TMainThread::Queue(
            [alive, self] { BroadcastMassRefresh(alive.expired() ? nullptr : self, true); });
    });
    // Has to come before AddItem, which takes the item over and leaves the local pointer empty.
    qel::TChangeRecord::WatchBulk(*item, qel::KVariantRows);
    controller->AddItem(std::move(item));

    qel::TViewModelRecords::SaveMass(ADataSet, AFields);
    // The rows have been read by now, so the selection can go; the broadcast after it finds it
    // already empty.
    EmptySelection();
    BroadcastMassRefresh(this, false);
}

void TViewModelVariants::ShowConfirmedQuantity(const TShopifyID &AItemID, int AQuantity)
{
    if (TShopifyIDHelper::IsEmpty(AItemID))
        return;
    // The cache is updated even if the view is closed or shows another product.
    if (const std::shared_ptr<IDataConnection> data = GetDataConnection())
        data->ExecSQL(
            QStringLiteral("UPDATE variants SET inventoryQuantity = ? WHERE inventory_item_id = ?"),
            {AQuantity, AItemID});
    TQelDataSet *view = ViewData();
    if (!view->Active())
        return;
    const int itemField = view->FieldByName(QStringLiteral("inventory_item_id"))->Index();
    const int quantityField = view->FieldByName(QStringLiteral("inventoryQuantity"))->Index();
    int row = 0;
    // Searches by row index without moving the cursor, so an edit in progress is undisturbed if
    // there turns out to be nothing to write.
    while (row < view->RowCount() && view->RowValue(row, itemField).toString() != AItemID)
        ++row;
    if (row == view->RowCount() || view->RowValue(row, quantityField) == QVariant(AQuantity))
        return;
    // Sets a pending edit aside before the cursor moves. Being declared before the controls guard
    // it is destroyed after it, so the edit returns once the cursor is back in place.
    TEditKeeper keeper(*this);
    TQelControlsGuard controls(view);
    const int recNo = view->RecNo();
    // RowValue counts rows from 0 and RecNo from 1: index 4 is record 5.
    view->SetRecNo(row + 1);
    WriteStoredValue(QStringLiteral("inventoryQuantity"), AQuantity);
    view->SetRecNo(recNo);
}
