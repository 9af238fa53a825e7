'use strict';
// GraphQL views over the catalogue records. graphql-js resolves a field by reading the
// property of that name, calling it with (args, context) when it is a function.

const { gid, stripHtml } = require('./catalog');
const { paginate, encodeCursor } = require('./connection');
const { compile } = require('./search');

function imageUrl(ctx, kind, id, transform) {
  const suffix = transform ? `_${transform}` : '';
  return `${ctx.base}/cdn/shop/files/${kind}-${id}${suffix}.png?v=${ctx.catalog.seed}`;
}

class ImageView {
  constructor(ctx, kind, id, width, height, alt) {
    Object.assign(this, { ctx, kind, imageId: id, width, height, altText: alt ?? null });
  }
  get id() { return gid(this.kind === 'coll' ? 'CollectionImage' : 'ProductImage', this.imageId); }
  url(args) {
    const t = args && args.transform;
    if (t && (t.maxWidth || t.maxHeight)) return this.transformedSrc(t);
    return imageUrl(this.ctx, this.kind, this.imageId);
  }
  get src() { return imageUrl(this.ctx, this.kind, this.imageId); }
  get originalSrc() { return this.src; }
  transformedSrc(args) {
    const a = args || {};
    if (!a.maxWidth && !a.maxHeight) return this.src;
    return imageUrl(this.ctx, this.kind, this.imageId, `${a.maxWidth || 0}x${a.maxHeight || 0}`);
  }
}

function mediaImage(ctx, m) {
  return new ImageView(ctx, 'media', m.id, m.width, m.height, m.alt);
}

class MediaView {
  constructor(ctx, m) { this.ctx = ctx; this.m = m; }
  get __typename() {
    return { IMAGE: 'MediaImage', VIDEO: 'Video', EXTERNAL_VIDEO: 'ExternalVideo', MODEL_3D: 'Model3d' }[this.m.type];
  }
  get id() { return gid(this.__typename, this.m.id); }
  get alt() { return this.m.alt; }
  get mediaContentType() { return this.m.type; }
  get status() { return this.ctx.catalog.mediaStatus(this.m, this.ctx.timing); }
  get fileStatus() { return this.status; }
  get createdAt() { return this.m.createdAt; }
  get mediaErrors() {
    return this.status === 'FAILED'
      ? [{ code: 'GENERIC_FILE_DOWNLOAD_FAILURE', details: 'The file could not be downloaded from its source.', message: 'File could not be processed.' }]
      : [];
  }
  get mediaWarnings() { return []; }
  get ready() { return this.status === 'READY'; }
  get image() { return this.m.type === 'IMAGE' && this.ready ? mediaImage(this.ctx, this.m) : null; }
  get preview() {
    const status = this.status;
    return { status, image: status === 'READY' ? mediaImage(this.ctx, this.m) : null };
  }
  get mimeType() { return this.m.type === 'IMAGE' ? 'image/png' : null; }
  get filename() { return this.m.filename || `media-${this.m.id}`; }
  get originalSource() {
    if (this.m.type === 'IMAGE') return { fileSize: 1024 };
    const url = this.m.source || `${this.ctx.base}/cdn/shop/videos/media-${this.m.id}.mp4`;
    if (this.m.type === 'MODEL_3D') return { filesize: 1024, format: 'glb', mimeType: 'model/gltf-binary', url };
    return { fileSize: 1024, format: 'mp4', height: 360, width: 640, mimeType: 'video/mp4', url };
  }
  get sources() { return this.m.type === 'IMAGE' || this.m.type === 'EXTERNAL_VIDEO' ? [] : [this.originalSource]; }
  get duration() { return 12000; }
  get originUrl() { return this.m.originUrl || 'https://www.youtube.com/watch?v=dQw4w9WgXcQ'; }
  get embedUrl() { return this.originUrl; }
  get host() { return /vimeo/i.test(this.originUrl) ? 'VIMEO' : 'YOUTUBE'; }
}

