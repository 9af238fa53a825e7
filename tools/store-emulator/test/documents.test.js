'use strict';
// The documents the program sends are accepted as they are, within the cost ceiling.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startEmulator } = require('./helpers');

const PRODUCT_DATA = 'fragment ProductData on Product { id title status productType vendor description descriptionHtml tracksInventory totalInventory totalVariants hasOnlyDefaultVariant hasOutOfStockVariants isGiftCard handle tags seo { title description } createdAt updatedAt publishedAt }';
const COLLECTION_DATA = 'fragment CollectionData on Collection { id handle title description descriptionHtml seo { title description } ruleSet { appliedDisjunctively rules { column relation condition } } productsCount sortOrder updatedAt }';
const LOCATION_DATA = 'fragment LocationData on Location { id name isActive fulfillsOnlineOrders activatable addressVerified deactivatable deactivatedAt deletable hasActiveInventory hasUnfulfilledOrders legacyResourceId shipsInventory address { address1 address2 city country countryCode formatted latitude longitude phone province provinceCode zip } }';
const MEDIA_NODE = '... on MediaImage { id image { url } } ... on Video { id filename originalSource { url } } ... on ExternalVideo { id originUrl } ... on Model3d { id filename originalSource { url } } alt mediaContentType status';
const VARIANT_NODE = 'id sku title barcode displayName availableForSale inventoryQuantity inventoryPolicy image { id } inventoryItem { id requiresShipping tracked countryCodeOfOrigin provinceCodeOfOrigin harmonizedSystemCode unitCost { amount } } price compareAtPrice taxable taxCode weight weightUnit createdAt updatedAt position';

