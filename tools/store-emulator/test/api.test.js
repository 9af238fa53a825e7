'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startEmulator, sleep, waitFor } = require('./helpers');

const PRODUCTS_PAGE = `query($after: String) { products(first: 7, after: $after) {
  pageInfo { hasNextPage hasPreviousPage endCursor } edges { cursor node { id title updatedAt } } } }`;

test('Admin API', async (t) => {
  const s = await startEmulator({ bucketSize: 1000, restoreRate: 50 });
  t.after(() => s.stop());

  await t.test('a wrong or missing token gets the real 401 reply', async () => {
    for (const headers of [{ 'X-Shopify-Access-Token': 'shpat_wrong' }, {}]) {
      const res = await s.request({ path: '/admin/api/2023-04/graphql.json', body: { query: '{ shop { name } }' }, headers: { 'Content-Type': 'application/json', ...headers } });
      assert.equal(res.status, 401);
      assert.deepEqual(res.json, { errors: '[API] Invalid API key or access token (unrecognized login or wrong password)' });
    }
  });

  await t.test('the connection test answers the shop over HTTPS on the store host', async () => {
    const res = await s.request({
      secure: true, host: `tillora-demo.shop.localhost:${s.ready.httpsPort}`, path: '/admin/api/2023-04/graphql.json',
      headers: { 'Content-Type': 'application/json', 'X-Shopify-Access-Token': s.emu.token },
      body: { query: '{ shop { id name email url currencyCode domains { id host url } } }' },
    });
    assert.equal(res.status, 200);
    assert.equal(res.headers['x-shopify-api-version'], '2023-04');
    assert.equal(res.json.data.shop.name, 'Tillora Demo Store');
    assert.equal(res.json.data.shop.domains[0].host, 'tillora-demo.myshopify.com');
    const cost = res.json.extensions.cost;
    assert.equal(cost.throttleStatus.maximumAvailable, 1000);
    assert.equal(cost.throttleStatus.restoreRate, 50);
    const other = await s.request({ secure: true, host: `another-store.shop.localhost:${s.ready.httpsPort}`, path: '/admin/api/2023-04/graphql.json', headers: { 'Content-Type': 'application/json', 'X-Shopify-Access-Token': s.emu.token }, body: { query: '{ shop { name } }' } });
    assert.equal(other.status, 404);
  });

  await t.test('paging with cursors reaches every product exactly once, and a built cursor resumes', async () => {
    const seen = [];
    let after = null;
    for (let page = 0; page < 20; page++) {
      const r = await s.gql(PRODUCTS_PAGE, { after });
      const c = r.data.products;
      seen.push(...c.edges.map((e) => e.node.id));
      if (!c.pageInfo.hasNextPage) break;
      after = c.pageInfo.endCursor;
    }
    assert.equal(seen.length, 30);
    assert.equal(new Set(seen).size, 30);
    // The form the program builds itself from the last cached product.
    const n = seen[9].split('/').pop();
    const built = Buffer.from(`{"last_id":${n},"last_value":${n}}`).toString('base64');
    const r = await s.gql(PRODUCTS_PAGE, { after: built });
    assert.equal(r.data.products.edges[0].node.id, seen[10]);
    assert.equal(r.data.products.pageInfo.hasPreviousPage, true);
    const back = await s.gql(`{ products(last: 3, before: "${built}") { edges { node { id } } pageInfo { hasNextPage } } }`);
    assert.deepEqual(back.data.products.edges.map((e) => e.node.id), seen.slice(6, 9));
  });

  await t.test('nodes(ids:) answers in order with null for unknown ids', async () => {
    const list = await s.gql('{ products(first: 2) { edges { node { id } } } }');
    const ids = list.data.products.edges.map((e) => e.node.id);
    const r = await s.gql('query getNodeByIDs($ids: [ID!]!) { nodes(ids: $ids) { ...on Product { id title } } }', { ids: [ids[1], 'gid://shopify/Product/1', ids[0]] });
    assert.equal(r.data.nodes[0].id, ids[1]);
    assert.equal(r.data.nodes[1], null);
    assert.equal(r.data.nodes[2].id, ids[0]);
  });

  const invalid = [
    ['unknown field', '{ products(first: 1) { edges { node { price } } } }', undefined,
      { message: "Field 'price' doesn't exist on type 'Product'", code: 'undefinedField' }],
    ['bad literal', '{ products(first: "ten") { edges { node { id } } } }', undefined,
      { message: 'Argument \'first\' on Field \'products\' has an invalid value ("ten"). Expected type \'Int\'.', code: 'argumentLiteralsIncompatible' }],
    ['missing argument', '{ product { id } }', undefined,
      { message: "Field 'product' is missing required arguments: id", code: 'missingRequiredArguments' }],
    ['unknown input field', 'mutation($input: ProductInput!) { productUpdate(input: $input) { userErrors { message } } }', { input: { id: 'gid://shopify/Product/1', myfavoriteaddress: 'x' } },
      { message: 'Variable $input of type ProductInput! was provided invalid value for myfavoriteaddress (Field is not defined on ProductInput)' }],
    ['parse error', '{ shop { name }} }', undefined, { message: 'Parse error on "}" (RCURLY) at [1, 18]' }],
  ];
  for (const [name, query, variables, want] of invalid) {
    await t.test(`an invalid document gets the real error: ${name}`, async () => {
      const r = await s.gql(query, variables);
      assert.equal(r.data, undefined);
      assert.equal(r.errors[0].message, want.message);
      if (want.code) assert.equal(r.errors[0].extensions.code, want.code);
      assert.ok(r.extensions.cost, 'cost is reported on a failed document');
    });
  }

  await t.test('connections need first or last, at most 250', async () => {
    const none = await s.gql('{ products { edges { node { id } } } }');
    assert.equal(none.data, null);
    assert.equal(none.errors[0].message, 'you must provide one of first or last');
    assert.deepEqual(none.errors[0].path, ['products']);
    assert.deepEqual([none.extensions.cost.requestedQueryCost, none.extensions.cost.actualQueryCost], [2, 2]);
    const big = await s.gql('{ products(first: 251) { edges { node { id } } } }');
    assert.match(big.errors[0].message, /^first cannot exceed 250\. To query larger amounts of data with fewer limits, bulk operations should be used instead/);
  });

  await t.test('costs follow the connection rule and a document over 1000 points is refused', async () => {
    const r = await s.gql('{ products(first: 10) { edges { node { id title variants(first: 5) { edges { node { id } } } } } } }');
    assert.equal(r.extensions.cost.requestedQueryCost, 82);
    assert.ok(r.extensions.cost.actualQueryCost < 82);
    const over = await s.gql('{ products(first: 250) { edges { node { id variants(first: 5) { edges { node { id } } } } } } }');
    assert.equal(over.errors[0].extensions.code, 'MAX_COST_EXCEEDED');
    assert.equal(over.errors[0].extensions.cost, 2002);
    assert.match(over.errors[0].message, /^Query cost is 2002, which exceeds the single query max cost limit \(1000\)\./);
    assert.equal(over.extensions, undefined);
  });

  await t.test('a search text filters the products', async () => {
    const all = (await s.gql('{ products(first: 250) { edges { node { id vendor status tags productType title } } } }')).data.products.edges.map((e) => e.node);
    const vendor = all[0].vendor;
    const cases = [
      [`vendor:"${vendor}" `, (p) => p.vendor === vendor],
      ['status:"DRAFT" ', (p) => p.status === 'DRAFT'],
      [`vendor:"${vendor}" status:"ACTIVE" `, (p) => p.vendor === vendor && p.status === 'ACTIVE'],
      ['tag:sale OR tag:eco', (p) => p.tags.includes('sale') || p.tags.includes('eco')],
      ['-status:active', (p) => p.status !== 'ACTIVE'],
      [`product_type:'${all[0].productType}'`, (p) => p.productType === all[0].productType],
      [`title:${all[0].title.split(' ')[0].toLowerCase().slice(0, 3)}*`, (p) => p.title.toLowerCase().startsWith(all[0].title.split(' ')[0].toLowerCase().slice(0, 3))],
      [`id:>${all[20].id.split('/').pop()}`, (p, i) => i > 20],
    ];
    for (const [query, keep] of cases) {
      const r = await s.gql('query($q: String) { products(first: 250, query: $q) { edges { node { id } } } }', { q: query });
      assert.deepEqual(r.data.products.edges.map((e) => e.node.id), all.filter(keep).map((p) => p.id), query);
    }
    const custom = await s.gql('{ customCollections: collections(first: 100, query: "collection_type:custom", sortKey: TITLE) { edges { node { title ruleSet { rules { column } } } } } }');
    const titles = custom.data.customCollections.edges.map((e) => e.node.title);
    assert.ok(titles.length > 0);
    assert.ok(custom.data.customCollections.edges.every((e) => e.node.ruleSet === null));
    assert.deepEqual(titles, [...titles].sort((a, b) => a.localeCompare(b)));
  });

  await t.test('locations: inactive ones only when asked for', async () => {
    const active = await s.gql('{ locations(first: 10) { edges { node { name isActive } } } }');
    const all = await s.gql('{ locations(first: 10, includeInactive: true) { edges { node { name isActive } } } }');
    assert.ok(active.data.locations.edges.every((e) => e.node.isActive));
    assert.equal(all.data.locations.edges.length, active.data.locations.edges.length + 1);
  });
});

