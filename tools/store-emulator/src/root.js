'use strict';
// Query and mutation root fields. Business failures are userErrors with the object null,
// the way the real API reports them; GraphQL errors are kept for malformed requests.

const { GraphQLError } = require('graphql');
const { slug, parseGid } = require('./catalog');
const V = require('./views');
const { stringConnection, paginate } = require('./connection');
const { compile } = require('./search');

const ue = (field, message, code) => (code ? { field, message, code } : { field, message });

class ShopView {
  constructor(ctx) { this.ctx = ctx; this.s = ctx.catalog.shop; }
  get __typename() { return 'Shop'; }
  get id() { return `gid://shopify/Shop/${this.s.id}`; }
  get name() { return this.s.name; }
  get email() { return this.s.email; }
  get description() { return this.s.description; }
  get currencyCode() { return this.s.currencyCode; }
  get weightUnit() { return this.s.weightUnit; }
  get myshopifyDomain() { return `${this.ctx.storeName}.myshopify.com`; }
  get url() { return `https://${this.ctx.storeName}.myshopify.com`; }
  get primaryDomain() { return this.domains[0]; }
  get domains() {
    return [{ id: 'gid://shopify/Domain/91000000001', host: `${this.ctx.storeName}.myshopify.com`, url: this.url, sslEnabled: true }];
  }
  values(fn) {
    const set = new Set();
    for (const p of this.ctx.catalog.products.values()) for (const v of fn(p)) if (v) set.add(v);
    return [...set].sort((a, b) => a.localeCompare(b));
  }
  productVendors(args) { return stringConnection(this.values((p) => [p.vendor]), args.first); }
  productTypes(args) { return stringConnection(this.values((p) => [p.productType]), args.first); }
  productTags(args) { return stringConnection(this.values((p) => p.tags), args.first); }
}

function nodeById(ctx, id) {
  const cat = ctx.catalog;
  const ref = parseGid(id);
  if (!ref) return null;
  switch (ref.type) {
    case 'Product': { const p = cat.products.get(ref.id); return p ? new V.ProductView(ctx, p) : null; }
    case 'ProductVariant': { const v = cat.variants.get(ref.id); return v ? new V.VariantView(ctx, v) : null; }
    case 'Collection': { const c = cat.collections.get(ref.id); return c ? new V.CollectionView(ctx, c) : null; }
    case 'Location': { const l = cat.locations.get(ref.id); return l ? new V.LocationView(ctx, l) : null; }
    case 'InventoryItem': { const it = cat.items.get(ref.id); return it ? new V.ItemView(ctx, it) : null; }
    case 'InventoryLevel': { const l = cat.levels.get(ref.id); return l ? new V.LevelView(ctx, l) : null; }
    case 'MediaImage': case 'Video': case 'ExternalVideo': case 'Model3d': {
      const m = cat.media.get(ref.id);
      const view = m && new V.MediaView(ctx, m);
      return view && view.__typename === ref.type ? view : null;
    }
    case 'BulkOperation': return ctx.store.bulk.view(ctx, ref.id);
    case 'Shop': return ref.id === cat.shop.id ? new ShopView(ctx) : null;
    default: return null;
  }
}

function checkInputArray(list, argName) {
  if (Array.isArray(list) && list.length > 250) {
    throw new GraphQLError(`The input array size of ${list.length} is greater than the maximum allowed of 250.`, {
      extensions: { code: 'MAX_INPUT_SIZE_EXCEEDED', argumentName: argName },
    });
  }
}

