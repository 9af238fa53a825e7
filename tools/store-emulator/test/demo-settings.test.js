'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const crypto = require('crypto');
const { execFileSync } = require('child_process');
const { encrypt, asciiJson } = require('../demo-settings');

function decrypt(b64) {
  const key = Buffer.alloc(16);
  Buffer.from('lk_Dovre', 'latin1').copy(key);
  const d = crypto.createDecipheriv('aes-128-cbc', key, Buffer.from('HARBOR_WILLOWS7Q', 'latin1'));
  d.setAutoPadding(false);
  return Buffer.concat([d.update(Buffer.from(b64, 'base64')), d.final()]).toString('latin1').replace(/\0+$/, '');
}

test('secrets are encrypted in whole zero-padded blocks and read back', () => {
  assert.equal(encrypt('', 'lk_Dovre', 'HARBOR_WILLOWS7Q').length, 24);
  assert.equal(encrypt('a'.repeat(16), 'lk_Dovre', 'HARBOR_WILLOWS7Q').length, 24);
  assert.equal(encrypt('a'.repeat(17), 'lk_Dovre', 'HARBOR_WILLOWS7Q').length, 44);
  assert.equal(decrypt(encrypt('shpat_0123456789abcdef', 'lk_Dovre', 'HARBOR_WILLOWS7Q')), 'shpat_0123456789abcdef');
  assert.equal(decrypt(encrypt('Caf\u00e9 \u20ac', 'lk_Dovre', 'HARBOR_WILLOWS7Q')), 'Caf\u00e9 \u0080');
  assert.equal(asciiJson({ a: 'x\ny\u00e9' }), '{"a":"x\\u000ay\\u00e9"}');
});

test('the demo folder gets settings.dat and Tillora.ini for the running emulator', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-settings-'));
  const ready = { storeName: 'tillora-demo', token: 'shpat_abc', adminDomain: '.shop.localhost:4443', caFile: '/x/ca.crt', productUrl: 'https://localhost:4443/maker', updateServiceUrl: 'https://localhost:4443/maker/update.php', installerUrl: 'https://localhost:4443/maker/download/tillora-installer', analyticsHost: 'localhost:4443', signingPublicKey: '/x/key.pem' };
  fs.writeFileSync(path.join(dir, 'ready.json'), `${JSON.stringify(ready)}\n`);
  const appdata = path.join(dir, 'AppData');
  for (let run = 0; run < 2; run++) {
    execFileSync(process.execPath, [path.join(__dirname, '..', 'demo-settings.js'), '--ready', path.join(dir, 'ready.json'), '--appdata', appdata]);
  }
  const raw = fs.readFileSync(path.join(appdata, 'settings.dat'), 'utf8');
  const settings = JSON.parse(raw);
  assert.equal(settings.ActiveConfig, 'Demo store');
  assert.equal(settings.ConfigList.length, 1);
  assert.deepEqual(Object.keys(settings.ConfigList[0]), ['ConfigName', 'StoreName', 'ApiKey', 'ApiPass', 'ShowIDs']);
  assert.equal(decrypt(settings.ConfigList[0].ApiPass), 'shpat_abc');
  assert.ok(!raw.includes('shpat_abc'));
  assert.equal(fs.statSync(path.join(appdata, 'settings.dat')).mode & 0o077, 0);
  const ini = fs.readFileSync(path.join(appdata, 'Tillora.ini'), 'utf8');
  assert.match(ini, /^\[Store\]\nAdminDomain=\.shop\.localhost:4443$/m);
  assert.match(ini, /^CAFile=\/x\/ca\.crt$/m);
  assert.match(ini, /^Host=localhost:4443$/m);
});