test('throttling drains the bucket, answers Throttled and restores at the rate', async (t) => {
  const s = await startEmulator({ bucketSize: 100, restoreRate: 200 });
  t.after(() => s.stop());
  const q = '{ products(first: 30) { edges { node { id } } } }'; // 32 points
  const first = await s.gql(q);
  assert.equal(first.extensions.cost.requestedQueryCost, 32);
  await s.control('POST', 'bucket', { available: 10 });
  const throttled = await s.gql(q);
  assert.deepEqual(throttled.errors, [{ message: 'Throttled', extensions: { code: 'THROTTLED', documentation: 'https://shopify.dev/api/usage/rate-limits' } }]);
  assert.equal(throttled.data, undefined);
  assert.equal(throttled.extensions.cost.requestedQueryCost, 32);
  assert.equal(throttled.extensions.cost.actualQueryCost, null);
  const before = throttled.extensions.cost.throttleStatus.currentlyAvailable;
  assert.ok(before < 32);
  await sleep(150); // 200 points a second bring back about 30
  const again = await s.gql(q);
  assert.equal(again.errors, undefined);
  assert.ok(again.extensions.cost.throttleStatus.currentlyAvailable <= 100);
});

test('mutations', async (t) => {
  const s = await startEmulator();
  t.after(() => s.stop());
  const first = (await s.gql('{ products(first: 1) { edges { node { id title variants(first: 1) { edges { node { id inventoryItem { id inventoryLevels(first: 5) { edges { node { id available } } } } } } } } } } }')).data.products.edges[0].node;
  const variant = first.variants.edges[0].node;

  await t.test('productUpdate changes the product and moves updatedAt; bad input gives userErrors', async () => {
    const doc = 'mutation productUpdate($input: ProductInput!) { productUpdate(input: $input) { product { id title vendor tags updatedAt } userErrors { field message } } }';
    const before = (await s.gql(`{ product(id: "${first.id}") { updatedAt } }`)).data.product.updatedAt;
    const ok = await s.gql(doc, { input: { id: first.id, vendor: 'New Vendor', tags: ['b', 'a'] } });
    assert.deepEqual(ok.data.productUpdate.userErrors, []);
    assert.equal(ok.data.productUpdate.product.vendor, 'New Vendor');
    assert.deepEqual(ok.data.productUpdate.product.tags, ['a', 'b']);
    assert.notEqual(ok.data.productUpdate.product.updatedAt, before);
    const blank = await s.gql(doc, { input: { id: first.id, title: '' } });
    assert.deepEqual(blank.data.productUpdate, { product: null, userErrors: [{ field: ['title'], message: "Title can't be blank" }] });
    const missing = await s.gql(doc, { input: { id: 'gid://shopify/Product/1', title: 'x' } });
    assert.deepEqual(missing.data.productUpdate.userErrors, [{ field: ['id'], message: 'Product does not exist' }]);
  });

  await t.test('productCreate and productDelete', async () => {
    const created = await s.gql('mutation productCreate($input: ProductInput!) { productCreate(input: $input) { product { id title handle status totalVariants } userErrors { field message } } }', { input: { title: 'Brand New Thing', productType: 'Home' } });
    const p = created.data.productCreate.product;
    assert.equal(p.handle, 'brand-new-thing');
    assert.equal(p.totalVariants, 1);
    const del = await s.gql('mutation productDelete($input: ProductDeleteInput!) { productDelete(input: $input) { deletedProductId userErrors { field message } } }', { input: { id: p.id } });
    assert.equal(del.data.productDelete.deletedProductId, p.id);
    const gone = await s.gql(`{ product(id: "${p.id}") { id } }`);
    assert.equal(gone.data.product, null);
  });

  await t.test('paging by title follows creates, renames and deletes made between pages', async () => {
    const page = async (args) => (await s.gql(`{ products(first: 250, sortKey: TITLE${args}) { edges { node { id title } } } }`)).data.products.edges.map((e) => e.node);
    const all = await page('');
    const create = 'mutation productCreate($input: ProductInput!) { productCreate(input: $input) { product { id } userErrors { message } } }';
    const made = (await s.gql(create, { input: { title: '!!! First of all' } })).data.productCreate.product.id;
    assert.equal((await page(''))[0].id, made);
    const update = 'mutation productUpdate($input: ProductInput!) { productUpdate(input: $input) { product { id } userErrors { message } } }';
    await s.gql(update, { input: { id: all[0].id, title: '~~~ Last of all' } });
    const renamed = await page('');
    assert.equal(renamed[renamed.length - 1].id, all[0].id);
    await s.gql('mutation productDelete($input: ProductDeleteInput!) { productDelete(input: $input) { deletedProductId } }', { input: { id: made } });
    const after = await page('');
    assert.equal(after.length, all.length);
    assert.ok(!after.some((p) => p.id === made));
    // Reversed, the renamed product comes first.
    const reversed = await page(', reverse: true');
    assert.equal(reversed[0].id, all[0].id);
  });

  await t.test('variant, inventory item and inventory level mutations', async () => {
    const vr = await s.gql('mutation productVariantUpdate($input: ProductVariantInput!) { productVariantUpdate(input: $input) { productVariant { id price sku inventoryItem { harmonizedSystemCode } } userErrors { field message } } }',
      { input: { id: variant.id, price: '12.50', sku: 'NEW-SKU', harmonizedSystemCode: null } });
    assert.deepEqual(vr.data.productVariantUpdate.productVariant, { id: variant.id, price: '12.50', sku: 'NEW-SKU', inventoryItem: { harmonizedSystemCode: null } });
    const neg = await s.gql('mutation($input: ProductVariantInput!) { productVariantUpdate(input: $input) { productVariant { id } userErrors { field message } } }', { input: { id: variant.id, price: '-1' } });
    assert.deepEqual(neg.data.productVariantUpdate.userErrors, [{ field: ['price'], message: 'Price must be greater than or equal to 0' }]);
    const item = await s.gql('mutation inventoryItemUpdate($id: ID!, $input: InventoryItemUpdateInput!) { inventoryItemUpdate(id: $id, input: $input) { userErrors { field message } } }', { id: variant.inventoryItem.id, input: { countryCodeOfOrigin: 'PT' } });
    assert.deepEqual(item.data.inventoryItemUpdate.userErrors, []);
    const badCountry = await s.gql('mutation($id: ID!, $input: InventoryItemUpdateInput!) { inventoryItemUpdate(id: $id, input: $input) { userErrors { message } } }', { id: variant.inventoryItem.id, input: { countryCodeOfOrigin: 'XX' } });
    assert.match(badCountry.errors[0].message, /was provided invalid value for countryCodeOfOrigin/);
    const level = variant.inventoryItem.inventoryLevels.edges[0].node;
    const adj = await s.gql('mutation inventoryAdjustQuantity($input: InventoryAdjustQuantityInput!) { inventoryAdjustQuantity(input: $input) { inventoryLevel { id available } userErrors { field message } } }', { input: { inventoryLevelId: level.id, availableDelta: 5 } });
    assert.equal(adj.data.inventoryAdjustQuantity.inventoryLevel.available, level.available + 5);
    const levels = variant.inventoryItem.inventoryLevels.edges;
    if (levels.length === 1) {
      const last = await s.gql('mutation inventoryDeactivate($inventoryLevelId: ID!) { inventoryDeactivate(inventoryLevelId: $inventoryLevelId) { userErrors { field message } } }', { inventoryLevelId: level.id });
      assert.match(last.data.inventoryDeactivate.userErrors[0].message, /stocked at a minimum of 1 location/);
    }
    const locs = (await s.gql('{ locations(first: 10) { edges { node { id } } } }')).data.locations.edges.map((e) => e.node.id);
    for (const loc of locs) {
      const act = await s.gql('mutation inventoryActivate($inventoryItemId: ID!, $locationId: ID!) { inventoryActivate(inventoryItemId: $inventoryItemId, locationId: $locationId) { inventoryLevel { id available } userErrors { field message } } }', { inventoryItemId: variant.inventoryItem.id, locationId: loc });
      assert.deepEqual(act.data.inventoryActivate.userErrors, []);
    }
    const after = await s.gql(`{ inventoryItem(id: "${variant.inventoryItem.id}") { inventoryLevels(first: 10) { edges { node { id } } } } }`);
    assert.equal(after.data.inventoryItem.inventoryLevels.edges.length, locs.length);
    const deact = await s.gql('mutation($id: ID!) { inventoryDeactivate(inventoryLevelId: $id) { userErrors { message } } }', { id: after.data.inventoryItem.inventoryLevels.edges[0].node.id });
    assert.deepEqual(deact.data.inventoryDeactivate.userErrors, []);
  });

  await t.test('custom collections take and drop products; smart ones refuse', async () => {
    const colls = (await s.gql('{ collections(first: 20) { edges { node { id ruleSet { appliedDisjunctively } } } } }')).data.collections.edges.map((e) => e.node);
    const custom = colls.find((c) => !c.ruleSet).id;
    const smart = colls.find((c) => c.ruleSet).id;
    const add = 'mutation($id: ID!, $p: [ID!]!) { collectionAddProducts(id: $id, productIds: $p) { collection { id } userErrors { field message } } }';
    assert.deepEqual((await s.gql(add, { id: smart, p: [first.id] })).data.collectionAddProducts.userErrors, [{ field: ['id'], message: "Can't manually add products to a smart collection" }]);
    assert.deepEqual((await s.gql(add, { id: custom, p: [first.id] })).data.collectionAddProducts.userErrors, []);
    const has = async () => (await s.gql(`{ product(id: "${first.id}") { inCollection(id: "${custom}") } }`)).data.product.inCollection;
    assert.equal(await has(), true);
    const removed = await s.gql('mutation($id: ID!, $p: [ID!]!) { collectionRemoveProducts(id: $id, productIds: $p) { job { id done } userErrors { message } } }', { id: custom, p: [first.id] });
    const job = removed.data.collectionRemoveProducts.job;
    assert.equal(job.done, false);
    await waitFor(async () => (await s.gql(`{ job(id: "${job.id}") { done } }`)).data.job.done);
    assert.equal(await has(), false);
  });

  await t.test('media go from UPLOADED to READY and deleting returns their ids', async () => {
    const doc = `mutation productCreateMedia($media: [CreateMediaInput!]!, $productId: ID!) { productCreateMedia(media: $media, productId: $productId) {
      media { alt mediaContentType status ... on MediaImage { id } ... on ExternalVideo { id } } mediaUserErrors { field message code } } }`;
    const r = await s.gql(doc, { productId: first.id, media: [{ originalSource: 'https://example.com/pic.png', alt: '', mediaContentType: 'IMAGE' }] });
    const m = r.data.productCreateMedia.media[0];
    assert.equal(m.status, 'UPLOADED');
    const status = async () => (await s.gql(`{ node(id: "${m.id}") { ... on MediaImage { status image { url } preview { image { transformedSrc(maxWidth: 300, maxHeight: 300) } } } } }`)).data.node;
    const ready = await waitFor(async () => { const n = await status(); return n.status === 'READY' ? n : null; });
    assert.ok(ready.image.url);
    const png = await s.download(ready.preview.image.transformedSrc);
    assert.equal(png.status, 200);
    assert.equal(png.headers['content-type'], 'image/png');
    const del = await s.gql('mutation productDeleteMedia($productId: ID!, $mediaIds: [ID!]!) { productDeleteMedia(productId: $productId, mediaIds: $mediaIds) { deletedMediaIds mediaUserErrors { code } } }', { productId: first.id, mediaIds: [m.id] });
    assert.deepEqual(del.data.productDeleteMedia.deletedMediaIds, [m.id]);
    assert.equal((await s.download(ready.image.url)).status, 404);
    const again = await s.gql('mutation($p: ID!, $m: [ID!]!) { productDeleteMedia(productId: $p, mediaIds: $m) { deletedMediaIds mediaUserErrors { code } } }', { p: first.id, m: [m.id] });
    assert.equal(again.data.productDeleteMedia.mediaUserErrors[0].code, 'MEDIA_DOES_NOT_EXIST');
  });
});
