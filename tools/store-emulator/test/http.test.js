'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const crypto = require('crypto');
const net = require('net');
const http = require('http');
const { spawn } = require('child_process');
const { startEmulator } = require('./helpers');

test('faults, files, the maker and the control API', async (t) => {
  const logFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'emu-log-')), 'requests.jsonl');
  const s = await startEmulator({ log: logFile, latestVersion: '2.5.0.0' });
  t.after(() => s.stop());
  const shop = '{ shop { name } }';

  const faults = [
    ['403', (r) => { assert.equal(r.status, 403); assert.match(r.text, /AccessDenied/); }],
    ['500', (r) => assert.equal(r.status, 500)],
    ['502', (r) => assert.equal(r.status, 502)],
    ['malformed', (r) => { assert.equal(r.status, 200); assert.equal(r.json, undefined); }],
    ['throttled', (r) => { assert.equal(r.status, 200); assert.equal(r.json.errors[0].extensions.code, 'THROTTLED'); }],
    ['drop', (r) => assert.equal(r.error.code, 'ECONNRESET')],
    ['stall', (r) => assert.ok(r.elapsed >= 150)],
    ['delay', (r) => { assert.ok(r.elapsed >= 150); assert.equal(r.json.data.shop.name, 'Tillora Demo Store'); }],
  ];
  for (const [type, check] of faults) {
    await t.test(`fault ${type} happens once when asked for`, async () => {
      await s.control('POST', 'fault', { type, count: 1, path: '/admin/', stallMs: 200 });
      const started = Date.now();
      let r;
      try {
        r = await s.request({ path: '/admin/api/2023-04/graphql.json', body: { query: shop }, headers: { 'Content-Type': 'application/json', 'X-Shopify-Access-Token': s.emu.token } });
      } catch (error) { r = { error }; }
      r.elapsed = Date.now() - started;
      check(r);
      const next = await s.gql(shop);
      assert.equal(next.data.shop.name, 'Tillora Demo Store');
    });
  }

  await t.test('a fault with match passes other requests by and takes the matching one', async () => {
    await s.control('POST', 'fault', { type: '500', count: 1, path: '/admin/', match: 'productUpdate' });
    assert.equal((await s.gql(shop)).data.shop.name, 'Tillora Demo Store');
    const hit = await s.request({ path: '/admin/api/2023-04/graphql.json', body: { query: 'mutation { productUpdate(input: {id: "gid://shopify/Product/1"}) { product { id } } }' }, headers: { 'Content-Type': 'application/json', 'X-Shopify-Access-Token': s.emu.token } });
    assert.equal(hit.status, 500);
    assert.equal((await s.gql(shop)).data.shop.name, 'Tillora Demo Store');
  });

  // What arrives of a reply, counted without the helper's buffering: status, announced length,
  // bytes received and whether the connection broke off; stopAfter ends the read early.
  const rawGet = (p, stopAfter = Infinity) => new Promise((resolve, reject) => {
    const req = http.get({ host: '127.0.0.1', port: s.ready.httpPort, path: p }, (res) => {
      const out = { status: res.statusCode, announced: res.headers['content-length'], type: res.headers['content-type'], received: 0, head: Buffer.alloc(0), aborted: false };
      res.on('data', (c) => {
        if (out.head.length < 8) out.head = Buffer.concat([out.head, c]).subarray(0, 8);
        out.received += c.length;
        if (out.received >= stopAfter) { req.destroy(); resolve(out); }
      });
      res.on('aborted', () => { out.aborted = true; });
      res.on('error', () => { out.aborted = true; });
      res.on('close', () => resolve(out));
    });
    req.on('error', (e) => (e.code === 'ECONNRESET' ? null : reject(e)));
  });
  const installer = '/maker/download/tillora-installer';

  await t.test('fault cut announces the whole reply and breaks off after the part asked for', async () => {
    const whole = await rawGet(installer);
    assert.equal(whole.received, Number(whole.announced));
    for (const fraction of [0.5, 0.25]) {
      await s.control('POST', 'fault', { type: 'cut', count: 1, path: '/maker/download/', fraction });
      const cut = await rawGet(installer);
      assert.equal(cut.status, 200);
      assert.equal(cut.announced, whole.announced);
      assert.equal(cut.received, Math.floor(whole.received * fraction));
      assert.ok(cut.aborted, 'the connection breaks off');
    }
    assert.equal((await rawGet(installer)).received, whole.received);
    const refused = await s.control('POST', 'fault', { type: 'cut', fraction: 1 });
    assert.match(refused.error, /fraction/);
  });

  await t.test('fault large streams a picture of the size asked, announced or chunked', async () => {
    const picture = '/cdn/shop/files/media-1.png';
    for (const chunked of [false, true]) {
      await s.control('POST', 'fault', { type: 'large', count: 1, path: '/cdn/', bytes: 3 * 1024 * 1024 + 5, chunked });
      const r = await rawGet(picture);
      assert.equal(r.status, 200);
      assert.equal(r.type, 'image/png');
      assert.deepEqual([...r.head.subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
      assert.equal(r.received, 3 * 1024 * 1024 + 5);
      assert.equal(r.announced, chunked ? undefined : String(3 * 1024 * 1024 + 5));
    }
    // A client that stops reading ends the stream; the emulator goes on serving.
    await s.control('POST', 'fault', { type: 'large', count: 1, path: '/cdn/', bytes: 2 * 1024 * 1024 * 1024 });
    const stopped = await rawGet(picture, 1024 * 1024);
    assert.ok(stopped.received >= 1024 * 1024 && stopped.received < 64 * 1024 * 1024);
    assert.equal((await s.gql(shop)).data.shop.name, 'Tillora Demo Store');
  });

  await t.test('requests are recorded without the token and logged as JSON lines', async () => {
    await s.control('DELETE', 'requests');
    await s.gql(shop);
    const rec = (await s.control('GET', 'requests?path=/admin/')).requests;
    assert.equal(rec.length, 1);
    assert.equal(rec[0].method, 'POST');
    assert.equal(JSON.parse(rec[0].body).query, shop);
    assert.equal(rec[0].headers['x-shopify-access-token'], undefined);
    const lines = fs.readFileSync(logFile, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    assert.ok(lines.length >= 2);
    assert.ok(lines.every((l) => l.method && l.path && l.headers && !('x-shopify-access-token' in l.headers)));
  });

  await t.test('images have files of their own and unknown ones give 404', async () => {
    const r = await s.gql('{ collections(first: 20) { edges { node { image { url transformedSrc(maxWidth: 300, maxHeight: 300) } } } } }');
    const img = r.data.collections.edges.map((e) => e.node.image).find(Boolean);
    assert.notEqual(path.basename(new URL(img.url).pathname), path.basename(new URL(img.transformedSrc).pathname));
    const file = await s.download(img.url);
    assert.equal(file.status, 200);
    assert.deepEqual([...file.raw.subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
    assert.equal((await s.download(img.url.replace(/coll-(\d+)/, 'coll-1'))).status, 404);
  });

  await t.test('the update service answers in the "|" form and serves a signed installer', async () => {
    const base = '/maker/update.php?product_code=kd_shopify';
    const check = await s.request({ method: 'GET', path: `${base}&action=check_new_version&version=1.0.0` });
    const fields = check.text.split('|');
    assert.equal(fields[0], '1');
    assert.ok(fields[1] && fields[2], 'no blank field before the version');
    assert.equal(fields[3], '2.5.0.0');
    assert.match(Buffer.from(fields[5], 'base64').toString('utf8'), /<p>/);
    const current = await s.request({ method: 'GET', path: `${base}&action=check_new_version&version=2.5.0.0` });
    assert.equal(current.text.split('|')[0], '0');
    const dl = await s.request({ path: `${base}&action=get_update&version=1.0.0&mini_installer=1`, body: '', headers: { 'Content-Type': 'application/x-www-form-urlencoded' } });
    assert.equal(dl.status, 200);
    assert.equal(crypto.createHash('sha256').update(dl.raw).digest('hex'), fields[4]);
    const sig = await s.request({ method: 'GET', path: `/maker/update.php.sig?product_code=kd_shopify&action=get_update&version=1.0.0&mini_installer=1` });
    const key = crypto.createPublicKey(fs.readFileSync(s.ready.signingPublicKey));
    assert.ok(crypto.verify('sha256', dl.raw, key, sig.raw));
    await s.control('POST', 'maker', { updateError: 'Download limit reached' });
    const err = await s.request({ path: `${base}&action=get_update&version=1.0.0`, body: '' });
    assert.equal(err.text, 'error|Download limit reached');
    await s.control('POST', 'maker', { updateError: '', tamperInstaller: true });
    const tampered = await s.request({ path: `${base}&action=get_update&version=1.0.0`, body: '' });
    assert.equal(tampered.raw.length, dl.raw.length);
    assert.deepEqual([...tampered.raw.subarray(0, 4)], [...dl.raw.subarray(0, 4)]);
    assert.ok(!crypto.verify('sha256', tampered.raw, key, sig.raw), 'a tampered installer fails its signature');
    await s.control('POST', 'maker', { tamperInstaller: false });
  });

  await t.test('the redirector sends help, FAQ and news on and answers agreement pages', async () => {
    const help = await s.request({ method: 'GET', path: '/maker/kd_redirector.php?product_code=kd_shopify&action=get_help&tag=products' });
    assert.equal(help.status, 302);
    assert.equal((await s.download(help.headers.location)).status, 200);
    const news = await s.request({ method: 'GET', path: '/maker/kd_redirector.php?product_code=kd_setup&action=get_last_news' });
    assert.equal(news.status, 302);
    const lic = await s.request({ method: 'GET', path: '/maker/kd_redirector.php?product_code=kd_setup&action=get_license_agreement_page' });
    assert.match(lic.text, /<br\/> /);
  });

  await t.test('the analytics collector records every hit', async () => {
    await s.control('DELETE', 'analytics');
    await s.request({ path: '/mp/collect?api_secret=s&measurement_id=G-1', body: { client_id: 'c', events: [{ name: 'startapp' }] }, headers: { 'Content-Type': 'application/json' } });
    await s.request({ path: '/g/collect?v=2&tid=G-1&cid=c&en=page_view&dt=Main', body: '' });
    await s.request({ path: '/collect', body: 'v=1&tid=UA-1&t=event&ec=App&ea=Open' });
    const hits = (await s.control('GET', 'analytics')).hits;
    assert.deepEqual(hits.map((h) => h.protocol), ['ga4', 'ga4-hit', 'ua']);
    assert.equal(hits[0].json.events[0].name, 'startapp');
    assert.equal(hits[1].query.dt, 'Main');
    assert.equal(hits[2].params.ea, 'Open');
    const recorded = (await s.control('GET', 'requests?path=/mp/collect')).requests;
    assert.equal(recorded[0].path, '/mp/collect?api_secret=[redacted]&measurement_id=G-1');
  });

  await t.test('reset makes a new catalogue from a seed and size', async () => {
    const r = await s.control('POST', 'reset', { seed: 11, products: 5 });
    assert.equal(r.counts.products, 5);
    const a = (await s.gql('{ products(first: 10) { edges { node { title } } } }')).data.products.edges;
    await s.control('POST', 'reset', { seed: 11, products: 5 });
    const b = (await s.gql('{ products(first: 10) { edges { node { title } } } }')).data.products.edges;
    assert.deepEqual(a, b);
    assert.equal(a.length, 5);
  });
});

test('the command line prints one ready line and stops on SIGTERM', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'emu-cli-'));
  const log = path.join(dir, 'requests.jsonl');
  const child = spawn(process.execPath, [path.join(__dirname, '..'), '--http-port', '0', '--https-port', '0', '--products', '3', '--seed', '2', '--dir', dir],
    { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, STORE_EMULATOR_LOG: log } });
  const line = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (c) => { out += c; if (out.includes('\n')) resolve(out.split('\n')[0]); });
    child.on('exit', (code) => reject(new Error(`exited with ${code}`)));
  });
  const ready = JSON.parse(line);
  assert.equal(ready.event, 'ready');
  assert.ok(fs.existsSync(ready.caFile));
  assert.equal((fs.statSync(path.dirname(ready.caFile)).mode & 0o077), 0);
  assert.match(ready.token, /^shpat_[0-9a-f]{32}$/);
  const status = await new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port: ready.httpPort, path: '/cdn/shop/files/none.png' }, (res) => { res.resume(); resolve(res.statusCode); }).on('error', reject);
  });
  assert.equal(status, 404);
  assert.equal(JSON.parse(fs.readFileSync(log, 'utf8').trim()).path, '/cdn/shop/files/none.png');
  const code = await new Promise((resolve) => { child.on('exit', (c) => resolve(c)); child.kill('SIGTERM'); });
  assert.equal(code, 0);
  await assert.rejects(new Promise((resolve, reject) => {
    const sock = net.connect(ready.httpPort, '127.0.0.1', () => { sock.destroy(); resolve(); });
    sock.on('error', reject);
  }));
});
