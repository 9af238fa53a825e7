'use strict';
// The store's data: a catalogue generated from a seed and a size, and every edit made to it
// during the run. Everything here is plain data; the GraphQL views are in resolvers.js.

function rng(seed) {
  // mulberry32: small, fast and the same on every machine.
  let a = (seed >>> 0) || 0x9e3779b9;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const ADJECTIVES = ['Classic', 'Organic', 'Vintage', 'Rustic', 'Modern', 'Handmade', 'Cozy', 'Bold',
  'Slim', 'Soft', 'Bright', 'Urban', 'Coastal', 'Alpine', 'Golden', 'Midnight', 'Sunny', 'Nordic',
  'Wild', 'Velvet', 'Linen', 'Cedar', 'Copper', 'Maple'];
const NOUNS = [['Mug', 'Kitchen'], ['Teapot', 'Kitchen'], ['Cutting Board', 'Kitchen'],
  ['T-Shirt', 'Apparel'], ['Hoodie', 'Apparel'], ['Scarf', 'Accessories'], ['Beanie', 'Accessories'],
  ['Backpack', 'Bags'], ['Tote Bag', 'Bags'], ['Candle', 'Home'], ['Throw Blanket', 'Home'],
  ['Cushion', 'Home'], ['Notebook', 'Stationery'], ['Pen Set', 'Stationery'], ['Poster', 'Art'],
  ['Print', 'Art'], ['Sneakers', 'Footwear'], ['Sandals', 'Footwear'], ['Water Bottle', 'Outdoor'],
  ['Camping Lamp', 'Outdoor'], ['Soap Bar', 'Beauty'], ['Face Oil', 'Beauty'], ['Gift Card', 'Gift Cards']];
const VENDORS = ['Northwind Goods', 'Acme Supply', 'Bluebird Studio', 'Fjord & Co', 'Harbor Makers',
  'Juniper Lane', 'Oakridge', 'Pinecone Works', 'Saltwater', 'Tillora Basics'];
const TAGS = ['new', 'sale', 'bestseller', 'eco', 'gift', 'limited', 'summer', 'winter', 'spring',
  'autumn', 'handmade', 'imported', 'local', 'vegan', 'cotton', 'wool', 'ceramic', 'wood', 'steel',
  'clearance', 'featured', 'bundle', 'kids', 'unisex', 'premium'];
const OPTION_SETS = [
  { name: 'Size', values: ['XS', 'S', 'M', 'L', 'XL'] },
  { name: 'Color', values: ['Red', 'Blue', 'Green', 'Black', 'White', 'Sand'] },
  { name: 'Material', values: ['Cotton', 'Wool', 'Linen'] },
];
const LOCATIONS = [
  { name: 'Main Warehouse', city: 'Ottawa', province: 'Ontario', provinceCode: 'ON', country: 'Canada', countryCode: 'CA', zip: 'K1P 1J1', address1: '150 Elgin Street', lat: 45.4215, lon: -75.6972, active: true },
  { name: 'Downtown Store', city: 'Toronto', province: 'Ontario', provinceCode: 'ON', country: 'Canada', countryCode: 'CA', zip: 'M5V 2T6', address1: '1 Front Street West', lat: 43.6453, lon: -79.3806, active: true },
  { name: 'West Coast Depot', city: 'Vancouver', province: 'British Columbia', provinceCode: 'BC', country: 'Canada', countryCode: 'CA', zip: 'V6B 1A1', address1: '800 Robson Street', lat: 49.2827, lon: -123.1207, active: true },
  { name: 'Old Outlet', city: 'Halifax', province: 'Nova Scotia', provinceCode: 'NS', country: 'Canada', countryCode: 'CA', zip: 'B3H 1A1', address1: '5 Spring Garden Road', lat: 44.6488, lon: -63.5752, active: false },
];

const BASE_TIME = Date.UTC(2023, 0, 2, 8, 0, 0);

function iso(ms) {
  return new Date(Math.floor(ms / 1000) * 1000).toISOString().replace('.000Z', 'Z');
}

function slug(text) {
  return text.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
}

function stripHtml(html) {
  return String(html || '').replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' ').trim();
}

