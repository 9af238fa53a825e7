'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startEmulator, waitFor } = require('./helpers');

const CURRENT = (type) => `query { currentBulkOperation(type: ${type}) { id type status } }`;

function multipart(fields, file, { fileFirst = false } = {}) {
  const boundary = '----emulatorTestBoundary';
  const part = (name, value, extra = '') => `--${boundary}\r\nContent-Disposition: form-data; name="${name}"${extra}\r\n\r\n${value}\r\n`;
  const parts = fields.map((f) => part(f.name, f.value));
  const filePart = `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="bulk_mutation_vars.json"\r\nContent-Type: text/json\r\n\r\n${file}\r\n`;
  const body = (fileFirst ? [filePart, ...parts] : [...parts, filePart]).join('') + `--${boundary}--\r\n`;
  return { body, type: `multipart/form-data; boundary=${boundary}` };
}

const UPDATE = 'mutation productUpdate($input: ProductInput!) { productUpdate(input: $input) { product { id title } userErrors { field message } } }';
const NODE = (id) => `query { node(id: "${id}") { ... on BulkOperation { id status errorCode url objectCount } } }`;

// Stages the lines, uploads them and starts a bulk productUpdate; the operation's id.
async function runBulkUpdate(s, lines) {
  const staged = await s.gql('mutation($input: [StagedUploadInput!]!) { stagedUploadsCreate(input: $input) { stagedTargets { url parameters { name value } } } }',
    { input: { filename: 'bulk_mutation_vars.json', httpMethod: 'POST', mimeType: 'text/json', resource: 'BULK_MUTATION_VARIABLES' } });
  const target = staged.data.stagedUploadsCreate.stagedTargets[0];
  const form = multipart(target.parameters, lines.map((l) => JSON.stringify(l)).join('\n'));
  const up = await s.request({ path: new URL(target.url).pathname, body: form.body, headers: { 'Content-Type': form.type } });
  assert.equal(up.status, 201);
  const run = await s.gql('mutation($m: String!, $p: String!) { bulkOperationRunMutation(mutation: $m, stagedUploadPath: $p) { bulkOperation { id } userErrors { message } } }',
    { m: UPDATE, p: target.parameters.find((p) => p.name === 'key').value });
  assert.deepEqual(run.data.bulkOperationRunMutation.userErrors, []);
  return run.data.bulkOperationRunMutation.bulkOperation.id;
}

async function finished(s, id) {
  return waitFor(async () => {
    const op = (await s.gql(NODE(id))).data.node;
    return ['COMPLETED', 'FAILED', 'CANCELED', 'EXPIRED'].includes(op.status) ? op : null;
  });
}

test('bulk outcomes', async (t) => {
  const s = await startEmulator({ products: 6 });
  t.after(() => s.stop());
  const ids = (await s.gql('{ products(first: 3) { edges { node { id title } } } }')).data.products.edges.map((e) => e.node);
  const title = async (id) => (await s.gql(`{ product(id: "${id}") { title } }`)).data.product.title;

  await t.test('refused lines carry their userErrors in the result file', async () => {
    const op = await finished(s, await runBulkUpdate(s, [
      { input: { id: ids[0].id, title: 'Kept' } }, { input: { id: ids[1].id, title: ' ' } }, { input: { id: 'gid://shopify/Product/1', title: 'X' } }]));
    assert.equal(op.status, 'COMPLETED');
    const lines = (await s.download(op.url)).text.trim().split('\n').map((l) => JSON.parse(l));
    const refused = lines.filter((l) => l.data.productUpdate.userErrors.length).map((l) => [l.__lineNumber, l.data.productUpdate.userErrors[0].message]);
    assert.deepEqual(refused, [[1, "Title can't be blank"], [2, 'Product does not exist']]);
    assert.equal(await title(ids[0].id), 'Kept');
    assert.equal(await title(ids[1].id), ids[1].title);
  });

  for (const [next, errorCode, applied] of [['FAILED', 'TIMEOUT', false], ['CANCELED', undefined, false], ['EXPIRED', undefined, true]]) {
    await t.test(`the next operation asked to end ${next} does so without url`, async () => {
      assert.equal((await s.control('POST', 'bulk', { next, errorCode })).next.status, next);
      const op = await finished(s, await runBulkUpdate(s, [{ input: { id: ids[2].id, title: `Via ${next}` } }]));
      assert.equal(op.status, next);
      assert.equal(op.url, null);
      assert.equal(op.errorCode, errorCode || null);
      assert.equal(await title(ids[2].id) === `Via ${next}`, applied);
      const again = await finished(s, await runBulkUpdate(s, [{ input: { id: ids[2].id, title: 'Later' } }]));
      assert.equal(again.status, 'COMPLETED'); // only the next one
    });
  }

  await t.test('a failure defaults to INTERNAL_SERVER_ERROR; bad requests are refused', async () => {
    await s.control('POST', 'bulk', { next: 'FAILED' });
    assert.equal((await finished(s, await runBulkUpdate(s, [{ input: { id: ids[2].id, title: 'No' } }]))).errorCode, 'INTERNAL_SERVER_ERROR');
    for (const body of [{ next: 'COMPLETED' }, { next: 'EXPIRED', errorCode: 'TIMEOUT' }, { next: 'FAILED', errorCode: 'NOPE' }, { next: 'FAILED', type: 'OTHER' }]) {
      const r = await s.request({ path: '/__emulator/bulk', body, headers: { 'Content-Type': 'application/json' } });
      assert.equal(r.status, 400, JSON.stringify(body));
    }
  });

  await t.test('a forced outcome can wait for an operation of its type', async () => {
    await s.control('POST', 'bulk', { next: 'FAILED', type: 'QUERY' });
    assert.equal((await finished(s, await runBulkUpdate(s, [{ input: { id: ids[2].id, title: 'Mutation' } }]))).status, 'COMPLETED');
    const run = await s.gql('mutation { bulkOperationRunQuery(query: """{ products { edges { node { id } } } }""") { bulkOperation { id } } }');
    assert.equal((await finished(s, run.data.bulkOperationRunQuery.bulkOperation.id)).status, 'FAILED');
  });
});

