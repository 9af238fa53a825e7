'use strict';
// Bulk operations: one query and one mutation at a time, moving CREATED -> RUNNING ->
// COMPLETED on reads as time passes; the result is a JSONL file served by the emulator.

const fs = require('fs');
const path = require('path');
const { parse, validate, specifiedRules, Kind, getNamedType } = require('graphql');
const { iso } = require('./catalog');
const { runGraphQL, isConnectionType, operationOf } = require('./api');
const { rubyValidationError, rubyParseError } = require('./errors');

const FINISHED = new Set(['COMPLETED', 'CANCELED', 'FAILED', 'EXPIRED']);
// Outcomes a test can ask for (POST /__emulator/bulk) and the error codes of a failure.
const FORCED = new Set(['FAILED', 'CANCELED', 'EXPIRED']);
const ERROR_CODES = new Set(['ACCESS_DENIED', 'INTERNAL_SERVER_ERROR', 'TIMEOUT']);
const NOT_IN_BULK = new Set(['bulkOperationRunQuery', 'bulkOperationRunMutation', 'bulkOperationCancel', 'stagedUploadsCreate']);

class BulkOperations {
  constructor(emu) {
    this.emu = emu;
    this.ops = new Map();
    this.nextOutcome = null;
  }

  reset() { this.ops.clear(); this.nextOutcome = null; }

  // The next operation created (of that type, when given) ends with this outcome instead of
  // COMPLETED. Returns an error text for a request it cannot take.
  forceNext({ next, errorCode, type }) {
    if (next === null || next === undefined) { this.nextOutcome = null; return null; }
    if (!FORCED.has(next)) return `next must be one of ${[...FORCED].join(', ')}`;
    if (errorCode !== undefined && errorCode !== null && (next !== 'FAILED' || !ERROR_CODES.has(errorCode))) {
      return `errorCode goes with FAILED and must be one of ${[...ERROR_CODES].join(', ')}`;
    }
    if (type !== undefined && type !== 'QUERY' && type !== 'MUTATION') return 'type must be QUERY or MUTATION';
    this.nextOutcome = { status: next, errorCode: next === 'FAILED' ? errorCode || 'INTERNAL_SERVER_ERROR' : null, type: type || null };
    return null;
  }

  latest(type) {
    let found = null;
    for (const op of this.ops.values()) if (op.type === type) found = op;
    return found;
  }

  // Moves an operation on according to the time since it was created.
  advance(op) {
    if (FINISHED.has(op.status)) return op;
    const age = this.emu.clock() - op.createdMs;
    const delay = this.emu.options.bulkDelayMs;
    if (op.status === 'CANCELING') {
      if (this.emu.clock() - op.cancelMs >= Math.min(50, delay)) { op.status = 'CANCELED'; op.completedAt = iso(this.emu.clock()); }
      return op;
    }
    if (op.status === 'CREATED' && age >= delay / 3) op.status = 'RUNNING';
    if (op.status === 'RUNNING' && age >= delay) {
      if (op.forced) this.endForced(op);
      else this.finish(op);
    }
    return op;
  }

  // A failed or cancelled operation changes nothing; an expired one ran, but its result is gone.
  endForced(op) {
    if (op.forced.status === 'EXPIRED') this.finish(op);
    op.status = op.forced.status;
    op.errorCode = op.forced.errorCode;
    op.url = null;
    op.completedAt = iso(this.emu.clock());
  }

  view(ctx, id) {
    const op = this.ops.get(Number(id));
    if (!op) return null;
    this.advance(op);
    return {
      __typename: 'BulkOperation',
      id: `gid://shopify/BulkOperation/${op.id}`,
      status: op.status,
      type: op.type,
      errorCode: op.errorCode,
      createdAt: op.createdAt,
      completedAt: op.completedAt,
      objectCount: String(op.objectCount),
      rootObjectCount: String(op.rootObjectCount),
      fileSize: op.status === 'COMPLETED' && op.url ? String(op.fileSize) : null,
      url: op.status === 'COMPLETED' ? op.url : null,
      partialDataUrl: null,
      query: op.query,
    };
  }

  current(ctx, type) {
    const op = this.latest(type || 'QUERY');
    return op ? this.view(ctx, op.id) : null;
  }

  busy(type) {
    const op = this.latest(type);
    return op && !FINISHED.has(this.advance(op).status) ? op : null;
  }