function money(n) {
  return (Math.round(n * 100) / 100).toFixed(2);
}

// GIDs: "gid://shopify/Type/N"; inventory levels carry the item in a query string.
function gid(type, id) {
  return `gid://shopify/${type}/${id}`;
}

function parseGid(text) {
  const m = /^gid:\/\/shopify\/([A-Za-z0-9]+)\/(\d+)(\?.*)?$/.exec(String(text || ''));
  return m ? { type: m[1], id: Number(m[2]) } : null;
}

class Catalog {
  constructor({ seed = 1, products = 100, clock = Date.now, shopId = 68000000001, shopName = 'Tillora Demo Store', email = 'owner@tillora-demo.example' } = {}) {
    this.seed = seed;
    this.size = products;
    this.clock = clock;
    this.lastStamp = 0;
    // Raised by every mutation; sorted indexes of the records are kept while it stands.
    this.version = 0;
    this.products = new Map();
    this.variants = new Map();
    this.items = new Map();
    this.levels = new Map();
    this.levelsByItem = new Map();
    this.locations = new Map();
    this.collections = new Map();
    this.media = new Map();
    this.nextIds = {};
    this.shop = {
      id: shopId,
      name: shopName,
      email,
      description: 'A generated catalogue served by the store emulator',
      currencyCode: 'USD',
      weightUnit: 'KILOGRAMS',
    };
    this.generate();
  }

  newId(kind, start) {
    if (!this.nextIds[kind]) this.nextIds[kind] = start;
    return this.nextIds[kind]++;
  }

  // An edit time that always moves forward, so every change shows as a new updatedAt.
  stamp() {
    let t = Math.floor(this.clock() / 1000) * 1000;
    if (t <= this.lastStamp) t = this.lastStamp + 1000;
    this.lastStamp = t;
    return iso(t);
  }

