/*
 * Compares the GraphQL text built for product lists, reloads, saves, deletes and media calls with
 * literal expected text, character by character. Each case pairs a builder with its document, and
 * one test body runs the builder and compares the two. ListQuery builds from filter criteria,
 * Document from explicit SEO flags, and SaveDocument from an entity whose fields decide what is
 * asked for. A change of spacing, field order or line break in a builder fails its case, so the
 * builder and the expected text have to change together.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Qel.Entity.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.Model.API.Product.Media.h"
#include "Shopify.Model.API.Product.h"
#include "Shopify.ViewModel.FilterCriteria.h"

namespace {
// One document the program sends for products, as its builder makes it, and the exact text
// the store has always been sent.
struct TDocumentCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char *Name;
    // Called in the test body, not while the cases are being registered, so criteria, entities and
    // inputs are first created when the test runs.
    std::function<QString()> Build;
    // The adjacent literals below join into one string without any break between them. The only
    // line break in a document is the \r\n written out before its fragment.
    const char *Text;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of TDocumentCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const TDocumentCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// The criteria object lives only for this call. An ASet that does nothing shows the defaults: the
// first 50 products, with no cursor and no search.
QString ListQuery(const std::function<void(TFilterCriteriaProduct &)> &ASet)
{
    TFilterCriteriaProduct criteria;
    ASet(criteria);
    return criteria.BuildQuery();
}

// The product document whose reply brings back the SEO texts asked for.
std::function<QString()> Document(const char *AMutationName, bool ASeoTitle, bool ASeoDescription)
{
    // The capture copies the pointer and not the characters, so AMutationName must outlive the
    // returned function. The string literals passed below do.
    return [=] {
        return TModelProductApiData::ProductDocument(QLatin1String(AMutationName), ASeoTitle,
                                                     ASeoDescription);
    };
}

// The document of a save whose row changed AFields (each set to "x").
std::function<QString()> SaveDocument(const char *AMutationName, const QStringList &AFields)
{
    // AFields is copied into the function object, because the caller's temporary list is gone by
    // the time the test runs it.
    return [=] {
        TEntityBase entity(QStringLiteral("products"));
        // The id is present in every case, creates included, and goes in through SetFieldValue.
        // The fields under test go through SetValue, which stands for the edit.
        entity.CreateField(QStringLiteral("id"))
            ->SetFieldValue(QStringLiteral("gid://shopify/Product/1"));
        for (const QString &field : AFields)
            entity.CreateField(field)->SetValue(QStringLiteral("x"));
        // This overload gets no SEO flags and has to take them from the loaded input. With vendor
        // alone the fragment has no seo part; with title and seo_title it asks for "seo { title }"
        // and leaves the description out.
        TShopifyProductInput input;
        input.LoadData(entity);
        return TModelProductApiData::ProductDocument(QLatin1String(AMutationName), input);
    };
}

class ProductDocuments : public ::testing::TestWithParam<TDocumentCase>
{
};

TEST_P(ProductDocuments, KeepTheirText)
{
    // The built text is turned into a std::string so that the characters are compared. With two
    // char pointers EXPECT_EQ would compare addresses.
    EXPECT_EQ(GetParam().Build().toStdString(), GetParam().Text);
}

// The product fragments look alike but differ by use, so text can't be copied from one case to
// another unchecked. List fragments ask for description, descriptionHtml and both SEO texts.
// Create and update fragments leave out the plain description and ask for just those SEO texts
// that were requested. The media delete has a fragment of its own with images, and the reload puts
// its fields inline, in another order.
INSTANTIATE_TEST_SUITE_P(
    Documents, ProductDocuments,
    ::testing::Values(
        TDocumentCase{"ListFirstPage", [] { return ListQuery([](auto &) {}); },
                      "{ products(first: 50) { pageInfo { hasNextPage hasPreviousPage } edges { "
                      "cursor node { ...ProductData } } } }\r\n"
                      "fragment ProductData on Product { id title status productType vendor "
                      "description descriptionHtml tracksInventory totalInventory totalVariants "
                      "hasOnlyDefaultVariant hasOutOfStockVariants isGiftCard handle tags seo { "
                      "title description } createdAt updatedAt publishedAt }"},
        TDocumentCase{"ListPageAfterCursorWithSearch",
                      [] {
                          // The free search text comes first and the vendor filter after it. The
                          // vendor value is quoted, so the space in it doesn't split it, and those
                          // quotes are escaped because the whole search sits inside a GraphQL
                          // string. The space before the closing quote belongs to the expected
                          // text. The cursor appears as the after argument, next to the unchanged
                          // page size of 50.
                          return ListQuery([](TFilterCriteriaProduct &A) {
                              A.SetCursor(QStringLiteral("abc"));
                              A.SetSearchTerms(QStringLiteral("mug"));
                              A.SetVendor(QStringLiteral("Clay Co"));
                          });
                      },
                      "{ products(first: 50, after: \"abc\", query: \"mug vendor:\\\"Clay Co\\\" "
                      "\") { pageInfo { hasNextPage hasPreviousPage } edges { cursor node { "
                      "...ProductData } } } }\r\n"
                      "fragment ProductData on Product { id title status productType vendor "
                      "description descriptionHtml tracksInventory totalInventory totalVariants "
                      "hasOnlyDefaultVariant hasOutOfStockVariants isGiftCard handle tags seo { "
                      "title description } createdAt updatedAt publishedAt }"},
        TDocumentCase{"ListNodes",
                      [] {
                          // One node ID is enough to switch the document from a paged list to a
                          // lookup by ID, without page size, pageInfo or cursors. The ID itself
                          // isn't in the text: the document only declares $ids, so the value has
                          // to travel as a variable.
                          return ListQuery([](TFilterCriteriaProduct &A) {
                              A.NodeIDs().append(QStringLiteral("gid://shopify/Product/1"));
                          });
                      },
                      "query getNodeByIDs($ids: [ID!]!) { nodes(ids: $ids) { ...ProductData } }\r\n"
                      "fragment ProductData on Product { id title status productType vendor "
                      "description descriptionHtml tracksInventory totalInventory totalVariants "
                      "hasOnlyDefaultVariant hasOutOfStockVariants isGiftCard handle tags seo { "
                      "title description } createdAt updatedAt publishedAt }"},
        TDocumentCase{
            "Reload", &TModelProductApiData::ReloadQuery,
            "query ReloadProducts($ids: [ID!]!) { nodes(ids: $ids) { ... on Product { id handle "
            "title status productType vendor description descriptionHtml tracksInventory "
            "totalInventory totalVariants hasOnlyDefaultVariant hasOutOfStockVariants isGiftCard "
            "seo { title description } tags createdAt updatedAt publishedAt } } }"},
        TDocumentCase{
            "CreateWithoutSeo", Document("productCreate", false, false),
            "mutation productCreate($input: ProductInput!) { productCreate(input: $input) { "
            "product { ...ProductData } userErrors { field message } } }\r\n"
            "fragment ProductData on Product { id title status productType vendor descriptionHtml "
            "tracksInventory totalInventory totalVariants hasOnlyDefaultVariant "
            "hasOutOfStockVariants isGiftCard handle tags createdAt updatedAt publishedAt }"},
        TDocumentCase{"UpdateWithSeo", Document("productUpdate", true, true),
                      "mutation productUpdate($input: ProductInput!) { productUpdate(input: "
                      "$input) { product { ...ProductData } userErrors { field message } } }\r\n"
                      "fragment ProductData on Product { id title status productType vendor "
                      "descriptionHtml tracksInventory totalInventory totalVariants "
                      "hasOnlyDefaultVariant hasOutOfStockVariants isGiftCard handle tags seo { "
                      "title description } createdAt updatedAt publishedAt }"},
        TDocumentCase{"UpdateWithSeoTitleOnly", Document("productUpdate", true, false),
                      "mutation productUpdate($input: ProductInput!) { productUpdate(input: "
                      "$input) { product { ...ProductData } userErrors { field message } } }\r\n"
                      "fragment ProductData on Product { id title status productType vendor "
                      "descriptionHtml tracksInventory totalInventory totalVariants "
                      "hasOnlyDefaultVariant hasOutOfStockVariants isGiftCard handle tags seo { "
                      "title } createdAt updatedAt publishedAt }"},
        TDocumentCase{"UpdateWithSeoDescriptionOnly", Document("productUpdate", false, true),
                      "mutation productUpdate($input: ProductInput!) { productUpdate(input: "
                      "$input) { product { ...ProductData } userErrors { field message } } }\r\n"
                      "fragment ProductData on Product { id title status productType vendor "
                      "descriptionHtml tracksInventory totalInventory totalVariants "
                      "hasOnlyDefaultVariant hasOutOfStockVariants isGiftCard handle tags seo { "
                      "description } createdAt updatedAt publishedAt }"},
        TDocumentCase{
            "UpdateOfVendor", SaveDocument("productUpdate", {QStringLiteral("vendor")}),
            "mutation productUpdate($input: ProductInput!) { productUpdate(input: $input) { "
            "product { ...ProductData } userErrors { field message } } }\r\n"
            "fragment ProductData on Product { id title status productType vendor descriptionHtml "
            "tracksInventory totalInventory totalVariants hasOnlyDefaultVariant "
            "hasOutOfStockVariants isGiftCard handle tags createdAt updatedAt publishedAt }"},
        TDocumentCase{
            "CreateWithSeoTitle",
            SaveDocument("productCreate", {QStringLiteral("title"), QStringLiteral("seo_title")}),
            "mutation productCreate($input: ProductInput!) { productCreate(input: "
            "$input) { product { ...ProductData } userErrors { field message } } }\r\n"
            "fragment ProductData on Product { id title status productType vendor "
            "descriptionHtml tracksInventory totalInventory totalVariants "
            "hasOnlyDefaultVariant hasOutOfStockVariants isGiftCard handle tags seo { "
            "title } createdAt updatedAt publishedAt }"},
        TDocumentCase{"Delete", &TModelProductApiData::ProductDeleteDocument,
                      "mutation productDelete($input: ProductDeleteInput!) { productDelete(input: "
                      "$input) { deletedProductId userErrors { field message } } }"},
        TDocumentCase{
            "CreateMedia", &TModelProductMediaApiData::ProductCreateMediaDocument,
            "mutation productCreateMedia($media: [CreateMediaInput!]!, $productId: ID!) { "
            "productCreateMedia(media: $media, productId: $productId) { media { alt "
            "mediaContentType status ... on MediaImage { id } ... on Video { id } ... on "
            "ExternalVideo { id } ... on Model3d { id } } userErrors { field message } } }"},
        TDocumentCase{
            "DeleteMedia", &TModelProductMediaApiData::ProductDeleteMediaDocument,
            "mutation productDeleteMedia($productId: ID!, $mediaIds: [ID!]!) { "
            "productDeleteMedia(productId: $productId, mediaIds: $mediaIds) { deletedMediaIds "
            "deletedProductImageIds product { ...ProductData } mediaUserErrors { field message } } "
            "}\r\n"
            "fragment ProductData on Product { id title status productType vendor images(first: "
            "20) { edges { node { id altText width height url transformedSrc(maxWidth: 300, "
            "maxHeight: 300)  } } } createdAt updatedAt publishedAt }"}),
    [](const ::testing::TestParamInfo<TDocumentCase> &AInfo) { return AInfo.param.Name; });
} // namespace
