/*
 * Supplies the list view model of its base class with what is particular to locations: the entity,
 * the columns, the cache model, the message classes and the filter. Replies enter through
 * PopulateData, which has FillDS turn each location's JSON into one flat row. Starting up sets the
 * item count for paging from the local table, and activation tells the cache manager which task
 * group to favour.
 */
#include "Shopify.ViewModel.Locations.h"

#include <QStringList>

#include "Qel.FMX.Platform.h"
#include "Shopify.CacheManager.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Model.CacheData.Locations.h"
#include "Shopify.Model.Entity.h"
#include "Shopify.ViewModel.FilterCriteria.h"
#include "Shopify.ViewModel.Records.h"

namespace {
// The collections' cache group: there is no locations task of its own.
constexpr TCacheTaskGroup KLocationsCacheGroup = 2;

// A key that is absent, null or not text gives a null string, so callers need only one test for
// emptiness and no type error is thrown.
QString JsonString(const qel::TJson &AObject, const char *AKey)
{
    auto it = AObject.find(AKey);
    return it != AObject.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                  : QString();
}
} // namespace

TViewModelLocations::TViewModelLocations() = default;

TViewModelLocations::~TViewModelLocations() = default;

std::unique_ptr<TEntityBase> TViewModelLocations::CreateEntity()
{
    return std::make_unique<TEntityLocation>(QStringLiteral("locations"));
}

std::unique_ptr<TQelDataSet> TViewModelLocations::CreateViewData()
{
    using T = TFieldType;
    // FillDS looks up "deactivatedAt", "legacyResourceId" and "formatted" by these names, so a
    // column renamed here must be renamed there too. The address columns sit beside the location's
    // own because a row is flat, while the JSON nests them under "address".
    return qel::MakeViewData({{"id", T::ftWideString, 128},
                              {"name", T::ftWideString, 255},
                              {"isActive", T::ftBoolean},
                              {"activatable", T::ftBoolean},
                              {"addressVerified", T::ftBoolean},
                              {"deactivatable", T::ftBoolean},
                              {"deactivatedAt", T::ftDateTime},
                              {"deletable", T::ftBoolean},
                              {"fulfillsOnlineOrders", T::ftBoolean},
                              {"hasActiveInventory", T::ftBoolean},
                              {"hasUnfulfilledOrders", T::ftBoolean},
                              {"shipsInventory", T::ftBoolean},
                              {"legacyResourceId", T::ftLargeint},
                              {"address1", T::ftWideString, 255},
                              {"address2", T::ftWideString, 255},
                              {"city", T::ftWideString, 128},
                              {"country", T::ftWideString, 128},
                              {"countryCode", T::ftWideString, 128},
                              {"latitude", T::ftFloat},
                              {"longitude", T::ftFloat},
                              {"phone", T::ftWideString, 128},
                              {"zip", T::ftWideString, 128},
                              {"province", T::ftWideString, 128},
                              {"provinceCode", T::ftWideString, 128},
                              {"formatted", T::ftWideString, 255}});
}

std::unique_ptr<TModelCacheData> TViewModelLocations::CacheDataClass()
{
    return std::make_unique<TModelCacheDataLocations>();
}

TMessageClass TViewModelLocations::CountMessageClass() const
{
    return MessageClassOf<TMessageLocationsCountChange>();
}

TMessageClass TViewModelLocations::RefreshMessageClass() const
{
    return MessageClassOf<TMessageLocationsRefresh>();
}

std::unique_ptr<TShopifyFilterCriteria> TViewModelLocations::FilterCriteriaClass()
{
    return std::make_unique<TFilterCriteriaLocations>();
}

void TViewModelLocations::DoInitialize()
{
    // The base class goes first, and only then is the count set on its pagination. Without a
    // connection the count stays as the base class left it.
    TViewModelChild::DoInitialize();
    // No sender of the locations count exists, so the page count rests on this.
    if (std::shared_ptr<IDataConnection> connection = GetDataConnection())
        Pagination()->SetItemsCount(connection->GetCountTableRows(QStringLiteral("locations")));
}

void TViewModelLocations::DoActivate()
{
    TViewModelChild::DoActivate();
    std::shared_ptr<ICacheManager> manager;
    // Where the platform offers no cache manager, activation goes on without choosing a group.
    if (PlatformServiceSupports<ICacheManager>(manager) && manager)
        manager->SetActiveGroup(KLocationsCacheGroup);
}

void TViewModelLocations::PopulateData(const qel::TJson &AJson, TQelDataSet *ADataSet)
{
    // The base class is given the name of the reply's collection and a callback for a single node,
    // which keeps the field rules of a location in FillDS alone.
    PopulateNodes(
        AJson, QStringLiteral("locations"), ADataSet,
        [this](TQelDataSet *ADataSet, const qel::TJson &ANode) { FillDS(ADataSet, ANode); },
        QStringLiteral("FillDS"));
}

void TViewModelLocations::FillDS(TQelDataSet *ADataSet, const qel::TJson &ALocation)
{
    // The plain fields are copied first and the converted ones written afterwards, so for
    // "deactivatedAt" and "legacyResourceId" the converted values are the ones that stand.
    FillScalarFields(ADataSet, ALocation);
    const QString deactivatedAt = JsonString(ALocation, "deactivatedAt");
    // A location that was never deactivated has no time here; the column is then set to null
    // instead of some default date, which also clears an older value when the row is rewritten.
    ADataSet->FieldByName(QStringLiteral("deactivatedAt"))
        ->SetValue(TShopifyDateTimeHelper::IsEmpty(deactivatedAt)
                       ? QVariant()
                       : QVariant(TShopifyDateTimeHelper::ToDateTime(deactivatedAt)));
    // An UnsignedInt64 comes as text.
    const QString legacyID = JsonString(ALocation, "legacyResourceId");
    // The text "1234" is stored as the number 1234. Text that is no signed 64-bit number would
    // give 0, as toLongLong does; a missing ID leaves the column alone at this point.
    if (!legacyID.isEmpty())
        ADataSet->FieldByName(QStringLiteral("legacyResourceId"))->SetValue(legacyID.toLongLong());

    auto address = ALocation.find("address");
    QStringList formatted;
    if (address != ALocation.end() && address->is_object()) {
        // The same fill is used for the nested object, so its plain fields, such as the city and
        // the zip code, land in the same row.
        FillScalarFields(ADataSet, *address);
        // Here "formatted" is an array of lines: "1 Main St", "Ottawa" and "Canada" become "1 Main
        // St, Ottawa, Canada". Entries that are not text are passed over.
        auto lines = address->find("formatted");
        if (lines != address->end() && lines->is_array())
            for (const qel::TJson &line : *lines)
                if (line.is_string())
                    formatted << QString::fromStdString(line.get<std::string>());
    }
    // Written even when there is no address, so a rewritten row does not keep the lines of an
    // earlier one.
    ADataSet->FieldByName(QStringLiteral("formatted"))
        ->SetValue(formatted.join(QStringLiteral(", ")));
}
