'use strict';
// The emulator: state, the HTTP and HTTPS servers, routing, recorded requests, faults on
// demand and the control API under /__emulator/.

const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const https = require('https');
const zlib = require('zlib');
const crypto = require('crypto');

const { buildAdminSchema } = require('./schema');
const { Catalog } = require('./catalog');
const { Bucket, runGraphQL, throttledReply, requestedCost, operationOf } = require('./api');
const { makeRoot } = require('./root');
const { BulkOperations } = require('./bulk');
const { StagedUploads } = require('./staged');
const { Maker } = require('./maker');
const { png } = require('./images');
const { makeCertificates } = require('./tls');
const { parse } = require('graphql');

const API_PATH = /^\/admin\/api\/([0-9]{4}-[0-9]{2}|unstable)\/graphql\.json$/;
const UNAUTHORIZED = '[API] Invalid API key or access token (unrecognized login or wrong password)';
const FAULT_TYPES = new Set(['403', '500', '502', 'stall', 'delay', 'drop', 'malformed', 'throttled', 'cut', 'large']);
// The block a large picture is streamed in.
const LARGE_BLOCK = 64 * 1024;
const MAX_BODY = 256 * 1024 * 1024;
const FIRST_SHOP_ID = 68000000001;

const DEFAULTS = {
  host: '127.0.0.1',
  httpPort: 0,
  httpsPort: 0,
  products: 100,
  seed: 1,
  dir: '',
  token: '',
  storeName: 'tillora-demo',
  bucketSize: 1000,
  restoreRate: 50,
  bulkDelayMs: 300,
  mediaUploadedMs: 500,
  mediaProcessingMs: 1000,
  jobDelayMs: 200,
  latestVersion: '99.0.0.0',
  installer: '/bin/true',
  log: '',
  clock: Date.now,
};

// One store the emulator serves: its own catalogue, access token, point bucket and bulk
// operations, reached through the host NAME.shop.localhost.
class Store {
  constructor(emu, { name, seed, products, token, shopId }) {
    this.emu = emu;
    this.name = name;
    this.token = token || `shpat_${crypto.randomBytes(16).toString('hex')}`;
    this.shopId = shopId;
    this.bulk = new BulkOperations(emu);
    this.reset({ seed, products });
  }

  reset({ seed, products } = {}) {
    if (Number.isInteger(seed)) this.seed = seed;
    if (Number.isInteger(products) && products >= 0) this.products = products;
    const o = this.emu.options;
    // The first store keeps the demo shop's name; another is named after its label.
    const shop = this.shopId === FIRST_SHOP_ID ? {} : {
      shopName: this.name.split('-').map((w) => w.charAt(0).toUpperCase() + w.slice(1)).join(' '),
      email: `owner@${this.name.toLowerCase()}.example`,
    };
    this.catalog = new Catalog({ seed: this.seed, products: this.products, clock: this.emu.clock, shopId: this.shopId, ...shop });
    this.bucket = new Bucket({ size: o.bucketSize, rate: o.restoreRate, clock: this.emu.clock });
    this.bulk.reset();
  }

  info(emu) {
    return {
      storeName: this.name,
      token: this.token,
      graphqlUrl: `https://${this.name}.shop.localhost:${emu.httpsPort}/admin/api/2023-04/graphql.json`,
      products: this.products,
      seed: this.seed,
    };
  }
}

class Emulator {
  constructor(options = {}) {
    this.options = { ...DEFAULTS, ...Object.fromEntries(Object.entries(options).filter(([, v]) => v !== undefined)) };
    this.clock = this.options.clock;
    this.schema = buildAdminSchema();
    this.root = makeRoot(this);
    this.nextBulk = 5100000000 + 1;
    this.primary = new Store(this, {
      name: this.options.storeName, seed: this.options.seed, products: this.options.products, token: this.options.token, shopId: FIRST_SHOP_ID,
    });
    this.stores = new Map([[this.primary.name.toLowerCase(), this.primary]]);
    this.staged = new StagedUploads(this);
    this.maker = new Maker(this);
    this.sockets = new Set();
    this.timers = new Set();
    this.faults = [];
    this.requests = [];
    this.seq = 0;
    this.jobs = new Map();
    this.nextJob = 8800000001;
  }

