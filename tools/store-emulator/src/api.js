'use strict';
// One Admin API GraphQL request: parse, validate, check variables and page sizes, price the
// document, take the points from the leaky bucket, execute, and price what was returned.

const crypto = require('crypto');
const {
  parse, validate, execute, specifiedRules, GraphQLError, Kind, typeFromAST, coerceInputValue,
  getNamedType, isLeafType, isListType, isNonNullType, isAbstractType, isObjectType, defaultFieldResolver,
  getArgumentValues, getVariableValues, inspect,
} = require('graphql');
const { rubyValidationError, rubyParseError } = require('./errors');

const MAX_QUERY_COST = 1000;
const DOCS_RATE_LIMITS = 'https://shopify.dev/api/usage/rate-limits';

class Bucket {
  constructor({ size = 1000, rate = 50, clock = Date.now } = {}) {
    this.size = size;
    this.rate = rate;
    this.clock = clock;
    this.available = size;
    this.last = clock();
    this.spent = 0; // points charged less points refunded, for benchmarks
  }
  level() {
    const now = this.clock();
    this.available = Math.min(this.size, this.available + ((now - this.last) / 1000) * this.rate);
    this.last = now;
    return this.available;
  }
  take(points) { this.level(); this.available -= points; this.spent += points; }
  give(points) { this.level(); this.available = Math.min(this.size, this.available + points); this.spent -= points; }
  set({ available, size, rate }) {
    this.level();
    if (typeof size === 'number') this.size = size;
    if (typeof rate === 'number') this.rate = rate;
    if (typeof available === 'number') this.available = Math.min(this.size, available);
  }
  status() {
    return { maximumAvailable: this.size, currentlyAvailable: Math.max(0, Math.floor(this.level())), restoreRate: this.rate };
  }
}

function isConnectionType(type) {
  return isObjectType(type) && /Connection$/.test(type.name) && !!type.getFields().edges;
}

function operationOf(document, operationName) {
  const ops = document.definitions.filter((d) => d.kind === Kind.OPERATION_DEFINITION);
  if (operationName) return ops.find((o) => o.name && o.name.value === operationName) || null;
  return ops.length === 1 ? ops[0] : null;
}

function fragmentsOf(document) {
  const map = Object.create(null);
  for (const d of document.definitions) if (d.kind === Kind.FRAGMENT_DEFINITION) map[d.name.value] = d;
  return map;
}

// Walks a selection set in document order, calling visitField(fieldNode, fieldDef, parentType,
// path, conditionType) for every field, through fragments.
function walkSelections(schema, fragments, selectionSet, parentType, path, visitField, condition, seen = new Set()) {
  if (!selectionSet || !parentType) return;
  for (const sel of selectionSet.selections) {
    if (sel.kind === Kind.FIELD) {
      if (sel.name.value.startsWith('__')) continue;
      const def = parentType.getFields ? parentType.getFields()[sel.name.value] : null;
      if (!def) continue;
      visitField(sel, def, parentType, [...path, sel.alias ? sel.alias.value : sel.name.value], condition);
    } else if (sel.kind === Kind.INLINE_FRAGMENT) {
      const t = sel.typeCondition ? schema.getType(sel.typeCondition.name.value) : parentType;
      walkSelections(schema, fragments, sel.selectionSet, t, path, visitField, t !== parentType ? t : condition, seen);
    } else if (sel.kind === Kind.FRAGMENT_SPREAD) {
      const f = fragments[sel.name.value];
      if (!f || seen.has(f.name.value)) continue;
      const t = schema.getType(f.typeCondition.name.value);
      const next = new Set(seen);
      next.add(f.name.value);
      walkSelections(schema, fragments, f.selectionSet, t, path, visitField, t !== parentType ? t : condition, next);
    }
  }
}

// The static price of a selection: objects 1, scalars 0, connections 2 + size x node price,
// type-specific fragments of an interface priced as the dearest one.
function selectionCost(schema, fragments, selectionSet, parentType, vars) {
  let common = 0;
  const groups = new Map();
  walkSelections(schema, fragments, selectionSet, parentType, [], (node, def, ptype, path, condition) => {
    const c = fieldCost(schema, fragments, node, def, vars);
    const key = condition && isAbstractType(parentType) ? condition.name : null;
    if (key) groups.set(key, (groups.get(key) || 0) + c);
    else common += c;
  });
  let dearest = 0;
  for (const v of groups.values()) dearest = Math.max(dearest, v);
  return common + dearest;
}

