// Puts the page together into one file: the HTML with its style, its script
// and the worker's source (engine included) inline, under a Content-Security-
// Policy that allows exactly these inline parts and no connection at all.
//   node assemble.mjs <web folder> <engine.js> <engine with SIMD.js> <hash-wasm's argon2.umd.min.js> <version> <output.html>
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [webDir, enginePath, simdEnginePath, argon2Path, version, outputPath] = process.argv.slice(2);
const read = (path) => readFileSync(path, 'utf8');

const hash = (s) => `'sha256-${createHash('sha256').update(s, 'utf8').digest('base64')}'`;

// Inline script text ends at the first "</script"; "<!--" changes how it is read.
function inlineSafe(name, s) {
  if (/<\/script|<!--/i.test(s)) throw new Error(`${name} cannot stand inside a <script> element`);
  return s;
}

// Replaced by function, so that "$" in the engine's code stays as it is.
const put = (page, marker, s) => page.replace(marker, () => s);

const style = read(join(webDir, 'style.css'));
// The field comes first, each of its parts before the one built on it: the
// page's script finds it defined.
const fieldParts = ['field_model.js', 'field_view.js', 'field_input.js', 'field.js'];
const app = inlineSafe('app.js', [...fieldParts, 'app.js'].map((name) => read(join(webDir, name))).join(''));
// The strong format's cryptography, shared by both engines' workers: the
// page puts it in front of the engine's script when it starts a worker.
const cryptoPart = inlineSafe('the cryptography', `${read(argon2Path)}\n${read(join(webDir, 'strong.js'))}`);
const workerWith = (path) => inlineSafe('the worker', put(read(join(webDir, 'worker.js')), '/*ENGINE*/', read(path)));

const policy = [
  "default-src 'none'",
  `script-src ${hash(app)} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
  'worker-src blob:',
  'img-src data:',
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

let page = read(join(webDir, 'page.html'));
page = put(page, '/*CSP*/', policy);
page = put(page, '/*STYLE*/', style);
page = put(page, '/*APP*/', app);
page = put(page, '/*VERSION*/', version);
page = put(page, '/*CRYPTO*/', cryptoPart);
page = put(page, '/*WORKER*/', workerWith(enginePath));
page = put(page, '/*WORKER-SIMD*/', workerWith(simdEnginePath));
writeFileSync(outputPath, page);
console.log(`${outputPath}: ${Math.round(Buffer.byteLength(page) / 1024)} KB`);