  generate() {
    const r = rng(this.seed * 7919 + this.size);
    const pick = (list) => list[Math.floor(r() * list.length)];
    const int = (lo, hi) => lo + Math.floor(r() * (hi - lo + 1));

    LOCATIONS.forEach((l, i) => {
      const id = 60000000001 + i * 11;
      this.locations.set(id, {
        id,
        name: l.name,
        isActive: l.active,
        fulfillsOnlineOrders: l.active && i !== 1,
        shipsInventory: l.active,
        deactivatedAt: l.active ? null : iso(BASE_TIME + 86400000 * 40),
        address: {
          address1: l.address1, address2: i === 0 ? 'Unit 4' : null, city: l.city, country: l.country,
          countryCode: l.countryCode, latitude: l.lat, longitude: l.lon, phone: `+1 613 555 01${10 + i}`,
          province: l.province, provinceCode: l.provinceCode, zip: l.zip,
        },
      });
    });
    const activeLocations = [...this.locations.values()].filter((l) => l.isActive);

    let productId = 7100000000000;
    for (let i = 0; i < this.size; i++) {
      productId += int(1, 9);
      const [noun, type] = pick(NOUNS);
      const title = `${pick(ADJECTIVES)} ${noun} ${i + 1}`;
      const created = BASE_TIME + i * 3600000 + int(0, 3599) * 1000;
      const updated = created + int(0, 200) * 86400000 + int(0, 86399) * 1000;
      const statusRoll = r();
      const status = statusRoll < 0.8 ? 'ACTIVE' : statusRoll < 0.93 ? 'DRAFT' : 'ARCHIVED';
      const tags = new Set();
      const tagCount = int(0, 4);
      while (tags.size < tagCount) tags.add(pick(TAGS));
      const isGiftCard = type === 'Gift Cards';
      const optionCount = isGiftCard ? 0 : int(0, 2);
      const options = [];
      const setIdx = [0, 1, 2].sort(() => r() - 0.5).slice(0, optionCount);
      for (const s of setIdx) {
        const set = OPTION_SETS[s];
        const n = int(2, Math.min(4, set.values.length));
        options.push({ name: set.name, values: set.values.slice(0, n) });
      }
      const p = {
        id: productId,
        title,
        handle: slug(title),
        descriptionHtml: `<p>The ${title.toLowerCase()} from ${'our'} ${type.toLowerCase()} range.</p><p>Made to last.</p>`,
        vendor: pick(VENDORS),
        productType: type,
        tags: [...tags].sort(),
        status,
        isGiftCard,
        createdAt: iso(created),
        updatedAt: iso(updated),
        publishedAt: status === 'ACTIVE' ? iso(created + 3600000) : null,
        seo: r() < 0.5 ? { title: `${title} | Tillora Demo`, description: `Buy the ${title}.` } : { title: null, description: null },
        templateSuffix: null,
        options: [],
        variantIds: [],
        mediaIds: [],
      };
      this.products.set(p.id, p);
      this.setOptions(p, options.length ? options : [{ name: 'Title', values: ['Default Title'] }]);

      const mediaCount = int(0, 4);
      for (let m = 0; m < mediaCount; m++) {
        this.addMedia(p, { type: 'IMAGE', alt: m === 0 ? title : `${title} view ${m + 1}`, createdAt: iso(created + m * 1000), ready: true, width: 160 + 40 * int(0, 3), height: 160 + 40 * int(0, 2) });
      }

      const combos = cartesian(p.options.map((o) => o.values)).slice(0, 12);
      const basePrice = int(5, 150) + (r() < 0.7 ? 0.99 : 0.5);
      combos.forEach((values, idx) => {
        const v = this.addVariant(p, {
          options: values,
          price: money(basePrice + idx * 2),
          compareAtPrice: r() < 0.25 ? money(basePrice + idx * 2 + int(5, 30)) : null,
          sku: r() < 0.9 ? `${slug(type).slice(0, 3).toUpperCase()}-${String(i + 1).padStart(5, '0')}-${idx + 1}` : null,
          barcode: r() < 0.6 ? String(400000000000 + i * 100 + idx) : null,
          weight: Math.round(r() * 30) / 10,
          taxable: !isGiftCard,
          tracked: !isGiftCard && r() < 0.9,
          createdAt: p.createdAt,
          updatedAt: p.updatedAt,
          inventoryPolicy: r() < 0.15 ? 'CONTINUE' : 'DENY',
          cost: r() < 0.7 ? money(basePrice * 0.45) : null,
          country: r() < 0.5 ? pick(['CA', 'US', 'PT', 'CN', 'IN', 'DE']) : null,
        });
        for (const loc of activeLocations) {
          if (loc !== activeLocations[0] && r() < 0.5) continue;
          this.addLevel(v.inventoryItemId, loc.id, r() < 0.1 ? 0 : int(0, 80), r() < 0.2 ? int(1, 20) : 0, p.createdAt);
        }
        if (p.mediaIds.length && r() < 0.4) v.imageMediaId = p.mediaIds[idx % p.mediaIds.length];
      });
    }

    // Custom collections with hand-picked products, then smart collections with rules.
    const productIds = [...this.products.keys()];
    const customNames = ['Staff Picks', 'Holiday Gifts', 'Home Office', 'Back to School', 'Weekend Escape', 'Kitchen Favourites', 'Under Twenty', 'Just In'];
    let collectionId = 450000000000;
    customNames.forEach((name, i) => {
      collectionId += int(1, 9);
      const members = productIds.filter(() => r() < 0.08);
      this.collections.set(collectionId, {
        id: collectionId, title: name, handle: slug(name), descriptionHtml: `<p>${name} chosen by our team.</p>`,
        sortOrder: i % 2 ? 'MANUAL' : 'BEST_SELLING', ruleSet: null, productIds: members,
        imageId: i % 3 === 2 ? null : this.newId('image', 41000000000),
        updatedAt: iso(BASE_TIME + i * 7200000), seo: { title: null, description: null }, templateSuffix: null,
      });
    });
    const smart = [
      { title: 'On Sale', rules: [{ column: 'TAG', relation: 'EQUALS', condition: 'sale' }], disj: false },
      { title: 'Apparel', rules: [{ column: 'TYPE', relation: 'EQUALS', condition: 'Apparel' }, { column: 'TYPE', relation: 'EQUALS', condition: 'Accessories' }], disj: true },
      { title: 'Premium Picks', rules: [{ column: 'VARIANT_PRICE', relation: 'GREATER_THAN', condition: '100' }], disj: false },
      { title: 'Northwind Goods', rules: [{ column: 'VENDOR', relation: 'EQUALS', condition: 'Northwind Goods' }], disj: false },
      { title: 'Eco Home', rules: [{ column: 'TAG', relation: 'EQUALS', condition: 'eco' }, { column: 'TYPE', relation: 'EQUALS', condition: 'Home' }], disj: false },
    ];
    smart.forEach((s, i) => {
      collectionId += int(1, 9);
      this.collections.set(collectionId, {
        id: collectionId, title: s.title, handle: slug(s.title), descriptionHtml: `<p>Everything ${s.title.toLowerCase()}.</p>`,
        sortOrder: 'ALPHA_ASC', ruleSet: { appliedDisjunctively: s.disj, rules: s.rules }, productIds: null,
        imageId: i % 2 ? this.newId('image', 41000000000) : null,
        updatedAt: iso(BASE_TIME + (i + 10) * 7200000), seo: { title: `${s.title} collection`, description: null }, templateSuffix: null,
      });
    });
  }