  // The first store's values: the store the ready line names.
  get catalog() { return this.primary.catalog; }
  get bucket() { return this.primary.bucket; }
  get bulk() { return this.primary.bulk; }
  get token() { return this.primary.token; }

  nextBulkId() { return this.nextBulk++; }

  // The whole emulator as started: the first store with a new catalogue, the other stores
  // gone, uploads, jobs, faults and records cleared.
  reset({ seed, products } = {}) {
    this.primary.reset({ seed, products });
    this.options.seed = this.primary.seed;
    this.options.products = this.primary.products;
    this.stores = new Map([[this.primary.name.toLowerCase(), this.primary]]);
    this.staged.reset();
    this.jobs.clear();
    this.faults = [];
    this.requests = [];
    if (this.maker) this.maker.analytics = [];
  }

  // Another store beside the first, or a store of that name made anew.
  addStore({ name, seed, products, token }) {
    const key = name.toLowerCase();
    const old = this.stores.get(key);
    if (old === this.primary) return null;
    const shopId = old ? old.shopId : FIRST_SHOP_ID + this.stores.size;
    const store = new Store(this, { name, seed: Number.isInteger(seed) ? seed : 1, products: Number.isInteger(products) ? products : this.options.products, token, shopId });
    this.stores.set(key, store);
    return store;
  }

  // The store a host names ("NAME.shop.localhost"); any other host is the first store's.
  storeOf(host) {
    const label = /^([^.]+)\.shop\.localhost(:\d+)?$/i.exec(host || '');
    return label ? this.stores.get(label[1].toLowerCase()) || null : this.primary;
  }

  context({ base, storeName, bulk = false }) {
    const store = (storeName && this.stores.get(storeName.toLowerCase())) || this.primary;
    return {
      emu: this, store, catalog: store.catalog, base, storeName: store.name, bulk,
      timing: { uploadedMs: this.options.mediaUploadedMs, processingMs: this.options.mediaProcessingMs },
    };
  }

  newJob() {
    const id = this.nextJob++;
    this.jobs.set(id, this.clock() + this.options.jobDelayMs);
    return { id: `gid://shopify/Job/${id}`, done: false, query: this.root };
  }

  jobView(ctx, id) {
    const m = /Job\/(\d+)$/.exec(String(id || ''));
    const doneAt = m && this.jobs.get(Number(m[1]));
    if (!doneAt) return null;
    return { id: `gid://shopify/Job/${m[1]}`, done: this.clock() >= doneAt, query: this.root };
  }

  logError(e) {
    process.stderr.write(`store-emulator: ${e && e.stack ? e.stack : e}\n`);
  }

  // --- servers -----------------------------------------------------------------------

  async start() {
    this.ownDir = !this.options.dir;
    this.dir = this.options.dir ? path.resolve(this.options.dir) : fs.mkdtempSync(path.join(os.tmpdir(), 'store-emulator-'));
    fs.mkdirSync(this.dir, { recursive: true });
    this.filesDir = path.join(this.dir, 'files');
    fs.mkdirSync(this.filesDir, { recursive: true });
    const tls = makeCertificates(path.join(this.dir, 'tls'));
    this.caFile = tls.caFile;
    this.publicKeyFile = path.join(this.dir, 'tls', 'update-signing.pub.pem');
    fs.writeFileSync(this.publicKeyFile, this.maker.publicKeyPem);
    let installer;
    try { installer = fs.readFileSync(this.options.installer); } catch (_) { installer = Buffer.from('\x7fELF store emulator installer stand-in\n'); }
    this.maker.setInstaller(installer);

    const handler = (scheme) => (req, res) => this.handle(scheme, req, res).catch((e) => {
      this.logError(e);
      if (!res.headersSent) { res.writeHead(500, { 'Content-Type': 'text/plain' }); res.end('emulator error'); } else res.destroy();
    });
    this.httpServer = http.createServer(handler('http'));
    this.httpsServer = https.createServer({ key: tls.key, cert: tls.cert }, handler('https'));
    for (const server of [this.httpServer, this.httpsServer]) {
      server.on('connection', (s) => { this.sockets.add(s); s.on('close', () => this.sockets.delete(s)); });
      server.on('secureConnection', (s) => { this.sockets.add(s); s.on('close', () => this.sockets.delete(s)); });
      server.keepAliveTimeout = 5000;
    }
    await listen(this.httpServer, this.options.httpPort, this.options.host);
    await listen(this.httpsServer, this.options.httpsPort, this.options.host);
    this.httpPort = this.httpServer.address().port;
    this.httpsPort = this.httpsServer.address().port;
    return this.readyInfo();
  }