const PRODUCT_SORT = {
  TITLE: (p) => p.title,
  PRODUCT_TYPE: (p) => p.productType,
  VENDOR: (p) => p.vendor,
  UPDATED_AT: (p) => p.updatedAt,
  CREATED_AT: (p) => p.createdAt,
  PUBLISHED_AT: (p) => p.publishedAt,
  RELEVANCE: (p) => p.id,
};

class ProductView {
  constructor(ctx, p) { this.ctx = ctx; this.p = p; }
  get __typename() { return 'Product'; }
  get id() { return gid('Product', this.p.id); }
  get legacyResourceId() { return String(this.p.id); }
  get title() { return this.p.title; }
  get handle() { return this.p.handle; }
  get status() { return this.p.status; }
  get vendor() { return this.p.vendor; }
  get productType() { return this.p.productType; }
  get tags() { return this.p.tags; }
  get descriptionHtml() { return this.p.descriptionHtml; }
  get bodyHtml() { return this.p.descriptionHtml; }
  description(args) {
    const text = stripHtml(this.p.descriptionHtml);
    return args && args.truncateAt && text.length > args.truncateAt ? `${text.slice(0, args.truncateAt)}...` : text;
  }
  get createdAt() { return this.p.createdAt; }
  get updatedAt() { return this.p.updatedAt; }
  get publishedAt() { return this.p.publishedAt; }
  get isGiftCard() { return this.p.isGiftCard; }
  get giftCardTemplateSuffix() { return null; }
  get templateSuffix() { return this.p.templateSuffix; }
  get requiresSellingPlan() { return false; }
  get seo() { return this.p.seo; }
  get defaultCursor() { return encodeCursor(this.p.id, this.p.id); }
  get totalVariants() { return this.p.variantIds.length; }
  get totalInventory() { return this.ctx.catalog.totalInventory(this.p); }
  get tracksInventory() { return this.ctx.catalog.tracksInventory(this.p); }
  get hasOutOfStockVariants() { return this.ctx.catalog.hasOutOfStock(this.p); }
  get hasOnlyDefaultVariant() {
    const o = this.p.options;
    return o.length === 1 && o[0].name === 'Title' && o[0].values.length === 1 && o[0].values[0] === 'Default Title';
  }
  get mediaCount() { return this.p.mediaIds.length; }
  get onlineStorePreviewUrl() { return `${this.ctx.base}/products/${this.p.handle}`; }
  get onlineStoreUrl() { return this.p.status === 'ACTIVE' ? `${this.ctx.base}/products/${this.p.handle}` : null; }
  options(args) {
    const list = this.p.options.map((o) => ({ ...o, id: gid('ProductOption', o.id) }));
    return args && typeof args.first === 'number' ? list.slice(0, args.first) : list;
  }
  priceRangeV2() {
    const prices = this.ctx.catalog.productVariants(this.p).map((v) => Number(v.price));
    const cur = this.ctx.catalog.shop.currencyCode;
    const lo = prices.length ? Math.min(...prices) : 0;
    const hi = prices.length ? Math.max(...prices) : 0;
    return { minVariantPrice: { amount: lo.toFixed(2).replace(/\.?0+$/, '') || '0', currencyCode: cur }, maxVariantPrice: { amount: hi.toFixed(2).replace(/\.?0+$/, '') || '0', currencyCode: cur } };
  }
  priceRange() { return this.priceRangeV2(); }
  readyImages() {
    return this.ctx.catalog.productMedia(this.p).filter((m) => m.type === 'IMAGE' && this.ctx.catalog.mediaStatus(m, this.ctx.timing) === 'READY');
  }
  get featuredImage() {
    const m = this.readyImages()[0];
    return m ? mediaImage(this.ctx, m) : null;
  }
  get featuredMedia() {
    const m = this.ctx.catalog.productMedia(this.p)[0];
    return m ? new MediaView(this.ctx, m) : null;
  }
  images(args) {
    const list = this.readyImages().map((m, i) => ({ id: m.imageId, m, position: i + 1 }));
    return paginate(this.ctx, list, args, {
      defaultSort: 'POSITION', sortKeys: { POSITION: (x) => x.position, CREATED_AT: (x) => x.m.createdAt, RELEVANCE: (x) => x.position },
      view: (x) => mediaImage(this.ctx, x.m),
    });
  }
  media(args) {
    const list = this.ctx.catalog.productMedia(this.p).map((m, i) => ({ id: m.id, m, position: i + 1 }));
    return paginate(this.ctx, list, args, {
      defaultSort: 'POSITION', sortKeys: { POSITION: (x) => x.position, RELEVANCE: (x) => x.position },
      view: (x) => new MediaView(this.ctx, x.m),
    });
  }
  variants(args) {
    return paginate(this.ctx, this.ctx.catalog.productVariants(this.p), args, {
      defaultSort: 'POSITION', sortKeys: VARIANT_SORT, view: (v) => new VariantView(this.ctx, v),
    });
  }
  collections(args) {
    const list = this.ctx.catalog.productCollections(this.p);
    return collectionConnection(this.ctx, list, args);
  }
  inCollection(args) {
    const ref = parseRef(args.id, 'Collection');
    const c = ref && this.ctx.catalog.collections.get(ref);
    return !!c && this.ctx.catalog.collectionProducts(c).includes(this.p);
  }
}