  create(ctx, type, query, extra) {
    // Numbered across the stores, so result files and IDs never meet.
    const id = this.emu.nextBulkId();
    const now = this.emu.clock();
    const op = {
      id, type, query, status: 'CREATED', errorCode: null, createdMs: now, createdAt: iso(now), completedAt: null,
      objectCount: 0, rootObjectCount: 0, fileSize: 0, url: null, base: ctx.base, storeName: ctx.storeName, ...extra,
    };
    if (this.nextOutcome && (!this.nextOutcome.type || this.nextOutcome.type === type)) {
      op.forced = this.nextOutcome;
      this.nextOutcome = null;
    }
    this.ops.set(id, op);
    return op;
  }

  runQuery(ctx, query) {
    const running = this.busy('QUERY');
    if (running) {
      return { bulkOperation: null, userErrors: [{ field: null, message: `A bulk query operation for this app and shop is already in progress: gid://shopify/BulkOperation/${running.id}.` }] };
    }
    const problem = this.checkQuery(query);
    if (problem) return { bulkOperation: null, userErrors: [{ field: ['query'], message: problem }] };
    const op = this.create(ctx, 'QUERY', query, {});
    return { bulkOperation: this.view(ctx, op.id), userErrors: [] };
  }

  checkQuery(query) {
    let document;
    try { document = parse(query); } catch (e) { return `Invalid bulk query: ${rubyParseError(e, query).message}`; }
    const errors = validate(this.emu.schema, document, specifiedRules);
    if (errors.length) return `Invalid bulk query: ${rubyValidationError(errors[0], document, () => null).message}`;
    const op = operationOf(document, undefined);
    if (!op || op.operation !== 'query') return 'Invalid bulk query: the document must hold one query operation.';
    if (!hasConnection(this.emu.schema, document, op.selectionSet, this.emu.schema.getQueryType())) {
      return 'Bulk queries must contain at least one connection.';
    }
    return null;
  }

  runMutation(ctx, args) {
    const running = this.busy('MUTATION');
    if (running) {
      return { bulkOperation: null, userErrors: [{ field: null, message: `A bulk mutation operation for this app and shop is already in progress: gid://shopify/BulkOperation/${running.id}.`, code: 'OPERATION_IN_PROGRESS' }] };
    }
    const file = this.emu.staged.fileFor(args.stagedUploadPath);
    if (!file) {
      return { bulkOperation: null, userErrors: [{ field: ['stagedUploadPath'], message: "The JSONL file could not be found. Try uploading the file again, and check that you've entered the URL correctly for the stagedUploadPath mutation argument.", code: 'NO_SUCH_FILE' }] };
    }
    const problem = this.checkMutation(args.mutation);
    if (problem) return { bulkOperation: null, userErrors: [{ field: ['mutation'], message: problem, code: 'INVALID_MUTATION' }] };
    const lines = [];
    for (const raw of file.toString('utf8').split(/\r?\n/)) {
      if (!raw.trim()) continue;
      let value;
      try { value = JSON.parse(raw); } catch (_) { value = null; }
      if (!value || typeof value !== 'object' || Array.isArray(value)) {
        return { bulkOperation: null, userErrors: [{ field: ['stagedUploadPath'], message: 'Unexpected file structure - expected JSONL', code: 'INVALID_STAGED_UPLOAD_FILE' }] };
      }
      lines.push(value);
    }
    const op = this.create(ctx, 'MUTATION', args.mutation, { lines, clientIdentifier: args.clientIdentifier || null });
    return { bulkOperation: this.view(ctx, op.id), userErrors: [] };
  }

  checkMutation(text) {
    let document;
    try { document = parse(text); } catch (e) { return `Invalid mutation: ${rubyParseError(e, text).message}`; }
    const errors = validate(this.emu.schema, document, specifiedRules);
    if (errors.length) return `Invalid mutation: ${rubyValidationError(errors[0], document, () => null).message}`;
    const ops = document.definitions.filter((d) => d.kind === Kind.OPERATION_DEFINITION);
    if (ops.length !== 1 || ops[0].operation !== 'mutation') return 'Invalid mutation: the document must hold one mutation operation.';
    const fields = ops[0].selectionSet.selections.filter((s) => s.kind === Kind.FIELD);
    if (fields.length !== 1) return 'Invalid mutation: the mutation must have exactly one top-level field.';
    if (NOT_IN_BULK.has(fields[0].name.value)) return `Invalid mutation: ${fields[0].name.value} is not supported in bulk mutations.`;
    return null;
  }

  cancel(ctx, id) {
    const ref = /BulkOperation\/(\d+)$/.exec(String(id || ''));
    const op = ref && this.ops.get(Number(ref[1]));
    if (!op) return { bulkOperation: null, userErrors: [{ field: ['id'], message: 'Bulk operation does not exist' }] };
    this.advance(op);
    if (FINISHED.has(op.status)) {
      return { bulkOperation: this.view(ctx, op.id), userErrors: [{ field: null, message: `A bulk operation cannot be canceled when it is ${op.status.toLowerCase()}` }] };
    }
    op.status = 'CANCELING';
    op.cancelMs = this.emu.clock();
    return { bulkOperation: this.view(ctx, op.id), userErrors: [] };
  }