  readyInfo() {
    const https_ = `https://localhost:${this.httpsPort}`;
    return {
      event: 'ready',
      pid: process.pid,
      httpPort: this.httpPort,
      httpsPort: this.httpsPort,
      token: this.token,
      storeName: this.primary.name,
      apiVersion: '2023-04',
      adminDomain: `.shop.localhost:${this.httpsPort}`,
      httpAdminDomain: `.shop.localhost:${this.httpPort}`,
      graphqlUrl: this.primary.info(this).graphqlUrl,
      caFile: this.caFile,
      controlUrl: `http://127.0.0.1:${this.httpPort}/__emulator`,
      productUrl: `${https_}/maker`,
      updateServiceUrl: `${https_}/maker/update.php`,
      installerUrl: `${https_}/maker/download/tillora-installer`,
      analyticsHost: `localhost:${this.httpsPort}`,
      signingPublicKey: this.publicKeyFile,
      latestVersion: this.maker.latestVersion,
      products: this.primary.products,
      seed: this.primary.seed,
      dir: this.dir,
    };
  }

  async stop() {
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
    const closing = [this.httpServer, this.httpsServer].filter(Boolean).map((s) => new Promise((r) => s.close(() => r())));
    for (const s of this.sockets) s.destroy();
    await Promise.all(closing);
    if (this.ownDir && this.dir) fs.rmSync(this.dir, { recursive: true, force: true });
  }

  // --- requests ----------------------------------------------------------------------

  async handle(scheme, req, res) {
    const body = await readBody(req);
    if (body === null) { res.writeHead(413, { 'Content-Type': 'text/plain' }); res.end('Payload Too Large'); return; }
    const host = req.headers.host || `127.0.0.1:${scheme === 'https' ? this.httpsPort : this.httpPort}`;
    const base = `${scheme}://${host}`;
    const url = new URL(req.url, base);
    if (url.pathname.startsWith('/__emulator/') || url.pathname === '/__emulator') {
      this.control(req, res, url, body);
      return;
    }
    const store = this.storeOf(host);
    this.record(req, url, body, res, store);
    const fault = this.takeFault(url.pathname, body, store);
    if (fault && fault.type !== 'delay' && fault.type !== 'cut') { this.applyFault(fault, req, res, body, store || this.primary); return; }
    const reply = this.route(req, url, body, base, host);
    if (fault && fault.type === 'cut') { sendCut(req, res, reply, fault.fraction); return; }
    if (fault) {
      // The reply as the store made it on arrival, sent in full once stallMs have passed.
      const t = setTimeout(() => { this.timers.delete(t); send(req, res, reply); }, fault.stallMs);
      this.timers.add(t);
      res.on('close', () => { clearTimeout(t); this.timers.delete(t); });
      return;
    }
    send(req, res, reply);
  }

