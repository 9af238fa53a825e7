'use strict';
// The real server runs graphql-ruby, whose error texts differ from graphql-js's. Validation
// and parse errors found by graphql-js are rewritten here into the wording and extensions of
// the real replies, with locations and a path of field names as graphql-ruby gives them.

const { visit, print, Kind } = require('graphql');

function loc(node) {
  return node && node.loc ? { start: node.loc.start, end: node.loc.end } : null;
}

// Finds, for an AST node, the path of labels graphql-ruby reports and the enclosing
// argument, field and variable definition.
function locate(document, target) {
  let found = null;
  const stack = [];
  visit(document, {
    enter(node) {
      stack.push(node);
      if (node === target || (target && target.loc && node.loc && node.loc.start === target.loc.start && node.kind === target.kind && !found)) {
        if (!found) found = [...stack];
      }
      return undefined;
    },
    leave() { stack.pop(); },
  });
  const chain = found || [];
  const path = [];
  let argument = null;
  let field = null;
  let variableDefinition = null;
  for (const node of chain) {
    switch (node.kind) {
      case Kind.OPERATION_DEFINITION:
        path.push(node.name ? `${node.operation} ${node.name.value}` : node.operation);
        break;
      case Kind.FRAGMENT_DEFINITION:
        path.push(`fragment ${node.name.value}`);
        break;
      case Kind.FIELD:
        path.push(node.alias ? node.alias.value : node.name.value);
        field = node;
        break;
      case Kind.INLINE_FRAGMENT:
        path.push(node.typeCondition ? `... on ${node.typeCondition.name.value}` : '...');
        break;
      case Kind.FRAGMENT_SPREAD:
        path.push(`... ${node.name.value}`);
        break;
      case Kind.ARGUMENT:
        path.push(node.name.value);
        argument = node;
        break;
      case Kind.VARIABLE_DEFINITION:
        variableDefinition = node;
        break;
      case Kind.DIRECTIVE:
        path.push(`@${node.name.value}`);
        break;
      default:
        break;
    }
  }
  return { path, argument, field, variableDefinition };
}

function locationsOf(error) {
  return error.locations ? error.locations.map((l) => ({ line: l.line, column: l.column })) : undefined;
}

function m(re, text) {
  const r = re.exec(text);
  return r || null;
}