function makeRoot(emu) {
  const root = {
    // --- queries -----------------------------------------------------------------------
    shop: (args, ctx) => new ShopView(ctx),
    node: (args, ctx) => nodeById(ctx, args.id),
    nodes: (args, ctx) => { checkInputArray(args.ids, 'ids'); return args.ids.map((id) => nodeById(ctx, id)); },
    product: (args, ctx) => { const n = nodeById(ctx, args.id); return n && n.__typename === 'Product' ? n : null; },
    productByHandle: (args, ctx) => {
      const p = [...ctx.catalog.products.values()].find((x) => x.handle === args.handle);
      return p ? new V.ProductView(ctx, p) : null;
    },
    products: (args, ctx) => V.productConnection(ctx, args),
    productVariant: (args, ctx) => { const n = nodeById(ctx, args.id); return n && n.__typename === 'ProductVariant' ? n : null; },
    productVariants: (args, ctx) => {
      const cat = ctx.catalog;
      const pf = V.productFilterFields(ctx);
      const parent = (v) => cat.products.get(v.productId);
      const filter = compile(args.query, {
        sku: { kind: 'text', get: (v) => [v.sku] },
        barcode: { kind: 'text', get: (v) => [v.barcode] },
        title: { kind: 'words', get: (v) => [v.title] },
        id: { kind: 'id', get: (v) => [v.id] },
        product_id: { kind: 'id', get: (v) => [v.productId] },
        product_status: { kind: 'text', get: (v) => [parent(v).status] },
        product_type: { kind: 'text', get: (v) => pf.product_type.get(parent(v)) },
        vendor: { kind: 'text', get: (v) => pf.vendor.get(parent(v)) },
        tag: { kind: 'text', get: (v) => parent(v).tags },
        inventory_quantity: { kind: 'number', get: (v) => [cat.variantQuantity(v)] },
        location_id: { kind: 'id', get: (v) => cat.itemLevels(v.inventoryItemId).map((l) => l.locationId) },
        taxable: { kind: 'bool', get: (v) => [String(v.taxable)] },
        updated_at: { kind: 'date', get: (v) => [v.updatedAt] },
        option1: { kind: 'text', get: (v) => [v.options[0]] },
        option2: { kind: 'text', get: (v) => [v.options[1]] },
        option3: { kind: 'text', get: (v) => [v.options[2]] },
      }, ['title', 'sku', 'barcode']);
      return paginate(ctx, [...cat.variants.values()].filter(filter), args, {
        sortKeys: { ...V.VARIANT_SORT, POSITION: (v) => v.id, INVENTORY_QUANTITY: (v) => cat.variantQuantity(v) },
        view: (v) => new V.VariantView(ctx, v),
      });
    },
    collection: (args, ctx) => { const n = nodeById(ctx, args.id); return n && n.__typename === 'Collection' ? n : null; },
    collectionByHandle: (args, ctx) => {
      const c = [...ctx.catalog.collections.values()].find((x) => x.handle === args.handle);
      return c ? new V.CollectionView(ctx, c) : null;
    },
    collections: (args, ctx) => V.collectionConnection(ctx, [...ctx.catalog.collections.values()], args),
    location: (args, ctx) => {
      if (!args.id) {
        const first = [...ctx.catalog.locations.values()].find((l) => l.isActive);
        return first ? new V.LocationView(ctx, first) : null;
      }
      const n = nodeById(ctx, args.id);
      return n && n.__typename === 'Location' ? n : null;
    },
    locations: (args, ctx) => {
      let list = [...ctx.catalog.locations.values()];
      if (!args.includeInactive) list = list.filter((l) => l.isActive);
      const filter = compile(args.query, {
        name: { kind: 'words', get: (l) => [l.name] },
        id: { kind: 'id', get: (l) => [l.id] },
        active: { kind: 'bool', get: (l) => [String(l.isActive)] },
        address1: { kind: 'words', get: (l) => [l.address.address1] },
        city: { kind: 'words', get: (l) => [l.address.city] },
        province: { kind: 'words', get: (l) => [l.address.province] },
        country: { kind: 'words', get: (l) => [l.address.country] },
        zip: { kind: 'text', get: (l) => [l.address.zip] },
      }, ['name', 'address1', 'city', 'province', 'country', 'zip']);
      return paginate(ctx, list.filter(filter), args, {
        defaultSort: 'NAME', sortKeys: { NAME: (l) => l.name, RELEVANCE: (l) => l.name },
        view: (l) => new V.LocationView(ctx, l),
      });
    },
    inventoryItem: (args, ctx) => { const n = nodeById(ctx, args.id); return n && n.__typename === 'InventoryItem' ? n : null; },
    inventoryItems: (args, ctx) => {
      const cat = ctx.catalog;
      const filter = compile(args.query, {
        id: { kind: 'id', get: (it) => [it.id] },
        sku: { kind: 'text', get: (it) => [cat.variants.get(it.variantId)?.sku] },
        created_at: { kind: 'date', get: (it) => [it.createdAt] },
        updated_at: { kind: 'date', get: (it) => [it.updatedAt] },
      }, ['sku']);
      return paginate(ctx, [...cat.items.values()].filter(filter), args, { view: (it) => new V.ItemView(ctx, it) });
    },
    inventoryLevel: (args, ctx) => { const n = nodeById(ctx, args.id); return n && n.__typename === 'InventoryLevel' ? n : null; },
    job: (args, ctx) => emu.jobView(ctx, args.id),
    currentBulkOperation: (args, ctx) => ctx.store.bulk.current(ctx, args.type),

    // --- mutations ---------------------------------------------------------------------
    productCreate: (args, ctx) => productCreate(ctx, args.input, args.media),
    productUpdate: (args, ctx) => productUpdate(ctx, args.input),
    productDelete: (args, ctx) => productDelete(ctx, args.input),
    productVariantUpdate: (args, ctx) => productVariantUpdate(ctx, args.input),
    productVariantsBulkUpdate: (args, ctx) => productVariantsBulkUpdate(ctx, args),
    inventoryItemUpdate: (args, ctx) => inventoryItemUpdate(ctx, args.id, args.input),
    inventoryAdjustQuantity: (args, ctx) => inventoryAdjustQuantity(ctx, args.input),
    inventoryActivate: (args, ctx) => inventoryActivate(ctx, args),
    inventoryDeactivate: (args, ctx) => inventoryDeactivate(ctx, args.inventoryLevelId),
    productCreateMedia: (args, ctx) => productCreateMedia(ctx, args.productId, args.media),
    productDeleteMedia: (args, ctx) => productDeleteMedia(ctx, args.productId, args.mediaIds),
    collectionAddProducts: (args, ctx) => collectionAddProducts(ctx, args.id, args.productIds),
    collectionRemoveProducts: (args, ctx) => collectionRemoveProducts(ctx, args.id, args.productIds),
    tagsAdd: (args, ctx) => changeTags(ctx, args.id, args.tags, true),
    tagsRemove: (args, ctx) => changeTags(ctx, args.id, args.tags, false),
    stagedUploadsCreate: (args, ctx) => { checkInputArray(args.input, 'input'); return ctx.emu.staged.create(ctx, args.input); },
    bulkOperationRunQuery: (args, ctx) => ctx.store.bulk.runQuery(ctx, args.query),
    bulkOperationRunMutation: (args, ctx) => ctx.store.bulk.runMutation(ctx, args),
    bulkOperationCancel: (args, ctx) => ctx.store.bulk.cancel(ctx, args.id),
  };
  return root;
}

