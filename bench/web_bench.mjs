// The web page with a long text, driven in the real page (headless Chromium
// and Firefox through puppeteer-core), beside lumetra-cli on the same text:
//   node bench/web_bench.mjs [units=1000000] [rounds=5]
// (after scripts/test-web, which builds the page and lumetra-cli and installs
// the browsers and puppeteer-core). LUMETRA_BROWSERS picks the browsers
// (default "/usr/bin/chromium /usr/bin/firefox-esr").
//
// "encrypt and show" runs from the click on "шифровать" to the first frame
// drawn after the digit text is in the field; "decrypt and show" likewise.
// The first encryption, which also derives the key, is reported apart.
// "key" is one digit typed into the field holding the digit text, from its
// keydown to the first frame drawn after the field took it. "strong" is the
// strong format ("Стойкий", lumetra-cli --strong) on a short text and on the
// long one, the code's key in force.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser, lumetraPaths, randomText, seededRandom } from '../tests/web/support.mjs';

const units = Number(process.argv[2] ?? 1000000);
const rounds = Number(process.argv[3] ?? 5);
const keys = 21;
const browsers = (process.env.LUMETRA_BROWSERS ?? '/usr/bin/chromium /usr/bin/firefox-esr').split(/\s+/).filter(Boolean);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const text = randomText(seededRandom(21), units);
const code = 'код для замера скорости';
const work = mkdtempSync(join(tmpdir(), 'lumetra-web-bench-'));
function utf16File(name, s) {
  const bytes = Buffer.alloc(2 + 2 * s.length);
  bytes.writeUInt16LE(0xfeff, 0);
  for (let i = 0; i < s.length; i++) bytes.writeUInt16LE(s.charCodeAt(i), 2 + 2 * i);
  const path = join(work, name);
  writeFileSync(path, bytes);
  return path;
}

