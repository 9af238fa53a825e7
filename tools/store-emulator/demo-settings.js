#!/usr/bin/env node
'use strict';
// Writes the demo's portable data root: "settings.dat" with the emulator store's connection
// (ApiKey and ApiPass encrypted as the program stores them) and "Tillora.ini" with the admin
// domain, the CA file and the maker's and analytics addresses of the running emulator.
//
//   node demo-settings.js --ready READY.json --appdata DIR [--config-name NAME]
//        [--key-text TEXT] [--iv-text TEXT]

const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const DEFAULT_KEY_TEXT = 'lk_Dovre';
const DEFAULT_IV_TEXT = 'HARBOR_WILLOWS7Q';

// Windows-1252: the 0x80-0x9F block holds these characters; others outside Latin-1 become "?".
const CP1252_HIGH = '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
  '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';

function cp1252(text) {
  const out = [];
  for (const ch of String(text)) {
    const c = ch.codePointAt(0);
    const high = CP1252_HIGH.indexOf(ch);
    if (c < 0x80 || (c >= 0xa0 && c <= 0xff)) out.push(c);
    else if (high >= 0) out.push(0x80 + high);
    else out.push(0x3f);
  }
  return Buffer.from(out);
}

// Zero-padded to a whole number of blocks; an empty text is one block of zeros.
function padded(text, block) {
  const bytes = cp1252(text);
  const size = bytes.length === 0 ? block : Math.ceil(bytes.length / block) * block;
  const out = Buffer.alloc(size);
  bytes.copy(out);
  return out;
}

function encrypt(text, keyText, ivText) {
  const keyBytes = padded(keyText, 32);
  const chars = [...keyText].length;
  const bits = chars <= 16 ? 128 : chars <= 24 ? 192 : 256;
  const key = keyBytes.subarray(0, bits / 8);
  const iv = padded(ivText, 16).subarray(0, 16);
  const cipher = crypto.createCipheriv(`aes-${bits}-cbc`, key, iv);
  cipher.setAutoPadding(false);
  const result = Buffer.concat([cipher.update(padded(text, 16)), cipher.final()]).toString('base64');
  keyBytes.fill(0);
  return result;
}

// JSON with every character below 32 or above 127 written as a \u escape (DEL stays).
function asciiJson(value) {
  if (typeof value === 'string') {
    return `"${value.replace(/[\\"\u0000-\u001f\u0080-\uffff]/g, (ch) => {
      if (ch === '\\' || ch === '"') return `\\${ch}`;
      return `\\u${ch.charCodeAt(0).toString(16).padStart(4, '0')}`;
    })}"`;
  }
  if (Array.isArray(value)) return `[${value.map(asciiJson).join(',')}]`;
  if (value && typeof value === 'object') {
    return `{${Object.entries(value).map(([k, v]) => `${asciiJson(k)}:${asciiJson(v)}`).join(',')}}`;
  }
  return JSON.stringify(value);
}

function writeAtomic(file, text, mode) {
  const tmp = `${file}.tmp-${process.pid}`;
  fs.writeFileSync(tmp, text, { mode });
  fs.chmodSync(tmp, mode);
  fs.renameSync(tmp, file);
}

function main() {
  const args = {};
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new Error(`bad argument ${argv[i]}`);
    args[argv[i].slice(2)] = argv[i + 1];
  }
  if (!args.ready || !args.appdata) throw new Error('usage: demo-settings.js --ready READY.json --appdata DIR');
  const ready = JSON.parse(fs.readFileSync(args.ready, 'utf8').split('\n')[0]);
  const keyText = args['key-text'] || DEFAULT_KEY_TEXT;
  const ivText = args['iv-text'] || DEFAULT_IV_TEXT;
  const configName = args['config-name'] || 'Demo store';
  fs.mkdirSync(args.appdata, { recursive: true });

  const settingsFile = path.join(args.appdata, 'settings.dat');
  let list = [];
  if (fs.existsSync(settingsFile)) {
    try {
      const old = JSON.parse(fs.readFileSync(settingsFile, 'utf8').replace(/^\ufeff/, ''));
      if (Array.isArray(old.ConfigList)) list = old.ConfigList.filter((c) => String(c.ConfigName).toLowerCase() !== configName.toLowerCase());
    } catch (_) { list = []; }
  }
  list.unshift({
    ConfigName: configName,
    StoreName: ready.storeName,
    ApiKey: encrypt('emulator-demo-api-key', keyText, ivText),
    ApiPass: encrypt(ready.token, keyText, ivText),
    ShowIDs: false,
  });
  writeAtomic(settingsFile, asciiJson({ ActiveConfig: configName, ConfigList: list }), 0o600);

  const ini = [
    '[Store]',
    `AdminDomain=${ready.adminDomain}`,
    '',
    '[Http]',
    `CAFile=${ready.caFile}`,
    '',
    '[Web]',
    `ProductUrl=${ready.productUrl}`,
    `CompanyUrl=${ready.productUrl}/`,
    `UpdateServiceUrl=${ready.updateServiceUrl}`,
    `InstallerDownloadUrl=${ready.installerUrl}`,
    '',
    '[Update]',
    `SignaturePublicKey=${ready.signingPublicKey}`,
    '',
    '[Analytics]',
    `Host=${ready.analyticsHost}`,
    'MeasurementID=G-EMULATOR01',
    'ApiSecret=emulator_demo_secret_1',
    'TrackID=UA-000000-1',
    '',
  ].join('\n');
  writeAtomic(path.join(args.appdata, 'Tillora.ini'), ini, 0o600);
  process.stdout.write(`demo settings written to ${args.appdata}\n`);
}

if (require.main === module) {
  try { main(); } catch (e) { process.stderr.write(`demo-settings: ${e.message}\n`); process.exit(1); }
}

module.exports = { encrypt, cp1252, asciiJson };