const VARIANT_SORT = {
  POSITION: (v) => v.position,
  TITLE: (v) => v.title,
  SKU: (v) => v.sku,
  NAME: (v) => v.title,
  FULL_TITLE: (v) => v.title,
  RELEVANCE: (v) => v.position,
};

class VariantView {
  constructor(ctx, v) { this.ctx = ctx; this.v = v; }
  get __typename() { return 'ProductVariant'; }
  get parent() { return this.ctx.catalog.products.get(this.v.productId); }
  get item() { return this.ctx.catalog.items.get(this.v.inventoryItemId); }
  get id() { return gid('ProductVariant', this.v.id); }
  get legacyResourceId() { return String(this.v.id); }
  get title() { return this.v.title; }
  get displayName() { return `${this.parent.title} - ${this.v.title}`; }
  get sku() { return this.v.sku; }
  get barcode() { return this.v.barcode; }
  get price() { return this.v.price; }
  get compareAtPrice() { return this.v.compareAtPrice; }
  get position() { return this.v.position; }
  get taxable() { return this.v.taxable; }
  get taxCode() { return this.v.taxCode; }
  get weight() { return this.v.weight; }
  get weightUnit() { return this.v.weightUnit; }
  get inventoryPolicy() { return this.v.inventoryPolicy; }
  get createdAt() { return this.v.createdAt; }
  get updatedAt() { return this.v.updatedAt; }
  get defaultCursor() { return encodeCursor(this.v.id, this.v.id); }
  get inventoryQuantity() { return this.ctx.catalog.variantQuantity(this.v); }
  get availableForSale() {
    if (this.parent.status !== 'ACTIVE') return false;
    return !this.item.tracked || this.v.inventoryPolicy === 'CONTINUE' || this.inventoryQuantity > 0;
  }
  get selectedOptions() {
    return this.parent.options.map((o, i) => ({ name: o.name, value: this.v.options[i] ?? '' }));
  }
  get image() {
    const m = this.v.imageMediaId && this.ctx.catalog.media.get(this.v.imageMediaId);
    return m ? mediaImage(this.ctx, m) : null;
  }
  media(args) {
    const m = this.v.imageMediaId && this.ctx.catalog.media.get(this.v.imageMediaId);
    return paginate(this.ctx, m ? [m] : [], args, { view: (x) => new MediaView(this.ctx, x) });
  }
  get product() { return new ProductView(this.ctx, this.parent); }
  get inventoryItem() { return new ItemView(this.ctx, this.item); }
}