  record(req, url, body, res, store) {
    const headers = { ...req.headers };
    delete headers['x-shopify-access-token'];
    // The analytics secret stays out of the records, like the access token.
    const search = url.search.replace(/([?&]api_secret=)[^&]*/g, '$1[redacted]');
    const entry = {
      seq: ++this.seq, time: new Date(this.clock()).toISOString(), method: req.method, path: url.pathname + search,
      headers, body: body.toString('utf8'), store: store ? store.name : null,
    };
    this.requests.push(entry);
    if (this.requests.length > 5000) this.requests.shift();
    res.on('finish', () => { entry.status = res.statusCode; });
    if (this.options.log) {
      const line = JSON.stringify({ time: entry.time, method: entry.method, path: entry.path, headers, body: entry.body });
      try { fs.appendFileSync(this.options.log, `${line}\n`); } catch (e) { this.logError(e); }
    }
  }

  takeFault(pathname, body, store) {
    // A fault with "match" waits for a request whose body holds that text (an operation name);
    // one with "store" for a request to that store's host.
    const f = this.faults.find((x) => pathname.startsWith(x.path) && (!x.match || body.toString('utf8').includes(x.match)) &&
      (!x.store || (store && store.name.toLowerCase() === x.store)));
    if (!f) return null;
    if (--f.remaining <= 0) this.faults.splice(this.faults.indexOf(f), 1);
    return f;
  }

  applyFault(f, req, res, body, store) {
    switch (f.type) {
      case '403':
        // What a storage host answers for a signed address that expired or was altered.
        send(req, res, { status: 403, headers: { 'Content-Type': 'application/xml; charset=utf-8' }, body: '<?xml version="1.0" encoding="UTF-8"?><Error><Code>AccessDenied</Code><Message>Access denied.</Message></Error>' });
        return;
      case '500':
        send(req, res, { status: 500, headers: { 'Content-Type': 'text/html; charset=utf-8' }, body: '<html><body><h1>Internal Server Error</h1></body></html>' });
        return;
      case '502':
        send(req, res, { status: 502, headers: { 'Content-Type': 'text/html; charset=utf-8' }, body: '<html><body><h1>502 Bad Gateway</h1></body></html>' });
        return;
      case 'drop':
        req.socket.destroy();
        return;
      case 'malformed':
        send(req, res, { status: 200, headers: { 'Content-Type': 'application/json; charset=utf-8', 'X-Shopify-API-Version': '2023-04' }, body: '{"data":{"shop":{"name":"Tillora Demo' });
        return;
      case 'throttled': {
        let requested = 1;
        try {
          const payload = JSON.parse(body.toString('utf8'));
          const doc = parse(payload.query);
          requested = requestedCost(this.schema, doc, operationOf(doc, payload.operationName), payload.variables || {}) || 1;
        } catch (_) { /* keeps 1 */ }
        send(req, res, jsonReply(200, throttledReply(Math.max(requested, Math.floor(store.bucket.level()) + 1), store.bucket)));
        return;
      }
      case 'large':
        sendLarge(req, res, f.bytes, f.chunked);
        return;
      case 'stall': {
        res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' });
        res.write('{"data":');
        const t = setTimeout(() => { this.timers.delete(t); res.destroy(); }, f.stallMs);
        this.timers.add(t);
        res.on('close', () => { clearTimeout(t); this.timers.delete(t); });
        return;
      }
      default:
        send(req, res, { status: 500, headers: {}, body: '' });
    }
  }

  route(req, url, body, base, host) {
    const p = url.pathname;
    const api = API_PATH.exec(p);
    if (api) return this.adminApi(req, url, body, base, host);
    if (p === '/__staged/upload' && req.method === 'POST') return this.staged.handlePost(req, body);
    if (p.startsWith('/__staged/upload/tmp/')) {
      const key = decodeURIComponent(p.slice('/__staged/upload/'.length));
      if (req.method === 'PUT') return this.staged.handlePut(req, key, body);
      const t = this.staged.get(key);
      if (t && (req.method === 'GET' || req.method === 'HEAD')) return { status: 200, headers: { 'Content-Type': t.mimeType || 'application/octet-stream' }, body: t.data };
      return notFound();
    }
    if (p.startsWith('/__files/') && (req.method === 'GET' || req.method === 'HEAD')) {
      const name = p.slice('/__files/'.length);
      if (!/^[A-Za-z0-9._-]+$/.test(name) || name.startsWith('.')) return notFound();
      const file = path.join(this.filesDir, name);
      if (!fs.existsSync(file)) return notFound();
      return { status: 200, headers: { 'Content-Type': 'application/jsonl' }, body: fs.readFileSync(file) };
    }
    if (p.startsWith('/cdn/shop/')) return this.image(req, p);
    const maker = p.startsWith('/maker') ? this.maker.handle(req, url, base) : null;
    if (maker) return maker;
    const hit = this.maker.collect(req, url, body);
    if (hit) return hit;
    return notFound();
  }