test('the program\'s documents run without errors', async (t) => {
  const s = await startEmulator({ products: 40 });
  t.after(() => s.stop());
  const ids = (await s.gql('{ products(first: 3) { edges { node { id } } } }')).data.products.edges.map((e) => e.node.id);
  const colls = (await s.gql('{ collections(first: 3) { edges { node { id } } } }')).data.collections.edges.map((e) => e.node.id);
  const item = (await s.gql(`{ product(id: "${ids[0]}") { variants(first: 1) { edges { node { inventoryItem { id } } } } } }`)).data.product.variants.edges[0].node.inventoryItem.id;
  const docs = [
    ['cache products page', `query { products(first: 100) { pageInfo { hasNextPage hasPreviousPage } edges { cursor node { id title status productType defaultCursor vendor description descriptionHtml tracksInventory totalInventory totalVariants hasOnlyDefaultVariant hasOutOfStockVariants isGiftCard handle tags seo { title description } createdAt updatedAt publishedAt } } } }`],
    ['media by ids', `query getProductByIDs($ids: [ID!]!) { nodes(ids: $ids) { ...ProductMedia } } fragment ProductMedia on Product { id media(first: 50) { edges { node { ${MEDIA_NODE} preview { image { url transformedSrc(maxWidth: 300, maxHeight: 300) } } } } } }`, { ids }],
    ['collection images by ids', 'query getNodeByIDs($ids: [ID!]!) { nodes(ids: $ids) { ...NodeImage } } fragment NodeImage on Collection { id image { id altText width height url transformedSrc(maxWidth: 300, maxHeight: 300) } }', { ids: colls }],
    ['cache collections page', `query { collections(first: 100) { pageInfo { hasNextPage hasPreviousPage } edges { cursor node { id handle title description descriptionHtml seo { title description } ruleSet { appliedDisjunctively rules { column relation condition } } productsCount sortOrder updatedAt } } } }`],
    ['product list page with filter', `query { products(first: 50, query: "vendor:\\"Oakridge\\" status:\\"ACTIVE\\" ") { pageInfo { hasNextPage hasPreviousPage } edges { cursor node { ...ProductData } } } } ${PRODUCT_DATA}`],
    ['product list by ids', `query getNodeByIDs($ids: [ID!]!) { nodes(ids: $ids) { ...ProductData } } ${PRODUCT_DATA}`, { ids }],
    ['collections list', `query { collections(first: 50, query: "collection_type:\\"smart\\" ") { pageInfo { hasNextPage hasPreviousPage } edges { cursor node { ...CollectionData } } } } ${COLLECTION_DATA}`],
    ['locations list', `query { locations(first: 50, includeInactive: true) { pageInfo { hasNextPage hasPreviousPage } edges { cursor node { ...LocationData } } } } ${LOCATION_DATA}`],
    ['locations by ids', `query locations($ids: [ID!]!) { nodes(ids: $ids) { ...LocationData } } ${LOCATION_DATA}`, { ids: ['gid://shopify/Location/60000000001'] }],
    ['vendors tags types', 'query { shop { productVendors(first: 250) { edges { node } } productTags(first: 250) { edges { node } } productTypes(first: 250) { edges { node } } } }'],
    ['custom collections', 'query CollectionsFind($first: Int = 100, $after: String = null, $sortKey: CollectionSortKeys = TITLE) { customCollections: collections(first: $first, query: "collection_type:custom", after: $after, sortKey: $sortKey) { ...CollectionFragment } } fragment CollectionFragment on CollectionConnection { pageInfo { hasNextPage hasPreviousPage } edges { cursor node { id handle title } } }'],
    ['product options', `query { product(id: "${ids[0]}") { id options { id name position values } } }`],
    ['collection products', `query { collection(id: "${colls[0]}") { id title productsCount products(first: 50) { pageInfo { hasNextPage hasPreviousPage } edges { cursor node { id title status featuredImage { id transformedSrc(maxWidth: 80, maxHeight: 80) } } } } } }`],
    ['product search', `query { products(first: 50, query: "mug") { pageInfo { hasNextPage hasPreviousPage } edges { cursor node { id title status inCollection(id: "${colls[0]}") featuredImage { id transformedSrc(maxWidth: 80, maxHeight: 80) } } } } }`],
    ['variants of one product', `query { product(id: "${ids[0]}") { id options { id name values } variants(first: 100) { edges { cursor node { ${VARIANT_NODE} } } } } }`],
    ['variants of several', `query { nodes(ids: ${JSON.stringify(ids)}) { ... on Product { id options { id name values } variants(first: 100) { edges { cursor node { ${VARIANT_NODE} } } } } } }`],
    ['inventory item', `query { inventoryItem(id: "${item}") { id countryCodeOfOrigin } }`],
    ['inventory levels', `query { inventoryItem(id: "${item}") { id inventoryLevels(first: 100) { edges { cursor node { id available incoming location { id name } } } } } }`],
    ['product collections', `query { product(id: "${ids[0]}") { id title collections(first: 100) { pageInfo { hasNextPage hasPreviousPage } edges { cursor node { id handle title } } } } }`],
    ['product media', `query ProductMedia($productId: ID!, $Count: Int!, $after: String, $isCreating: Boolean = false) { product(id: $productId) @skip(if: $isCreating) { id media(first: $Count, after: $after) { pageInfo { hasPreviousPage hasNextPage } edges { cursor node { ${MEDIA_NODE} mediaErrors { code details message } preview { image { url transformedSrc(maxWidth: 300, maxHeight: 300) } } } } } mediaCount } }`, { productId: ids[0], isCreating: false, Count: 15, after: null }],
    ['current bulk operation', 'query { currentBulkOperation(type: MUTATION) {    id    type    status  } }'],
    ['console example', 'query getProductByIDs($ids: [ID!]!) { nodes(ids: $ids) { ... on Product { id, title, description, featuredImage { altText, transformedSrc } } } }', { ids }],
    ['console collections', 'query { collections(first: 5) { pageInfo { hasNextPage } edges { cursor node { id handle title productsCount ruleSet { appliedDisjunctively } } } } }'],
    ['product update', `mutation productUpdate($input: ProductInput!) { productUpdate(input: $input) { product { ...ProductData } userErrors { field message } } } fragment ProductData on Product { id title status productType vendor descriptionHtml tracksInventory totalInventory totalVariants hasOnlyDefaultVariant hasOutOfStockVariants isGiftCard handle tags seo { title } createdAt updatedAt publishedAt }`, { input: { id: ids[1], seo: { title: 'New SEO' }, collectionsToJoin: [] } }],
    ['media delete', 'mutation productDeleteMedia($productId: ID!, $mediaIds: [ID!]!) { productDeleteMedia(productId: $productId, mediaIds: $mediaIds) { deletedMediaIds deletedProductImageIds product { ...ProductData } userErrors { field message } } } fragment ProductData on Product { id title status productType vendor images(first: 20) { edges { node { id altText width height url transformedSrc(maxWidth: 300, maxHeight: 300) } } } createdAt updatedAt publishedAt }', { productId: ids[2], mediaIds: [] }],
  ];
  for (const [name, query, variables] of docs) {
    const r = await s.gql(query, variables);
    assert.equal(r.errors, undefined, `${name}: ${JSON.stringify(r.errors)}`);
    assert.ok(r.extensions.cost.requestedQueryCost <= 1000, name);
  }
});