class ItemView {
  constructor(ctx, it) { this.ctx = ctx; this.it = it; }
  get __typename() { return 'InventoryItem'; }
  get id() { return gid('InventoryItem', this.it.id); }
  get legacyResourceId() { return String(this.it.id); }
  get variantRec() { return this.ctx.catalog.variants.get(this.it.variantId); }
  get sku() { return this.variantRec ? this.variantRec.sku : null; }
  get tracked() { return this.it.tracked; }
  get requiresShipping() { return this.it.requiresShipping; }
  get unitCost() { return this.it.cost === null ? null : { amount: this.it.cost, currencyCode: this.ctx.catalog.shop.currencyCode }; }
  get countryCodeOfOrigin() { return this.it.countryCodeOfOrigin; }
  get provinceCodeOfOrigin() { return this.it.provinceCodeOfOrigin; }
  get harmonizedSystemCode() { return this.it.harmonizedSystemCode; }
  get createdAt() { return this.it.createdAt; }
  get updatedAt() { return this.it.updatedAt; }
  get duplicateSkuCount() {
    const sku = this.sku;
    if (!sku) return 0;
    return [...this.ctx.catalog.variants.values()].filter((v) => v.sku === sku && v.id !== this.it.variantId).length;
  }
  get locationsCount() { return this.ctx.catalog.itemLevels(this.it.id).length; }
  get variant() { return new VariantView(this.ctx, this.variantRec); }
  inventoryLevel(args) {
    const loc = parseRef(args.locationId, 'Location');
    const l = this.ctx.catalog.itemLevels(this.it.id).find((x) => x.locationId === loc);
    return l ? new LevelView(this.ctx, l) : null;
  }
  inventoryLevels(args) {
    return levelConnection(this.ctx, this.ctx.catalog.itemLevels(this.it.id), args);
  }
}

class LevelView {
  constructor(ctx, l) { this.ctx = ctx; this.l = l; }
  get __typename() { return 'InventoryLevel'; }
  get id() { return `gid://shopify/InventoryLevel/${this.l.id}?inventory_item_id=${this.l.itemId}`; }
  get available() { return this.l.available; }
  get incoming() { return this.l.incoming; }
  get canDeactivate() { return true; }
  get deactivationAlert() { return null; }
  get createdAt() { return this.l.createdAt; }
  get updatedAt() { return this.l.updatedAt; }
  get item() { return new ItemView(this.ctx, this.ctx.catalog.items.get(this.l.itemId)); }
  get location() { return new LocationView(this.ctx, this.ctx.catalog.locations.get(this.l.locationId)); }
  quantities(args) {
    const values = { available: this.l.available, incoming: this.l.incoming, on_hand: this.l.available, committed: 0, reserved: 0, damaged: 0, quality_control: 0, safety_stock: 0 };
    return args.names.filter((n) => n in values).map((n) => ({ name: n, quantity: values[n], updatedAt: this.l.updatedAt }));
  }
}

function levelConnection(ctx, levels, args) {
  const filter = compile(args.query, {
    id: { kind: 'id', get: (l) => [l.id] },
    location_id: { kind: 'id', get: (l) => [l.locationId] },
    inventory_item_id: { kind: 'id', get: (l) => [l.itemId] },
    available: { kind: 'number', get: (l) => [l.available] },
    updated_at: { kind: 'date', get: (l) => [l.updatedAt] },
  }, []);
  return paginate(ctx, levels.filter(filter), args, { view: (l) => new LevelView(ctx, l) });
}