  setOptions(p, options) {
    p.options = options.map((o, idx) => ({ id: this.newId('option', 9100000000000), name: o.name, position: idx + 1, values: [...o.values] }));
  }

  addVariant(p, v) {
    const id = this.newId('variant', 42000000000000);
    const itemId = this.newId('item', 44000000000000);
    const title = v.options.join(' / ');
    const variant = {
      id, productId: p.id, title, options: [...v.options], price: v.price, compareAtPrice: v.compareAtPrice || null,
      sku: v.sku ?? null, barcode: v.barcode ?? null, weight: v.weight ?? 0, weightUnit: 'KILOGRAMS',
      taxable: v.taxable ?? true, taxCode: null, inventoryPolicy: v.inventoryPolicy || 'DENY',
      position: p.variantIds.length + 1, createdAt: v.createdAt || this.stamp(), updatedAt: v.updatedAt || this.stamp(),
      inventoryItemId: itemId, imageMediaId: null,
    };
    this.variants.set(id, variant);
    p.variantIds.push(id);
    this.items.set(itemId, {
      id: itemId, variantId: id, tracked: v.tracked ?? true, requiresShipping: !p.isGiftCard,
      cost: v.cost ?? null, countryCodeOfOrigin: v.country ?? null, provinceCodeOfOrigin: null,
      harmonizedSystemCode: null, createdAt: variant.createdAt, updatedAt: variant.updatedAt,
    });
    return variant;
  }

  addLevel(itemId, locationId, available, incoming, createdAt) {
    const id = this.newId('level', 101000000000);
    const level = { id, itemId, locationId, available, incoming: incoming || 0, createdAt: createdAt || this.stamp(), updatedAt: createdAt || this.stamp() };
    this.levels.set(id, level);
    if (!this.levelsByItem.has(itemId)) this.levelsByItem.set(itemId, new Map());
    this.levelsByItem.get(itemId).set(id, level);
    return level;
  }

  addMedia(p, m) {
    const id = this.newId('media', 30000000000000);
    const media = {
      id, productId: p.id, type: m.type || 'IMAGE', alt: m.alt ?? '', createdAt: m.createdAt || this.stamp(),
      imageId: this.newId('image', 41000000000), width: m.width || 200, height: m.height || 200,
      readyAt: m.ready ? 0 : null, uploadedAt: m.ready ? 0 : this.clock(), failed: !!m.failed,
      originUrl: m.originUrl || null, filename: m.filename || null, source: m.source || null,
      stagedKey: m.stagedKey || null,
    };
    this.media.set(id, media);
    p.mediaIds.push(id);
    return media;
  }

  // --- derived values -------------------------------------------------------------------

  productVariants(p) { return p.variantIds.map((id) => this.variants.get(id)).filter(Boolean); }
  productMedia(p) { return p.mediaIds.map((id) => this.media.get(id)).filter(Boolean); }
  itemLevels(itemId) { const m = this.levelsByItem.get(itemId); return m ? [...m.values()] : []; }

