'use strict';
// The search syntax of the `query:` argument: terms joined by implicit AND, the connectives
// AND / OR, NOT and "-" negation, parentheses, field:value with :<, :<=, :>, :>= comparators,
// single or double quoted values, a trailing "*" as prefix wildcard and field:* for existence.
// Unknown fields match everything, as the real API ignores filters it does not know.

function tokenize(text) {
  const tokens = [];
  let i = 0;
  const s = String(text || '');
  while (i < s.length) {
    const ch = s[i];
    if (/\s/.test(ch)) { i++; continue; }
    if (ch === '(' || ch === ')') { tokens.push({ t: ch }); i++; continue; }
    // A word: anything up to whitespace or a parenthesis, with quoted parts kept whole.
    let word = '';
    let quoted = false;
    while (i < s.length && !/\s/.test(s[i]) && s[i] !== '(' && s[i] !== ')') {
      if (s[i] === '"' || s[i] === "'") {
        const q = s[i++];
        if (!word.length) quoted = true;
        while (i < s.length && s[i] !== q) {
          if (s[i] === '\\' && i + 1 < s.length) { word += s[i + 1]; i += 2; continue; }
          word += s[i++];
        }
        i++;
        continue;
      }
      word += s[i++];
    }
    tokens.push({ t: 'word', v: word, quoted });
  }
  return tokens;
}

function parse(text) {
  const tokens = tokenize(text);
  let pos = 0;
  const peek = () => tokens[pos];
  const isWord = (tok, w) => tok && tok.t === 'word' && !tok.quoted && tok.v === w;

  function parseOr() {
    const parts = [parseAnd()];
    while (isWord(peek(), 'OR')) { pos++; parts.push(parseAnd()); }
    return parts.length === 1 ? parts[0] : { op: 'or', parts };
  }
  function parseAnd() {
    const parts = [];
    while (pos < tokens.length && peek().t !== ')' && !isWord(peek(), 'OR')) {
      if (isWord(peek(), 'AND')) { pos++; continue; }
      parts.push(parseUnary());
    }
    return parts.length === 1 ? parts[0] : { op: 'and', parts };
  }
  function parseUnary() {
    const tok = peek();
    if (isWord(tok, 'NOT')) { pos++; return { op: 'not', part: parseUnary() }; }
    if (tok.t === '(') {
      pos++;
      const inner = parseOr();
      if (peek() && peek().t === ')') pos++;
      return inner;
    }
    pos++;
    let word = tok.v;
    let negate = false;
    if (!tok.quoted && word.startsWith('-') && word.length > 1) { negate = true; word = word.slice(1); }
    const term = makeTerm(word, tok.quoted);
    return negate ? { op: 'not', part: term } : term;
  }
  if (!tokens.length) return null;
  return parseOr();
}

function makeTerm(word, quotedWhole) {
  const colon = quotedWhole ? -1 : word.indexOf(':');
  if (colon <= 0) return { op: 'text', value: word };
  const field = word.slice(0, colon).toLowerCase();
  let value = word.slice(colon + 1);
  let cmp = '=';
  const m = /^(<=|>=|<|>)/.exec(value);
  if (m) { cmp = m[1]; value = value.slice(m[1].length); }
  if (value === '*') return { op: 'exists', field };
  let prefix = false;
  if (value.endsWith('*')) { prefix = true; value = value.slice(0, -1); }
  return { op: 'field', field, cmp, value, prefix };
}

// Compiles a query text into a predicate. `fields` maps a filter field to a function that
// gives the item's values (an array) and a kind: 'text', 'number', 'date', 'id' or 'bool';
// `textFields` lists the fields bare words search.
function compile(text, fields, textFields) {
  const tree = parse(text);
  if (!tree) return () => true;
  const test = (node, item) => {
    switch (node.op) {
      case 'and': return node.parts.every((p) => test(p, item));
      case 'or': return node.parts.some((p) => test(p, item));
      case 'not': return !test(node.part, item);
      case 'text': {
        const needle = node.value.toLowerCase();
        if (!needle) return true;
        return textFields.some((f) => fields[f] && fields[f].get(item).some((v) => String(v ?? '').toLowerCase().includes(needle)));
      }
      case 'exists': {
        const f = fields[node.field];
        if (!f) return true;
        return f.get(item).some((v) => v !== null && v !== undefined && v !== '');
      }
      case 'field': {
        const f = fields[node.field];
        if (!f) return true;
        const values = f.get(item);
        // A comma separates alternatives: status:active,draft
        const wanted = node.cmp === '=' && f.kind !== 'date' ? node.value.split(',') : [node.value];
        return wanted.some((w) => values.some((v) => matchValue(v, w, node.cmp, node.prefix, f.kind)));
      }
      default: return true;
    }
  };
  return (item) => test(tree, item);
}

function matchValue(value, wanted, cmp, prefix, kind) {
  if (value === null || value === undefined) return false;
  if (kind === 'number' || kind === 'id') {
    const a = Number(value);
    const b = Number(kind === 'id' ? String(wanted).replace(/^gid:\/\/shopify\/\w+\//, '') : wanted);
    if (Number.isNaN(b)) return false;
    return compareOrdered(a, b, cmp);
  }
  if (kind === 'date') {
    const a = Date.parse(value);
    const b = wanted.toLowerCase() === 'now' ? Date.now() : Date.parse(wanted);
    if (Number.isNaN(b)) return false;
    return compareOrdered(a, b, cmp);
  }
  if (kind === 'bool') return String(value).toLowerCase() === String(wanted).toLowerCase();
  const a = String(value).toLowerCase();
  const b = String(wanted).toLowerCase();
  if (cmp !== '=') return compareOrdered(a, b, cmp);
  if (prefix) return a.startsWith(b) || a.split(/\s+/).some((w) => w.startsWith(b));
  if (kind === 'words') return a === b || ` ${a} `.includes(` ${b} `) || a.includes(b);
  return a === b;
}

function compareOrdered(a, b, cmp) {
  switch (cmp) {
    case '<': return a < b;
    case '<=': return a <= b;
    case '>': return a > b;
    case '>=': return a >= b;
    default: return a === b;
  }
}

module.exports = { compile, parse, tokenize };
