'use strict';
// The Admin API 2023-04 schema, cut down to the types, fields, arguments and enums that the
// program sends. Names, nullability and defaults follow the real API of that version; what is
// left out is rejected here just as an unknown field would be by the real server.

const { buildSchema, GraphQLScalarType, Kind } = require('graphql');

// ISO 3166 codes as the API's CountryCode enum lists them: every region the ICU data names,
// less the historic, macro and territory codes the API does not carry.
function countryCodes() {
  const skip = new Set(('AQ AS BU CP CQ CS DD DG DY EA EU EZ FM FX GU HV IC MH MP NH PR PW QO RH ' +
    'SU TP UK UN VD VI XA XB YD YU ZR').split(' '));
  const names = new Intl.DisplayNames(['en'], { type: 'region' });
  const codes = [];
  for (let a = 65; a <= 90; a++) {
    for (let b = 65; b <= 90; b++) {
      const code = String.fromCharCode(a, b);
      let name;
      try { name = names.of(code); } catch (_) { name = undefined; }
      if (name && name !== code && !skip.has(code)) codes.push(code);
    }
  }
  return codes;
}

const connectionArgs = 'first: Int, after: String, last: Int, before: String, reverse: Boolean = false';

const sdl = `
schema { query: QueryRoot mutation: Mutation }

scalar DateTime
scalar Decimal
scalar Money
scalar URL
scalar HTML
scalar UnsignedInt64
scalar JSON
scalar FormattedString

interface Node { id: ID! }

interface DisplayableError {
  field: [String!]
  message: String!
}

interface Media {
  alt: String
  mediaContentType: MediaContentType!
  mediaErrors: [MediaError!]!
  mediaWarnings: [MediaWarning!]!
  preview: MediaPreviewImage
  status: MediaStatus!
}

type QueryRoot {
  collection(id: ID!): Collection
  collectionByHandle(handle: String!): Collection
  collections(${connectionArgs}, sortKey: CollectionSortKeys = ID, query: String, savedSearchId: ID): CollectionConnection!
  currentBulkOperation(type: BulkOperationType = QUERY): BulkOperation
  inventoryItem(id: ID!): InventoryItem
  inventoryItems(${connectionArgs}, query: String): InventoryItemConnection!
  inventoryLevel(id: ID!): InventoryLevel
  job(id: ID!): Job
  location(id: ID): Location
  locations(${connectionArgs}, sortKey: LocationSortKeys = NAME, query: String, includeLegacy: Boolean = false, includeInactive: Boolean = false): LocationConnection!
  node(id: ID!): Node
  nodes(ids: [ID!]!): [Node]!
  product(id: ID!): Product
  productByHandle(handle: String!): Product
  productVariant(id: ID!): ProductVariant
  productVariants(${connectionArgs}, sortKey: ProductVariantSortKeys = ID, query: String, savedSearchId: ID): ProductVariantConnection!
  products(${connectionArgs}, sortKey: ProductSortKeys = ID, query: String, savedSearchId: ID): ProductConnection!
  shop: Shop!
}

type Mutation {
  bulkOperationCancel(id: ID!): BulkOperationCancelPayload
  bulkOperationRunMutation(mutation: String!, stagedUploadPath: String!, clientIdentifier: String): BulkOperationRunMutationPayload
  bulkOperationRunQuery(query: String!): BulkOperationRunQueryPayload
  collectionAddProducts(id: ID!, productIds: [ID!]!): CollectionAddProductsPayload
  collectionRemoveProducts(id: ID!, productIds: [ID!]!): CollectionRemoveProductsPayload
  inventoryActivate(inventoryItemId: ID!, locationId: ID!, available: Int, onHand: Int): InventoryActivatePayload
  inventoryAdjustQuantity(input: InventoryAdjustQuantityInput!): InventoryAdjustQuantityPayload
  inventoryDeactivate(inventoryLevelId: ID!): InventoryDeactivatePayload
  inventoryItemUpdate(id: ID!, input: InventoryItemUpdateInput!): InventoryItemUpdatePayload
  productCreate(input: ProductInput!, media: [CreateMediaInput!]): ProductCreatePayload
  productCreateMedia(productId: ID!, media: [CreateMediaInput!]!): ProductCreateMediaPayload
  productDelete(input: ProductDeleteInput!): ProductDeletePayload
  productDeleteMedia(productId: ID!, mediaIds: [ID!]!): ProductDeleteMediaPayload
  productUpdate(input: ProductInput!): ProductUpdatePayload
  productVariantUpdate(input: ProductVariantInput!): ProductVariantUpdatePayload
  productVariantsBulkUpdate(variants: [ProductVariantsBulkInput!]!, productId: ID!, allowPartialUpdates: Boolean = false): ProductVariantsBulkUpdatePayload
  stagedUploadsCreate(input: [StagedUploadInput!]!): StagedUploadsCreatePayload
  tagsAdd(id: ID!, tags: [String!]!): TagsAddPayload
  tagsRemove(id: ID!, tags: [String!]!): TagsRemovePayload
}

type PageInfo {
  endCursor: String
  hasNextPage: Boolean!
  hasPreviousPage: Boolean!
  startCursor: String
}

type Shop implements Node {
  currencyCode: CurrencyCode!
  description: String
  domains: [Domain!]! @deprecated(reason: "Use \`domainsPaginated\` instead.")
  email: String!
  id: ID!
  myshopifyDomain: String!
  name: String!
  primaryDomain: Domain!
  productTags(first: Int!): StringConnection!
  productTypes(first: Int!): StringConnection!
  productVendors(first: Int!): StringConnection!
  url: URL!
  weightUnit: WeightUnit!
}

type Domain implements Node {
  host: String!
  id: ID!
  sslEnabled: Boolean!
  url: URL!
}

type StringConnection {
  edges: [StringEdge!]!
  pageInfo: PageInfo!
}

type StringEdge {
  cursor: String!
  node: String!
}

type Product implements Node {
  bodyHtml: String @deprecated(reason: "Use \`descriptionHtml\` instead.")
  collections(${connectionArgs}, sortKey: CollectionSortKeys = ID, query: String): CollectionConnection!
  createdAt: DateTime!
  defaultCursor: String!
  description(truncateAt: Int): String!
  descriptionHtml: HTML!
  featuredImage: Image
  featuredMedia: Media
  giftCardTemplateSuffix: String
  handle: String!
  hasOnlyDefaultVariant: Boolean!
  hasOutOfStockVariants: Boolean!
  id: ID!
  images(${connectionArgs}, sortKey: ProductImageSortKeys = POSITION): ImageConnection!
  inCollection(id: ID!): Boolean!
  isGiftCard: Boolean!
  legacyResourceId: UnsignedInt64!
  media(${connectionArgs}, sortKey: ProductMediaSortKeys = POSITION): MediaConnection!
  mediaCount: Int!
  onlineStorePreviewUrl: URL
  onlineStoreUrl: URL
  options(first: Int): [ProductOption!]!
  priceRange: ProductPriceRange! @deprecated(reason: "Deprecated in API version 2020-10. Use \`priceRangeV2\` instead.")
  priceRangeV2: ProductPriceRangeV2!
  productType: String!
  publishedAt: DateTime
  requiresSellingPlan: Boolean!
  seo: SEO!
  status: ProductStatus!
  tags: [String!]!
  templateSuffix: String
  title: String!
  totalInventory: Int!
  totalVariants: Int!
  tracksInventory: Boolean!
  updatedAt: DateTime!
  variants(${connectionArgs}, sortKey: ProductVariantSortKeys = POSITION): ProductVariantConnection!
  vendor: String!
}

type ProductConnection {
  edges: [ProductEdge!]!
  nodes: [Product!]!
  pageInfo: PageInfo!
}

type ProductEdge {
  cursor: String!
  node: Product!
}

type ProductOption implements Node {
  id: ID!
  name: String!
  position: Int!
  values: [String!]!
}

type ProductPriceRange {
  maxVariantPrice: MoneyV2!
  minVariantPrice: MoneyV2!
}

type ProductPriceRangeV2 {
  maxVariantPrice: MoneyV2!
  minVariantPrice: MoneyV2!
}

type MoneyV2 {
  amount: Decimal!
  currencyCode: CurrencyCode!
}

type SEO {
  description: String
  title: String
}

type SelectedOption {
  name: String!
  value: String!
}

type ProductVariant implements Node {
  availableForSale: Boolean!
  barcode: String
  compareAtPrice: Money
  createdAt: DateTime!
  defaultCursor: String!
  displayName: String!
  id: ID!
  image: Image
  inventoryItem: InventoryItem!
  inventoryPolicy: ProductVariantInventoryPolicy!
  inventoryQuantity: Int
  legacyResourceId: UnsignedInt64!
  media(${connectionArgs}): MediaConnection!
  position: Int!
  price: Money!
  product: Product!
  selectedOptions: [SelectedOption!]!
  sku: String
  taxCode: String
  taxable: Boolean!
  title: String!
  updatedAt: DateTime!
  weight: Float
  weightUnit: WeightUnit!
}

type ProductVariantConnection {
  edges: [ProductVariantEdge!]!
  nodes: [ProductVariant!]!
  pageInfo: PageInfo!
}

type ProductVariantEdge {
  cursor: String!
  node: ProductVariant!
}

type InventoryItem implements Node {
  countryCodeOfOrigin: CountryCode
  createdAt: DateTime!
  duplicateSkuCount: Int!
  harmonizedSystemCode: String
  id: ID!
  inventoryLevel(locationId: ID!): InventoryLevel
  inventoryLevels(${connectionArgs}, query: String): InventoryLevelConnection!
  legacyResourceId: UnsignedInt64!
  locationsCount: Int!
  provinceCodeOfOrigin: String
  requiresShipping: Boolean!
  sku: String
  tracked: Boolean!
  unitCost: MoneyV2
  updatedAt: DateTime!
  variant: ProductVariant!
}

type InventoryItemConnection {
  edges: [InventoryItemEdge!]!
  nodes: [InventoryItem!]!
  pageInfo: PageInfo!
}

type InventoryItemEdge {
  cursor: String!
  node: InventoryItem!
}

type InventoryLevel implements Node {
  available: Int!
  canDeactivate: Boolean!
  createdAt: DateTime!
  deactivationAlert: String
  id: ID!
  incoming: Int!
  item: InventoryItem!
  location: Location!
  quantities(names: [String!]!): [InventoryQuantity!]!
  updatedAt: DateTime!
}

type InventoryQuantity {
  name: String!
  quantity: Int!
  updatedAt: DateTime
}

type InventoryLevelConnection {
  edges: [InventoryLevelEdge!]!
  nodes: [InventoryLevel!]!
  pageInfo: PageInfo!
}

type InventoryLevelEdge {
  cursor: String!
  node: InventoryLevel!
}

type Location implements Node {
  activatable: Boolean!
  address: LocationAddress!
  addressVerified: Boolean!
  deactivatable: Boolean!
  deactivatedAt: String
  deletable: Boolean!
  fulfillsOnlineOrders: Boolean!
  hasActiveInventory: Boolean!
  hasUnfulfilledOrders: Boolean!
  id: ID!
  inventoryLevel(inventoryItemId: ID!): InventoryLevel
  inventoryLevels(${connectionArgs}, query: String): InventoryLevelConnection!
  isActive: Boolean!
  legacyResourceId: UnsignedInt64!
  name: String!
  shipsInventory: Boolean!
}

type LocationAddress {
  address1: String
  address2: String
  city: String
  country: String
  countryCode: String
  formatted: [String!]!
  latitude: Float
  longitude: Float
  phone: String
  province: String
  provinceCode: String
  zip: String
}

type LocationConnection {
  edges: [LocationEdge!]!
  nodes: [Location!]!
  pageInfo: PageInfo!
}

type LocationEdge {
  cursor: String!
  node: Location!
}

type Collection implements Node {
  description(truncateAt: Int): String!
  descriptionHtml: HTML!
  handle: String!
  hasProduct(id: ID!): Boolean!
  id: ID!
  image: Image
  legacyResourceId: UnsignedInt64!
  products(${connectionArgs}, sortKey: ProductCollectionSortKeys = COLLECTION_DEFAULT): ProductConnection!
  productsCount: Int!
  ruleSet: CollectionRuleSet
  seo: SEO!
  sortOrder: CollectionSortOrder!
  templateSuffix: String
  title: String!
  updatedAt: DateTime!
}

type CollectionConnection {
  edges: [CollectionEdge!]!
  nodes: [Collection!]!
  pageInfo: PageInfo!
}

type CollectionEdge {
  cursor: String!
  node: Collection!
}

type CollectionRuleSet {
  appliedDisjunctively: Boolean!
  rules: [CollectionRule!]!
}

type CollectionRule {
  column: CollectionRuleColumn!
  condition: String!
  relation: CollectionRuleRelation!
}

type Image {
  altText: String
  height: Int
  id: ID
  originalSrc: URL! @deprecated(reason: "Use \`url\` instead.")
  src: URL! @deprecated(reason: "Use \`url\` instead.")
  transformedSrc(maxWidth: Int, maxHeight: Int, crop: CropRegion, scale: Int = 1, preferredContentType: ImageContentType): URL! @deprecated(reason: "Use \`url(transform:)\` instead")
  url(transform: ImageTransformInput): URL!
  width: Int
}

type ImageConnection {
  edges: [ImageEdge!]!
  nodes: [Image!]!
  pageInfo: PageInfo!
}

type ImageEdge {
  cursor: String!
  node: Image!
}

type MediaConnection {
  edges: [MediaEdge!]!
  nodes: [Media!]!
  pageInfo: PageInfo!
}

type MediaEdge {
  cursor: String!
  node: Media!
}

type MediaPreviewImage {
  image: Image
  status: MediaPreviewImageStatus!
}

type MediaError {
  code: MediaErrorCode!
  details: String
  message: String!
}

type MediaWarning {
  code: MediaWarningCode!
  message: String
}

type MediaImageOriginalSource {
  fileSize: Int
}

type MediaImage implements Media & Node {
  alt: String
  createdAt: DateTime!
  fileStatus: FileStatus!
  id: ID!
  image: Image
  mediaContentType: MediaContentType!
  mediaErrors: [MediaError!]!
  mediaWarnings: [MediaWarning!]!
  mimeType: String
  originalSource: MediaImageOriginalSource
  preview: MediaPreviewImage
  status: MediaStatus!
}

type Video implements Media & Node {
  alt: String
  createdAt: DateTime!
  duration: Int
  fileStatus: FileStatus!
  filename: String!
  id: ID!
  mediaContentType: MediaContentType!
  mediaErrors: [MediaError!]!
  mediaWarnings: [MediaWarning!]!
  originalSource: VideoSource
  preview: MediaPreviewImage
  sources: [VideoSource!]!
  status: MediaStatus!
}

type VideoSource {
  fileSize: Int
  format: String!
  height: Int!
  mimeType: String!
  url: String!
  width: Int!
}

type ExternalVideo implements Media & Node {
  alt: String
  embedUrl: URL!
  host: MediaHost!
  id: ID!
  mediaContentType: MediaContentType!
  mediaErrors: [MediaError!]!
  mediaWarnings: [MediaWarning!]!
  originUrl: URL!
  preview: MediaPreviewImage
  status: MediaStatus!
}

type Model3d implements Media & Node {
  alt: String
  filename: String!
  id: ID!
  mediaContentType: MediaContentType!
  mediaErrors: [MediaError!]!
  mediaWarnings: [MediaWarning!]!
  originalSource: Model3dSource
  preview: MediaPreviewImage
  sources: [Model3dSource!]!
  status: MediaStatus!
}

type Model3dSource {
  filesize: Int!
  format: String!
  mimeType: String!
  url: String!
}

type BulkOperation implements Node {
  completedAt: DateTime
  createdAt: DateTime!
  errorCode: BulkOperationErrorCode
  fileSize: UnsignedInt64
  id: ID!
  objectCount: UnsignedInt64!
  partialDataUrl: URL
  query: String!
  rootObjectCount: UnsignedInt64!
  status: BulkOperationStatus!
  type: BulkOperationType!
  url: URL
}

type Job {
  done: Boolean!
  id: ID!
  query: QueryRoot
}

type UserError implements DisplayableError {
  field: [String!]
  message: String!
}

type MediaUserError implements DisplayableError {
  code: MediaUserErrorCode
  field: [String!]
  message: String!
}

type BulkMutationUserError implements DisplayableError {
  code: BulkMutationErrorCode
  field: [String!]
  message: String!
}

type ProductVariantsBulkUpdateUserError implements DisplayableError {
  code: ProductVariantsBulkUpdateUserErrorCode
  field: [String!]
  message: String!
}

type StagedMediaUploadTarget {
  parameters: [StagedUploadParameter!]!
  resourceUrl: URL
  url: URL
}

type StagedUploadParameter {
  name: String!
  value: String!
}

type BulkOperationCancelPayload { bulkOperation: BulkOperation userErrors: [UserError!]! }
type BulkOperationRunMutationPayload { bulkOperation: BulkOperation userErrors: [BulkMutationUserError!]! }
type BulkOperationRunQueryPayload { bulkOperation: BulkOperation userErrors: [UserError!]! }
type CollectionAddProductsPayload { collection: Collection userErrors: [UserError!]! }
type CollectionRemoveProductsPayload { job: Job userErrors: [UserError!]! }
type InventoryActivatePayload { inventoryLevel: InventoryLevel userErrors: [UserError!]! }
type InventoryAdjustQuantityPayload { inventoryLevel: InventoryLevel userErrors: [UserError!]! }
type InventoryDeactivatePayload { userErrors: [UserError!]! }
type InventoryItemUpdatePayload { inventoryItem: InventoryItem userErrors: [UserError!]! }
type ProductCreatePayload { product: Product shop: Shop! userErrors: [UserError!]! }
type ProductCreateMediaPayload {
  media: [Media!]
  mediaUserErrors: [MediaUserError!]!
  product: Product
  userErrors: [UserError!]! @deprecated(reason: "Use \`mediaUserErrors\` instead.")
}
type ProductDeletePayload { deletedProductId: ID shop: Shop! userErrors: [UserError!]! }
type ProductDeleteMediaPayload {
  deletedMediaIds: [ID!]
  deletedProductImageIds: [ID!]
  mediaUserErrors: [MediaUserError!]!
  product: Product
  userErrors: [UserError!]! @deprecated(reason: "Use \`mediaUserErrors\` instead.")
}
type ProductUpdatePayload { product: Product userErrors: [UserError!]! }
type ProductVariantUpdatePayload { product: Product productVariant: ProductVariant userErrors: [UserError!]! }
type ProductVariantsBulkUpdatePayload {
  product: Product
  productVariants: [ProductVariant!]
  userErrors: [ProductVariantsBulkUpdateUserError!]!
}
type StagedUploadsCreatePayload { stagedTargets: [StagedMediaUploadTarget!] userErrors: [UserError!]! }
type TagsAddPayload { node: Node userErrors: [UserError!]! }
type TagsRemovePayload { node: Node userErrors: [UserError!]! }

input ProductInput {
  descriptionHtml: String
  handle: String
  redirectNewHandle: Boolean
  seo: SEOInput
  productType: String
  standardizedProductType: StandardizedProductTypeInput
  productCategory: ProductCategoryInput
  customProductType: String
  tags: [String!]
  templateSuffix: String
  giftCard: Boolean
  giftCardTemplateSuffix: String
  title: String
  vendor: String
  collectionsToJoin: [ID!]
  collectionsToLeave: [ID!]
  id: ID
  images: [ImageInput!]
  metafields: [MetafieldInput!]
  privateMetafields: [PrivateMetafieldInput!]
  options: [String!]
  variants: [ProductVariantInput!]
  status: ProductStatus
  requiresSellingPlan: Boolean
}

input ProductVariantInput {
  barcode: String
  compareAtPrice: Money
  harmonizedSystemCode: String
  id: ID
  imageId: ID
  imageSrc: String
  mediaSrc: [String!]
  inventoryPolicy: ProductVariantInventoryPolicy
  inventoryQuantities: [InventoryLevelInput!]
  inventoryItem: InventoryItemInput
  metafields: [MetafieldInput!]
  privateMetafields: [PrivateMetafieldInput!]
  options: [String!]
  position: Int
  price: Money
  productId: ID
  requiresShipping: Boolean
  sku: String
  taxable: Boolean
  taxCode: String
  weight: Float
  weightUnit: WeightUnit
}

input ProductVariantsBulkInput {
  barcode: String
  compareAtPrice: Money
  harmonizedSystemCode: String
  id: ID
  imageId: ID
  imageSrc: String
  mediaSrc: [String!]
  inventoryPolicy: ProductVariantInventoryPolicy
  inventoryQuantities: [InventoryLevelInput!]
  inventoryItem: InventoryItemInput
  metafields: [MetafieldInput!]
  privateMetafields: [PrivateMetafieldInput!]
  options: [String!]
  price: Money
  requiresShipping: Boolean
  sku: String
  taxable: Boolean
  taxCode: String
  weight: Float
  weightUnit: WeightUnit
}

input ProductDeleteInput { id: ID! }
input SEOInput { title: String description: String }
input ImageInput { id: ID altText: String src: String }
input StandardizedProductTypeInput { productTaxonomyNodeId: ID! }
input ProductCategoryInput { productTaxonomyNodeId: ID! }
input MetafieldInput { description: String id: ID namespace: String key: String value: String type: String }
input PrivateMetafieldInput { owner: ID namespace: String! key: String! valueInput: PrivateMetafieldValueInput! }
input PrivateMetafieldValueInput { value: String! valueType: PrivateMetafieldValueType! }
input InventoryItemInput { cost: Decimal tracked: Boolean }
input InventoryItemUpdateInput {
  cost: Decimal
  tracked: Boolean
  countryCodeOfOrigin: CountryCode
  provinceCodeOfOrigin: String
  harmonizedSystemCode: String
  countryHarmonizedSystemCodes: [CountryHarmonizedSystemCodeInput!]
}
input CountryHarmonizedSystemCodeInput { harmonizedSystemCode: String! countryCode: CountryCode! }
input InventoryLevelInput { availableQuantity: Int! locationId: ID! }
input InventoryAdjustQuantityInput { inventoryLevelId: ID! availableDelta: Int! }
input CreateMediaInput { originalSource: String! alt: String mediaContentType: MediaContentType! }
input StagedUploadInput {
  resource: StagedUploadTargetGenerateUploadResource!
  filename: String!
  mimeType: String!
  httpMethod: StagedUploadHttpMethodType = PUT
  fileSize: UnsignedInt64
}
input ImageTransformInput {
  crop: CropRegion
  maxWidth: Int
  maxHeight: Int
  scale: Int = 1
  preferredContentType: ImageContentType
}

enum BulkMutationErrorCode { OPERATION_IN_PROGRESS INVALID_MUTATION INVALID_STAGED_UPLOAD_FILE NO_SUCH_FILE INTERNAL_FILE_SERVER_ERROR }
enum BulkOperationErrorCode { ACCESS_DENIED INTERNAL_SERVER_ERROR TIMEOUT }
enum BulkOperationStatus { CANCELED CANCELING COMPLETED CREATED EXPIRED FAILED RUNNING }
enum BulkOperationType { QUERY MUTATION }
enum CollectionRuleColumn { TAG TITLE TYPE PRODUCT_TAXONOMY_NODE_ID VENDOR VARIANT_PRICE IS_PRICE_REDUCED VARIANT_COMPARE_AT_PRICE VARIANT_WEIGHT VARIANT_INVENTORY VARIANT_TITLE PRODUCT_METAFIELD_DEFINITION VARIANT_METAFIELD_DEFINITION }
enum CollectionRuleRelation { CONTAINS ENDS_WITH EQUALS GREATER_THAN IS_NOT_SET IS_SET LESS_THAN NOT_CONTAINS NOT_EQUALS STARTS_WITH }
enum CollectionSortKeys { TITLE UPDATED_AT ID RELEVANCE }
enum CollectionSortOrder { ALPHA_ASC ALPHA_DESC BEST_SELLING CREATED CREATED_DESC MANUAL PRICE_ASC PRICE_DESC }
enum CropRegion { CENTER TOP BOTTOM LEFT RIGHT }
enum CurrencyCode { USD EUR GBP CAD AUD }
enum FileStatus { UPLOADED PROCESSING READY FAILED }
enum ImageContentType { PNG JPG WEBP }
enum LocationSortKeys { NAME ID RELEVANCE }
enum MediaContentType { VIDEO EXTERNAL_VIDEO MODEL_3D IMAGE }
enum MediaErrorCode {
  UNKNOWN INVALID_SIGNED_URL IMAGE_DOWNLOAD_FAILURE IMAGE_PROCESSING_FAILURE MEDIA_TIMEOUT_ERROR
  EXTERNAL_VIDEO_NOT_FOUND EXTERNAL_VIDEO_UNLISTED EXTERNAL_VIDEO_INVALID_ASPECT_RATIO EXTERNAL_VIDEO_EMBED_DISABLED
  EXTERNAL_VIDEO_EMBED_NOT_FOUND_OR_TRANSCODING GENERIC_FILE_DOWNLOAD_FAILURE GENERIC_FILE_INVALID_SIZE
  VIDEO_METADATA_READ_ERROR VIDEO_INVALID_FILETYPE_ERROR VIDEO_MIN_WIDTH_ERROR VIDEO_MAX_WIDTH_ERROR
  VIDEO_MIN_HEIGHT_ERROR VIDEO_MAX_HEIGHT_ERROR VIDEO_MIN_DURATION_ERROR VIDEO_MAX_DURATION_ERROR
  VIDEO_VALIDATION_ERROR MODEL3D_VALIDATION_ERROR MODEL3D_THUMBNAIL_GENERATION_ERROR
  MODEL3D_GLB_TO_USDZ_CONVERSION_ERROR MODEL3D_GLB_OUTPUT_CREATION_ERROR MODEL3D_PROCESSING_FAILURE
  UNSUPPORTED_IMAGE_FILE_TYPE INVALID_IMAGE_FILE_SIZE INVALID_IMAGE_ASPECT_RATIO INVALID_IMAGE_RESOLUTION
  FILE_STORAGE_LIMIT_EXCEEDED
}
enum MediaHost { YOUTUBE VIMEO }
enum MediaPreviewImageStatus { UPLOADED PROCESSING READY FAILED }
enum MediaStatus { UPLOADED PROCESSING READY FAILED }
enum MediaUserErrorCode {
  INVALID BLANK VIDEO_VALIDATION_ERROR MODEL3D_VALIDATION_ERROR VIDEO_THROTTLE_EXCEEDED MODEL3D_THROTTLE_EXCEEDED
  PRODUCT_MEDIA_LIMIT_EXCEEDED SHOP_MEDIA_LIMIT_EXCEEDED PRODUCT_DOES_NOT_EXIST MEDIA_DOES_NOT_EXIST
  MEDIA_DOES_NOT_EXIST_ON_PRODUCT TOO_MANY_MEDIA_PER_INPUT_PAIR MAXIMUM_VARIANT_MEDIA_PAIRS_EXCEEDED
  INVALID_MEDIA_TYPE PRODUCT_VARIANT_SPECIFIED_MULTIPLE_TIMES PRODUCT_VARIANT_DOES_NOT_EXIST_ON_PRODUCT
  NON_READY_MEDIA PRODUCT_VARIANT_ALREADY_HAS_MEDIA MEDIA_IS_NOT_ATTACHED_TO_VARIANT MEDIA_CANNOT_BE_MODIFIED
}
enum MediaWarningCode { MODEL_SMALL_PHYSICAL_SIZE MODEL_LARGE_PHYSICAL_SIZE }
enum PrivateMetafieldValueType { STRING INTEGER JSON_STRING }
enum ProductCollectionSortKeys { TITLE PRICE BEST_SELLING CREATED ID MANUAL COLLECTION_DEFAULT RELEVANCE }
enum ProductImageSortKeys { CREATED_AT POSITION ID RELEVANCE }
enum ProductMediaSortKeys { POSITION ID RELEVANCE }
enum ProductSortKeys { TITLE PRODUCT_TYPE VENDOR INVENTORY_TOTAL UPDATED_AT CREATED_AT PUBLISHED_AT ID RELEVANCE }
enum ProductStatus { ACTIVE ARCHIVED DRAFT }
enum ProductVariantInventoryPolicy { DENY CONTINUE }
enum ProductVariantSortKeys {
  TITLE NAME SKU INVENTORY_QUANTITY INVENTORY_MANAGEMENT INVENTORY_LEVELS_AVAILABLE INVENTORY_POLICY FULL_TITLE
  POPULAR POSITION ID RELEVANCE
}
enum ProductVariantsBulkUpdateUserErrorCode {
  PRODUCT_DOES_NOT_EXIST PRODUCT_VARIANT_ID_MISSING PRODUCT_VARIANT_DOES_NOT_EXIST
  NO_INVENTORY_QUANTITIES_ON_VARIANTS_UPDATE VARIANT_ALREADY_EXISTS GREATER_THAN_OR_EQUAL_TO
  NEED_TO_ADD_OPTION_VALUES OPTION_VALUES_FOR_NUMBER_OF_UNKNOWN_OPTIONS SUBSCRIPTION_VIOLATION
  NO_INVENTORY_QUANTITES_DURING_UPDATE NEGATIVE_PRICE_VALUE
}
enum StagedUploadHttpMethodType { POST PUT }
enum StagedUploadTargetGenerateUploadResource {
  COLLECTION_IMAGE FILE IMAGE MODEL_3D PRODUCT_IMAGE SHOP_IMAGE VIDEO BULK_MUTATION_VARIABLES RETURN_LABEL URL_REDIRECT_IMPORT
}
enum WeightUnit { KILOGRAMS GRAMS POUNDS OUNCES }
enum CountryCode { ${countryCodes().join(' ')} }
`;

