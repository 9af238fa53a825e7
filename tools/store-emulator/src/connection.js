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

// items: raw records with a numeric id; opts.sortKeys maps a sort key to a value getter;
// opts.view turns a record into the object GraphQL resolves. In a bulk query every record
// after the cursor is returned, as the real bulk runner ignores page sizes.
function paginate(ctx, items, args, opts) {
  const key = args.sortKey || opts.defaultSort || 'ID';
  const getter = (opts.sortKeys && opts.sortKeys[key]) || ((x) => x.id);
  const idSort = !opts.sortKeys || !opts.sortKeys[key];
  const entries = items.map((x) => ({ x, id: x.id, v: idSort ? x.id : getter(x) }));
  entries.sort((a, b) => compareValues(a.v, b.v) || (a.id - b.id));
  if (args.reverse) entries.reverse();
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
  let end = entries.length;
  if (args.after) {
    const c = parseCursor(args.after, 'after');
    start = entries.findIndex((e) => position(e, c) > 0);
    if (start < 0) start = entries.length;
  }
  if (args.before) {
    const c = parseCursor(args.before, 'before');
    const idx = entries.findIndex((e) => position(e, c) >= 0);
    end = idx < 0 ? entries.length : idx;
  }
  if (end < start) end = start;
  let from = start;
  let to = end;
  if (!ctx.bulk) {
    if (typeof args.first === 'number') to = Math.min(end, from + Math.max(0, args.first));
    if (typeof args.last === 'number') from = Math.max(from, to - Math.max(0, args.last));
  }
  const slice = entries.slice(from, to);
  const cursorOf = (e) => encodeCursor(e.id, e.v);
  const edges = slice.map((e) => ({ cursor: cursorOf(e), node: opts.view(e.x) }));
  return {
    edges,
    nodes: edges.map((e) => e.node),
    pageInfo: {
      hasNextPage: to < entries.length,
      hasPreviousPage: from > 0,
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