function fieldCost(schema, fragments, node, def, vars) {
  const named = getNamedType(def.type);
  if (isLeafType(named)) return 0;
  if (isConnectionType(named)) {
    let args = {};
    try { args = getArgumentValues(def, node, vars); } catch (_) { args = {}; }
    const size = typeof args.first === 'number' ? args.first : typeof args.last === 'number' ? args.last : 0;
    let nodeCost = 0;
    walkSelections(schema, fragments, node.selectionSet, named, [], (n2, d2) => {
      if (d2.name === 'edges') {
        const edgeType = getNamedType(d2.type);
        walkSelections(schema, fragments, n2.selectionSet, edgeType, [], (n3, d3) => {
          if (d3.name === 'node') {
            const nt = getNamedType(d3.type);
            nodeCost = Math.max(nodeCost, isLeafType(nt) ? 0 : 1 + selectionCost(schema, fragments, n3.selectionSet, nt, vars));
          }
        });
      } else if (d2.name === 'nodes') {
        const nt = getNamedType(d2.type);
        nodeCost = Math.max(nodeCost, 1 + selectionCost(schema, fragments, n2.selectionSet, nt, vars));
      }
    });
    return 2 + Math.max(0, size) * nodeCost;
  }
  return 1 + selectionCost(schema, fragments, node.selectionSet, named, vars);
}

function requestedCost(schema, document, operation, vars) {
  const fragments = fragmentsOf(document);
  if (operation.operation === 'mutation') {
    let total = 0;
    walkSelections(schema, fragments, operation.selectionSet, schema.getMutationType(), [], () => { total += 10; });
    return total;
  }
  return selectionCost(schema, fragments, operation.selectionSet, schema.getQueryType(), vars);
}

// Connections must say how many records they want, and no more than 250.
function pageSizeErrors(schema, document, operation, vars) {
  const fragments = fragmentsOf(document);
  const errors = [];
  const root = operation.operation === 'mutation' ? schema.getMutationType() : schema.getQueryType();
  const visit = (selectionSet, type, path) => {
    walkSelections(schema, fragments, selectionSet, type, path, (node, def, ptype, fieldPath) => {
      const named = getNamedType(def.type);
      if (isConnectionType(named) && def.args.some((a) => a.name === 'first')) {
        let args = {};
        try { args = getArgumentValues(def, node, vars); } catch (_) { args = {}; }
        const locations = [{ line: node.loc.startToken.line, column: node.loc.startToken.column }];
        if (typeof args.first !== 'number' && typeof args.last !== 'number') {
          errors.push({ message: 'you must provide one of first or last', locations, path: fieldPath });
        }
        for (const which of ['first', 'last']) {
          if (typeof args[which] === 'number' && args[which] > 250) {
            errors.push({
              message: `${which} cannot exceed 250. To query larger amounts of data with fewer limits, bulk operations should be used instead.\nSee https://shopify.dev/api/usage/bulk-operations/queries for usage details.\n`,
              locations, path: fieldPath,
            });
          }
        }
      }
      if (!isLeafType(named)) visit(node.selectionSet, named, fieldPath);
    });
  };
  visit(operation.selectionSet, root, []);
  return errors;
}

function explain(err, type) {
  const msg = err.message;
  let r;
  if ((r = /^Field "([^"]+)" is not defined by type "([^"]+)"/.exec(msg))) return { extra: r[1], text: `Field is not defined on ${r[2]}` };
  if (/^Expected non-nullable type .* not to be null/.test(msg)) return { text: 'Expected value to not be null' };
  if ((r = /^Field "([^"]+)" of required type "[^"]+" was not provided/.exec(msg))) return { extra: r[1], text: 'Expected value to not be null' };
  if ((r = /^Value "([^"]*)" does not exist in "([^"]+)" enum/.exec(msg))) {
    return { text: `Expected "${r[1]}" to be one of: ${type.getValues().map((v) => v.name).join(', ')}` };
  }
  if (/cannot represent|Could not coerce|Expected type/.test(msg)) {
    return { text: `Could not coerce value ${JSON.stringify(err.invalidValue)} to ${type ? type.name : 'value'}` };
  }
  return { text: msg };
}