// --- product mutations -----------------------------------------------------------------

function uniqueHandle(cat, wanted, selfId) {
  const base = slug(wanted) || 'product';
  let handle = base;
  for (let n = 1; [...cat.products.values()].some((p) => p.handle === handle && p.id !== selfId); n++) handle = `${base}-${n}`;
  return handle;
}

function checkPrice(value, field) {
  if (value === undefined || value === null) return null;
  const n = Number(value);
  if (!/^-?\d+(\.\d+)?$/.test(String(value).trim()) || Number.isNaN(n)) return ue(field, 'Price is invalid');
  if (n < 0) return ue(field, 'Price must be greater than or equal to 0');
  return null;
}

function applyProductFields(ctx, p, input, errors) {
  const cat = ctx.catalog;
  if (input.title !== undefined) {
    if (!input.title || !String(input.title).trim()) errors.push(ue(['title'], "Title can't be blank"));
    else p.title = input.title;
  }
  if (input.handle !== undefined && input.handle !== null) p.handle = uniqueHandle(cat, input.handle || p.title, p.id);
  if (input.descriptionHtml !== undefined) p.descriptionHtml = input.descriptionHtml ?? '';
  if (input.productType !== undefined) p.productType = input.productType ?? '';
  if (input.customProductType !== undefined && input.productType === undefined) p.productType = input.customProductType ?? '';
  if (input.vendor !== undefined) p.vendor = input.vendor ?? '';
  if (input.status !== undefined && input.status !== null) {
    if (input.status === 'ACTIVE' && !p.publishedAt) p.publishedAt = cat.stamp();
    p.status = input.status;
  }
  if (input.tags !== undefined) {
    p.tags = [...new Set((input.tags || []).flatMap((t) => String(t).split(',')).map((t) => t.trim()).filter(Boolean))]
      .sort((a, b) => a.localeCompare(b));
  }
  if (input.seo) {
    p.seo = {
      title: input.seo.title !== undefined ? input.seo.title : p.seo.title,
      description: input.seo.description !== undefined ? input.seo.description : p.seo.description,
    };
  }
  if (input.templateSuffix !== undefined) p.templateSuffix = input.templateSuffix;
  if (input.giftCard !== undefined && input.giftCard !== null) p.isGiftCard = input.giftCard;
  for (const [list, join] of [[input.collectionsToJoin, true], [input.collectionsToLeave, false]]) {
    (list || []).forEach((cid, i) => {
      const c = cat.collections.get(V.parseRef(cid, 'Collection'));
      const field = [join ? 'collectionsToJoin' : 'collectionsToLeave', String(i)];
      if (!c) { errors.push(ue(field, 'Collection does not exist')); return; }
      if (c.ruleSet) { errors.push(ue(field, "Can't add or remove products from a smart collection")); return; }
      const has = c.productIds.includes(p.id);
      if (join && !has) c.productIds.push(p.id);
      if (!join && has) c.productIds = c.productIds.filter((x) => x !== p.id);
      c.updatedAt = cat.stamp();
    });
  }
}

