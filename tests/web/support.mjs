// Shared by the page test and the screenshot tool: where things are, the
// browser, and reproducible random texts.
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

export function lumetraPaths() {
  return {
    root,
    page: process.env.LUMETRA_PAGE ?? join(root, 'build-web/lumetra.html'),
    cli: process.env.LUMETRA_CLI ?? join(root, 'build/cli/lumetra-cli'),
    // puppeteer-core, installed by scripts/test-web outside the source tree
    modules: process.env.LUMETRA_NODE_MODULES ?? join(root, 'build-web/node/node_modules'),
    // Chromium, or Firefox given as LUMETRA_BROWSER=/usr/bin/firefox-esr
    browser: process.env.LUMETRA_BROWSER ?? '/usr/bin/chromium',
  };
}

export const isFirefox = (paths) => /firefox/.test(paths.browser);

// `withoutWasm`: as a locked-down browser that runs JavaScript without a
// compiler and so without WebAssembly; `withoutScript`: JavaScript turned off.
export function launchBrowser(paths, { withoutWasm = false, withoutScript = false } = {}) {
  const puppeteer = createRequire(join(paths.modules, 'index.js'))('puppeteer-core');
  if (isFirefox(paths)) {
    const extraPrefsFirefox = withoutWasm ? { 'javascript.options.wasm': false } : {};
    if (withoutScript) extraPrefsFirefox['javascript.enabled'] = false;
    return puppeteer.launch({ browser: 'firefox', executablePath: paths.browser, headless: true, extraPrefsFirefox });
  }
  // Chromium's sandbox refuses to start as root, as in a CI container.
  const args = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
  if (withoutWasm) args.push('--js-flags=--jitless');
  if (withoutScript) args.push('--blink-settings=scriptEnabled=false');
  return puppeteer.launch({ executablePath: paths.browser, headless: true, args });
}

// mulberry32: the same texts on every run, so a failure can be replayed.
export function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Letters of two scripts, digits, punctuation, line breaks, now and then a
// character outside the BMP; never U+0000 or a lone CR, which a field cannot hold.
export function randomText(random, length) {
  const pick = (s) => s[Math.floor(random() * s.length)];
  const kinds = [
    () => String.fromCharCode(0x430 + Math.floor(random() * 32)),
    () => String.fromCharCode(0x410 + Math.floor(random() * 32)),
    () => pick('abcdefghijklmnopqrstuvwxyzABCXYZ0123456789'),
    () => pick('  .,;:!?-—«»()ёЁ'),
    () => String.fromCharCode(0x4e00 + Math.floor(random() * 0x5000)),
  ];
  let s = '';
  while (s.length < length) {
    const r = random();
    if (r < 0.01 && s.length + 2 <= length) s += '\r\n';
    else if (r < 0.015 && s.length + 2 <= length) s += String.fromCodePoint(0x1f600 + Math.floor(random() * 64));
    else s += kinds[Math.floor(random() * kinds.length)]();
  }
  return s;
}
