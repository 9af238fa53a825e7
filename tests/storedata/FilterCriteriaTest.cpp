/*
 * Checks the GraphQL text built by the filter criteria for products, collections and locations, as
 * a paged search and as a lookup by node IDs. Each table row holds a factory and the expected
 * texts; the parameterised tests build new criteria from it and compare through the base class. In
 * page form the arguments stand inside the document and the variables stay empty. Once node IDs
 * are filled in, the document takes the nodes form and the IDs move to the variables. Texts are
 * compared exactly, so one changed space or a new field order in a builder fails here.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "Shopify.ViewModel.FilterCriteria.h"

namespace {

// Stands between the document and the fragment it spreads; a bare line feed there would fail the
// comparison.
const QString CRLF = QStringLiteral("\r\n");
// Adjacent literals are joined by the compiler, so each piece ends with the space that parts it
// from the next. Field order counts too, since the whole document is compared.
const QString ProductFragment = QStringLiteral(
    "fragment ProductData on Product { id title status productType vendor description "
    "descriptionHtml tracksInventory totalInventory totalVariants hasOnlyDefaultVariant "
    "hasOutOfStockVariants isGiftCard handle tags seo { title description } createdAt updatedAt "
    "publishedAt }");
const QString CollectionFragment = QStringLiteral(
    "fragment CollectionData on Collection { id handle title description descriptionHtml seo { "
    "title description } ruleSet { appliedDisjunctively rules { column relation condition } } "
    "productsCount sortOrder updatedAt }");
const QString LocationFragment = QStringLiteral(
    "fragment LocationData on Location { id name isActive fulfillsOnlineOrders activatable "
    "addressVerified deactivatable deactivatedAt deletable hasActiveInventory "
    "hasUnfulfilledOrders legacyResourceId shipsInventory address { address1 address2 city "
    "country countryCode formatted latitude longitude phone province provinceCode zip } }");

// Builds the expected page document. For products, first: 50 and ProductData it gives {
// products(first: 50) { pageInfo { hasNextPage hasPreviousPage } edges { cursor node {
// ...ProductData } } } }. Nothing is escaped here, so a caller that passes a query argument has to
// write its backslashes itself.
QString PageQuery(const QString &AConnection, const QString &AArguments, const QString &AFragment)
{
    // The four braces at the end close node, edges, the connection and the outer selection, and
    // have to match the ones opened before them.
    return QStringLiteral("{ ") + AConnection + QLatin1Char('(') + AArguments +
           QStringLiteral(
               ") { pageInfo { hasNextPage hasPreviousPage } edges { cursor node { ...") +
           AFragment + QStringLiteral(" } } } }");
}

// One row of the page table. Search and Query hold the same filter at two stages, before and after
// it is escaped for the document, so a mistake in either stage shows up by itself.
struct TCriteriaCase
{
    const char *Name;
    // A factory and not an object, so the criteria are created inside the running test. It returns
    // the base class, which lets one table mix all three kinds.
    std::function<std::unique_ptr<TShopifyFilterCriteria>()> Make;
    // Compared with GetSearchQuery. Field terms and non-blank free terms end with a space, as in
    // Main followed by one; blank terms come back unchanged.
    QString Search;
    // Not the same as whether a query argument is sent: the collection type smart and the location
    // flags add no query text and still turn the cache off.
    bool CanUseCache;
    // The whole document with its fragment. A quote typed in a vendor is \" in Search and \\\"
    // here, because the backslash and the quote are each escaped once more; a typed backslash
    // grows from one to two and then to four.
    QString Query;
};

// Product setters such as SetVendor are called on the concrete type, so they run in ASet before
// the pointer is turned into the base class.
std::unique_ptr<TShopifyFilterCriteria> Product(std::function<void(TFilterCriteriaProduct &)> ASet)
{
    auto result = std::make_unique<TFilterCriteriaProduct>();
    // An empty std::function would throw here, so the default row passes a lambda that does
    // nothing.
    ASet(*result);
    return result;
}

// Sets both values even when they are empty, which must equal not setting them: the default row
// expects the cache to be usable. The type is trimmed and translated, so " Automated" becomes
// collection_type smart and Manual becomes custom. Another text such as smart adds no term.
std::unique_ptr<TShopifyFilterCriteria> Collections(const QString &ATerms, const QString &AType)
{
    auto result = std::make_unique<TFilterCriteriaCollections>();
    result->SetSearchTerms(ATerms);
    result->SetType(AType);
    return result;
}

// Overwrites both flags. A new locations object starts with inactive ones included, so the row for
// the defaults creates the object directly and does not come through here.
std::unique_ptr<TShopifyFilterCriteria> Locations(const QString &ATerms, bool AInactive,
                                                  bool ALegacy)
{
    auto result = std::make_unique<TFilterCriteriaLocations>();
    result->SetSearchTerms(ATerms);
    result->SetIncludeInactive(AInactive);
    result->SetIncludeLegacy(ALegacy);
    return result;
}

class FilterCriteriaQuery : public ::testing::TestWithParam<TCriteriaCase>
{
};

// Runs the four checks on one object, so no getter may change what a later one returns. Blank
// product terms are the case to watch: GetSearchQuery returns them as typed, while the document
// has no query argument and the cache stays usable.
TEST_P(FilterCriteriaQuery, GivesTheSearchTextTheCacheRuleAndTheDocument)
{
    const TCriteriaCase &c = GetParam();
    auto criteria = c.Make();
    EXPECT_EQ(criteria->GetSearchQuery(), c.Search);
    EXPECT_EQ(criteria->CanUseCache(), c.CanUseCache);
    EXPECT_EQ(criteria->BuildQuery(), c.Query);
    // A null and an empty QString compare equal, so either passes.
    EXPECT_EQ(criteria->BuildQueryVariables(), QString());
}

// The last argument makes Name a part of the test name, so names have to be unique in the table
// and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterCriteriaQuery,
    ::testing::Values(
        TCriteriaCase{"ProductsDefault", [] { return Product([](auto &) {}); }, QString(), true,
                      PageQuery(QStringLiteral("products"), QStringLiteral("first: 50"),
                                QStringLiteral("ProductData")) +
                          CRLF + ProductFragment},
        TCriteriaCase{
            "ProductsBlankTermsSendNoQuery",
            [] { return Product([](auto &C) { C.SetSearchTerms(QStringLiteral(" \t ")); }); },
            QStringLiteral(" \t "), true,
            PageQuery(QStringLiteral("products"), QStringLiteral("first: 50"),
                      QStringLiteral("ProductData")) +
                CRLF + ProductFragment},
        TCriteriaCase{
            "ProductsVendorBeforeStatus",
            [] {
                // Status is set first but vendor is expected first: the order of the terms comes
                // from the builder and not from the order of the setter calls.
                return Product([](auto &C) {
                    C.SetStatus(QStringLiteral("ACTIVE"));
                    C.SetVendor(QStringLiteral("Acme"));
                });
            },
            QStringLiteral("vendor:\"Acme\" status:\"ACTIVE\" "), false,
            PageQuery(
                QStringLiteral("products"),
                QStringLiteral("first: 50, query: \"vendor:\\\"Acme\\\" status:\\\"ACTIVE\\\" \""),
                QStringLiteral("ProductData")) +
                CRLF + ProductFragment},
        TCriteriaCase{"ProductsEveryFieldAndCursor",
                      [] {
                          auto c = Product([](auto &C) {
                              // Free terms go in front without quotes, so an OR between them is
                              // not turned into quoted text.
                              C.SetSearchTerms(QStringLiteral("red OR blue"));
                              // The spaces around the vendor have to survive inside the quotes;
                              // field values are not trimmed, unlike the collection type.
                              C.SetVendor(QStringLiteral(" Acme "));
                              C.SetStatus(QStringLiteral("DRAFT"));
                              C.SetProductTag(QStringLiteral("sale"));
                              C.SetProductType(QStringLiteral("Shoes"));
                          });
                          // The helper has already returned the base class, so cursor and page
                          // size are set through it. They give first: 25, after: "abc=", with the
                          // query argument behind them.
                          c->SetCursor(QStringLiteral("abc="));
                          c->SetRecCount(25);
                          return c;
                      },
                      QStringLiteral("red OR blue vendor:\" Acme \" status:\"DRAFT\" tag:\"sale\" "
                                     "product_type:\"Shoes\" "),
                      false,
                      PageQuery(QStringLiteral("products"),
                                QStringLiteral("first: 25, after: \"abc=\", query: \"red OR blue "
                                               "vendor:\\\" Acme \\\" status:\\\"DRAFT\\\" "
                                               "tag:\\\"sale\\\" product_type:\\\"Shoes\\\" \""),
                                QStringLiteral("ProductData")) +
                          CRLF + ProductFragment},
        // The value cannot end its quotes: \ and " are escaped inside the search text, and the
        // whole text once more as a GraphQL string.
        TCriteriaCase{
            "ProductsVendorQuoteAndBackslashEscaped",
            [] { return Product([](auto &C) { C.SetVendor(QStringLiteral("Bob\" OR \\x")); }); },
            QStringLiteral("vendor:\"Bob\\\" OR \\\\x\" "), false,
            PageQuery(
                QStringLiteral("products"),
                QStringLiteral("first: 50, query: \"vendor:\\\"Bob\\\\\\\" OR \\\\\\\\x\\\" \""),
                QStringLiteral("ProductData")) +
                CRLF + ProductFragment},
        TCriteriaCase{
            "CollectionsAutomated",
            [] { return Collections(QString(), QStringLiteral(" Automated")); },
            QStringLiteral("collection_type:\"smart\" "), false,
            PageQuery(QStringLiteral("collections"),
                      QStringLiteral("first: 50, query: \"collection_type:\\\"smart\\\" \""),
                      QStringLiteral("CollectionData")) +
                CRLF + CollectionFragment},
        TCriteriaCase{
            "CollectionsManualWithTerms",
            [] { return Collections(QStringLiteral("summer"), QStringLiteral("Manual")); },
            QStringLiteral("summer collection_type:\"custom\" "), false,
            PageQuery(
                QStringLiteral("collections"),
                QStringLiteral("first: 50, query: \"summer collection_type:\\\"custom\\\" \""),
                QStringLiteral("CollectionData")) +
                CRLF + CollectionFragment},
        TCriteriaCase{"CollectionsOtherTypeAddsNothing",
                      [] { return Collections(QString(), QStringLiteral("smart")); }, QString(),
                      false,
                      PageQuery(QStringLiteral("collections"), QStringLiteral("first: 50"),
                                QStringLiteral("CollectionData")) +
                          CRLF + CollectionFragment},
        TCriteriaCase{"CollectionsDefault", [] { return Collections(QString(), QString()); },
                      QString(), true,
                      PageQuery(QStringLiteral("collections"), QStringLiteral("first: 50"),
                                QStringLiteral("CollectionData")) +
                          CRLF + CollectionFragment},
        TCriteriaCase{"LocationsDefaultIncludeInactive",
                      [] { return std::make_unique<TFilterCriteriaLocations>(); }, QString(), false,
                      PageQuery(QStringLiteral("locations"),
                                QStringLiteral("first: 50, includeInactive: true"),
                                QStringLiteral("LocationData")) +
                          CRLF + LocationFragment},
        TCriteriaCase{"LocationsLegacyOnly", [] { return Locations(QString(), false, true); },
                      QString(), false,
                      PageQuery(QStringLiteral("locations"),
                                QStringLiteral("first: 50, includeLegacy: true"),
                                QStringLiteral("LocationData")) +
                          CRLF + LocationFragment},
        TCriteriaCase{"LocationsNoFlagsUseTheCache",
                      [] { return Locations(QString(), false, false); }, QString(), true,
                      PageQuery(QStringLiteral("locations"), QStringLiteral("first: 50"),
                                QStringLiteral("LocationData")) +
                          CRLF + LocationFragment},
        // Blank terms are not trimmed for the cache rule of locations.
        TCriteriaCase{"LocationsBlankTermsDisableTheCache",
                      [] { return Locations(QStringLiteral(" "), false, false); },
                      QStringLiteral(" "), false,
                      PageQuery(QStringLiteral("locations"), QStringLiteral("first: 50"),
                                QStringLiteral("LocationData")) +
                          CRLF + LocationFragment},
        TCriteriaCase{
            "LocationsTermsAndBothFlags",
            [] { return Locations(QStringLiteral("Main"), true, true); }, QStringLiteral("Main "),
            false,
            PageQuery(QStringLiteral("locations"),
                      QStringLiteral("first: 50, query: \"Main \", includeInactive: true, "
                                     "includeLegacy: true"),
                      QStringLiteral("LocationData")) +
                CRLF + LocationFragment}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// One row of the node table. It has no column for the variables, because they depend on the IDs
// alone and are the same for all three kinds.
struct TNodeCase
{
    const char *Name;
    std::function<std::unique_ptr<TShopifyFilterCriteria>()> Make;
    QString Query;
};

class FilterCriteriaNodes : public ::testing::TestWithParam<TNodeCase>
{
};

// With node IDs present the page settings must not leak into the document: neither the cursor set
// here nor the search term x of the collections row appears in the expected text.
TEST_P(FilterCriteriaNodes, AskForTheNodesAndLeaveOutTemporaryIds)
{
    auto criteria = GetParam().Make();
    criteria->SetCursor(QStringLiteral("ignored"));
    // NodeIDs gives access to the list itself, so assigning to it fills the criteria. The middle
    // ID starts with newid_ and is dropped; the other two keep their order.
    criteria->NodeIDs() = {QStringLiteral("gid://shopify/X/1"), QStringLiteral("newid_17"),
                           QStringLiteral("gid://shopify/X/\u00e9")};
    EXPECT_EQ(criteria->BuildQuery(), GetParam().Query);
    EXPECT_EQ(criteria->BuildQueryVariables(),
              QStringLiteral("{\"ids\":[\"gid://shopify/X/1\",\"gid://shopify/X/\\u00e9\"]}"));
}

// The operation is called locations for locations and getNodeByIDs for the other two. The
// comparison is exact, so giving them one common name means changing this table as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterCriteriaNodes,
    ::testing::Values(
        TNodeCase{"Products", [] { return std::make_unique<TFilterCriteriaProduct>(); },
                  QStringLiteral(
                      "query getNodeByIDs($ids: [ID!]!) { nodes(ids: $ids) { ...ProductData } }") +
                      CRLF + ProductFragment},
        TNodeCase{
            "Collections", [] { return Collections(QStringLiteral("x"), QString()); },
            QStringLiteral(
                "query getNodeByIDs($ids: [ID!]!) { nodes(ids: $ids) { ...CollectionData } }") +
                CRLF + CollectionFragment},
        TNodeCase{"Locations", [] { return std::make_unique<TFilterCriteriaLocations>(); },
                  QStringLiteral(
                      "query locations($ids: [ID!]!) { nodes(ids: $ids) { ...LocationData } }") +
                      CRLF + LocationFragment}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Uses the base class by itself, which has no document of its own: BuildQuery stays empty even
// with IDs in the list.
TEST(FilterCriteria, OnlyTemporaryIdsGiveAnEmptyIdList)
{
    TShopifyFilterCriteria criteria;
    EXPECT_EQ(criteria.BuildQueryVariables(), QString());
    criteria.NodeIDs() = {QStringLiteral("newid_1"), QStringLiteral("newid_2")};
    // Filled but only with temporary IDs, the list still gives a JSON object with an empty array.
    // An empty text is returned only when the list itself is empty, as checked two lines above.
    EXPECT_EQ(criteria.BuildQueryVariables(), QStringLiteral("{\"ids\":[]}"));
    EXPECT_EQ(criteria.BuildQuery(), QString());
    EXPECT_TRUE(criteria.CanUseCache());
    // The default page size, which the rows above show as first: 50.
    EXPECT_EQ(criteria.RecCount(), 50);
}

// Reset takes the criteria back to the first page of the same filter: position and node list go,
// the vendor stays.
TEST(FilterCriteria, ResetClearsCursorAndNodesButKeepsTheFilter)
{
    TFilterCriteriaProduct criteria;
    criteria.SetVendor(QStringLiteral("Acme"));
    criteria.SetCursor(QStringLiteral("c"));
    criteria.NodeIDs() << QStringLiteral("gid://shopify/Product/1");
    criteria.Reset();
    EXPECT_FALSE(criteria.HasCursor());
    EXPECT_TRUE(criteria.NodeIDs().isEmpty());
    EXPECT_EQ(criteria.Vendor(), QStringLiteral("Acme"));
    // Follows from the vendor that was kept. If Reset cleared the filter as well, the cache would
    // be usable again, as in the row for default products.
    EXPECT_FALSE(criteria.CanUseCache());
}

} // namespace