class LocationView {
  constructor(ctx, l) { this.ctx = ctx; this.l = l; }
  get __typename() { return 'Location'; }
  get id() { return gid('Location', this.l.id); }
  get legacyResourceId() { return String(this.l.id); }
  get name() { return this.l.name; }
  get isActive() { return this.l.isActive; }
  get activatable() { return !this.l.isActive; }
  get deactivatable() { return this.l.isActive; }
  get deactivatedAt() { return this.l.deactivatedAt; }
  get deletable() { return !this.l.isActive; }
  get addressVerified() { return true; }
  get fulfillsOnlineOrders() { return this.l.fulfillsOnlineOrders; }
  get shipsInventory() { return this.l.shipsInventory; }
  get hasUnfulfilledOrders() { return false; }
  get hasActiveInventory() { return [...this.ctx.catalog.levels.values()].some((x) => x.locationId === this.l.id); }
  get address() {
    const a = this.l.address;
    const formatted = [[a.address1, a.address2].filter(Boolean).join(', '), `${a.city} ${a.provinceCode} ${a.zip}`, a.country];
    return { ...a, formatted };
  }
  inventoryLevel(args) {
    const item = parseRef(args.inventoryItemId, 'InventoryItem');
    const l = [...this.ctx.catalog.levels.values()].find((x) => x.locationId === this.l.id && x.itemId === item);
    return l ? new LevelView(this.ctx, l) : null;
  }
  inventoryLevels(args) {
    return levelConnection(this.ctx, [...this.ctx.catalog.levels.values()].filter((x) => x.locationId === this.l.id), args);
  }
}

class CollectionView {
  constructor(ctx, c) { this.ctx = ctx; this.c = c; }
  get __typename() { return 'Collection'; }
  get id() { return gid('Collection', this.c.id); }
  get legacyResourceId() { return String(this.c.id); }
  get title() { return this.c.title; }
  get handle() { return this.c.handle; }
  get descriptionHtml() { return this.c.descriptionHtml; }
  description(args) {
    const text = stripHtml(this.c.descriptionHtml);
    return args && args.truncateAt && text.length > args.truncateAt ? `${text.slice(0, args.truncateAt)}...` : text;
  }
  get sortOrder() { return this.c.sortOrder; }
  get ruleSet() { return this.c.ruleSet; }
  get updatedAt() { return this.c.updatedAt; }
  get seo() { return this.c.seo; }
  get templateSuffix() { return this.c.templateSuffix; }
  get productsCount() { return this.ctx.catalog.collectionProducts(this.c).length; }
  get image() {
    return this.c.imageId ? new ImageView(this.ctx, 'coll', this.c.imageId, 240, 160, this.c.title) : null;
  }
  hasProduct(args) {
    const id = parseRef(args.id, 'Product');
    return this.ctx.catalog.collectionProducts(this.c).some((p) => p.id === id);
  }
  products(args) {
    const list = this.ctx.catalog.collectionProducts(this.c);
    const order = new Map(list.map((p, i) => [p.id, i]));
    return paginate(this.ctx, list, args, {
      defaultSort: 'COLLECTION_DEFAULT',
      sortKeys: {
        COLLECTION_DEFAULT: (p) => order.get(p.id), MANUAL: (p) => order.get(p.id), BEST_SELLING: (p) => order.get(p.id),
        TITLE: (p) => p.title, CREATED: (p) => p.createdAt, RELEVANCE: (p) => order.get(p.id),
        PRICE: (p) => Math.min(...this.ctx.catalog.productVariants(p).map((v) => Number(v.price))),
      },
      view: (p) => new ProductView(this.ctx, p),
    });
  }
}

function collectionConnection(ctx, list, args) {
  const filter = compile(args.query, {
    title: { kind: 'words', get: (c) => [c.title] },
    handle: { kind: 'text', get: (c) => [c.handle] },
    collection_type: { kind: 'text', get: (c) => [c.ruleSet ? 'smart' : 'custom'] },
    updated_at: { kind: 'date', get: (c) => [c.updatedAt] },
    id: { kind: 'id', get: (c) => [c.id] },
    product_id: { kind: 'id', get: (c) => ctx.catalog.collectionProducts(c).map((p) => p.id) },
    published_status: { kind: 'text', get: () => ['published', 'any'] },
    publishable_status: { kind: 'text', get: () => ['published', 'any'] },
  }, ['title', 'handle']);
  return paginate(ctx, list.filter(filter), args, {
    sortKeys: { TITLE: (c) => c.title, UPDATED_AT: (c) => c.updatedAt, RELEVANCE: (c) => c.id },
    view: (c) => new CollectionView(ctx, c),
  });
}

