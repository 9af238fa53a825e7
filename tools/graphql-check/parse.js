#!/usr/bin/env node
// Parses one GraphQL document from standard input with the reference parser and prints what
// it holds as one JSON object, so tests can check that a built document means what they meant:
//   fields:    every selected field as a path ("Q/products/id"; an alias names its field),
//   args:      "path.argument" -> value,
//   variables: "operation$name" -> { type, default },
//   directives:"path@name.argument" -> value.
// Values: numbers, strings, booleans, null, lists and objects as JSON; an enum as {"enum": X};
// a variable as {"var": name}. A document that does not parse prints {"error": message} and
// exits with 1.
'use strict';

const { parse, print } = require('graphql');

function value(node) {
  switch (node.kind) {
    case 'IntValue':
    case 'FloatValue':
      return Number(node.value);
    case 'StringValue':
      return node.value;
    case 'BooleanValue':
      return node.value;
    case 'NullValue':
      return null;
    case 'EnumValue':
      return { enum: node.value };
    case 'Variable':
      return { var: node.name.value };
    case 'ListValue':
      return node.values.map(value);
    case 'ObjectValue': {
      const o = {};
      for (const f of node.fields) o[f.name.value] = value(f.value);
      return o;
    }
    default:
      throw new Error('unknown value kind ' + node.kind);
  }
}

function collect(out, path, node) {
  for (const a of node.arguments || []) out.args[path + '.' + a.name.value] = value(a.value);
  for (const d of node.directives || []) {
    out.directives[path + '@' + d.name.value] = true;
    for (const a of d.arguments || [])
      out.directives[path + '@' + d.name.value + '.' + a.name.value] = value(a.value);
  }
  const set = node.selectionSet;
  if (!set) return;
  for (const s of set.selections) {
    let sub;
    if (s.kind === 'Field') sub = path + '/' + (s.alias ? s.alias.value + ':' : '') + s.name.value;
    else if (s.kind === 'InlineFragment')
      sub = path + '/... on ' + (s.typeCondition ? s.typeCondition.name.value : '');
    else sub = path + '/...' + s.name.value;
    out.fields.push(sub);
    collect(out, sub, s);
  }
}

let text = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => (text += chunk));
process.stdin.on('end', () => {
  try {
    const doc = parse(text);
    const out = { fields: [], args: {}, variables: {}, directives: {} };
    for (const def of doc.definitions) {
      let root;
      if (def.kind === 'OperationDefinition') {
        root = def.operation + (def.name ? ' ' + def.name.value : '');
        for (const v of def.variableDefinitions || []) {
          const entry = { type: print(v.type) };
          if (v.defaultValue) entry.default = value(v.defaultValue);
          out.variables[root + '$' + v.variable.name.value] = entry;
        }
      } else if (def.kind === 'FragmentDefinition') {
        root = 'fragment ' + def.name.value + ' on ' + def.typeCondition.name.value;
      } else {
        throw new Error('unexpected definition ' + def.kind);
      }
      out.fields.push(root);
      collect(out, root, def);
    }
    process.stdout.write(JSON.stringify(out) + '\n');
  } catch (e) {
    process.stdout.write(JSON.stringify({ error: String(e.message) }) + '\n');
    process.exit(1);
  }
});
