'use strict';
// The maker's web endpoints (help and FAQ redirector, agreement pages, news, the update
// service with its "|" replies and the signed installer download) and the analytics
// collector, which records every hit it receives.

const crypto = require('crypto');

const AGREEMENTS = {
  get_license_agreement_page: ['License Agreement', 'This is the licence agreement of the demo build.<br/> You may use the program to look after your own store.<p>The program comes without any warranty.</p>'],
  get_service_agreement_page: ['Service Level Agreement', 'The demo service is offered as it is.<br/> No response times are promised.<p>Support is given by e-mail.</p>'],
  get_privacy_policy_page: ['Privacy Policy', 'The program sends anonymous usage statistics.<br/> No store data leaves your computer.<p>You can turn statistics off at any time.</p>'],
};

function page(title, body) {
  return `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${title}</title></head><body><h1>${title}</h1>${body}</body></html>`;
}

function versionParts(text) {
  return String(text || '').split(/[.,:]/).map((x) => parseInt(x, 10) || 0).concat([0, 0, 0, 0]).slice(0, 4);
}

function newer(a, b) {
  const x = versionParts(a);
  const y = versionParts(b);
  for (let i = 0; i < 4; i++) if (x[i] !== y[i]) return x[i] > y[i];
  return false;
}

class Maker {
  constructor(emu) {
    this.emu = emu;
    this.latestVersion = emu.options.latestVersion;
    this.releaseNote = '<h2>What is new</h2><p>Faster catalogue loading and a fresh look.</p>';
    this.updateError = '';
    this.tamperInstaller = false;
    this.analytics = [];
    const { privateKey, publicKey } = crypto.generateKeyPairSync('rsa', { modulusLength: 2048 });
    this.privateKey = privateKey;
    this.publicKeyPem = publicKey.export({ type: 'spki', format: 'pem' });
  }

  setInstaller(bytes) {
    this.installer = bytes;
    this.installerSignature = crypto.sign('sha256', bytes, this.privateKey);
    this.installerHash = crypto.createHash('sha256').update(bytes).digest('hex');
  }

  configure(body) {
    if (typeof body.latestVersion === 'string') this.latestVersion = body.latestVersion;
    if (typeof body.releaseNote === 'string') this.releaseNote = body.releaseNote;
    if (typeof body.updateError === 'string') this.updateError = body.updateError;
    if (typeof body.tamperInstaller === 'boolean') this.tamperInstaller = body.tamperInstaller;
  }

  // The installer as served: with tamperInstaller, one byte past the ELF header is changed after
  // signing, so the file still looks like a program but its signature no longer fits.
  servedInstaller() {
    if (!this.tamperInstaller) return this.installer;
    const copy = Buffer.from(this.installer);
    const at = Math.min(copy.length - 1, 64);
    copy[at] ^= 0xff;
    return copy;
  }

  text(status, body, type = 'text/plain; charset=utf-8') {
    return { status, headers: { 'Content-Type': type }, body };
  }

  // Returns a reply for the maker's paths, or null when the path is not one of them.
  handle(req, url, base) {
    const p = url.pathname;
    const q = url.searchParams;
    if (p === '/maker' || p === '/maker/') return this.text(200, page('Orbisk', '<p>Tools for merchants.</p>'), 'text/html; charset=utf-8');
    if (p === '/maker/kd_redirector.php') return this.redirector(q, base);
    if (/^\/maker\/help\/[A-Za-z0-9_.-]+\.html$/.test(p)) {
      return this.text(200, page('Help', `<p>Help on ${p.slice(12, -5)}.</p>`), 'text/html; charset=utf-8');
    }
    if (p === '/maker/faq.html') return this.text(200, page('Frequently asked questions', '<p>How do I connect my store? Open Settings.</p>'), 'text/html; charset=utf-8');
    if (p === '/maker/news.html') return this.text(200, page('News', '<p>Version news and specials.</p>'), 'text/html; charset=utf-8');
    if (p === '/maker/update.php') return this.updateService(req, q);
    if (p === '/maker/update.php.sig') return this.signature(q);
    if (p === '/maker/download/tillora-installer') return this.download(req);
    if (p === '/maker/download/tillora-installer.sig') return this.signature(q);
    return null;
  }

  redirector(q, base) {
    const action = q.get('action') || '';
    if (!q.get('product_code')) return this.text(400, 'error|Missing parameter: product_code');
    const tag = q.get('tag') || 'index';
    const safeTag = tag.replace(/[^A-Za-z0-9_.-]/g, '_');
    const go = (location) => ({ status: 302, headers: { Location: location, 'Content-Type': 'text/plain' }, body: '' });
    if (action === 'get_help') return go(`${base}/maker/help/${safeTag}.html`);
    if (action === 'get_faq') return go(`${base}/maker/faq.html#${encodeURIComponent(tag)}`);
    if (action === 'get_last_news') return go(`${base}/maker/news.html`);
    if (AGREEMENTS[action]) return this.text(200, AGREEMENTS[action][1]);
    return this.text(404, 'error|Unknown action');
  }

  updateService(req, q) {
    const code = q.get('product_code');
    const action = q.get('action');
    if (!code) return this.text(200, 'error|Missing parameter: product_code');
    if (action === 'check_new_version') {
      const version = q.get('version');
      if (!version) return this.text(200, 'error|Missing parameter: version');
      if (!newer(this.latestVersion, version)) return this.text(200, `0|no_update|${code}`);
      const note = Buffer.from(this.releaseNote, 'utf8').toString('base64');
      return this.text(200, `1|update|${code}|${this.latestVersion}|${this.installerHash}|${note}`);
    }
    if (action === 'get_update') return this.download(req);
    return this.text(200, 'error|Unknown action');
  }

  download(req) {
    if (req.method !== 'POST' && req.method !== 'GET') return this.text(405, 'error|Method not allowed');
    if (this.updateError) return this.text(200, `error|${this.updateError}`);
    return {
      status: 200,
      headers: { 'Content-Type': 'application/octet-stream', 'Content-Disposition': 'attachment; filename="tillora-setup"' },
      body: this.servedInstaller(),
    };
  }

  signature() {
    if (this.updateError) return this.text(404, 'error|No signature');
    return { status: 200, headers: { 'Content-Type': 'application/octet-stream' }, body: this.installerSignature };
  }

  // Analytics collection paths: GA4 events, GA4 page-view hits and the older protocol.
  collect(req, url, body) {
    const p = url.pathname;
    let protocol = null;
    if (p === '/mp/collect') protocol = 'ga4';
    else if (p === '/g/collect') protocol = 'ga4-hit';
    else if (p === '/collect') protocol = 'ua';
    if (!protocol) return null;
    const text = body.toString('utf8');
    const hit = { time: new Date(this.emu.clock()).toISOString(), protocol, method: req.method, query: Object.fromEntries(url.searchParams), body: text };
    if (protocol === 'ga4') { try { hit.json = JSON.parse(text); } catch (_) { hit.json = null; } }
    if (protocol === 'ua') hit.params = Object.fromEntries(new URLSearchParams(text || url.search.slice(1)));
    this.analytics.push(hit);
    if (this.analytics.length > 10000) this.analytics.shift();
    return { status: protocol === 'ua' ? 200 : 204, headers: { 'Content-Type': protocol === 'ua' ? 'image/gif' : 'text/plain' }, body: '' };
  }
}

module.exports = { Maker, newer };