function productCreate(ctx, input, media) {
  const cat = ctx.catalog;
  const errors = [];
  if (!input.title || !String(input.title).trim()) errors.push(ue(['title'], "Title can't be blank"));
  if (input.id) errors.push(ue(['id'], 'Cannot specify an ID when creating a product'));
  (input.variants || []).forEach((v, i) => { const e = checkPrice(v.price, ['variants', String(i), 'price']); if (e) errors.push(e); });
  if (errors.length) return { product: null, shop: new ShopView(ctx), userErrors: errors };
  const now = cat.stamp();
  const p = {
    id: Math.max(...cat.products.keys(), 7100000000000) + 1 + (cat.nextIds.productGap = (cat.nextIds.productGap || 0) + 1) % 7,
    title: input.title, handle: '', descriptionHtml: '', vendor: cat.shop.name, productType: '', tags: [],
    status: 'ACTIVE', isGiftCard: false, createdAt: now, updatedAt: now, publishedAt: null,
    seo: { title: null, description: null }, templateSuffix: null, options: [], variantIds: [], mediaIds: [],
  };
  cat.products.set(p.id, p);
  p.handle = uniqueHandle(cat, input.handle || input.title, p.id);
  applyProductFields(ctx, p, { ...input, handle: undefined }, errors);
  if (p.status === 'ACTIVE' && !p.publishedAt) p.publishedAt = now;
  const variants = input.variants && input.variants.length ? input.variants : [{ options: ['Default Title'], price: '0.00' }];
  const optionNames = input.options && input.options.length ? input.options : (variants[0].options && variants[0].options[0] !== 'Default Title' ? variants[0].options.map((_, i) => `Option${i + 1}`) : ['Title']);
  cat.setOptions(p, optionNames.map((name, i) => ({ name, values: [...new Set(variants.map((v) => (v.options || [])[i] || (name === 'Title' ? 'Default Title' : `Value ${i + 1}`)))] })));
  const firstLocation = [...cat.locations.values()].find((l) => l.isActive);
  for (const vi of variants) {
    const opts = optionNames.map((name, i) => (vi.options || [])[i] || (name === 'Title' ? 'Default Title' : `Value ${i + 1}`));
    const v = cat.addVariant(p, {
      options: opts, price: vi.price != null ? String(vi.price) : '0.00', compareAtPrice: vi.compareAtPrice ?? null,
      sku: vi.sku ?? null, barcode: vi.barcode ?? null, weight: vi.weight ?? 0, taxable: vi.taxable ?? true,
      tracked: vi.inventoryItem?.tracked ?? false, inventoryPolicy: vi.inventoryPolicy || 'DENY',
      cost: vi.inventoryItem?.cost != null ? String(vi.inventoryItem.cost) : null, createdAt: now, updatedAt: now,
    });
    if (vi.weightUnit) v.weightUnit = vi.weightUnit;
    const quantities = vi.inventoryQuantities && vi.inventoryQuantities.length ? vi.inventoryQuantities
      : (firstLocation ? [{ locationId: `gid://shopify/Location/${firstLocation.id}`, availableQuantity: 0 }] : []);
    for (const q of quantities) {
      const loc = V.parseRef(q.locationId, 'Location');
      if (cat.locations.has(loc)) cat.addLevel(v.inventoryItemId, loc, q.availableQuantity, 0, now);
    }
  }
  if (media && media.length) addMedia(ctx, p, media, errors, ['media']);
  return { product: new V.ProductView(ctx, p), shop: new ShopView(ctx), userErrors: errors };
}

