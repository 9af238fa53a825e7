'use strict';
// Starts an emulator in this process on free loopback ports, with fast timings.

const http = require('http');
const https = require('https');
const fs = require('fs');
const { Emulator } = require('../src/emulator');

async function startEmulator(options = {}) {
  const emu = new Emulator({ products: 30, seed: 7, bulkDelayMs: 60, mediaUploadedMs: 40, mediaProcessingMs: 40, jobDelayMs: 20, ...options });
  const ready = await emu.start();
  const ca = fs.readFileSync(ready.caFile);

  function request({ method = 'POST', path = '/', host, body, headers = {}, secure = false }) {
    return new Promise((resolve, reject) => {
      const port = secure ? ready.httpsPort : ready.httpPort;
      const lib = secure ? https : http;
      const data = body === undefined ? undefined : Buffer.isBuffer(body) ? body : Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
      const req = lib.request({
        host: '127.0.0.1', port, method, path, ca, servername: host ? host.split(':')[0] : 'localhost',
        headers: { Host: host || `127.0.0.1:${port}`, ...(data ? { 'Content-Length': data.length } : {}), ...headers },
      }, (res) => {
        const chunks = [];
        res.on('error', reject);
        res.on('aborted', () => reject(Object.assign(new Error('aborted'), { code: 'ECONNRESET' })));
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          const raw = Buffer.concat(chunks);
          let json;
          try { json = JSON.parse(raw.toString('utf8')); } catch (_) { json = undefined; }
          resolve({ status: res.statusCode, headers: res.headers, raw, text: raw.toString('utf8'), json });
        });
      });
      req.on('error', reject);
      if (data) req.write(data);
      req.end();
    });
  }

  async function gql(query, variables, opts = {}) {
    const body = variables === undefined ? { query } : { query, variables };
    const res = await request({
      path: '/admin/api/2023-04/graphql.json', body,
      headers: { 'Content-Type': 'application/json', 'X-Shopify-Access-Token': opts.token ?? emu.token }, ...opts,
    });
    return res.json;
  }

  async function control(method, path, body) {
    const res = await request({ method, path: `/__emulator/${path}`, body, headers: body ? { 'Content-Type': 'application/json' } : {} });
    return res.json;
  }

  async function download(url) {
    const u = new URL(url);
    return request({ method: 'GET', path: u.pathname + u.search, host: u.host, secure: u.protocol === 'https:' });
  }

  return { emu, ready, request, gql, control, download, stop: () => emu.stop() };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(fn, { timeoutMs = 3000, stepMs = 20 } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error('condition not met in time');
    await sleep(stepMs);
  }
}

module.exports = { startEmulator, sleep, waitFor };
