/*
 * Fills in-memory view tables with named records, taken either from a cache model or from one
 * GraphQL request run on a pool task. A load starts by emptying the table; LoadFromCache then
 * copies the cached rows and ends the load, or returns false so that the caller goes on to
 * RunStoreRequest. Tasks never hold the view model itself but a shared link, whose Owner is tested
 * on the main thread before a reply is delivered. Edits travel the other way: ApplyToModels passes
 * a modified entity to the cache model and then to the mutation model.
 */
#include "Shopify.ViewModel.Records.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.Classes.h"
#include "Shopify.MerchantRead.h"
#include "Shopify.Model.API.h"
#include "Shopify.Model.CacheData.h"
#include "Shopify.StoreSwitch.h"

namespace qel {
// Shared with the pool tasks; Owner is read and cleared on the main thread only.
struct TViewModelRecords::TLink
{
    // Null once Detach has run. Tasks share ownership of the link, so this can still be tested
    // after the view model has been freed.
    TViewModelRecords *Owner = nullptr;
};

TViewModelRecords::TViewModelRecords() : FLink(std::make_shared<TLink>())
{
    FLink->Owner = this;
}

TViewModelRecords::~TViewModelRecords()
{
    // A last resort for kinds that did not detach themselves: by now the derived members are
    // already destroyed, which is why derived destructors have to call Detach first.
    Detach();
}

void TViewModelRecords::Detach()
{
    FLink->Owner = nullptr;
}

void TViewModelRecords::DoBeginLoad()
{
    TQelDataSet *data = ViewData();
    data->Close();
    data->Open();
}

void TViewModelRecords::DoEndLoad()
{
    TQelDataSet *data = ViewData();
    // An open table is left as it is, because closing and reopening it here would throw away the
    // rows just loaded.
    if (!data->Active())
        data->Open();
    data->First();
}

namespace {
// A template so that one loop serves both the initializer_list of MakeViewData and the vector
// built by MakeVariantViewData. The fields are all added before the table is opened.
template <class TFields> std::unique_ptr<TQelDataSet> OpenViewData(const TFields &AFields)
{
    auto data = std::make_unique<TQelDataSet>();
    for (const TViewField &field : AFields)
        if (TQelField *added = data->AddField(QLatin1String(field.Name), field.Type, field.Size);
            added && field.DisplayFormat)
            added->SetDisplayFormat(QLatin1String(field.DisplayFormat));
    data->Open();
    return data;
}
} // namespace

std::unique_ptr<TQelDataSet> MakeViewData(std::initializer_list<TViewField> AFields)
{
    return OpenViewData(AFields);
}

// AHead wins a name clash. With a "price" entry in AHead, the table gets one price field, at its
// place in AHead and with its type and format, and the variant's own entry with MoneyDisplayFormat
// is skipped.
std::unique_ptr<TQelDataSet> MakeVariantViewData(std::initializer_list<TViewField> AHead,
                                                 int ABarcodeSize)
{
    using T = TFieldType;
    const TViewField variant[] = {{"sku", T::ftWideString, 64},
                                  {"title", T::ftWideString, 255},
                                  {"barcode", T::ftWideString, ABarcodeSize},
                                  {"displayName", T::ftWideString, 255},
                                  {"availableForSale", T::ftInteger},
                                  {"inventoryQuantity", T::ftInteger},
                                  {"inventoryPolicy", T::ftWideString, 32},
                                  {"inventory_item_id", T::ftWideString, 64},
                                  {"requiresShipping", T::ftBoolean},
                                  {"tracked", T::ftBoolean},
                                  {"countryCodeOfOrigin", T::ftWideString},
                                  {"provinceCodeOfOrigin", T::ftWideString},
                                  {"harmonizedSystemCode", T::ftWideString},
                                  {"unitCost", T::ftFloat, 0, MoneyDisplayFormat},
                                  {"price", T::ftFloat, 0, MoneyDisplayFormat},
                                  {"compareAtPrice", T::ftFloat, 0, MoneyDisplayFormat},
                                  {"taxable", T::ftBoolean},
                                  {"taxCode", T::ftWideString},
                                  {"weight", T::ftFloat},
                                  {"weightUnit", T::ftWideString},
                                  {"createdAt", T::ftDateTime},
                                  {"updatedAt", T::ftDateTime},
                                  {"position", T::ftInteger}};
    std::vector<TViewField> fields(AHead);
    for (const TViewField &field : variant)
        if (std::none_of(AHead.begin(), AHead.end(), [&field](const TViewField &AField) {
                // Names are compared as text, case-sensitively; comparing the two pointers would
                // only compare addresses.
                return qstrcmp(AField.Name, field.Name) == 0;
            }))
            fields.push_back(field);
    return OpenViewData(fields);
}

void DeleteRows(TQelDataSet *AData)
{
    while (!AData->IsEmpty()) {
        // Going to the first row each time keeps the loop independent of where Delete leaves the
        // cursor.
        AData->First();
        AData->Delete();
    }
}

bool TViewModelRecords::LoadFromCache(const TModelArgs &Args, TModelCacheData *ACacheData,
                                      const TModelArgs &ACacheArgs)
{
    DoBeginLoad();
    ACacheData->Refresh(ACacheArgs);
    bool reload = false;
    TModelParamsHelper::ParseArgsReloadData(Args, reload);
    // On false the load is still open: DoBeginLoad has run and DoEndLoad has not, so the caller
    // must end it once the store has answered. The cache model is not cleared on this path either.
    if (!ACacheData->HasData() || reload)
        return false;
    CopyCacheToView(ACacheData);
    DoEndLoad();
    return true;
}

bool TViewModelRecords::TakeInventoryID(const TModelArgs &Args, TShopifyID &AID)
{
    QString id;
    // Returns before AID or the table is touched, so the item shown stays.
    if (!TModelParams::ParseArgsValue(Args, QStringLiteral("InventoryID"), id))
        return false;
    if (!TShopifyIDHelper::IsEmpty(id)) {
        AID = id;
        return true;
    }
    AID.clear();
    // A complete empty load, so that whatever a derived DoEndLoad announces is also sent when
    // there is no item.
    DoBeginLoad();
    DoEndLoad();
    return false;
}

void TViewModelRecords::WriteStoredValue(const QString &AField, const QVariant &AValue)
{
    TQelDataSet *view = ViewData();
    // Takes both handlers on construction and puts them back on destruction, so they return even
    // when Edit, SetValue or Post throws. View must stay the first member: members are initialised
    // in order of declaration, and the next two read it.
    struct TEditEvents
    {
        TQelDataSet *View;
        TDataSetNotifyEvent Before = View->BeforeEdit();
        TDataSetNotifyEvent After = View->AfterEdit();
        ~TEditEvents()
        {
            View->SetBeforeEdit(std::move(Before));
            View->SetAfterEdit(std::move(After));
        }
    } events{view};
    view->SetBeforeEdit(nullptr);
    view->SetAfterEdit(nullptr);
    view->Edit();
    view->FieldByName(AField)->SetValue(AValue);
    view->Post();
}

// Batch and disabled controls are nested and undone in reverse order, on the normal path and on an
// exception alike. With a null or empty cache model the table simply ends up empty.
void TViewModelRecords::CopyCacheToView(TModelCacheData *ACacheData)
{
    TQelDataSet *data = ViewData();
    data->DisableControls();
    try {
        data->Close();
        data->Open();
        if (ACacheData && ACacheData->HasData()) {
            data->BeginBatch();
            try {
                ACacheData->CopyDataSetTo(data);
            } catch (...) {
                data->EndBatch();
                throw;
            }
            data->EndBatch();
        }
    } catch (...) {
        data->EnableControls();
        throw;
    }
    data->EnableControls();
    // Not reached after an exception, so the cache model then keeps its rows.
    if (ACacheData)
        ACacheData->Clear();
}

bool TViewModelRecords::ApplyToModels(TEntityBase *AEntity, TModelCacheData *ACacheData,
                                      TModelApiMutation *AApiMutation)
{
    // The result is the base class's alone; the writes below depend on IsModified and do not
    // change it.
    const bool result = TViewModelChanges::ApplyChanges(AEntity);
    if (AEntity && AEntity->IsModified()) {
        if (ACacheData)
            ACacheData->Update(AEntity);
        if (AApiMutation)
            AApiMutation->Update(AEntity);
    }
    return result;
}

void TViewModelRecords::Guarded(const std::function<void()> &AProc)
{
    try {
        AProc();
    } catch (const std::exception &E) {
        // Only std::exception is absorbed here; anything else passes on to the caller.
        TUtils::ExceptionLog(E, QStringLiteral("PopulateData"), ClassName());
    }
}

ITask TViewModelRecords::RunStoreRequest(const QString &AQuery, const QString &ANodeName,
                                         std::shared_ptr<TApiObject> ATarget, TReplyProc AReply,
                                         TCancelProc ACancelled)
{
    // Link and class name are copied into the task, since "this" may be gone by the time it runs.
    const std::shared_ptr<TLink> link = FLink;
    const QString className = ClassName();
    const std::shared_ptr<TStoreRequest> request = TStoreRequest::Start([link, AReply, ACancelled] {
        if (!link->Owner)
            return;
        if (ACancelled)
            ACancelled();
        else
            AReply(false, QString());
    });
    return TTask::Run([link, AQuery, ANodeName, ATarget, AReply, className, request] {
        bool success = false;
        QString error;
        try {
            std::shared_ptr<IShopifyConnection> connection =
                TModelBase::GetApiConnection<IShopifyConnection>();
            // Without a connection the call is skipped, and AReply still runs, with a failure and
            // an empty error.
            if (connection)
                success = qel::ReadForMerchant(
                    className,
                    [&](QString &AError, qel::TStoreOutcome &AOutcome) {
                        return connection->GraphQL(AQuery, ANodeName, ATarget.get(), QString(),
                                                   &AError, AOutcome);
                    },
                    error);
        } catch (const std::exception &E) {
            // An exception counts as a failed request, and its text becomes the error that AReply
            // receives.
            success = false;
            error = QString::fromUtf8(E.what());
            TUtils::ExceptionLog(E, QStringLiteral("GetData"), className);
        }
        try {
            // Capturing locals by reference works only because Sync blocks until the lambda has
            // run; a queued call would outlive them. Owner is tested before Finish, so a request
            // whose view model is gone goes straight to Drop.
            TMainThread::Sync([&link, &AReply, &request, success, &error] {
                // Finish is false for a request of another store (then cancelled) or one
                // that ended already.
                if (link->Owner && request->Finish())
                    AReply(success, error);
                else
                    request->Drop();
            });
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(E, QStringLiteral("PopulateData"), className);
        }
    });
}
} // namespace qel
