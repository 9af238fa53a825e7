#!/usr/bin/env node
'use strict';
// Command line of the store emulator. Prints one JSON line when it is ready and stops
// cleanly on SIGTERM or SIGINT. See README.md for the options and the control API.

const { Emulator } = require('./src/emulator');

const OPTIONS = {
  '--http-port': ['httpPort', 'int'],
  '--https-port': ['httpsPort', 'int'],
  '--products': ['products', 'int'],
  '--seed': ['seed', 'int'],
  '--dir': ['dir', 'text'],
  '--token': ['token', 'text'],
  '--store': ['storeName', 'text'],
  '--bucket-size': ['bucketSize', 'number'],
  '--restore-rate': ['restoreRate', 'number'],
  '--bulk-delay-ms': ['bulkDelayMs', 'int'],
  '--media-uploaded-ms': ['mediaUploadedMs', 'int'],
  '--media-processing-ms': ['mediaProcessingMs', 'int'],
  '--job-delay-ms': ['jobDelayMs', 'int'],
  '--latest-version': ['latestVersion', 'text'],
  '--installer': ['installer', 'text'],
};

function usage(message) {
  if (message) process.stderr.write(`store-emulator: ${message}\n`);
  process.stderr.write(`usage: node tools/store-emulator ${Object.keys(OPTIONS).map((o) => `[${o} VALUE]`).join(' ')}\n`);
  process.exit(2);
}

function parseArgs(argv) {
  const out = {};
  for (let i = 0; i < argv.length; i++) {
    let arg = argv[i];
    let value;
    const eq = arg.indexOf('=');
    if (eq > 0) { value = arg.slice(eq + 1); arg = arg.slice(0, eq); }
    if (arg === '--help' || arg === '-h') usage();
    const known = OPTIONS[arg];
    if (!known) usage(`unknown option ${arg}`);
    if (value === undefined) value = argv[++i];
    if (value === undefined) usage(`${arg} needs a value`);
    const [key, kind] = known;
    if (kind === 'int') {
      if (!/^\d+$/.test(value)) usage(`${arg} needs a whole number`);
      out[key] = Number(value);
    } else if (kind === 'number') {
      const n = Number(value);
      if (!Number.isFinite(n) || n <= 0) usage(`${arg} needs a positive number`);
      out[key] = n;
    } else {
      out[key] = value;
    }
  }
  if (out.storeName !== undefined && !/^[A-Za-z0-9-]+$/.test(out.storeName)) usage('--store must be one DNS label');
  return out;
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  options.log = process.env.STORE_EMULATOR_LOG || '';
  const emu = new Emulator(options);
  let stopping = false;
  const stop = async () => {
    if (stopping) return;
    stopping = true;
    try { await emu.stop(); } catch (e) { process.stderr.write(`store-emulator: ${e.message}\n`); }
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  try {
    const ready = await emu.start();
    process.stdout.write(`${JSON.stringify(ready)}\n`);
  } catch (e) {
    process.stderr.write(`store-emulator: cannot start: ${e.message}\n`);
    try { await emu.stop(); } catch (_) { /* nothing more to do */ }
    process.exit(1);
  }
}

main();