// Variables checked against their declared types, reported the way graphql-ruby words it.
function variableErrors(schema, operation, variables) {
  const errors = [];
  for (const def of operation.variableDefinitions || []) {
    const name = def.variable.name.value;
    const type = typeFromAST(schema, def.type);
    if (!type) continue;
    const value = variables ? variables[name] : undefined;
    const problems = [];
    if (value === undefined && !def.defaultValue) {
      if (isNonNullType(type)) problems.push({ path: [], explanation: 'Expected value to not be null' });
    } else if (value !== undefined) {
      coerceInputValue(value, type, (path, invalid, err) => {
        const leaf = getNamedType(type);
        const info = explain({ message: err.message, invalidValue: invalid }, findType(schema, err) || leaf);
        const p = [...path];
        if (info.extra) p.push(info.extra);
        problems.push({ path: p, explanation: info.text });
      });
    }
    if (problems.length) {
      const printedType = printType(def.type);
      const parts = problems.filter((p) => p.path.length).map((p) => `${p.path.join('.')} (${p.explanation})`);
      const message = `Variable $${name} of type ${printedType} was provided invalid value${parts.length ? ` for ${parts.join(', ')}` : ''}`;
      errors.push({
        message,
        locations: [{ line: def.loc.startToken.line, column: def.loc.startToken.column }],
        extensions: { value: value === undefined ? null : value, problems },
      });
    }
  }
  return errors;
}

function findType(schema, err) {
  const r = /in "([^"]+)" enum/.exec(err.message) || /^(\w+) cannot represent/.exec(err.message);
  return r ? schema.getType(r[1]) : null;
}

function printType(node) {
  if (node.kind === Kind.NON_NULL_TYPE) return `${printType(node.type)}!`;
  if (node.kind === Kind.LIST_TYPE) return `[${printType(node.type)}]`;
  return node.name.value;
}

function internalError() {
  const requestId = crypto.randomUUID();
  return {
    message: `Internal error. Looks like something went wrong on our end.\nRequest ID: ${requestId} (include this in support requests).`,
    extensions: { code: 'INTERNAL_SERVER_ERROR', requestId },
  };
}

function throttledReply(requested, bucket) {
  return {
    errors: [{ message: 'Throttled', extensions: { code: 'THROTTLED', documentation: DOCS_RATE_LIMITS } }],
    extensions: { cost: { requestedQueryCost: requested, actualQueryCost: null, throttleStatus: bucket.status() } },
  };
}

function argTypeResolver(schema, document) {
  // The printed type of an argument, for literal errors (found by field name anywhere).
  return (fieldNode, argNode) => {
    if (!fieldNode) return null;
    for (const t of Object.values(schema.getTypeMap())) {
      if (!isObjectType(t) || t.name.startsWith('__')) continue;
      const f = t.getFields()[fieldNode.name.value];
      const a = f && f.args.find((x) => x.name === argNode.name.value);
      if (a) return String(a.type);
    }
    return null;
  };
}

// The price of what execution really returned: counted as the resolvers run.
function costCountingResolver(counter) {
  return (source, args, ctx, info) => {
    const value = defaultFieldResolver(source, args, ctx, info);
    const parentName = info.parentType.name;
    if (info.parentType === info.schema.getMutationType()) {
      counter.total += 10;
      return value;
    }
    if (counter.mutation) return value;
    const named = getNamedType(info.returnType);
    if (isLeafType(named) || value === null || value === undefined) return value;
    if (/Connection$/.test(parentName)) {
      if (info.fieldName === 'nodes' && Array.isArray(value)) counter.total += value.length;
      return value;
    }
    if (/Edge$/.test(parentName)) {
      if (info.fieldName === 'node') counter.total += 1;
      return value;
    }
    if (isConnectionType(named)) { counter.total += 2; return value; }
    const listy = isListType(isNonNullType(info.returnType) ? info.returnType.ofType : info.returnType);
    if (listy) { if (value.length) counter.total += 1; return value; }
    counter.total += 1;
    return value;
  };
}