function findProduct(ctx, id) {
  return ctx.catalog.products.get(V.parseRef(id, 'Product')) || null;
}

function productUpdate(ctx, input) {
  const cat = ctx.catalog;
  const p = input.id ? findProduct(ctx, input.id) : null;
  if (!p) return { product: null, userErrors: [ue(['id'], 'Product does not exist')] };
  const errors = [];
  if (input.title !== undefined && (!input.title || !String(input.title).trim())) errors.push(ue(['title'], "Title can't be blank"));
  (input.variants || []).forEach((v, i) => { const e = checkPrice(v.price, ['variants', String(i), 'price']); if (e) errors.push(e); });
  if (errors.length) return { product: null, userErrors: errors };
  applyProductFields(ctx, p, input, errors);
  if (input.options) {
    input.options.forEach((name, i) => { if (p.options[i]) p.options[i].name = name; });
  }
  if (input.variants) {
    // Variants left out of the list are deleted, as the real mutation does.
    const keep = new Set();
    for (const vi of input.variants) {
      const v = vi.id ? cat.variants.get(V.parseRef(vi.id, 'ProductVariant')) : null;
      if (v && v.productId === p.id) { applyVariantFields(ctx, v, vi, errors, []); keep.add(v.id); continue; }
      const opts = p.options.map((o, i) => (vi.options || [])[i] || o.values[0]);
      const nv = cat.addVariant(p, { options: opts, price: vi.price != null ? String(vi.price) : '0.00', sku: vi.sku ?? null });
      keep.add(nv.id);
    }
    for (const v of cat.productVariants(p)) if (!keep.has(v.id)) deleteVariant(cat, v);
    p.variantIds = p.variantIds.filter((id) => keep.has(id));
  }
  if (errors.length) return { product: null, userErrors: errors };
  cat.touch(p);
  return { product: new V.ProductView(ctx, p), userErrors: [] };
}

function deleteVariant(cat, v) {
  for (const l of cat.itemLevels(v.inventoryItemId)) cat.removeLevel(l.id);
  cat.items.delete(v.inventoryItemId);
  cat.variants.delete(v.id);
}

function productDelete(ctx, input) {
  const cat = ctx.catalog;
  const p = findProduct(ctx, input.id);
  if (!p) return { deletedProductId: null, shop: new ShopView(ctx), userErrors: [ue(['id'], 'Product does not exist')] };
  for (const v of cat.productVariants(p)) deleteVariant(cat, v);
  for (const id of p.mediaIds) cat.media.delete(id);
  for (const c of cat.collections.values()) if (c.productIds) c.productIds = c.productIds.filter((x) => x !== p.id);
  cat.products.delete(p.id);
  return { deletedProductId: `gid://shopify/Product/${p.id}`, shop: new ShopView(ctx), userErrors: [] };
}

function applyVariantFields(ctx, v, input, errors, prefix) {
  const cat = ctx.catalog;
  const item = cat.items.get(v.inventoryItemId);
  for (const key of ['price', 'compareAtPrice']) {
    if (input[key] === undefined) continue;
    if (input[key] === null || input[key] === '') { if (key === 'compareAtPrice') v.compareAtPrice = null; continue; }
    const e = checkPrice(input[key], [...prefix, key]);
    if (e) { errors.push(e); continue; }
    v[key] = Number(input[key]).toFixed(2);
  }
  for (const key of ['sku', 'barcode', 'taxCode']) if (input[key] !== undefined) v[key] = input[key] === '' ? null : input[key];
  for (const key of ['taxable', 'weight', 'weightUnit', 'inventoryPolicy']) if (input[key] !== undefined && input[key] !== null) v[key] = input[key];
  if (input.position !== undefined && input.position !== null) {
    const p = cat.products.get(v.productId);
    const ids = p.variantIds.filter((id) => id !== v.id);
    ids.splice(Math.max(0, Math.min(ids.length, input.position - 1)), 0, v.id);
    p.variantIds = ids;
    ids.forEach((id, i) => { cat.variants.get(id).position = i + 1; });
  }
  if (input.options) {
    const p = cat.products.get(v.productId);
    v.options = p.options.map((o, i) => input.options[i] ?? v.options[i]);
    v.options.forEach((val, i) => { if (p.options[i] && !p.options[i].values.includes(val)) p.options[i].values.push(val); });
    v.title = v.options.join(' / ');
  }
  if (input.requiresShipping !== undefined && input.requiresShipping !== null) item.requiresShipping = input.requiresShipping;
  if (input.harmonizedSystemCode !== undefined) item.harmonizedSystemCode = input.harmonizedSystemCode || null;
  if (input.inventoryItem) {
    if (input.inventoryItem.cost !== undefined) item.cost = input.inventoryItem.cost === null ? null : Number(input.inventoryItem.cost).toFixed(2);
    if (input.inventoryItem.tracked !== undefined && input.inventoryItem.tracked !== null) item.tracked = input.inventoryItem.tracked;
  }
  if (input.inventoryQuantities && input.inventoryQuantities.length) {
    errors.push(ue([...prefix, 'inventoryQuantities'], 'Inventory quantities can only be provided during create. To update inventory for existing variants, use inventoryAdjustQuantities.'));
  }
  if (input.imageId !== undefined) {
    const imageId = input.imageId ? V.parseRef(input.imageId, ['ProductImage', 'MediaImage']) : null;
    const m = imageId && [...cat.media.values()].find((x) => x.productId === v.productId && (x.imageId === imageId || x.id === imageId));
    if (input.imageId && !m) errors.push(ue([...prefix, 'imageId'], 'Image does not exist'));
    else v.imageMediaId = m ? m.id : null;
  }
  const now = cat.stamp();
  v.updatedAt = now;
  item.updatedAt = now;
}