  adminApi(req, url, body, base, host) {
    const store = this.storeOf(host);
    if (!store) return notFound();
    if (req.headers['x-shopify-access-token'] !== store.token) {
      return jsonReply(401, { errors: UNAUTHORIZED });
    }
    if (req.method !== 'POST') return jsonReply(400, { errors: 'Bad Request' });
    const type = String(req.headers['content-type'] || '').toLowerCase();
    let payload;
    if (type.startsWith('application/json')) {
      try { payload = JSON.parse(body.toString('utf8')); } catch (_) { return jsonReply(400, { errors: 'Bad Request' }); }
      if (!payload || typeof payload !== 'object' || Array.isArray(payload)) return jsonReply(400, { errors: 'Bad Request' });
    } else if (type.startsWith('application/graphql')) {
      payload = { query: body.toString('utf8') };
    } else {
      return jsonReply(400, { errors: 'Bad Request' });
    }
    const ctx = this.context({ base, storeName: store.name });
    const reply = runGraphQL(this, ctx, { query: payload.query, variables: payload.variables, operationName: payload.operationName || undefined });
    const out = jsonReply(200, reply);
    out.headers['X-Shopify-API-Version'] = '2023-04';
    out.headers['X-Request-Id'] = crypto.randomUUID();
    return out;
  }

  image(req, p) {
    const m = /^\/cdn\/shop\/files\/(media|coll)-(\d+)(?:_(\d+)x(\d+))?\.png$/.exec(p);
    if (m) {
      const id = Number(m[2]);
      let w;
      let h;
      const catalogs = [...this.stores.values()].map((st) => st.catalog);
      if (m[1] === 'media') {
        const media = catalogs.map((c) => c.media.get(id)).find(Boolean);
        if (!media) return notFound();
        // An image made from an upload is served as uploaded; its sizes are generated.
        const uploaded = media.stagedKey && m[3] === undefined && this.staged.get(media.stagedKey);
        if (uploaded) return { status: 200, headers: { 'Content-Type': uploaded.mimeType || 'application/octet-stream' }, body: uploaded.data };
        [w, h] = [media.width, media.height];
      } else {
        if (!catalogs.some((cat) => [...cat.collections.values()].some((c) => c.imageId === id))) return notFound();
        [w, h] = [240, 160];
      }
      if (m[3] !== undefined) {
        const maxW = Number(m[3]) || w;
        const maxH = Number(m[4]) || h;
        const scale = Math.min(1, maxW / w, maxH / h);
        [w, h] = [Math.max(1, Math.round(w * scale)), Math.max(1, Math.round(h * scale))];
      }
      return { status: 200, headers: { 'Content-Type': 'image/png', 'Cache-Control': 'max-age=31536000' }, body: png(w, h, `${m[1]}-${id}`) };
    }
    const v = /^\/cdn\/shop\/videos\/media-(\d+)\.mp4$/.exec(p);
    if (v && [...this.stores.values()].some((st) => st.catalog.media.has(Number(v[1])))) {
      return { status: 200, headers: { 'Content-Type': 'video/mp4' }, body: Buffer.from('\0\0\0\x18ftypmp42\0\0\0\0mp42isom') };
    }
    return notFound();
  }

  // --- control API -------------------------------------------------------------------

