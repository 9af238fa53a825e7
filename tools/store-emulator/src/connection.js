'use strict';
// Relay connections as the Admin API pages them: first/after or last/before, reverse, a sort
// key, and cursors that are the Base64 of {"last_id":N,"last_value":V} (under the ID sort V is
// the id itself, the form clients build to resume after a known record).

const { GraphQLError } = require('graphql');

function encodeCursor(id, value) {
  return Buffer.from(JSON.stringify({ last_id: id, last_value: value })).toString('base64');
}

function decodeCursor(text) {
  try {
    const raw = Buffer.from(String(text), 'base64').toString('utf8');
    const obj = JSON.parse(raw);
    if (obj && typeof obj === 'object' && obj.last_id !== undefined) return obj;
  } catch (_) { /* falls through */ }
  return null;
}

function compareValues(a, b) {
  if (a === b) return 0;
  if (a === null || a === undefined) return -1;
  if (b === null || b === undefined) return 1;
  if (typeof a === 'number' && typeof b === 'number') return a < b ? -1 : 1;
  const sa = String(a).toLowerCase();
  const sb = String(b).toLowerCase();
  return sa < sb ? -1 : sa > sb ? 1 : 0;
}

function sortEntries(records, idSort, getter) {
  const entries = records.map((x) => ({ x, id: x.id, v: idSort ? x.id : getter(x) }));
  entries.sort((a, b) => compareValues(a.v, b.v) || (a.id - b.id));
  return entries;
}

// The records of a catalogue map in the order of one sort key, kept until the catalogue
// changes, so that a fill paging through a large catalogue does not sort it once per page.
const sortedIndexes = new WeakMap(); // records map -> sort key -> { version, size, entries }

function indexedEntries(index, key, idSort, getter) {
  let byKey = sortedIndexes.get(index.records);
  if (!byKey) {
    byKey = new Map();
    sortedIndexes.set(index.records, byKey);
  }
  const kept = byKey.get(key);
  if (kept && kept.version === index.version && kept.size === index.records.size) return kept.entries;
  const entries = sortEntries([...index.records.values()], idSort, getter);
  byKey.set(key, { version: index.version, size: index.records.size, entries });
  return entries;
}

// The first position in [lo, hi) whose test holds, for a test that holds from some point on.
function lowerBound(lo, hi, test) {
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (test(mid)) hi = mid; else lo = mid + 1;
  }
  return lo;
}

// items: raw records with a numeric id; opts.sortKeys maps a sort key to a value getter;
// opts.view turns a record into the object GraphQL resolves. In place of items, opts.index
// ({ records: a Map, version }) pages a catalogue map through its kept sorted index and
// opts.filter keeps the records a search matches. In a bulk query every record after the
// cursor is returned, as the real bulk runner ignores page sizes.
function paginate(ctx, items, args, opts) {
  const key = args.sortKey || opts.defaultSort || 'ID';
  const getter = (opts.sortKeys && opts.sortKeys[key]) || ((x) => x.id);
  const idSort = !opts.sortKeys || !opts.sortKeys[key];
  const sorted = opts.index ? indexedEntries(opts.index, key, idSort, getter) : sortEntries(items, idSort, getter);
  const count = sorted.length;
  // Positions count in the order asked for: from the end when reversed.
  const at = args.reverse ? (i) => sorted[count - 1 - i] : (i) => sorted[i];
  const matches = opts.filter ? (i) => opts.filter(at(i).x) : () => true;
  const dir = args.reverse ? -1 : 1;
  const position = (e, c) => {
    const cv = idSort ? Number(c.last_id) : c.last_value;
    const byValue = idSort ? compareValues(e.id, cv) : compareValues(e.v, cv);
    return (byValue || compareValues(e.id, Number(c.last_id))) * dir;
  };
  const parseCursor = (text, argName) => {
    const c = decodeCursor(text);
    if (!c) {
      throw new GraphQLError(`Invalid cursor for current pagination sort.`, { extensions: { code: 'BAD_REQUEST', argumentName: argName } });
    }
    return c;
  };
  let start = 0;
  let end = count;
  if (args.after) {
    const c = parseCursor(args.after, 'after');
    start = lowerBound(0, count, (i) => position(at(i), c) > 0);
  }
  if (args.before) {
    const c = parseCursor(args.before, 'before');
    end = lowerBound(0, count, (i) => position(at(i), c) >= 0);
  }
  if (end < start) end = start;
  const first = !ctx.bulk && typeof args.first === 'number' ? Math.max(0, args.first) : null;
  const last = !ctx.bulk && typeof args.last === 'number' ? Math.max(0, args.last) : null;
  // The page's positions among the matching records between the cursors: the first `first`,
  // then of those the last `last`; from and to bound the page for the page info.
  let page = [];
  let to = end;
  if (first !== null || last === null) {
    for (let i = start; i < end && (first === null || page.length < first); i++) if (matches(i)) page.push(i);
    if (first !== null && page.length === first) to = first > 0 ? page[page.length - 1] + 1 : start;
  } else {
    for (let i = end - 1; i >= start && page.length < last; i--) if (matches(i)) page.unshift(i);
  }
  let from = start;
  if (last !== null && page.length >= last) {
    page = page.slice(page.length - last);
    from = last > 0 ? page[0] : to;
  }
  const anyMatch = (lo, hi) => {
    for (let i = lo; i < hi; i++) if (matches(i)) return true;
    return false;
  };
  const anyMatchBefore = (hi) => {
    for (let i = hi - 1; i >= 0; i--) if (matches(i)) return true;
    return false;
  };
  const cursorOf = (e) => encodeCursor(e.id, e.v);
  const edges = page.map((i) => ({ cursor: cursorOf(at(i)), node: opts.view(at(i).x) }));
  return {
    edges,
    nodes: edges.map((e) => e.node),
    pageInfo: {
      hasNextPage: anyMatch(to, count),
      hasPreviousPage: anyMatchBefore(from),
      startCursor: edges.length ? edges[0].cursor : null,
      endCursor: edges.length ? edges[edges.length - 1].cursor : null,
    },
  };
}

// A connection of plain strings (the shop's vendors, tags and types).
function stringConnection(values, first) {
  const slice = values.slice(0, Math.max(0, first));
  const edges = slice.map((v) => ({ cursor: Buffer.from(JSON.stringify({ last_value: v })).toString('base64'), node: v }));
  return {
    edges,
    pageInfo: {
      hasNextPage: values.length > slice.length,
      hasPreviousPage: false,
      startCursor: edges.length ? edges[0].cursor : null,
      endCursor: edges.length ? edges[edges.length - 1].cursor : null,
    },
  };
}

module.exports = { paginate, stringConnection, encodeCursor, decodeCursor };