function productVariantUpdate(ctx, input) {
  const cat = ctx.catalog;
  const v = input.id ? cat.variants.get(V.parseRef(input.id, 'ProductVariant')) : null;
  if (!v) return { product: null, productVariant: null, userErrors: [ue(['id'], 'Product variant does not exist')] };
  const errors = [];
  applyVariantFields(ctx, v, input, errors, []);
  if (errors.length) return { product: null, productVariant: null, userErrors: errors };
  const p = cat.products.get(v.productId);
  cat.touch(p);
  return { product: new V.ProductView(ctx, p), productVariant: new V.VariantView(ctx, v), userErrors: [] };
}

function productVariantsBulkUpdate(ctx, args) {
  const cat = ctx.catalog;
  checkInputArray(args.variants, 'variants');
  const p = findProduct(ctx, args.productId);
  if (!p) return { product: null, productVariants: null, userErrors: [ue(['productId'], 'Product does not exist', 'PRODUCT_DOES_NOT_EXIST')] };
  const errors = [];
  const targets = args.variants.map((vi, i) => {
    if (!vi.id) { errors.push(ue(['variants', String(i), 'id'], 'Product variant is missing ID attribute', 'PRODUCT_VARIANT_ID_MISSING')); return null; }
    const v = cat.variants.get(V.parseRef(vi.id, 'ProductVariant'));
    if (!v || v.productId !== p.id) { errors.push(ue(['variants', String(i), 'id'], 'Product variant does not exist', 'PRODUCT_VARIANT_DOES_NOT_EXIST')); return null; }
    for (const key of ['price', 'compareAtPrice']) {
      const e = vi[key] !== undefined && vi[key] !== null && vi[key] !== '' && checkPrice(vi[key], ['variants', String(i), key]);
      if (e) errors.push({ ...e, code: Number(vi[key]) < 0 ? 'NEGATIVE_PRICE_VALUE' : 'GREATER_THAN_OR_EQUAL_TO' });
    }
    return v;
  });
  if (errors.length && !args.allowPartialUpdates) return { product: null, productVariants: null, userErrors: errors };
  const done = [];
  targets.forEach((v, i) => { if (v) { const e = []; applyVariantFields(ctx, v, args.variants[i], e, ['variants', String(i)]); errors.push(...e); done.push(v); } });
  cat.touch(p);
  return { product: new V.ProductView(ctx, p), productVariants: done.map((v) => new V.VariantView(ctx, v)), userErrors: errors };
}

// --- inventory -------------------------------------------------------------------------

function inventoryItemUpdate(ctx, id, input) {
  const cat = ctx.catalog;
  const item = cat.items.get(V.parseRef(id, 'InventoryItem'));
  if (!item) return { inventoryItem: null, userErrors: [ue(['id'], 'Inventory item does not exist')] };
  if (input.cost !== undefined) item.cost = input.cost === null ? null : Number(input.cost).toFixed(2);
  for (const key of ['tracked', 'countryCodeOfOrigin', 'provinceCodeOfOrigin', 'harmonizedSystemCode']) {
    if (input[key] !== undefined) item[key] = input[key] === '' ? null : input[key];
  }
  item.updatedAt = cat.stamp();
  return { inventoryItem: new V.ItemView(ctx, item), userErrors: [] };
}