  finish(op) {
    const ctx = this.emu.context({ base: op.base, storeName: op.storeName, bulk: true });
    const out = [];
    let roots = 0;
    try {
      if (op.type === 'QUERY') {
        const reply = runGraphQL(this.emu, ctx, { query: op.query }, { limits: false });
        if (reply.errors && !reply.data) throw new Error(reply.errors[0].message);
        roots = flatten(reply.data || {}, out);
      } else {
        op.lines.forEach((variables, i) => {
          const reply = runGraphQL(this.emu, this.emu.context({ base: op.base, storeName: op.storeName }), { query: op.query, variables }, { limits: false });
          const line = {};
          if (reply.data !== undefined) line.data = reply.data;
          if (reply.errors) line.errors = reply.errors;
          line.__lineNumber = i;
          out.push(line);
        });
        roots = out.length;
      }
    } catch (e) {
      this.emu.logError(e);
      op.status = 'FAILED';
      op.errorCode = 'INTERNAL_SERVER_ERROR';
      op.completedAt = iso(this.emu.clock());
      return;
    }
    const text = out.map((l) => JSON.stringify(l)).join('\n') + (out.length ? '\n' : '');
    op.objectCount = out.length;
    op.rootObjectCount = roots;
    op.fileSize = Buffer.byteLength(text);
    if (out.length) {
      const name = `bulk-${op.id}-${op.type.toLowerCase()}.jsonl`;
      fs.writeFileSync(path.join(this.emu.filesDir, name), text);
      op.url = `${op.base}/__files/${name}?response-content-type=application%2Fjsonl&X-Goog-Algorithm=GOOG4-RSA-SHA256&X-Goog-Expires=604800&X-Goog-Signature=${op.id.toString(16)}`;
    }
    op.status = 'COMPLETED';
    op.completedAt = iso(this.emu.clock());
  }
}

function hasConnection(schema, document, selectionSet, type) {
  const fragments = Object.fromEntries(document.definitions.filter((d) => d.kind === Kind.FRAGMENT_DEFINITION).map((d) => [d.name.value, d]));
  const seen = new Set();
  const walk = (set, t) => {
    if (!set || !t || !t.getFields) return false;
    for (const sel of set.selections) {
      if (sel.kind === Kind.FIELD) {
        const def = t.getFields()[sel.name.value];
        if (!def) continue;
        const named = getNamedType(def.type);
        if (isConnectionType(named)) return true;
        if (walk(sel.selectionSet, named)) return true;
      } else if (sel.kind === Kind.INLINE_FRAGMENT) {
        if (walk(sel.selectionSet, sel.typeCondition ? schema.getType(sel.typeCondition.name.value) : t)) return true;
      } else if (sel.kind === Kind.FRAGMENT_SPREAD && fragments[sel.name.value] && !seen.has(sel.name.value)) {
        seen.add(sel.name.value);
        const f = fragments[sel.name.value];
        if (walk(f.selectionSet, schema.getType(f.typeCondition.name.value))) return true;
      }
    }
    return false;
  };
  return walk(selectionSet, type);
}

function isConnectionValue(v) {
  return v && typeof v === 'object' && !Array.isArray(v) &&
    ((Array.isArray(v.edges) && v.edges.every((e) => e && typeof e === 'object' && 'node' in e)) || Array.isArray(v.nodes)) &&
    Object.keys(v).every((k) => k === 'edges' || k === 'nodes' || k === 'pageInfo');
}

function connectionNodes(v) {
  if (Array.isArray(v.edges)) return v.edges.map((e) => e.node);
  return v.nodes;
}

// One line per node; nested connections become lines of their own with __parentId, other
// nested objects stay inline. Returns the number of root lines.
function flatten(data, out) {
  let roots = 0;
  const emit = (node, parentId) => {
    if (!node || typeof node !== 'object') return;
    const line = {};
    const children = [];
    for (const [k, v] of Object.entries(node)) {
      if (isConnectionValue(v)) children.push(v);
      else line[k] = v;
    }
    if (parentId) line.__parentId = parentId;
    out.push(line);
    for (const c of children) for (const child of connectionNodes(c)) emit(child, node.id);
  };
  for (const value of Object.values(data)) {
    if (isConnectionValue(value)) {
      for (const n of connectionNodes(value)) { emit(n, null); roots++; }
    } else if (value && typeof value === 'object') {
      emit(value, null);
      roots++;
    }
  }
  return roots;
}

module.exports = { BulkOperations, flatten };
