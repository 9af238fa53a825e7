/*
 * Checks the inventory view models against an emulated store by comparing what a model shows, what
 * the store itself returns and what the local cache holds. A recorder attached to a model collects
 * the codes it raises, and the tests wait on those codes or on the row count because a load from
 * the store finishes after Refresh returns. The request log is cleared before steps that must not
 * ask the store. The last part loads no data: it writes a view table's fields out as text and
 * compares that with an expected layout.
 */
#include <functional>
#include <map>

#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "MutationTestFixture.h"
#include "Qel.MainThread.h"
#include "Qel.Task.h"
#include "Shopify.ViewModel.InventoryItem.h"
#include "Shopify.ViewModel.InventoryLevels.h"
#include "Shopify.ViewModel.Variants.h"
#include "ViewModelTestRecorder.h"

namespace {

// Values come out in row order, so comparing two of these lists checks the order as well as the
// content. A data set without rows gives an empty list.
QStringList InventoryColumn(TQelDataSet *AData, const QString &AField)
{
    QStringList values;
    for (int row = 0; row < AData->RowCount(); ++row)
        values << AData->RowValue(row, AData->FieldByName(AField)->Index()).toString();
    return values;
}

class EmuViewModelInventory : public qel::test::EmuMutationTest
{
protected:
    // The level IDs of an inventory item as the store has them.
    static QStringList StoreLevelIDs(const QString &AItemID)
    {
        // Only the first 100 levels are asked for. If the answer lacks the edges, the result is an
        // empty list rather than an error, so a test should check that it is not empty before
        // relying on it.
        const QJsonValue node =
            NodeField(AItemID, QStringLiteral("InventoryItem"),
                      QStringLiteral("inventoryLevels(first: 100) { edges { node { id } } }"));
        QStringList ids;
        for (const QJsonValue &edge :
             node[QStringLiteral("inventoryLevels")][QStringLiteral("edges")].toArray())
            ids << edge[QStringLiteral("node")][QStringLiteral("id")].toString();
        return ids;
    }
    int CachedRows(const QString &ASQL, const QString &AID)
    {
        std::vector<QSqlRecord> rows;
        // The statement needs exactly one ? placeholder, which takes AID.
        Data().OpenRows(ASQL, rows, {AID});
        return static_cast<int>(rows.size());
    }
    int CachedLevels(const QString &AItemID)
    {
        return CachedRows(
            QStringLiteral("SELECT id FROM inventory_levels WHERE inventory_item_id = ?"), AItemID);
    }
};

TEST_F(EmuViewModelInventory, LevelsComeFromTheStoreOnceThenFromTheCache)
{
    const QList<TStoreProduct> products = StoreProducts(1);
    ASSERT_EQ(products.size(), 1);
    const QString itemID = products[0].InventoryItemID;
    TViewModelInventoryLevels model;
    qel::test::TViewModelRecorder recorder(model);

    model.Refresh({{QStringLiteral("InventoryID"), itemID}});
    ASSERT_TRUE(TMainThread::WaitFor([&] { return recorder.Count(qel::vmDataShown) == 1; }, 30000));
    const QStringList levels = StoreLevelIDs(itemID);
    // With no levels in the store, the comparisons below could pass on an empty view.
    ASSERT_FALSE(levels.isEmpty());
    EXPECT_EQ(InventoryColumn(model.ViewData(), QStringLiteral("id")), levels);
    // The expected list repeats the item ID once per level: two levels give the ID twice.
    EXPECT_EQ(InventoryColumn(model.ViewData(), QStringLiteral("inventory_item_id")),
              QStringList(levels.size(), itemID));
    EXPECT_FALSE(
        InventoryColumn(model.ViewData(), QStringLiteral("location_name")).contains(QString()));
    EXPECT_EQ(CachedLevels(itemID), levels.size());

    // Drops the requests of the first load, so that an /admin/ request found below can only come
    // from what follows.
    Emulator().ClearRequests();
    model.Refresh({{QStringLiteral("InventoryID"), itemID}});
    // There is no wait here: the cached levels must already be shown when Refresh returns.
    EXPECT_EQ(recorder.Count(qel::vmDataShown), 2);
    EXPECT_EQ(InventoryColumn(model.ViewData(), QStringLiteral("id")), levels);
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/")).isEmpty());
}

TEST_F(EmuViewModelInventory, SwitchingItemsNeverWritesTheEarlierLevels)
{
    const QList<TStoreProduct> products = StoreProducts(2);
    ASSERT_EQ(products.size(), 2);
    const QString first = products[0].InventoryItemID;
    const QString second = products[1].InventoryItemID;
    TViewModelInventoryLevels model;
    qel::test::TViewModelRecorder recorder(model);

    // The second refresh follows without a wait, so the first item's load has no chance to be
    // waited for before the model moves on.
    model.Refresh({{QStringLiteral("InventoryID"), first}});
    model.Refresh({{QStringLiteral("InventoryID"), second}});
    ASSERT_TRUE(TMainThread::WaitFor([&] { return recorder.Count(qel::vmDataShown) == 2; }, 30000));

    EXPECT_EQ(model.InventoryID(), second);
    EXPECT_EQ(InventoryColumn(model.ViewData(), QStringLiteral("id")), StoreLevelIDs(second));
    // The list is sized from the view's own rows, so this checks only which item they belong to;
    // the comparison above settles which rows there must be.
    EXPECT_EQ(InventoryColumn(model.ViewData(), QStringLiteral("inventory_item_id")),
              QStringList(model.ViewData()->RecordCount(), second));
    EXPECT_EQ(CachedLevels(first), 0);
    // Looking up by level ID also finds a level of the first item that was cached under another
    // item's ID, which the count by item above would miss.
    for (const QString &level : StoreLevelIDs(first))
        EXPECT_EQ(CachedRows(QStringLiteral("SELECT id FROM inventory_levels WHERE id = ?"), level),
                  0);
}

// A blank item (a new product, a mass edit) is no single item: the levels shown before go, so
// none of them can be adjusted; a refresh without the argument changes nothing.
TEST_F(EmuViewModelInventory, BlankItemEmptiesTheLevelsWithoutAskingTheStore)
{
    const QList<TStoreProduct> products = StoreProducts(1);
    ASSERT_EQ(products.size(), 1);
    TViewModelInventoryLevels model;
    qel::test::TViewModelRecorder recorder(model);
    model.Refresh({{QStringLiteral("InventoryID"), products[0].InventoryItemID}});
    ASSERT_TRUE(TMainThread::WaitFor([&] { return recorder.Count(qel::vmDataShown) == 1; }, 30000));
    ASSERT_FALSE(model.ViewData()->IsEmpty());
    Emulator().ClearRequests();

    // Without the InventoryID argument no code is raised and the rows stay, unlike the blank value
    // below.
    model.Refresh({});
    EXPECT_EQ(recorder.Count(qel::vmDataShown), 1);
    EXPECT_FALSE(model.ViewData()->IsEmpty());
    // Two spaces count as blank, and the model's InventoryID ends up empty.
    model.Refresh({{QStringLiteral("InventoryID"), QStringLiteral("  ")}});
    EXPECT_EQ(recorder.Count(qel::vmDataShown), 2);
    EXPECT_TRUE(model.ViewData()->IsEmpty());
    EXPECT_TRUE(model.InventoryID().isEmpty());
    // A request would be sent from a pool task: let every task end before looking.
    ASSERT_TRUE(TMainThread::WaitFor([] { return TTask::Pool().activeThreadCount() == 0; }, 30000));
    // Counted again now that the pool is idle, since a late load would have raised a third code.
    EXPECT_EQ(recorder.Count(qel::vmDataShown), 2);
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/admin/")).isEmpty());
    // Only the view is emptied; the cached levels of the earlier item must remain.
    EXPECT_EQ(CachedLevels(products[0].InventoryItemID),
              StoreLevelIDs(products[0].InventoryItemID).size());
}

TEST_F(EmuViewModelInventory, ItemShowsItsCountryAndSendsNoLoadCodes)
{
    const QList<TStoreProduct> products = StoreProducts(1);
    ASSERT_EQ(products.size(), 1);
    const QString itemID = products[0].InventoryItemID;
    TViewModelInventoryItem model;
    qel::test::TViewModelRecorder recorder(model);

    model.Refresh({{QStringLiteral("InventoryID"), itemID}});
    // Waits for the row instead of a code, because the codes themselves are checked at the end.
    ASSERT_TRUE(TMainThread::WaitFor([&] { return model.ViewData()->RecordCount() == 1; }, 30000));
    const QString country =
        NodeField(itemID, QStringLiteral("InventoryItem"),
                  QStringLiteral("countryCodeOfOrigin"))[QStringLiteral("countryCodeOfOrigin")]
            .toString();
    EXPECT_EQ(InventoryColumn(model.ViewData(), QStringLiteral("id")), QStringList{itemID});
    EXPECT_EQ(InventoryColumn(model.ViewData(), QStringLiteral("countryCodeOfOrigin")),
              QStringList{country});
    EXPECT_EQ(CachedRows(QStringLiteral("SELECT id FROM inventory_items WHERE id = ?"), itemID), 1);
    // The whole list is compared, so a repeated code or an extra one such as vmDataShown fails.
    EXPECT_EQ(recorder.Codes, std::vector<TQelMessageID>{qel::vmRefreshed});
}

// A view table's fields, each as name:type letter, size and "$" for the money format.
QString ViewLayout(TQelDataSet *AData)
{
    using T = TFieldType;
    // A type not listed here is written as "?", which matches none of the expected layouts.
    static const std::map<TFieldType, char> letters{{T::ftWideString, 's'},
                                                    {T::ftInteger, 'i'},
                                                    {T::ftBoolean, 'b'},
                                                    {T::ftFloat, 'f'},
                                                    {T::ftDateTime, 'd'}};
    QStringList fields;
    for (int i = 0; i < AData->FieldCount(); ++i) {
        const TQelField *field = AData->Field(i);
        const auto letter = letters.find(field->DataType());
        QString type(QLatin1Char(letter == letters.end() ? '?' : letter->second));
        // A field without a size gets the letter alone: sku with size 64 becomes "sku:s64",
        // taxCode without one "taxCode:s".
        if (field->Size() > 0)
            type += QString::number(field->Size());
        // Any display format adds the "$", whatever its text, so unitCost becomes "unitCost:f$".
        if (!field->DisplayFormat().isEmpty())
            type += QLatin1Char('$');
        fields << field->FieldName() + QLatin1Char(':') + type;
    }
    return fields.join(QLatin1Char(' '));
}

struct TViewTableCase
{
    const char *Name;
    // A factory rather than a finished model, so the model is built inside the test, once the
    // fixture is set up, and not when the parameters are registered.
    std::function<std::unique_ptr<qel::TViewModelRecords>()> Create;
    const char *Layout;
};

// TEST_P needs a fixture with a parameter; keeping it apart lets the TEST_F tests above run
// without one.
class EmuVariantViewTables : public EmuViewModelInventory,
                             public testing::WithParamInterface<TViewTableCase>
{
};

// The variants and the inventory item share most of their fields, each table in its own order.
TEST_P(EmuVariantViewTables, HoldTheirFieldsInOrder)
{
    // The model is never refreshed, so its fields must exist from construction on.
    const std::unique_ptr<qel::TViewModelRecords> model = GetParam().Create();
    EXPECT_EQ(ViewLayout(model->ViewData()), QLatin1String(GetParam().Layout));
}

// The prefix is empty and the last argument names each case, giving names like
// HoldTheirFieldsInOrder/Variants; case names must therefore be unique and made of letters, digits
// or underscores. The layouts differ in more than order: barcode is "s255" in the first and "s" in
// the second, image is only in the first and variant_id only in the second. Fields are parted by
// one space, so each piece of a split string but the last ends in one.
INSTANTIATE_TEST_SUITE_P(
    , EmuVariantViewTables,
    testing::Values(
        TViewTableCase{"Variants", [] { return std::make_unique<TViewModelVariants>(); },
                       "image:s64 id:s64 sku:s64 title:s255 barcode:s255 displayName:s255 "
                       "availableForSale:i inventoryQuantity:i inventoryPolicy:s32 "
                       "inventory_item_id:s64 requiresShipping:b tracked:b countryCodeOfOrigin:s "
                       "provinceCodeOfOrigin:s harmonizedSystemCode:s unitCost:f$ price:f$ "
                       "compareAtPrice:f$ taxable:b taxCode:s weight:f weightUnit:s createdAt:d "
                       "updatedAt:d position:i"},
        TViewTableCase{
            "InventoryItem", [] { return std::make_unique<TViewModelInventoryItem>(); },
            "id:s64 variant_id:s64 countryCodeOfOrigin:s sku:s64 title:s255 barcode:s "
            "displayName:s255 availableForSale:i inventoryQuantity:i inventoryPolicy:s32 "
            "inventory_item_id:s64 requiresShipping:b tracked:b provinceCodeOfOrigin:s "
            "harmonizedSystemCode:s unitCost:f$ price:f$ compareAtPrice:f$ taxable:b "
            "taxCode:s weight:f weightUnit:s createdAt:d updatedAt:d position:i"}),
    [](const testing::TestParamInfo<TViewTableCase> &AInfo) { return AInfo.param.Name; });

} // namespace