function inventoryAdjustQuantity(ctx, input) {
  const cat = ctx.catalog;
  const level = cat.levels.get(V.parseRef(input.inventoryLevelId, 'InventoryLevel'));
  if (!level) return { inventoryLevel: null, userErrors: [ue(['input', 'inventoryLevelId'], 'Inventory level does not exist')] };
  level.available += input.availableDelta;
  level.updatedAt = cat.stamp();
  const v = cat.variants.get(cat.items.get(level.itemId).variantId);
  if (v) cat.touch(cat.products.get(v.productId));
  return { inventoryLevel: new V.LevelView(ctx, level), userErrors: [] };
}

function inventoryActivate(ctx, args) {
  const cat = ctx.catalog;
  const item = cat.items.get(V.parseRef(args.inventoryItemId, 'InventoryItem'));
  if (!item) return { inventoryLevel: null, userErrors: [ue(['inventoryItemId'], 'Inventory item does not exist')] };
  const loc = cat.locations.get(V.parseRef(args.locationId, 'Location'));
  if (!loc) return { inventoryLevel: null, userErrors: [ue(['locationId'], 'Location does not exist')] };
  if (!loc.isActive) return { inventoryLevel: null, userErrors: [ue(['locationId'], `${loc.name} is not an active location`)] };
  let level = cat.itemLevels(item.id).find((l) => l.locationId === loc.id);
  if (!level) level = cat.addLevel(item.id, loc.id, args.available ?? args.onHand ?? 0, 0);
  return { inventoryLevel: new V.LevelView(ctx, level), userErrors: [] };
}

function inventoryDeactivate(ctx, levelId) {
  const cat = ctx.catalog;
  const level = cat.levels.get(V.parseRef(levelId, 'InventoryLevel'));
  if (!level) return { userErrors: [ue(['inventoryLevelId'], 'Inventory level does not exist')] };
  if (cat.itemLevels(level.itemId).length <= 1) {
    const loc = cat.locations.get(level.locationId);
    return { userErrors: [ue(null, `The product couldn't be unstocked from ${loc.name} because products need to be stocked at a minimum of 1 location.`)] };
  }
  cat.removeLevel(level.id);
  return { userErrors: [] };
}

// --- media -----------------------------------------------------------------------------