  control(req, res, url, body) {
    let input = {};
    if (body.length) {
      try { input = JSON.parse(body.toString('utf8')); } catch (_) { send(req, res, jsonReply(400, { error: 'body must be JSON' })); return; }
    }
    const route = `${req.method} ${url.pathname.replace(/\/+$/, '')}`;
    const ok = (value) => send(req, res, jsonReply(200, value));
    const bad = (message) => send(req, res, jsonReply(400, { error: message }));
    // "store" in the body (or the query) names the store a call is for; the first when absent.
    const storeName = typeof input.store === 'string' && input.store ? input.store : url.searchParams.get('store');
    const store = storeName ? this.stores.get(storeName.toLowerCase()) : this.primary;
    if (!store && route !== 'POST /__emulator/stores') return bad(`no store ${storeName}`);
    switch (route) {
      case 'GET /__emulator/status':
        return ok({ ...this.readyInfo(), event: 'status', counts: this.counts(store), bucket: { ...store.bucket.status(), spent: store.bucket.spent }, faults: this.faults, stores: this.storeList() });
      case 'POST /__emulator/reset': {
        const seed = input.seed === undefined ? undefined : Number(input.seed);
        const products = input.products === undefined ? undefined : Number(input.products);
        if ((seed !== undefined && !Number.isInteger(seed)) || (products !== undefined && (!Number.isInteger(products) || products < 0))) return bad('seed and products must be whole numbers');
        if (storeName) {
          store.reset({ seed, products });
          return ok({ ...store.info(this), event: 'reset', counts: this.counts(store) });
        }
        this.reset({ seed, products });
        return ok({ ...this.readyInfo(), event: 'reset', counts: this.counts(store) });
      }
      case 'GET /__emulator/stores':
        return ok({ stores: this.storeList() });
      case 'POST /__emulator/stores': {
        const name = String(input.name || '');
        if (!/^[A-Za-z0-9-]+$/.test(name)) return bad('name must be one DNS label');
        const seed = input.seed === undefined ? undefined : Number(input.seed);
        const products = input.products === undefined ? undefined : Number(input.products);
        if ((seed !== undefined && !Number.isInteger(seed)) || (products !== undefined && (!Number.isInteger(products) || products < 0))) return bad('seed and products must be whole numbers');
        if (input.token !== undefined && (typeof input.token !== 'string' || !input.token)) return bad('token must be a text');
        const added = this.addStore({ name, seed, products, token: input.token });
        if (!added) return bad(`${name} is the first store; reset it instead`);
        return ok({ ...added.info(this), event: 'store', counts: this.counts(added) });
      }
      case 'POST /__emulator/fault': {
        const type = String(input.type || '');
        if (!FAULT_TYPES.has(type)) return bad(`type must be one of ${[...FAULT_TYPES].join(', ')}`);
        const count = input.count === undefined ? 1 : Number(input.count);
        if (!Number.isInteger(count) || count < 1) return bad('count must be a positive whole number');
        const fault = { type, remaining: count, path: typeof input.path === 'string' && input.path ? input.path : '/', stallMs: Number(input.stallMs) > 0 ? Number(input.stallMs) : 30000 };
        if (typeof input.match === 'string' && input.match) fault.match = input.match;
        if (type === 'cut') {
          const fraction = input.fraction === undefined ? 0.5 : Number(input.fraction);
          if (!(fraction > 0 && fraction < 1)) return bad('fraction must lie between 0 and 1');
          fault.fraction = fraction;
        }
        if (type === 'large') {
          const bytes = input.bytes === undefined ? 64 * 1024 * 1024 : Number(input.bytes);
          if (!Number.isSafeInteger(bytes) || bytes < 1) return bad('bytes must be a positive whole number');
          fault.bytes = bytes;
          fault.chunked = input.chunked === true;
        }
        if (storeName) fault.store = store.name.toLowerCase();
        this.faults.push(fault);
        return ok({ faults: this.faults });
      }
      case 'DELETE /__emulator/fault':
        this.faults = [];
        return ok({ faults: [] });
      case 'GET /__emulator/requests': {
        const prefix = url.searchParams.get('path') || '';
        return ok({ requests: this.requests.filter((r) => r.path.startsWith(prefix) && (!storeName || r.store === store.name)) });
      }
      case 'DELETE /__emulator/requests':
        this.requests = [];
        return ok({ requests: [] });
      case 'GET /__emulator/analytics':
        return ok({ hits: this.maker.analytics });
      case 'DELETE /__emulator/analytics':
        this.maker.analytics = [];
        return ok({ hits: [] });
      case 'POST /__emulator/bucket':
        store.bucket.set({ available: input.available, size: input.maximum, rate: input.restoreRate });
        return ok({ bucket: store.bucket.status() });
      case 'POST /__emulator/bulk': {
        const problem = store.bulk.forceNext(input);
        if (problem) return bad(problem);
        return ok({ next: store.bulk.nextOutcome });
      }
      case 'POST /__emulator/maker':
        this.maker.configure(input);
        return ok({ latestVersion: this.maker.latestVersion, updateError: this.maker.updateError });
      default:
        return send(req, res, jsonReply(404, { error: `no control route ${route}` }));
    }
  }