function productFilterFields(ctx) {
  const variants = (p) => ctx.catalog.productVariants(p);
  return {
    title: { kind: 'words', get: (p) => [p.title] },
    handle: { kind: 'text', get: (p) => [p.handle] },
    vendor: { kind: 'text', get: (p) => [p.vendor] },
    product_type: { kind: 'text', get: (p) => [p.productType] },
    tag: { kind: 'text', get: (p) => p.tags },
    tag_not: { kind: 'text', get: (p) => p.tags },
    status: { kind: 'text', get: (p) => [p.status] },
    sku: { kind: 'text', get: (p) => variants(p).map((v) => v.sku) },
    barcode: { kind: 'text', get: (p) => variants(p).map((v) => v.barcode) },
    id: { kind: 'id', get: (p) => [p.id] },
    created_at: { kind: 'date', get: (p) => [p.createdAt] },
    updated_at: { kind: 'date', get: (p) => [p.updatedAt] },
    published_at: { kind: 'date', get: (p) => [p.publishedAt] },
    inventory_total: { kind: 'number', get: (p) => [ctx.catalog.totalInventory(p)] },
    price: { kind: 'number', get: (p) => variants(p).map((v) => Number(v.price)) },
    gift_card: { kind: 'bool', get: (p) => [String(p.isGiftCard)] },
    is_price_reduced: { kind: 'bool', get: (p) => [String(variants(p).some((v) => v.compareAtPrice && Number(v.compareAtPrice) > Number(v.price)))] },
    out_of_stock_somewhere: { kind: 'bool', get: (p) => [String(ctx.catalog.hasOutOfStock(p))] },
    has_only_default_variant: { kind: 'bool', get: (p) => [String(new ProductView(ctx, p).hasOnlyDefaultVariant)] },
    published_status: { kind: 'text', get: (p) => (p.publishedAt ? ['published', 'any'] : ['unpublished', 'any']) },
    publishable_status: { kind: 'text', get: () => ['any'] },
  };
}

// A product filter with tag_not negated, as the real field means "has not this tag".
function productFilter(ctx, query) {
  const fields = productFilterFields(ctx);
  const tagNot = fields.tag_not;
  fields.tag_not = { kind: 'text', get: (p) => (tagNot.get(p).length ? tagNot.get(p) : ['']) };
  const text = String(query || '').replace(/(^|[\s(])tag_not:/g, '$1-tag:');
  return compile(text, fields, ['title', 'vendor', 'product_type', 'tag', 'sku', 'handle']);
}

// The store's products, paged through the catalogue's kept sorted index.
function productConnection(ctx, args) {
  return paginate(ctx, null, args, {
    index: { records: ctx.catalog.products, version: ctx.catalog.version },
    filter: productFilter(ctx, args.query),
    sortKeys: { ...PRODUCT_SORT, INVENTORY_TOTAL: (p) => ctx.catalog.totalInventory(p) },
    view: (p) => new ProductView(ctx, p),
  });
}

// The numeric id of a GID of the expected type, or null.
function parseRef(text, type) {
  const m = /^gid:\/\/shopify\/([A-Za-z0-9]+)\/(\d+)(\?.*)?$/.exec(String(text || ''));
  if (!m) return null;
  if (type && m[1] !== type && !(Array.isArray(type) && type.includes(m[1]))) return null;
  return Number(m[2]);
}

module.exports = {
  ProductView, VariantView, ItemView, LevelView, LocationView, CollectionView, MediaView, ImageView,
  productConnection, collectionConnection, levelConnection, productFilterFields, parseRef, VARIANT_SORT,
};