// Rewrites one graphql-js validation error. `argTypes` gives the printed type of an argument
// of a field (for the literal errors), found through the schema by the caller.
function rubyValidationError(error, document, argTypeOf) {
  const text = error.message;
  const node = error.nodes && error.nodes[0];
  const where = node ? locate(document, node) : { path: [] };
  const base = { locations: locationsOf(error), path: where.path };
  let r;

  if ((r = m(/^Cannot query field "([^"]+)" on type "([^"]+)"/, text))) {
    return { message: `Field '${r[1]}' doesn't exist on type '${r[2]}'`, ...base, extensions: { code: 'undefinedField', typeName: r[2], fieldName: r[1] } };
  }
  if ((r = m(/^Unknown argument "([^"]+)" on field "[^".]+\.([^"]+)"/, text))) {
    return { message: `Field '${r[2]}' doesn't accept argument '${r[1]}'`, ...base, extensions: { code: 'argumentNotAccepted', name: r[2], typeName: 'Field', argumentName: r[1] } };
  }
  if ((r = m(/^Unknown argument "([^"]+)" on directive "@([^"]+)"/, text))) {
    return { message: `Directive '${r[2]}' doesn't accept argument '${r[1]}'`, ...base, extensions: { code: 'argumentNotAccepted', name: r[2], typeName: 'Directive', argumentName: r[1] } };
  }
  if ((r = m(/^Field "([^"]+)" argument "([^"]+)" of type "[^"]+" is required, but it was not provided\./, text))) {
    return { message: `Field '${r[1]}' is missing required arguments: ${r[2]}`, ...base, extensions: { code: 'missingRequiredArguments', className: 'Field', name: r[1], arguments: r[2] } };
  }
  if ((r = m(/^Directive "@([^"]+)" argument "([^"]+)" of type "[^"]+" is required, but it was not provided\./, text))) {
    return { message: `Directive '${r[1]}' is missing required arguments: ${r[2]}`, ...base, extensions: { code: 'missingRequiredArguments', className: 'Directive', name: r[1], arguments: r[2] } };
  }
  if ((r = m(/^Variable "\$([^"]+)" of type "([^"]+)" used in position expecting type "([^"]+)"\./, text))) {
    const usage = error.nodes && error.nodes[1] ? locate(document, error.nodes[1]) : where;
    const argName = usage.argument ? usage.argument.name.value : '';
    const kind = r[2].replace(/!/g, '') === r[3].replace(/!/g, '') ? 'Nullability mismatch' : 'Type mismatch';
    return { message: `${kind} on variable $${r[1]} and argument ${argName} (${r[2]} / ${r[3]})`, ...base, path: usage.path, extensions: { code: 'variableMismatch', variableName: r[1], typeName: r[2], argumentName: argName, errorMessage: kind } };
  }
  if ((r = m(/^Variable "\$([^"]+)" is never used(?: in operation "([^"]+)")?\./, text))) {
    return { message: `Variable $${r[1]} is declared by ${r[2] || 'anonymous query'} but not used`, ...base, extensions: { code: 'variableNotUsed', variableName: r[1] } };
  }
  if ((r = m(/^Variable "\$([^"]+)" is not defined(?: by operation "([^"]+)")?\./, text))) {
    return { message: `Variable $${r[1]} is used by ${r[2] || 'anonymous query'} but not declared`, ...base, extensions: { code: 'variableNotDefined', variableName: r[1] } };
  }
  if ((r = m(/^Variable "\$([^"]+)" cannot be non-input type "([^"]+)"\./, text))) {
    return { message: `${r[2]} isn't a valid input type (on $${r[1]})`, ...base, extensions: { code: 'variableRequiresValidType', typeName: r[2], variableName: r[1] } };
  }
  if ((r = m(/^Unknown type "([^"]+)"\./, text))) {
    if (where.variableDefinition) {
      const v = where.variableDefinition.variable.name.value;
      return { message: `${r[1]} isn't a defined input type (on $${v})`, ...base, extensions: { code: 'variableRequiresValidType', typeName: r[1], variableName: v } };
    }
    return { message: `No such type ${r[1]}, so it can't be a fragment condition`, ...base, extensions: { code: 'undefinedType', typeName: r[1] } };
  }
  if ((r = m(/^Field "([^"]+)" of type "([^"]+)" must have a selection of subfields\./, text))) {
    const t = r[2].replace(/[[\]!]/g, '');
    return { message: `Field must have selections (field '${r[1]}' returns ${t} but has no selections. Did you mean '${r[1]} { ... }'?)`, ...base, extensions: { code: 'selectionMismatch', nodeName: `field '${r[1]}'`, typeName: t } };
  }
  if ((r = m(/^Field "([^"]+)" must not have a selection since type "([^"]+)" has no subfields\./, text))) {
    const t = r[2].replace(/[[\]!]/g, '');
    const set = node && (node.kind === Kind.SELECTION_SET ? node : node.selectionSet);
    const subs = set ? set.selections.map((sel) => (sel.name ? sel.name.value : '...')).join(', ') : '';
    return { message: `Selections can't be made on scalars (field '${r[1]}' returns ${t} but has selections [${subs}])`, ...base, extensions: { code: 'selectionMismatch', nodeName: `field '${r[1]}'`, typeName: t } };
  }
  if ((r = m(/^Unknown fragment "([^"]+)"\./, text))) {
    return { message: `Fragment ${r[1]} was used, but not defined`, ...base, extensions: { code: 'useAndDefineFragment', fragmentName: r[1] } };
  }
  if ((r = m(/^Fragment "([^"]+)" is never used\./, text))) {
    return { message: `Fragment ${r[1]} was defined, but not used`, ...base, extensions: { code: 'useAndDefineFragment', fragmentName: r[1] } };
  }
  if ((r = m(/^Fragment "([^"]+)" cannot be spread here as objects of type "([^"]+)" can never be of type "([^"]+)"\./, text))) {
    return { message: `Fragment ${r[1]} on ${r[3]} can't be spread inside ${r[2]}`, ...base, extensions: { code: 'fragmentSpreadTypeMismatch', fragmentName: r[1], spreadType: r[3], parentType: r[2] } };
  }
  if ((r = m(/^Fragment cannot be spread here as objects of type "([^"]+)" can never be of type "([^"]+)"\./, text))) {
    return { message: `Fragment on ${r[2]} can't be spread inside ${r[1]}`, ...base, extensions: { code: 'fragmentSpreadTypeMismatch', fragmentName: 'unknown', spreadType: r[2], parentType: r[1] } };
  }
  if ((r = m(/^Fragment(?: "[^"]+")? cannot condition on non composite type "([^"]+)"\./, text))) {
    return { message: `Invalid fragment on type ${r[1]} (must be Union, Interface or Object)`, ...base, extensions: { code: 'fragmentOnNonCompositeType', typeName: r[1] } };
  }
  if ((r = m(/^Unknown directive "@([^"]+)"\./, text))) {
    return { message: `Directive @${r[1]} is not defined`, ...base, extensions: { code: 'undefinedDirective', directiveName: r[1] } };
  }
  if (where.argument && error.nodes && error.nodes.some((n) => n.kind !== Kind.ARGUMENT && n.kind !== Kind.FIELD)) {
    // A literal that does not fit its argument's type.
    const arg = where.argument;
    const owner = where.field ? where.field.name.value : '';
    const typeName = argTypeOf(where.field, arg) || '';
    return {
      message: `Argument '${arg.name.value}' on Field '${owner}' has an invalid value (${print(arg.value)}). Expected type '${typeName}'.`,
      ...base,
      extensions: { code: 'argumentLiteralsIncompatible', typeName: 'Field', argumentName: arg.name.value },
    };
  }
  if ((r = m(/^There can be only one operation named "([^"]+)"\./, text))) {
    return { message: `Operation name "${r[1]}" must be unique`, ...base, extensions: { code: 'operationNotUnique', operationName: r[1] } };
  }
  if (/^This anonymous operation must be the only defined operation\./.test(text)) {
    return { message: 'Operation name is required when multiple operations are present', ...base, extensions: { code: 'anonymousOperation' } };
  }
  return { message: text, ...base };
}

// "Syntax Error: Expected Name, found }." becomes the graphql-ruby parse error form.
function rubyParseError(error, source) {
  const l = error.locations && error.locations[0];
  const line = l ? l.line : 1;
  const column = l ? l.column : 1;
  const lines = String(source).split(/\r\n|\r|\n/);
  const rest = (lines[line - 1] || '').slice(column - 1);
  const names = { '{': 'LCURLY', '}': 'RCURLY', '(': 'LPAREN', ')': 'RPAREN', '[': 'LBRACKET', ']': 'RBRACKET', ':': 'COLON', '$': 'VAR_SIGN', '!': 'BANG', '=': 'EQUALS', '@': 'DIR_SIGN', '|': 'PIPE', '&': 'AMP' };
  let token;
  let name;
  if (!rest.length || /<EOF>/.test(error.message)) {
    return { message: `Unexpected end of document`, locations: [{ line, column }] };
  }
  if (rest.startsWith('...')) { token = '...'; name = 'ELLIPSIS'; }
  else if (names[rest[0]]) { token = rest[0]; name = names[rest[0]]; }
  else if (rest[0] === '"') { token = (/^"(?:[^"\\]|\\.)*"?/.exec(rest) || ['"'])[0]; name = 'STRING'; }
  else if (/^-?\d/.test(rest)) { token = /^-?\d+(\.\d+)?([eE][+-]?\d+)?/.exec(rest)[0]; name = /[.eE]/.test(token) ? 'FLOAT' : 'INT'; }
  else if (/^[_A-Za-z]/.test(rest)) { token = /^[_A-Za-z][_0-9A-Za-z]*/.exec(rest)[0]; name = 'IDENTIFIER'; }
  else { token = rest[0]; name = 'UNKNOWN_CHAR'; }
  return { message: `Parse error on ${JSON.stringify(token)} (${name}) at [${line}, ${column}]`, locations: [{ line, column }] };
}

module.exports = { rubyValidationError, rubyParseError, locate };