  storeList() {
    return [...this.stores.values()].map((st) => st.info(this));
  }

  counts(store = this.primary) {
    const c = store.catalog;
    return {
      products: c.products.size, variants: c.variants.size, collections: c.collections.size, locations: c.locations.size,
      inventoryItems: c.items.size, inventoryLevels: c.levels.size, media: c.media.size,
    };
  }
}

function listen(server, port, host) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => { server.off('error', reject); resolve(); });
  });
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > MAX_BODY) { resolve(null); req.destroy(); return; }
      chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function jsonReply(status, value) {
  return { status, headers: { 'Content-Type': 'application/json; charset=utf-8' }, body: JSON.stringify(value) };
}

function notFound() {
  return jsonReply(404, { errors: 'Not Found' });
}

// The reply's body as it goes on the wire (compressed when the client takes it) and its headers.
function wire(req, reply) {
  let body = typeof reply.body === 'string' ? Buffer.from(reply.body, 'utf8') : reply.body || Buffer.alloc(0);
  const headers = { ...reply.headers };
  const accepts = /\bgzip\b/i.test(String(req.headers['accept-encoding'] || ''));
  if (accepts && body.length > 512 && /json|html|text|xml/.test(String(headers['Content-Type'] || ''))) {
    body = zlib.gzipSync(body);
    headers['Content-Encoding'] = 'gzip';
  }
  headers['Content-Length'] = body.length;
  return { body, headers };
}

function send(req, res, reply) {
  const { body, headers } = wire(req, reply);
  res.writeHead(reply.status, headers);
  res.end(req.method === 'HEAD' ? undefined : body);
}

// The whole reply's length announced, the first part of its body sent, then the connection
// closed: what a server or proxy that breaks off mid-transfer leaves.
function sendCut(req, res, reply, fraction) {
  const { body, headers } = wire(req, reply);
  res.writeHead(reply.status, headers);
  const part = Math.min(Math.floor(body.length * fraction), Math.max(body.length - 1, 0));
  if (req.method === 'HEAD' || part === 0) { res.destroy(); return; }
  res.write(body.subarray(0, part), () => res.destroy());
}

// A picture of the size asked for, far past any real product picture: a small real PNG, then
// filler, streamed block by block (its length announced unless chunked) until the client stops.
function sendLarge(req, res, bytes, chunked) {
  const headers = { 'Content-Type': 'image/png' };
  if (!chunked) headers['Content-Length'] = bytes;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') { res.end(); return; }
  const head = png(64, 64, 'large');
  const filler = Buffer.alloc(LARGE_BLOCK);
  let sent = 0;
  let closed = false;
  res.on('close', () => { closed = true; });
  const pump = () => {
    while (!closed && sent < bytes) {
      const source = sent < head.length ? head.subarray(sent) : filler;
      const piece = source.subarray(0, Math.min(source.length, bytes - sent));
      sent += piece.length;
      if (!res.write(piece)) { res.once('drain', pump); return; }
    }
    if (!closed) res.end();
  };
  pump();
}

module.exports = { Emulator, DEFAULTS };
