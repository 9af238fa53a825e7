/*
 * Checks that the store core fixture hands its tests an API connection that can load the shop, and
 * a local database whose products table exists but holds no rows yet.
 */
#include <gtest/gtest.h>

#include "Shopify.API.Types.h"
#include "StoreCoreFixture.h"

namespace {
class EmuStoreCore : public qel::test::EmuStoreCoreTest
{
};

TEST_F(EmuStoreCore, CoreHandsOutTheDemoStoreAndAnEmptyStoreDatabase)
{
    TShopifyShop shop;
    QString error;
    ASSERT_TRUE(AppCore()->ApiConnection()->GraphQL(QStringLiteral("query { shop { name } }"),
                                                    QStringLiteral("shop"), &shop, QString(),
                                                    &error))
        << error.toStdString();
    EXPECT_EQ(0, AppCore()->DataConnection()->GetCountTableRows(QStringLiteral("products")));
}
} // namespace