  removeLevel(id) {
    const l = this.levels.get(id);
    if (!l) return;
    this.levels.delete(id);
    const m = this.levelsByItem.get(l.itemId);
    if (m) m.delete(id);
  }

  variantQuantity(v) {
    return this.itemLevels(v.inventoryItemId).reduce((s, l) => s + l.available, 0);
  }

  tracksInventory(p) {
    return this.productVariants(p).some((v) => this.items.get(v.inventoryItemId)?.tracked);
  }

  totalInventory(p) {
    return this.productVariants(p).filter((v) => this.items.get(v.inventoryItemId)?.tracked)
      .reduce((s, v) => s + this.variantQuantity(v), 0);
  }

  hasOutOfStock(p) {
    return this.productVariants(p).some((v) => this.items.get(v.inventoryItemId)?.tracked && this.variantQuantity(v) <= 0);
  }

  collectionProducts(c) {
    if (!c.ruleSet) return (c.productIds || []).map((id) => this.products.get(id)).filter(Boolean);
    return [...this.products.values()].filter((p) => this.matchesRules(p, c.ruleSet));
  }

  matchesRules(p, ruleSet) {
    const test = (rule) => {
      const values = ruleValues(this, p, rule.column);
      return values.some((value) => compareRule(value, rule.relation, rule.condition));
    };
    return ruleSet.appliedDisjunctively ? ruleSet.rules.some(test) : ruleSet.rules.every(test);
  }

  productCollections(p) {
    return [...this.collections.values()].filter((c) => this.collectionProducts(c).includes(p));
  }

  // Media move from uploaded through processing to ready on their own timer.
  mediaStatus(m, timing) {
    if (m.readyAt === 0) return m.failed ? 'FAILED' : 'READY';
    const age = this.clock() - m.uploadedAt;
    if (age < timing.uploadedMs) return 'UPLOADED';
    if (age < timing.uploadedMs + timing.processingMs) return 'PROCESSING';
    return m.failed ? 'FAILED' : 'READY';
  }

  touch(p) { p.updatedAt = this.stamp(); }
}

function ruleValues(catalog, p, column) {
  const variants = catalog.productVariants(p);
  switch (column) {
    case 'TAG': return p.tags;
    case 'TITLE': return [p.title];
    case 'TYPE': return [p.productType];
    case 'VENDOR': return [p.vendor];
    case 'VARIANT_PRICE': return variants.map((v) => Number(v.price));
    case 'VARIANT_COMPARE_AT_PRICE': return variants.map((v) => Number(v.compareAtPrice || 0));
    case 'VARIANT_WEIGHT': return variants.map((v) => v.weight);
    case 'VARIANT_INVENTORY': return variants.map((v) => catalog.variantQuantity(v));
    case 'VARIANT_TITLE': return variants.map((v) => v.title);
    case 'IS_PRICE_REDUCED': return [variants.some((v) => v.compareAtPrice && Number(v.compareAtPrice) > Number(v.price)) ? 'true' : 'false'];
    default: return [];
  }
}

function compareRule(value, relation, condition) {
  const a = typeof value === 'number' ? value : String(value ?? '').toLowerCase();
  const c = typeof value === 'number' ? Number(condition) : String(condition).toLowerCase();
  switch (relation) {
    case 'EQUALS': return a === c;
    case 'NOT_EQUALS': return a !== c;
    case 'GREATER_THAN': return a > c;
    case 'LESS_THAN': return a < c;
    case 'STARTS_WITH': return String(a).startsWith(String(c));
    case 'ENDS_WITH': return String(a).endsWith(String(c));
    case 'CONTAINS': return String(a).includes(String(c));
    case 'NOT_CONTAINS': return !String(a).includes(String(c));
    case 'IS_SET': return a !== '' && a !== null;
    case 'IS_NOT_SET': return a === '' || a === null;
    default: return false;
  }
}

function cartesian(lists) {
  return lists.reduce((acc, list) => acc.flatMap((prefix) => list.map((v) => [...prefix, v])), [[]]);
}

module.exports = { Catalog, gid, parseGid, iso, slug, stripHtml, money, rng };
