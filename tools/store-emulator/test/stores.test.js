'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startEmulator } = require('./helpers');

const API = '/admin/api/2023-04/graphql.json';

test('several stores, each on its own host', async (t) => {
  const s = await startEmulator({ products: 30, seed: 7 });
  t.after(() => s.stop());
  const host = (name) => `${name}.shop.localhost:${s.ready.httpsPort}`;
  const ask = (name, token, query, variables) => s.request({
    secure: true, host: host(name), path: API, body: { query, variables },
    headers: { 'Content-Type': 'application/json', 'X-Shopify-Access-Token': token },
  });
  const count = async (name, token) => {
    const r = await ask(name, token, '{ products(first: 250) { edges { node { id } } } }');
    return r.json.data.products.edges.length;
  };
  const firstTitle = async (name, token) => {
    const r = await ask(name, token, '{ products(first: 1) { edges { node { id title } } } }');
    return r.json.data.products.edges[0].node;
  };

  const added = await s.control('POST', 'stores', { name: 'second-store', seed: 2, products: 5 });
  const second = added.token;

  await t.test('a new store has its own catalogue, shop and token', async () => {
    assert.equal(added.storeName, 'second-store');
    assert.match(second, /^shpat_/);
    assert.notEqual(second, s.emu.token);
    assert.equal(added.graphqlUrl, `https://${host('second-store')}${API}`);
    assert.equal(await count('second-store', second), 5);
    assert.equal(await count('tillora-demo', s.emu.token), 30);
    const shop = await ask('second-store', second, '{ shop { name myshopifyDomain } }');
    assert.deepEqual(shop.json.data.shop, { name: 'Second Store', myshopifyDomain: 'second-store.myshopify.com' });
    const listed = (await s.control('GET', 'stores')).stores.map((x) => x.storeName);
    assert.deepEqual(listed, ['tillora-demo', 'second-store']);
  });

  await t.test('each host takes only its own store token; an unknown store is not found', async () => {
    assert.equal((await ask('second-store', s.emu.token, '{ shop { name } }')).status, 401);
    assert.equal((await ask('tillora-demo', second, '{ shop { name } }')).status, 401);
    assert.equal((await ask('third-store', second, '{ shop { name } }')).status, 404);
  });

  await t.test('a change reaches only the store whose host it was sent to', async () => {
    const before = await firstTitle('tillora-demo', s.emu.token);
    const target = await firstTitle('second-store', second);
    const r = await ask('second-store', second, 'mutation($input: ProductInput!) { productUpdate(input: $input) { product { title } userErrors { message } } }',
      { input: { id: target.id, title: 'Only here' } });
    assert.equal(r.json.data.productUpdate.product.title, 'Only here');
    assert.equal((await firstTitle('second-store', second)).title, 'Only here');
    assert.deepEqual(await firstTitle('tillora-demo', s.emu.token), before);
    const bulk = await ask('second-store', second, 'mutation { bulkOperationRunQuery(query: "{ products { edges { node { id } } } }") { bulkOperation { id } userErrors { message } } }');
    assert.deepEqual(bulk.json.data.bulkOperationRunQuery.userErrors, []);
    const current = '{ currentBulkOperation { id } }';
    assert.equal((await ask('tillora-demo', s.emu.token, current)).json.data.currentBulkOperation, null);
    assert.equal((await ask('second-store', second, current)).json.data.currentBulkOperation.id, bulk.json.data.bulkOperationRunQuery.bulkOperation.id);
  });

  await t.test('requests name their store, and a fault for one store leaves the other alone', async () => {
    await s.control('DELETE', 'requests');
    await s.control('POST', 'fault', { type: '500', count: 1, path: '/admin/', store: 'second-store' });
    assert.equal((await ask('tillora-demo', s.emu.token, '{ shop { name } }')).status, 200);
    assert.equal((await ask('second-store', second, '{ shop { name } }')).status, 500);
    assert.equal((await ask('second-store', second, '{ shop { name } }')).status, 200);
    const all = (await s.control('GET', 'requests?path=/admin/')).requests.map((r) => r.store);
    assert.deepEqual(all, ['tillora-demo', 'second-store', 'second-store']);
    const mine = (await s.control('GET', 'requests?path=/admin/&store=second-store')).requests;
    assert.equal(mine.length, 2);
  });

  await t.test('a reset naming a store renews that store alone; a plain reset drops the others', async () => {
    await s.control('POST', 'stores', { name: 'second-store', seed: 2, products: 5, token: 'shpat_second' });
    const renewed = await s.control('POST', 'reset', { store: 'second-store', products: 3 });
    assert.equal(renewed.storeName, 'second-store');
    assert.equal(renewed.counts.products, 3);
    assert.equal(await count('second-store', 'shpat_second'), 3);
    assert.equal(await count('tillora-demo', s.emu.token), 30);
    await s.control('POST', 'reset', { seed: 7, products: 30 });
    assert.equal((await ask('second-store', 'shpat_second', '{ shop { name } }')).status, 404);
    assert.equal((await s.control('GET', 'stores')).stores.length, 1);
  });

  await t.test('the first store cannot be added again, and calls for an unknown store are refused', async () => {
    const again = await s.request({ method: 'POST', path: '/__emulator/stores', body: { name: 'tillora-demo' }, headers: { 'Content-Type': 'application/json' } });
    assert.equal(again.status, 400);
    const unknown = await s.request({ method: 'POST', path: '/__emulator/reset', body: { store: 'nowhere' }, headers: { 'Content-Type': 'application/json' } });
    assert.equal(unknown.status, 400);
    const badName = await s.request({ method: 'POST', path: '/__emulator/stores', body: { name: 'a.b' }, headers: { 'Content-Type': 'application/json' } });
    assert.equal(badName.status, 400);
  });
});