test('bulk operations', async (t) => {
  // Long enough that a second query sent at once still finds the first one running.
  const s = await startEmulator({ products: 12, bulkDelayMs: 1000 });
  t.after(() => s.stop());

  await t.test('a bulk query yields JSONL lines matching the catalogue with __parentId', async () => {
    const query = `{ products(first: 100) { pageInfo { hasNextPage } edges { cursor node { id title seo { title }
      variants { edges { node { id price } } } } } } }`;
    const run = await s.gql(`mutation { bulkOperationRunQuery(query: """${query}""") { bulkOperation { id status } userErrors { field message } } }`);
    assert.deepEqual(run.data.bulkOperationRunQuery.userErrors, []);
    assert.equal(run.data.bulkOperationRunQuery.bulkOperation.status, 'CREATED');
    const second = await s.gql(`mutation { bulkOperationRunQuery(query: """${query}""") { bulkOperation { id } userErrors { message } } }`);
    assert.match(second.data.bulkOperationRunQuery.userErrors[0].message, /^A bulk query operation for this app and shop is already in progress/);
    const seen = new Set();
    await waitFor(async () => {
      const st = (await s.gql(CURRENT('QUERY'))).data.currentBulkOperation.status;
      seen.add(st);
      return st === 'COMPLETED';
    });
    assert.ok(seen.has('RUNNING') || seen.has('CREATED'));
    const id = run.data.bulkOperationRunQuery.bulkOperation.id;
    const op = (await s.gql(`query { node(id: "${id}") { ... on BulkOperation { id status errorCode url partialDataUrl objectCount fileSize } } }`)).data.node;
    assert.equal(typeof op.objectCount, 'string');
    const file = await s.download(op.url);
    assert.equal(file.status, 200);
    const lines = file.text.trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(String(lines.length), op.objectCount);
    assert.equal(String(Buffer.byteLength(file.text)), op.fileSize);
    const products = lines.filter((l) => !l.__parentId);
    const variants = lines.filter((l) => l.__parentId);
    const direct = (await s.gql('{ products(first: 20) { edges { node { id title variants(first: 20) { edges { node { id } } } } } } }')).data.products.edges.map((e) => e.node);
    assert.deepEqual(products.map((p) => p.id), direct.map((p) => p.id));
    assert.ok(products.every((p) => !('variants' in p) && 'seo' in p));
    for (const p of direct) {
      assert.deepEqual(variants.filter((v) => v.__parentId === p.id).map((v) => v.id), p.variants.edges.map((e) => e.node.id));
    }
  });

  await t.test('a staged upload followed by a bulk mutation changes the products', async () => {
    const staged = await s.gql(`mutation stagedUploadsCreate($input: [StagedUploadInput!]!) { stagedUploadsCreate(input: $input) {
      stagedTargets { resourceUrl url parameters { name value } } userErrors { field message } } }`,
    { input: { filename: 'bulk_mutation_vars.json', httpMethod: 'POST', mimeType: 'text/json', resource: 'BULK_MUTATION_VARIABLES' } });
    const target = staged.data.stagedUploadsCreate.stagedTargets[0];
    assert.equal(target.resourceUrl, null);
    assert.equal(target.parameters[0].name, 'key');
    const ids = (await s.gql('{ products(first: 3) { edges { node { id } } } }')).data.products.edges.map((e) => e.node.id);
    const jsonl = ids.map((id) => JSON.stringify({ input: { id, vendor: 'Bulk Vendor' } })).join('\n');
    const wrongOrder = multipart(target.parameters, jsonl, { fileFirst: true });
    const url = new URL(target.url);
    const bad = await s.request({ path: url.pathname, body: wrongOrder.body, headers: { 'Content-Type': wrongOrder.type } });
    assert.equal(bad.status, 400);
    const form = multipart(target.parameters, jsonl);
    const up = await s.request({ path: url.pathname, body: form.body, headers: { 'Content-Type': form.type } });
    assert.equal(up.status, 201);
    const key = target.parameters.find((p) => p.name === 'key').value;
    const mutation = 'mutation productUpdate($input: ProductInput!) { productUpdate(input: $input) { product { id vendor } userErrors { field message } } }';
    const run = await s.gql('mutation bulkOperationRunMutation($mutation: String!, $stagedUploadPath: String!) { bulkOperationRunMutation(mutation: $mutation, stagedUploadPath: $stagedUploadPath) { bulkOperation { id url status } userErrors { field message code } } }',
      { mutation, stagedUploadPath: key });
    assert.deepEqual(run.data.bulkOperationRunMutation.userErrors, []);
    const done = await waitFor(async () => {
      const op = (await s.gql('query { currentBulkOperation(type: MUTATION) { id status url } }')).data.currentBulkOperation;
      return op.status === 'COMPLETED' ? op : null;
    });
    const lines = (await s.download(done.url)).text.trim().split('\n').map((l) => JSON.parse(l));
    assert.deepEqual(lines.map((l) => l.__lineNumber), [0, 1, 2]);
    assert.ok(lines.every((l) => l.data.productUpdate.userErrors.length === 0));
    const now = await s.gql('query($ids: [ID!]!) { nodes(ids: $ids) { ... on Product { vendor } } }', { ids });
    assert.ok(now.data.nodes.every((n) => n.vendor === 'Bulk Vendor'));
    const missing = await s.gql('mutation($m: String!, $p: String!) { bulkOperationRunMutation(mutation: $m, stagedUploadPath: $p) { bulkOperation { id } userErrors { code } } }', { m: mutation, p: 'tmp/1/bulk/none/x.jsonl' });
    assert.equal(missing.data.bulkOperationRunMutation.userErrors[0].code, 'NO_SUCH_FILE');
  });

  await t.test('an image uploaded to a staged target becomes a product medium; one never uploaded fails', async () => {
    const staged = await s.gql('mutation($input: [StagedUploadInput!]!) { stagedUploadsCreate(input: $input) { stagedTargets { resourceUrl url parameters { name value } } userErrors { message } } }',
      { input: [{ filename: 'photo.png', httpMethod: 'POST', mimeType: 'image/png', resource: 'PRODUCT_IMAGE' }, { filename: 'lost.png', httpMethod: 'POST', mimeType: 'image/png', resource: 'PRODUCT_IMAGE' }] });
    const [target, lost] = staged.data.stagedUploadsCreate.stagedTargets;
    const bytes = 'not really a png';
    const form = multipart(target.parameters, bytes);
    const up = await s.request({ path: new URL(target.url).pathname, body: form.body, headers: { 'Content-Type': form.type } });
    assert.equal(up.status, 201);
    const pid = (await s.gql('{ products(first: 1) { edges { node { id } } } }')).data.products.edges[0].node.id;
    const created = await s.gql('mutation($media: [CreateMediaInput!]!, $productId: ID!) { productCreateMedia(media: $media, productId: $productId) { media { status ... on MediaImage { id } } mediaUserErrors { message } } }',
      { productId: pid, media: [target, lost].map((x) => ({ originalSource: x.resourceUrl, alt: '', mediaContentType: 'IMAGE' })) });
    const [good, bad] = created.data.productCreateMedia.media;
    const read = async (id) => (await s.gql(`{ node(id: "${id}") { ... on MediaImage { status image { url } mediaErrors { code } } } }`)).data.node;
    const ready = await waitFor(async () => { const n = await read(good.id); return n.status === 'READY' ? n : null; });
    assert.equal((await s.download(ready.image.url)).text, bytes);
    const failed = await waitFor(async () => { const n = await read(bad.id); return n.status === 'FAILED' ? n : null; });
    assert.equal(failed.mediaErrors.length, 1);
  });

  await t.test('a bulk query without a connection is refused', async () => {
    const r = await s.gql('mutation { bulkOperationRunQuery(query: """{ shop { name } }""") { bulkOperation { id } userErrors { field message } } }');
    assert.equal(r.data.bulkOperationRunQuery.bulkOperation, null);
    assert.equal(r.data.bulkOperationRunQuery.userErrors[0].message, 'Bulk queries must contain at least one connection.');
  });
});