// Runs a document; `limits` false skips page-size, cost and bucket checks (bulk runs).
function runGraphQL(emu, ctx, { query, variables, operationName }, { limits = true } = {}) {
  const schema = emu.schema;
  const bucket = ctx.store.bucket;
  const costExt = (requested, actual) => ({ cost: { requestedQueryCost: requested, actualQueryCost: actual, throttleStatus: bucket.status() } });
  const charge = (points) => { bucket.take(Math.min(points, Math.max(0, bucket.level()))); };

  if (typeof query !== 'string' || !query.trim()) {
    return { errors: [{ message: 'No query string was present' }], extensions: limits ? costExt(0, 0) : undefined };
  }
  let document;
  try {
    document = parse(query);
  } catch (e) {
    return { errors: [rubyParseError(e, query)], extensions: limits ? costExt(0, 0) : undefined };
  }
  const operation = operationOf(document, operationName);
  const priced = () => {
    try { return operation ? requestedCost(schema, document, operation, variables || {}) : 0; } catch (_) { return 0; }
  };
  const vErrors = validate(schema, document, specifiedRules);
  if (vErrors.length) {
    const cost = priced();
    if (limits) charge(cost);
    const resolveArg = argTypeResolver(schema, document);
    return { errors: vErrors.map((e) => rubyValidationError(e, document, resolveArg)), extensions: limits ? costExt(cost, cost) : undefined };
  }
  if (!operation) {
    const message = operationName ? `No operation named "${operationName}"` : 'An operation name is required';
    return { errors: [{ message }], extensions: limits ? costExt(0, 0) : undefined };
  }
  if (variables !== undefined && variables !== null && (typeof variables !== 'object' || Array.isArray(variables))) {
    return { errors: [{ message: `Variables are invalid JSON: ${inspect(variables)}` }], extensions: limits ? costExt(0, 0) : undefined };
  }
  const varErrors = variableErrors(schema, operation, variables || {});
  if (varErrors.length) {
    return { errors: varErrors, extensions: limits ? costExt(0, 0) : undefined };
  }
  const coerced = getVariableValues(schema, operation.variableDefinitions || [], variables || {});
  const vars = coerced.coerced || {};
  const requested = requestedCost(schema, document, operation, vars);
  if (limits) {
    const sizeErrors = pageSizeErrors(schema, document, operation, vars);
    if (sizeErrors.length) {
      charge(requested);
      return { data: null, errors: sizeErrors, extensions: costExt(requested, requested) };
    }
    if (requested > MAX_QUERY_COST) {
      return {
        errors: [{
          message: `Query cost is ${requested}, which exceeds the single query max cost limit (${MAX_QUERY_COST}).\n\nSee https://shopify.dev/concepts/about-apis/rate-limits for more information on how the\ncost of a query is calculated.\n\nTo query larger amounts of data with fewer limits, bulk operations should be used instead.\nSee https://shopify.dev/api/usage/bulk-operations/queries for usage details.\n`,
          extensions: { code: 'MAX_COST_EXCEEDED', cost: requested, maxCost: MAX_QUERY_COST, documentation: DOCS_RATE_LIMITS },
        }],
      };
    }
    if (requested > bucket.level()) return throttledReply(requested, bucket);
    bucket.take(requested);
  }
  const counter = { total: 0, mutation: operation.operation === 'mutation' };
  let result;
  try {
    result = execute({
      schema, document, rootValue: emu.root, contextValue: ctx, variableValues: variables || {}, operationName,
      fieldResolver: costCountingResolver(counter),
    });
  } catch (e) {
    emu.logError(e);
    result = { errors: [e] };
  }
  if (counter.mutation && ctx.catalog) ctx.catalog.version++;
  const reply = {};
  if ('data' in result) reply.data = result.data;
  if (result.errors && result.errors.length) {
    reply.errors = result.errors.map((e) => {
      const original = e.originalError;
      if (original && !(original instanceof GraphQLError)) {
        emu.logError(original);
        return { ...internalError(), locations: e.locations, path: e.path };
      }
      const out = { message: e.message };
      if (e.locations) out.locations = e.locations;
      if (e.path) out.path = e.path;
      if (e.extensions && Object.keys(e.extensions).length) out.extensions = e.extensions;
      return out;
    });
  }
  if (limits) {
    const actual = Math.min(requested, counter.total);
    bucket.give(requested - actual);
    reply.extensions = costExt(requested, actual);
  }
  return reply;
}

module.exports = { Bucket, runGraphQL, throttledReply, requestedCost, isConnectionType, operationOf, internalError };