// --- lumetra-cli: whole processes, wall time.
const paths = lumetraPaths();
const textPath = utf16File('text.txt', text);
const codePath = utf16File('code.txt', code);
const digitsPath = join(work, 'digits.txt');
function timedCli(args) {
  const start = process.hrtime.bigint();
  const run = spawnSync(paths.cli, args, { maxBuffer: 1 << 30 });
  if (run.status !== 0) throw new Error(`lumetra-cli ${args.join(' ')}: ${run.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}
const cliEncrypt = [];
const cliDecrypt = [];
for (let i = 0; i < rounds; i++) {
  cliEncrypt.push(timedCli(['encrypt', '--force', '--code-file', codePath, '-o', digitsPath, textPath]));
  cliDecrypt.push(timedCli(['decrypt', '--code-file', codePath, '-o', join(work, `back-${i}.txt`), digitsPath]));
}
// The strong format ("Стойкий", --strong): a short text, where Argon2id is
// nearly all the time, and the long one.
const shortText = randomText(seededRandom(22), 1000);
const strongTexts = [['1,000 units', shortText], [`${units.toLocaleString('en')} units`, text]];
const cliStrong = {};
for (const [name, s] of strongTexts) {
  const path = utf16File(`strong-${s.length}.txt`, s);
  const digits = join(work, `strong-${s.length}.digits.txt`);
  cliStrong[name] = { encrypt: [], decrypt: [] };
  for (let i = 0; i < rounds; i++) {
    cliStrong[name].encrypt.push(timedCli(['encrypt', '--strong', '--force', '--code-file', codePath, '-o', digits, path]));
    cliStrong[name].decrypt.push(timedCli(['decrypt', '--force', '--code-file', codePath, '-o', join(work, 'strong-back.txt'), digits]));
  }
}

// --- The page.
async function measurePage(browserPath) {
  const browser = await launchBrowser({ ...paths, browser: browserPath });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(pathToFileURL(paths.page).href);
    await page.waitForSelector('body[data-ready]');
    // The text and the code arrive as a paste does: one change, with its input event.
    await page.evaluate(
      (t, c) => {
        for (const [id, s] of [['text', t], ['code', c]]) {
          const field = document.getElementById(id);
          field.value = s;
          field.dispatchEvent(new Event('input', { bubbles: true }));
        }
      },
      text,
      code,
    );
    const command = (id) =>
      page.evaluate(
        (button) =>
          new Promise((resolve) => {
            const start = performance.now();
            const watch = new MutationObserver(() => {
              if (document.body.classList.contains('busy')) return;
              watch.disconnect();
              requestAnimationFrame(() =>
                setTimeout(() => {
                  const cipher = performance.getEntriesByName('cipher').at(-1);
                  resolve([performance.now() - start, cipher.duration, cipher.detail, performance.getEntriesByName('show').at(-1).duration]);
                }),
              );
            });
            watch.observe(document.body, { attributes: true, attributeFilter: ['class'] });
            document.getElementById(button).click();
          }),
        id,
      );
    // Per direction: from the click to the frame shown; the worker's share,
    // and within it the request's way in, the copy into the engine's memory,
    // the engine, the copy out, the wiping and the reply's way back; "show"
    // is the field taking the result.
    const parts = ['total', 'worker', 'toWorker', 'copyIn', 'engine', 'copyOut', 'wipe', 'fromWorker', 'show'];
    const times = { encrypt: {}, decrypt: {} };
    for (const direction of Object.values(times)) for (const part of parts) direction[part] = [];
    const firstEncrypt = [];
    let digits = 0;
    for (let i = 0; i <= rounds; i++) {
      for (const direction of ['encrypt', 'decrypt']) {
        const [total, worker, timing, show] = await command(direction);
        if (direction === 'encrypt') digits = await page.$eval('#text', (field) => field.value.length);
        if (i === 0) {
          if (direction === 'encrypt') firstEncrypt.push(total);
          continue;
        }
        const into = times[direction];
        into.total.push(total);
        into.worker.push(worker);
        into.toWorker.push(timing.arrived - timing.sent);
        into.copyIn.push(timing.engineStart - timing.arrived);
        into.engine.push(timing.engineEnd - timing.engineStart);
        into.copyOut.push(timing.taken - timing.engineEnd);
        into.wipe.push(timing.replied - timing.taken);
        into.fromWorker.push(timing.received - timing.replied);
        into.show.push(show);
      }
      const same = await page.evaluate((t) => document.getElementById('text').value === t, text);
      if (!same) throw new Error('the page did not give the text back');
    }
    await command('encrypt');
    // Keys typed into the field that holds the digit text: at its start, and at its end.
    const keyMs = [];
    for (const where of ['Home', 'End']) {
      await page.click('#text');
      await page.keyboard.down('Control');
      await page.keyboard.press(where);
      await page.keyboard.up('Control');
      for (let i = 0; i < keys; i++) {
        await page.evaluate(() => {
          window.keyTime = new Promise((resolve) => {
            let start = 0;
            document.addEventListener('keydown', () => (start = performance.now()), { once: true, capture: true });
            document.getElementById('text').addEventListener(
              'input',
              () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start))),
              { once: true },
            );
          });
        });
        await page.keyboard.press(i % 2 ? 'Backspace' : 'Digit5');
        keyMs.push(await page.evaluate(() => window.keyTime));
      }
    }
    // The strong format, with the key of the code already in force.
    await page.click('#strong');
    const strong = {};
    for (const [name, s] of strongTexts) {
      strong[name] = { encrypt: [], decrypt: [] };
      await page.$eval('#text', (field, t) => (field.value = t), s);
      for (let i = 0; i < rounds; i++) {
        strong[name].encrypt.push((await command('encrypt'))[0]);
        strong[name].decrypt.push((await command('decrypt'))[0]);
        if (!(await page.evaluate((t) => document.getElementById('text').value === t, s)))
          throw new Error('the page did not give the strong text back');
      }
    }
    const medians = {};
    for (const [name] of strongTexts)
      for (const direction of ['encrypt', 'decrypt']) medians[`strong ${name}.${direction}`] = median(strong[name][direction]);
    for (const direction of ['encrypt', 'decrypt'])
      for (const part of parts) medians[`${direction}.${part}`] = median(times[direction][part]);
    return { firstEncrypt: firstEncrypt[0], ...medians, key: median(keyMs), keyWorst: Math.max(...keyMs), digits };
  } finally {
    await browser.close();
  }
}

const results = [];
for (const browserPath of browsers) results.push([browserPath.replace(/.*\//, ''), await measurePage(browserPath)]);

const ms = (x) => `${Math.round(x)} ms`;
console.log(`A text of ${units.toLocaleString('en')} code units (${results[0]?.[1].digits.toLocaleString('en')} characters of digit text), median of ${rounds} rounds:`);
const rows = [
  ['', 'lumetra-cli', ...results.map(([name]) => name)],
  ['first encrypt (with the key)', '', ...results.map(([, r]) => ms(r.firstEncrypt))],
];
for (const [direction, cliTimes] of [['encrypt', cliEncrypt], ['decrypt', cliDecrypt]]) {
  rows.push([`${direction} and show`, ms(median(cliTimes)), ...results.map(([, r]) => ms(r[`${direction}.total`]))]);
  rows.push(['  of which in the worker', '', ...results.map(([, r]) => ms(r[`${direction}.worker`]))]);
  for (const [part, name] of [
    ['toWorker', 'the request posted to the worker'],
    ['copyIn', 'copied into the engine'],
    ['engine', 'the engine'],
    ['copyOut', 'copied out of the engine'],
    ['wipe', 'the engine\'s memory wiped'],
    ['fromWorker', 'the reply posted back'],
  ])
    rows.push([`    ${name}`, '', ...results.map(([, r]) => ms(r[`${direction}.${part}`]))]);
  rows.push(['  the field taking the result', '', ...results.map(([, r]) => ms(r[`${direction}.show`]))]);
}
rows.push([`key by the digit text (median of ${2 * keys}; worst)`, '', ...results.map(([, r]) => `${ms(r.key)}; ${ms(r.keyWorst)}`)]);
for (const [name] of strongTexts)
  for (const direction of ['encrypt', 'decrypt'])
    rows.push([
      `strong, ${name}: ${direction} and show`,
      ms(median(cliStrong[name][direction])),
      ...results.map(([, r]) => ms(r[`strong ${name}.${direction}`])),
    ]);
const widths = rows[0].map((_, column) => Math.max(...rows.map((row) => row[column].length)));
for (const row of rows) console.log(row.map((cell, column) => cell.padEnd(widths[column])).join('  '));
console.log('lumetra-cli: whole processes, files in and out; the page: from the click to the frame that shows the result;');
console.log('"in the worker": from the request posted to the reply received, the transfers included; the rest is the page showing the result.');
