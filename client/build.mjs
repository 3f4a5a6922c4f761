// Generates vbx460.global.js, the classic-script build of vbx460.js for pages without modules
// (and for pages opened from file://, where browsers refuse module scripts). It defines the global
// `Vbx460` holding every export of the module. The module is written so that this needs nothing
// but dropping the `export` keywords; no bundler is involved.
//
// node build.mjs          writes the file
// node build.mjs --check  exits 1 when the file is out of date
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const here = (name) => fileURLToPath(new URL(name, import.meta.url));

export function buildGlobal(source) {
  const names = [];
  const body = source.replace(/^export (async function|function|class|const) (\w+)/gm,
    (_, kind, name) => {
      names.push(name);
      return `${kind} ${name}`;
    });
  if (/^export /m.test(body)) throw new Error('unsupported export form in vbx460.js');
  return `// Generated from vbx460.js by build.mjs; do not edit.\n` +
    `(function (root) {\n'use strict';\n${body.trimEnd()}\n\n` +
    `root.Vbx460 = { ${names.join(', ')} };\n` +
    `})(typeof globalThis !== 'undefined' ? globalThis : this);\n`;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = buildGlobal(readFileSync(here('vbx460.js'), 'utf8'));
  if (process.argv.includes('--check')) {
    const current = readFileSync(here('vbx460.global.js'), 'utf8');
    if (current !== out) {
      console.error('vbx460.global.js is out of date: run node client/build.mjs');
      process.exit(1);
    }
  } else {
    writeFileSync(here('vbx460.global.js'), out);
  }
}
