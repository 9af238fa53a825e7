#include <functional>

#include <QJsonArray>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "MutationTestFixture.h"
#include "Shopify.Cache.Unconfirmed.h"
#include "Shopify.Model.API.InventoryItem.h"
#include "Shopify.Model.API.InventoryLevels.h"
#include "Shopify.Model.API.Product.h"
#include "Shopify.Model.API.Variant.h"
#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.Model.Entity.h"

// Every kind of change the program sends, met by one fault of the store: a change that sets
// values is sent again, one that must not be made twice is looked for in the store first, and
// each lands exactly once (or, where the store refused it, not at all), its record settled.
namespace {
// The product a change is made to: its ID, its first variant's and that variant's item's.
struct TChangedProduct
{
    QString ID;
    QString VariantID;
    QString InventoryItemID;
};

// What a kind does to the store, and how the test sees it landed.
struct TKind
{
    const char *Name;
    const char *Mutation;
    // Queues the change of AProduct; the probe tells whether the store holds it exactly once
    // (true), not at all (false), or in another state (an empty optional).
    std::function<void(const TChangedProduct &AProduct)> Queue;
    std::function<std::optional<bool>(const TChangedProduct &AProduct)> Landed;
    const QString *Table;
    // The record's ID of AProduct's change.
    std::function<QString(const TChangedProduct &AProduct)> RecordID;
    bool SetsValues; // sent again blindly; an unreadable reply is final
};

struct TFault
{
    const char *Name;
    const char *Type;
    int StallMs;
};

const TFault cFaults[] = {
    {"ServerError", "500", 0}, {"DroppedConnection", "drop", 0}, {"Stalled", "stall", 300},
    {"CutReply", "cut", 0},    {"Throttled", "throttled", 0},    {"MalformedReply", "malformed", 0},
};

std::unique_ptr<TEntityBase> Edited(const QString &ATable, const QString &AID, const char *AField,
                                    const QVariant &AValue)
{
    auto entity = std::make_unique<TEntityBase>(ATable);
    entity->CreateField(QStringLiteral("id"))->SetFieldValue(AID);
    TEntityField *field = entity->CreateField(QString::fromLatin1(AField));
    field->SetFieldValue(AValue);
    field->SetIsModified(true);
    return entity;
}

const QString KTypedTitle = QStringLiteral("Title through a fault");
const QString KTypedSku = QStringLiteral("SKU-THROUGH-A-FAULT");
constexpr int KDelta = 5;
// The level's quantity when the change was queued, per test.
int GLevelBefore = 0;
QString GLevel;

class EmuChangeKinds : public qel::test::EmuMutationTest,
                       public ::testing::WithParamInterface<std::tuple<int, int>>
{
public:
    static const std::vector<TKind> &Kinds();

protected:
    static int Available(const QString &ALevelID)
    {
        return NodeField(ALevelID, QStringLiteral("InventoryLevel"),
                         QStringLiteral("available"))[QStringLiteral("available")]
            .toInt(-1);
    }
    static QString FirstLevel(const QString &AItemID)
    {
        return NodeField(AItemID, QStringLiteral("InventoryItem"),
                         QStringLiteral("inventoryLevels(first: 1) { edges { node { id } } }"))
            [QStringLiteral("inventoryLevels")][QStringLiteral("edges")][0][QStringLiteral("node")]
            [QStringLiteral("id")]
                .toString();
    }
};

const std::vector<TKind> &EmuChangeKinds::Kinds()
{
    static const std::vector<TKind> kinds{
        {"ProductTitle", "productUpdate",
         [](const TChangedProduct &AProduct) {
             auto entity = Edited(QStringLiteral("products"), AProduct.ID, "title", KTypedTitle);
             TModelProductApiData().Update(entity.get());
         },
         [](const TChangedProduct &AProduct) -> std::optional<bool> {
             return NodeField(AProduct.ID, QStringLiteral("Product"),
                              QStringLiteral("title"))[QStringLiteral("title")]
                        .toString() == KTypedTitle;
         },
         &qel::KProductRows, [](const TChangedProduct &AProduct) { return AProduct.ID; }, true},
        {"VariantSku", "productVariantUpdate",
         [](const TChangedProduct &AProduct) {
             auto entity = Edited(QStringLiteral("variants"), AProduct.VariantID, "sku", KTypedSku);
             TModelVariantApiData().Update(entity.get());
         },
         [](const TChangedProduct &AProduct) -> std::optional<bool> {
             return NodeField(AProduct.VariantID, QStringLiteral("ProductVariant"),
                              QStringLiteral("sku"))[QStringLiteral("sku")]
                        .toString() == KTypedSku;
         },
         &qel::KVariantRows, [](const TChangedProduct &AProduct) { return AProduct.VariantID; },
         true},
        {"CountryOfOrigin", "inventoryItemUpdate",
         [](const TChangedProduct &AProduct) {
             auto entity = Edited(QStringLiteral("inventory_items"), AProduct.InventoryItemID,
                                  "countryCodeOfOrigin", QStringLiteral("NZ"));
             TModelInventoryItemApiData().Update(entity.get());
         },
         [](const TChangedProduct &AProduct) -> std::optional<bool> {
             return NodeField(AProduct.InventoryItemID, QStringLiteral("InventoryItem"),
                              QStringLiteral(
                                  "countryCodeOfOrigin"))[QStringLiteral("countryCodeOfOrigin")]
                        .toString() == QLatin1String("NZ");
         },
         &qel::KInventoryItemRows,
         [](const TChangedProduct &AProduct) { return AProduct.InventoryItemID; }, true},
        {"AdjustmentByADelta", "inventoryAdjustQuantity",
         [](const TChangedProduct &AProduct) {
             GLevel = FirstLevel(AProduct.InventoryItemID);
             GLevelBefore = Available(GLevel);
             TModelInventoryLevelsApiData::AdjustQuantity(GLevel, GLevelBefore, KDelta);
         },
         [](const TChangedProduct &) -> std::optional<bool> {
             const int now = Available(GLevel);
             if (now == GLevelBefore + KDelta)
                 return true;
             if (now == GLevelBefore)
                 return false;
             return std::nullopt;
         },
         &qel::KLevelRows, [](const TChangedProduct &AProduct) { return AProduct.InventoryItemID; },
         false},
        {"LocationRemoved", "inventoryDeactivate",
         [](const TChangedProduct &AProduct) {
             GLevel = FirstLevel(AProduct.InventoryItemID);
             TModelInventoryLevelsApiData::Deactivate(GLevel, QStringLiteral("Shop"));
         },
         [](const TChangedProduct &) -> std::optional<bool> {
             return NodeField(GLevel, QStringLiteral("InventoryLevel"), QStringLiteral("id"))
                 .isNull();
         },
         &qel::KLevelRows, [](const TChangedProduct &AProduct) { return AProduct.InventoryItemID; },
         false},
    };
    return kinds;
}

TEST_P(EmuChangeKinds, AChangeMetByOneFaultLandsOnceOrIsReadBack)
{
    const TKind &kind = Kinds().at(size_t(std::get<0>(GetParam())));
    const TFault &fault = cFaults[std::get<1>(GetParam())];
    const auto listed = StoreProducts(2).value(1);
    const TChangedProduct product{listed.ID, listed.VariantID, listed.InventoryItemID};
    ASSERT_FALSE(product.InventoryItemID.isEmpty());
    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(fault.Type), 1, QStringLiteral("/admin/"),
                                 fault.StallMs, QString::fromLatin1(kind.Mutation)));
    kind.Queue(product);
    ASSERT_TRUE(WaitIdle());

    // An unreadable reply to a change that sets values is final; every other fault passes.
    const bool lands = !(kind.SetsValues && QByteArray(fault.Type) == "malformed");
    EXPECT_EQ(kind.Landed(product), std::optional<bool>(lands))
        << Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(qel::TUnconfirmedChanges::Count(Data(), *kind.Table, kind.RecordID(product)), 0);
    if (lands)
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
    else
        EXPECT_EQ(Errors().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EmuChangeKinds,
    ::testing::Combine(::testing::Range(0, int(EmuChangeKinds::Kinds().size())),
                       ::testing::Range(0, int(std::size(cFaults)))),
    [](const auto &AInfo) {
        return std::string(EmuChangeKinds::Kinds().at(size_t(std::get<0>(AInfo.param))).Name) +
               cFaults[std::get<1>(AInfo.param)].Name;
    });
} // namespace