// Scalars as the API prints them: UnsignedInt64 is a string on the wire, Decimal and Money
// are decimal strings; the others are plain strings.
function textScalar(name, { fromNumbers = false } = {}) {
  return new GraphQLScalarType({
    name,
    serialize: (v) => (v === null || v === undefined ? v : String(v)),
    parseValue: (v) => {
      if (typeof v === 'string') return v;
      if (fromNumbers && typeof v === 'number' && Number.isFinite(v)) return String(v);
      throw new TypeError(`Could not coerce value ${JSON.stringify(v)} to ${name}`);
    },
    parseLiteral: (node) => {
      if (node.kind === Kind.STRING) return node.value;
      if (fromNumbers && (node.kind === Kind.INT || node.kind === Kind.FLOAT)) return node.value;
      throw new TypeError(`Could not coerce value to ${name}`);
    },
  });
}

function buildAdminSchema() {
  const schema = buildSchema(sdl);
  const replace = {
    DateTime: textScalar('DateTime'),
    Decimal: textScalar('Decimal', { fromNumbers: true }),
    Money: textScalar('Money', { fromNumbers: true }),
    URL: textScalar('URL'),
    HTML: textScalar('HTML'),
    UnsignedInt64: textScalar('UnsignedInt64', { fromNumbers: true }),
    FormattedString: textScalar('FormattedString'),
  };
  const typeMap = schema.getTypeMap();
  for (const [name, impl] of Object.entries(replace)) {
    const t = typeMap[name];
    t.serialize = impl.serialize;
    t.parseValue = impl.parseValue;
    t.parseLiteral = impl.parseLiteral;
  }
  const json = typeMap.JSON;
  json.serialize = (v) => v;
  json.parseValue = (v) => v;
  return schema;
}

module.exports = { buildAdminSchema };