function addMedia(ctx, p, media, errors, prefix) {
  const cat = ctx.catalog;
  const created = [];
  media.forEach((mi, i) => {
    const src = String(mi.originalSource || '').trim();
    if (!src) { errors.push(ue([...prefix, String(i), 'originalSource'], "Original source can't be blank", 'BLANK')); return; }
    if (!/^https?:\/\//i.test(src)) { errors.push(ue([...prefix, String(i), 'originalSource'], 'Image URL is invalid', 'INVALID')); return; }
    if (p.mediaIds.length >= 250) { errors.push(ue([...prefix, String(i)], 'Product media limit exceeded', 'PRODUCT_MEDIA_LIMIT_EXCEEDED')); return; }
    // A staged address that was never uploaded to fails during processing.
    const staged = ctx.emu.staged.lookupResource(src);
    const failed = staged === false;
    const filename = decodeURIComponent(new URL(src).pathname.split('/').filter(Boolean).pop() || 'file');
    created.push(cat.addMedia(p, {
      type: mi.mediaContentType, alt: mi.alt ?? '', ready: false, failed,
      originUrl: mi.mediaContentType === 'EXTERNAL_VIDEO' ? src : null,
      source: mi.mediaContentType === 'VIDEO' || mi.mediaContentType === 'MODEL_3D' ? src : null,
      filename, width: 200, height: 200, stagedKey: staged ? decodeURIComponent(/\/__staged\/upload\/(tmp\/[^?#]+)/.exec(src)[1]) : null,
    }));
  });
  if (created.length) cat.touch(p);
  return created;
}

function productCreateMedia(ctx, productId, media) {
  checkInputArray(media, 'media');
  const p = findProduct(ctx, productId);
  if (!p) {
    const err = ue(['productId'], 'Product does not exist', 'PRODUCT_DOES_NOT_EXIST');
    return { media: null, mediaUserErrors: [err], product: null, userErrors: [ue(err.field, err.message)] };
  }
  const errors = [];
  const created = addMedia(ctx, p, media, errors, ['media']);
  return {
    media: created.map((m) => new V.MediaView(ctx, m)), mediaUserErrors: errors,
    product: new V.ProductView(ctx, p), userErrors: errors.map((e) => ue(e.field, e.message)),
  };
}

function productDeleteMedia(ctx, productId, mediaIds) {
  const cat = ctx.catalog;
  const p = findProduct(ctx, productId);
  const fail = (err) => ({ deletedMediaIds: null, deletedProductImageIds: null, mediaUserErrors: [err], product: null, userErrors: [ue(err.field, err.message)] });
  if (!p) return fail(ue(['productId'], 'Product does not exist', 'PRODUCT_DOES_NOT_EXIST'));
  const targets = [];
  for (const [i, id] of mediaIds.entries()) {
    const ref = parseGid(id);
    const m = ref && cat.media.get(ref.id);
    if (!m) return fail(ue(['mediaIds', String(i)], `Media id ${id} does not exist`, 'MEDIA_DOES_NOT_EXIST'));
    if (m.productId !== p.id) return fail(ue(['mediaIds', String(i)], `Media id ${id} does not exist on product`, 'MEDIA_DOES_NOT_EXIST_ON_PRODUCT'));
    targets.push(m);
  }
  const view = targets.map((m) => new V.MediaView(ctx, m));
  const deletedMediaIds = view.map((v) => v.id);
  const deletedProductImageIds = targets.filter((m) => m.type === 'IMAGE').map((m) => `gid://shopify/ProductImage/${m.imageId}`);
  for (const m of targets) {
    cat.media.delete(m.id);
    for (const v of cat.productVariants(p)) if (v.imageMediaId === m.id) v.imageMediaId = null;
  }
  p.mediaIds = p.mediaIds.filter((id) => cat.media.has(id));
  cat.touch(p);
  return { deletedMediaIds, deletedProductImageIds, mediaUserErrors: [], product: new V.ProductView(ctx, p), userErrors: [] };
}

// --- collections and tags ----------------------------------------------------------------

function collectionAddProducts(ctx, id, productIds) {
  const cat = ctx.catalog;
  checkInputArray(productIds, 'productIds');
  const c = cat.collections.get(V.parseRef(id, 'Collection'));
  if (!c) return { collection: null, userErrors: [ue(['id'], 'Collection does not exist')] };
  if (c.ruleSet) return { collection: null, userErrors: [ue(['id'], "Can't manually add products to a smart collection")] };
  const ids = [];
  for (const [i, pid] of productIds.entries()) {
    const p = findProduct(ctx, pid);
    if (!p) return { collection: null, userErrors: [ue(['productIds', String(i)], 'Product does not exist')] };
    ids.push(p.id);
  }
  for (const pid of ids) if (!c.productIds.includes(pid)) c.productIds.push(pid);
  c.updatedAt = cat.stamp();
  return { collection: new V.CollectionView(ctx, c), userErrors: [] };
}

function collectionRemoveProducts(ctx, id, productIds) {
  const cat = ctx.catalog;
  checkInputArray(productIds, 'productIds');
  const c = cat.collections.get(V.parseRef(id, 'Collection'));
  if (!c) return { job: null, userErrors: [ue(['id'], 'Collection does not exist')] };
  if (c.ruleSet) return { job: null, userErrors: [ue(['id'], "Can't manually remove products from a smart collection")] };
  const remove = new Set(productIds.map((x) => V.parseRef(x, 'Product')));
  c.productIds = c.productIds.filter((x) => !remove.has(x));
  c.updatedAt = cat.stamp();
  return { job: ctx.emu.newJob(ctx), userErrors: [] };
}

function changeTags(ctx, id, tags, add) {
  const cat = ctx.catalog;
  const p = findProduct(ctx, id);
  if (!p) return { node: null, userErrors: [ue(['id'], 'Resource does not exist')] };
  const list = tags.flatMap((t) => String(t).split(',')).map((t) => t.trim()).filter(Boolean);
  const set = new Set(p.tags);
  for (const t of list) (add ? set.add(t) : set.delete(t));
  p.tags = [...set].sort((a, b) => a.localeCompare(b));
  cat.touch(p);
  return { node: new V.ProductView(ctx, p), userErrors: [] };
}

module.exports = { makeRoot, nodeById, ShopView };
