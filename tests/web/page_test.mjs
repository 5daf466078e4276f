// The web page, opened from disk in headless Chromium and used through its
// controls, must give what lumetra-cli gives, refuse what it refuses, read
// files as it reads them, and never reach the network.
//   node tests/web/page_test.mjs   (scripts/test-web builds and installs what it needs)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { lumetraPaths, launchBrowser, randomText, seededRandom } from './support.mjs';

const paths = lumetraPaths();
const pageUrl = pathToFileURL(paths.page).href;
const work = mkdtempSync(join(tmpdir(), 'lumetra-web-'));

// --- lumetra-cli, the reference.

let fileCount = 0;
function putFile(bytes) {
  const path = join(work, `file-${fileCount++}.txt`);
  writeFileSync(path, bytes);
  return path;
}
function utf16le(s, mark = true) {
  const bytes = Buffer.alloc((mark ? 2 : 0) + 2 * s.length);
  if (mark) bytes.writeUInt16LE(0xfeff, 0);
  for (let i = 0; i < s.length; i++) bytes.writeUInt16LE(s.charCodeAt(i), (mark ? 2 : 0) + 2 * i);
  return bytes;
}
const utf16File = (s) => putFile(utf16le(s));

function cli(args) {
  const run = spawnSync(paths.cli, args, { maxBuffer: 1 << 30 });
  assert.equal(run.status, 0, `lumetra-cli ${args.join(' ')}: ${run.stderr}`);
  return run.stdout;
}
const cliEncrypt = (textPath, codePath, lines = false) =>
  cli(['encrypt', ...(lines ? ['--lines'] : []), '--code-file', codePath, textPath]).toString('latin1');
const cliDecrypt = (digitsPath, codePath) =>
  utf16Text(cli(['decrypt', '--utf16', '--code-file', codePath, digitsPath]));
function utf16Text(bytes) {
  assert.equal(bytes.readUInt16LE(0), 0xfeff);
  let s = '';
  for (let i = 2; i + 1 < bytes.length; i += 2) s += String.fromCharCode(bytes.readUInt16LE(i));
  return s;
}

// --- The page, driven through its controls.

let browser;
const foreignRequests = [];
const pageProblems = [];

async function openPage(viewport = { width: 1280, height: 800 }, context = browser) {
  const page = await context.newPage();
  await page.setViewport(viewport);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    if (url === pageUrl || url.startsWith('blob:') || url.startsWith('data:')) return request.continue();
    foreignRequests.push(url);
    return request.abort();
  });
  page.on('pageerror', (error) => pageProblems.push(error.message));
  page.on('console', (entry) => {
    if (entry.type() === 'error' || /Content.Security.Policy/i.test(entry.text())) pageProblems.push(entry.text());
  });
  await page.goto(pageUrl);
  await page.waitForSelector('body[data-ready]');
  return page;
}

// A field's value is its whole exact text, line breaks CR LF as the program holds them.
const fieldText = (page, id) => page.$eval(`#${id}`, (field) => field.value);
const message = (page) => page.$eval('#message', (element) => element.textContent);
const status = (page) => page.$eval('#status', (element) => element.textContent);

// "872 цифры": the count of digits 1-9 with the Russian plural.
function digitCount(s) {
  const n = s.replace(/[^1-9]/g, '').length;
  const word = n % 100 >= 11 && n % 100 <= 14 ? 'цифр' : n % 10 === 1 ? 'цифра' : n % 10 >= 2 && n % 10 <= 4 ? 'цифры' : 'цифр';
  return `${n.toLocaleString('ru-RU')} ${word}`;
}

// Replaces a field's text the way a user does: select all, delete, type or
// paste. An emptied field has been edited too.
async function setField(page, id, s, { keyByKey = false } = {}) {
  await page.click(`#${id}`);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Delete');
  if (s === '') {
    await page.keyboard.type('x');
    await page.keyboard.press('Backspace');
  } else if (keyByKey) {
    await page.keyboard.type(s.replace(/\r\n/g, '\n'));
  } else {
    // As a paste arrives: one insertion through the field's editing, with its input event.
    await page.evaluate((t) => document.execCommand('insertText', false, t), s.replace(/\r\n/g, '\n'));
  }
  assert.equal(await fieldText(page, id), s, `typing into #${id}`);
}

async function click(page, selector) {
  await page.click(selector);
  await page.waitForFunction(() => !document.body.classList.contains('busy'), { polling: 'mutation' });
}

async function encrypt(page, text, code, lines = false) {
  await setField(page, 'text', text);
  if (code !== undefined) await setField(page, 'code', code);
  if ((await page.$eval('#lines', (box) => box.checked)) !== lines) await page.click('#lines');
  await click(page, '#encrypt');
  return fieldText(page, 'text');
}

// Collects the values the progress bar shows while it is visible.
async function watchProgress(page) {
  await page.evaluate(() => {
    const bar = document.getElementById('progress');
    window.progressSeen = [];
    new MutationObserver(() => {
      if (!bar.hidden && bar.hasAttribute('value')) window.progressSeen.push(bar.value);
    }).observe(bar, { attributes: true });
  });
}

async function openFile(page, field, path) {
  await page.$eval(`#${field}`, (area) => {
    area.value = '\u2063';
  });
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click(`#${field}-field [data-open]`)]);
  await chooser.accept([path]);
  await page.waitForFunction((id) => document.getElementById(id).value !== '\u2063', {}, field);
}

before(async () => {
  browser = await launchBrowser(paths);
});
after(async () => {
  await browser?.close();
});

// --- Equal to lumetra-cli.

describe('the page encrypts and decrypts as lumetra-cli does', () => {
  const random = seededRandom(20261216);
  const cases = [
    { name: 'Cyrillic typed key by key', text: 'Привет, мир!', code: 'тайный код', keyByKey: true },
    { name: 'lines of 70, a text and a code of two lines', text: 'Первая строка\r\nвторая', code: 'ключ\r\nв две строки', lines: true },
    { name: 'one code unit, one-digit code', text: 'Я', code: '1' },
    { name: 'surrogate pairs', text: 'Ключ 🔑 и замок 🔒\r\n€ — «ё»', code: '😀 смайл' },
    { name: 'several chunks, progress shown', text: randomText(random, 20000), code: randomText(random, 30), watchProgress: true },
    { name: 'a code long enough for several key segments', text: randomText(random, 7000), code: randomText(random, 20000), lines: true },
    ...[1, 2, 3].map((n) => ({
      name: `random text and code ${n}`,
      text: randomText(random, 1 + Math.floor(random() * 3000)),
      code: randomText(random, 1 + Math.floor(random() * 200)),
      lines: random() < 0.5,
    })),
  ];
  let page;
  before(async () => {
    page = await openPage();
  });
  after(async () => page.close());

  for (const c of cases) {
    test(c.name, async () => {
      const codePath = utf16File(c.code);
      const expected = cliEncrypt(utf16File(c.text), codePath, c.lines);
      await setField(page, 'code', c.code, { keyByKey: c.keyByKey });
      await setField(page, 'text', c.text, { keyByKey: c.keyByKey });
      if ((await page.$eval('#lines', (box) => box.checked)) !== !!c.lines) await page.click('#lines');
      if (c.watchProgress) await watchProgress(page);
      await click(page, '#encrypt');
      if (c.watchProgress) {
        const shown = await page.evaluate(() => window.progressSeen);
        assert.ok(shown.some((value) => value > 0 && value < 100), `progress bar showed ${shown}`);
      }
      const digits = await fieldText(page, 'text');
      assert.equal(digits, expected, 'digit text');
      assert.equal(await message(page), '');

      await click(page, '#decrypt');
      const back = await fieldText(page, 'text');
      assert.equal(back, cliDecrypt(putFile(Buffer.from(expected, 'latin1')), codePath), 'decrypted text');
      assert.equal(back, c.text);
    });
  }
});

// --- The known-answer vectors (tests/vectors/README.md), both ways.

function readVector(path) {
  const vector = {};
  for (const line of readFileSync(path, 'utf8').split(/\r?\n/)) {
    if (line.startsWith('#') || !line.includes(': ')) continue;
    const at = line.indexOf(': ');
    vector[line.slice(0, at)] = line.slice(at + 2);
  }
  vector.digitText = vector['digit-text'].replaceAll('\\r', '\r').replaceAll('\\n', '\n');
  return vector;
}

// Pastes code units given in hex. The string is built inside the page, so
// lone surrogates and U+0000 reach the field as they are.
async function pasteUnits(page, id, hex) {
  await page.click(`#${id}`);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Delete');
  await page.evaluate((h) => {
    let s = '';
    for (let i = 0; i < h.length; i += 4) s += String.fromCharCode(parseInt(h.slice(i, i + 4), 16));
    document.execCommand('insertText', false, s);
  }, hex);
}

// A field's text as hex code units, which no transport can alter.
const fieldHex = (page, id) =>
  page.$eval(`#${id}`, (area) => {
    const s = area.value;
    let h = '';
    for (let i = 0; i < s.length; i++) h += s.charCodeAt(i).toString(16).padStart(4, '0');
    return h;
  });

describe('the known-answer vectors, both ways', () => {
  const folder = join(paths.root, 'tests/vectors');
  let page;
  before(async () => {
    page = await openPage();
  });
  after(async () => page.close());

  for (const name of readdirSync(folder).filter((file) => file.endsWith('.txt')).sort()) {
    test(name, async () => {
      const vector = readVector(join(folder, name));
      await pasteUnits(page, 'code', vector.code);
      await pasteUnits(page, 'text', vector.text);
      if ((await page.$eval('#lines', (box) => box.checked)) !== (vector.lines === 'on')) await page.click('#lines');
      await click(page, '#encrypt');
      assert.equal(await fieldText(page, 'text'), vector.digitText, 'digit text');
      await setField(page, 'text', vector.digitText);
      await click(page, '#decrypt');
      assert.equal(await message(page), '');
      assert.equal(await fieldHex(page, 'text'), vector.text, 'decrypted text');
    });
  }
});

// --- Groups of five and check letters (lumetra-cli writes the plain layout only).

describe('groups and check letters', () => {
  let page;
  before(async () => {
    page = await openPage();
  });
  after(async () => page.close());

  const text = randomText(seededRandom(5), 40);
  const code = 'код групп';
  const setOptions = async (options) => {
    for (const id of ['lines', 'groups', 'check'])
      if ((await page.$eval(`#${id}`, (box) => box.checked)) !== !!options[id]) await page.click(`#${id}`);
  };
  const cases = [
    { options: { groups: true }, plain: false, line: /^(\d{5} )*\d{1,5}$/ },
    { options: { groups: true, lines: true }, plain: true, line: /^(\d{5} ){13}\d{5}$|^(\d{5} )*\d{1,5}$/ },
    { options: { check: true }, plain: true, line: /^\d{1,70} [AEFKMRTUWX]{2}$/ },
    { options: { groups: true, check: true }, plain: true, line: /^(\d{5} )*\d{1,5} [AEFKMRTUWX]{2}$/ },
  ];
  for (const c of cases) {
    test(`${Object.keys(c.options).join(' and ')}: the same digits, laid out`, async () => {
      const expected = cliEncrypt(utf16File(text), utf16File(code), c.plain);
      await setField(page, 'code', code);
      await setField(page, 'text', text);
      await setOptions(c.options);
      await click(page, '#encrypt');
      const digits = await fieldText(page, 'text');
      const lines = digits.slice(2).split('\r\n').filter((line) => line !== '');
      for (const line of lines) assert.match(line, c.line);
      assert.equal(digits.replace(/ [A-Z]{2}(?=\r\n|$)/g, '').replace(/ /g, ''), expected);
      await setOptions({});
      await click(page, '#decrypt');
      assert.equal(await fieldText(page, 'text'), text);
    });
  }

  test('a wrong digit is named by its line', async () => {
    await setField(page, 'code', code);
    await setField(page, 'text', text);
    await setOptions({ check: true });
    await click(page, '#encrypt');
    const digits = await fieldText(page, 'text');
    const lines = digits.split('\r\n');
    lines[2] = lines[2].replace(/^(\d{9})(\d)/, (all, before, digit) => before + (digit === '9' ? '1' : String(+digit + 1)));
    const damaged = lines.join('\r\n');
    await setOptions({});
    await setField(page, 'text', damaged);
    await click(page, '#decrypt');
    // Lines are counted as the field shows them, the empty first line included.
    assert.equal(await message(page), 'Строка 3 (считая первую, пустую строку): цифры не сходятся с контрольными буквами. Проверьте цифры этой строки.');
    assert.equal(await fieldText(page, 'text'), damaged);
  });
});

// --- The strong format.

// Runs one of the strong format's cryptographic operations in a worker made
// from the page's own copy of it (hash-wasm and strong.js), under the page's
// Content-Security-Policy. Bytes go in and out as hex.
function strongCrypto(page, operation, ...args) {
  return page.evaluate(
    (operation, args) => {
      const harness = `
        const fromHex = (h) => new Uint8Array((h.match(/../g) ?? []).map((x) => parseInt(x, 16)));
        const toHex = (b) => b === null ? null : [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
        onmessage = async ({ data }) => {
          try {
            postMessage(toHex(await StrongCrypto[data.operation](...data.args.map(fromHex))));
          } catch (error) {
            postMessage('error: ' + error);
          }
        };`;
      const source = document.getElementById('worker-crypto').textContent + harness;
      const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      return new Promise((resolve) => {
        worker.onmessage = (event) => {
          worker.terminate();
          resolve(event.data);
        };
        worker.onerror = (event) => resolve(`error: ${event.message}`);
        worker.postMessage({ operation, args });
      });
    },
    operation,
    args,
  );
}

// The strong format's known-answer and damaged vectors, made by the engine
// on libgcrypt with a fixed salt: the page's own cryptography must read each
// as the other programs do. The sentences are the window's.
const strongSentences = {
  'strong-wrong-or-damaged': 'Стойкий цифровой текст не открывается: код не тот, или цифры изменены, пропущены или лишние.',
  'strong-beyond-bounds':
    'Стойкий цифровой текст просит для ключа память, проходы или потоки вне допустимого (от 1 МиБ до 1 ГиБ, от 1 до 10 проходов, от 1 до 8 потоков): он повреждён или сделан не этой программой. Ключ не вычислялся.',
  'strong-unknown-format': 'Стойкий цифровой текст неизвестной версии: он повреждён или записан более новой программой.',
};

describe('the strong vectors, read by the page', () => {
  const folder = join(paths.root, 'tests/vectors/strong');
  let page;
  before(async () => {
    page = await openPage();
  });
  after(async () => page.close());

  for (const name of readdirSync(folder).filter((file) => file.endsWith('.txt')).sort()) {
    test(name, async () => {
      const vector = readVector(join(folder, name));
      await pasteUnits(page, 'code', vector.code);
      await page.$eval('#text', (field, s) => (field.value = s), vector.digitText);
      await click(page, '#decrypt');
      if (vector.refusal === 'none') {
        assert.equal(await message(page), '');
        assert.equal(await fieldHex(page, 'text'), vector.text, 'decrypted text');
        return;
      }
      if (vector.refusal === 'check-letters') {
        assert.match(await message(page), new RegExp(`^Строка ${vector.line} `));
        assert.equal(await selection(page), vector.digitText.split('\r\n')[vector.line - 1]);
      } else {
        assert.ok(strongSentences[vector.refusal], `a refusal the test knows: ${vector.refusal}`);
        assert.equal(await message(page), strongSentences[vector.refusal]);
      }
      assert.equal(await fieldText(page, 'text'), vector.digitText, 'the text field is kept');
    });
  }
});

const StrongRefused = strongSentences['strong-wrong-or-damaged'];

describe('the strong format', () => {
  let page;
  before(async () => {
    page = await openPage();
  });
  after(async () => page.close());

  const setOptions = async (options) => {
    for (const id of ['lines', 'groups', 'check', 'strong'])
      if ((await page.$eval(`#${id}`, (box) => box.checked)) !== !!options[id]) await page.click(`#${id}`);
  };
  const strongEncrypt = async (text, code, options = {}) => {
    await setField(page, 'code', code);
    // A lone CR cannot be typed: it comes in as a file or a decryption puts it.
    if (/\r(?!\n)/.test(text)) await page.$eval('#text', (field, s) => (field.value = s), text);
    else await setField(page, 'text', text);
    await setOptions({ ...options, strong: true });
    await click(page, '#encrypt');
    assert.equal(await message(page), '');
    return fieldText(page, 'text');
  };

  // Expected values from libgcrypt 1.10, the library of the other programs.
  // The header is the format's: version, flags, passes, log2 of the memory
  // in KiB, lanes, salt. hash-wasm takes no associated data, so RFC 9106
  // §5.3's inputs are given without its secret and associated data.
  const rfcPassword = '01'.repeat(32);
  const rfcHeader = `01000305${'04'}${'02'.repeat(16)}`;
  const derivations = [
    { name: "RFC 9106 §5.3's password and salt, 3 passes, 32 KiB, 4 lanes", password: rfcPassword, header: rfcHeader,
      derived: '5b038bac9d08fcc7b4cad140b1e56d8a84139801cdb29873bb49a07d8a552cf18f47a817c4a8345b74a89bbe' },
    { name: 'the parameters the page writes: 3 passes, 64 MiB, 1 lane',
      password: Buffer.from('password').toString('hex'), header: `0100031001${Buffer.from('somesaltsomesalt').toString('hex')}`,
      derived: 'ad225be5207cc9484bf367ed7ee66330868586a684fb93c61bc57f7653b9027938196e106247a1120aef5d3c' },
  ];
  for (const d of derivations) {
    test(`Argon2id through hash-wasm gives libgcrypt's key and nonce: ${d.name}`, async () => {
      assert.equal(await strongCrypto(page, 'deriveKey', d.password, d.header), d.derived);
    });
  }

  // NIST's GCM test cases 14 (AES-256, zero key and IV, 16 zero bytes) and
  // 16 (AES-256 with associated data, 60 bytes).
  const gcm = [
    { name: 'NIST test case 14', key: '00'.repeat(32), nonce: '00'.repeat(12), aad: '', plain: '00'.repeat(16),
      sealed: 'cea7403d4d606b6e074ec5d3baf39d18' + 'd0d1c8a799996bf0265b98b5d48ab919' },
    { name: 'NIST test case 16', key: 'feffe9928665731c6d6a8f9467308308'.repeat(2), nonce: 'cafebabefacedbaddecaf888',
      aad: 'feedfacedeadbeeffeedfacedeadbeefabaddad2',
      plain: 'd9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39',
      sealed: '522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662' +
        '76fc6ece0f4e1768cddf8853bb2d551b' },
  ];
  for (const c of gcm) {
    test(`AES-256-GCM through WebCrypto: ${c.name} sealed, opened, and refused once changed`, async () => {
      assert.equal(await strongCrypto(page, 'seal', c.key, c.nonce, c.aad, c.plain), c.sealed);
      assert.equal(await strongCrypto(page, 'open', c.key, c.nonce, c.aad, c.sealed), c.plain);
      const flip = (hex, at) => hex.slice(0, at) + (parseInt(hex[at], 16) ^ 1).toString(16) + hex.slice(at + 1);
      assert.equal(await strongCrypto(page, 'open', c.key, c.nonce, c.aad, flip(c.sealed, 0)), null, 'ciphertext changed');
      assert.equal(await strongCrypto(page, 'open', c.key, c.nonce, c.aad, flip(c.sealed, c.sealed.length - 1)), null, 'tag changed');
      assert.equal(await strongCrypto(page, 'open', c.key, c.nonce, `${c.aad}00`, c.sealed), null, 'associated data changed');
    });
  }

  const texts = [
    { name: 'Cyrillic and Latin letters', text: 'Встречаемся в среду. Meet on Wednesday.' },
    { name: 'surrogate pairs and every line break', text: 'Ключ 🔑\r\nи замок 🔒\u2029конец' },
    // A lone surrogate cannot be UTF-8: the payload is then UTF-16LE.
    { name: 'a lone surrogate and a lone CR', text: 'до \ud800 после\rи \udfff' },
    { name: 'a text over several field pieces', text: randomText(seededRandom(27), 20000) },
  ];
  for (const t of texts) {
    test(`${t.name}: two encryptions differ, and both decrypt unit for unit`, async () => {
      const first = await strongEncrypt(t.text, 'стойкий код', { lines: true });
      assert.match(first, /^\r\n191919/);
      assert.equal(await status(page), `Зашифровано: ${digitCount(first)}`);
      const second = await strongEncrypt(t.text, 'стойкий код', { lines: true });
      assert.notEqual(second, first);
      for (const digits of [first, second]) {
        await setOptions({});
        await setField(page, 'text', digits);
        await click(page, '#decrypt');
        assert.equal(await message(page), '');
        assert.equal(await fieldText(page, 'text'), t.text);
      }
    });
  }

  // A text is a text, whatever made it: the page's strong digit texts in
  // lumetra-cli (libgcrypt), and lumetra-cli's in the page.
  const across = [
    { name: 'two Russian lines, lines of 70', text: 'Встреча в среду, в 10:00.\r\nВозьми ключи от архива.', options: { lines: true } },
    { name: 'a lone surrogate, groups and check letters', text: 'до \udbff после\r\nи 🔑 «ё»', options: { groups: true, check: true } },
    { name: 'a longer random text, groups on one line', text: randomText(seededRandom(53), 5000), options: { groups: true } },
  ];
  for (const c of across) {
    test(`${c.name}: from the page into lumetra-cli, and from lumetra-cli --strong into the page`, async () => {
      const code = 'общий код страницы и программы';
      const codePath = utf16File(code);
      const flags = Object.keys(c.options).map((option) => `--${option}`);
      const fromPage = await strongEncrypt(c.text, code, c.options);
      assert.equal(cliDecrypt(putFile(Buffer.from(fromPage, 'latin1')), codePath), c.text);
      const fromCli = cli(['encrypt', '--strong', ...flags, '--code-file', codePath, utf16File(c.text)]).toString('latin1');
      assert.match(fromCli, /^\r\n19191/);
      await setOptions({});
      await setField(page, 'text', 'прежний текст');
      await page.$eval('#text', (field, s) => (field.value = s), fromCli);
      await click(page, '#decrypt');
      assert.equal(await message(page), '');
      assert.equal(await fieldText(page, 'text'), c.text);
      // Both lay the digits out alike: the layouts are the engine's.
      const shape = (digits) => digits.replace(/[1-9]/g, '1').replace(/[A-Z]{2}/g, 'AA');
      assert.equal(shape(fromCli), shape(fromPage));
    });
  }

  test('a Russian letter takes far fewer digits than in the window cipher', async () => {
    const text = 'ж'.repeat(1000);
    const digits = (await strongEncrypt(text, 'код')).replace(/[^1-9]/g, '');
    // 2 bytes a letter and 37 around them: the marker, 21 digits per 8 bytes,
    // 13 for the last 5.
    assert.equal(2000 + 37, 254 * 8 + 5);
    assert.equal(digits.length, 6 + 254 * 21 + 13);
    assert.ok(digits.length < 8 * text.length * 0.7);
  });

  test('groups and check letters lay out the strong digits as they lay out the window cipher\'s', async () => {
    const text = randomText(seededRandom(41), 300);
    const digits = await strongEncrypt(text, 'код раскладки', { groups: true, check: true });
    const lines = digits.slice(2).split('\r\n').filter((line) => line !== '');
    assert.ok(lines.length > 3);
    for (const line of lines) assert.match(line, /^(\d{5} )*\d{1,5} [AEFKMRTUWX]{2}$/);
    await setOptions({});
    await click(page, '#decrypt');
    assert.equal(await fieldText(page, 'text'), text);
  });

  test('a wrong code and every damage give one message and leave the fields as they were', async () => {
    const text = 'Сверка по четвергам, в 18:30, у северного входа. Не опаздывать.';
    const digits = await strongEncrypt(text, 'верный код', { lines: true });
    const lines = digits.split('\r\n');
    assert.ok(lines.length >= 5, `${lines.length} lines`);
    const body = digits.slice(2);
    // Where the digits change: in the sealed bytes, away from the marker and the header.
    const at = body.indexOf('\r\n', 140) - 20;
    const other = (d) => (d === '9' ? '1' : String(+d + 1));
    const swapAt = [...Array(40).keys()].map((i) => at + i).find((i) => /\d/.test(body[i]) && /\d/.test(body[i + 1]) && body[i] !== body[i + 1]);
    const damages = [
      { name: 'a wrong code', digits, code: 'неверный код' },
      { name: 'one digit changed', digits: `\r\n${body.slice(0, at)}${other(body[at])}${body.slice(at + 1)}` },
      { name: 'two digits swapped', digits: `\r\n${body.slice(0, swapAt)}${body[swapAt + 1]}${body[swapAt]}${body.slice(swapAt + 2)}` },
      { name: 'one digit lost', digits: `\r\n${body.slice(0, at)}${body.slice(at + 1)}` },
      { name: 'one digit added', digits: `\r\n${body.slice(0, at)}5${body.slice(at)}` },
      { name: 'a line lost', digits: [...lines.slice(0, 3), ...lines.slice(4)].join('\r\n') },
      { name: 'the text cut short', digits: digits.slice(0, -30) },
      // The count of digits still fits whole blocks: only the tag can tell.
      { name: 'a whole block of 21 digits lost', digits: digits.replace(/(\d(\r\n)?){21}$/, '') },
    ];
    for (const damage of damages) {
      await setField(page, 'code', damage.code ?? 'верный код');
      await setField(page, 'text', damage.digits);
      await click(page, '#decrypt');
      assert.equal(await message(page), StrongRefused, damage.name);
      assert.equal(await fieldText(page, 'text'), damage.digits, `${damage.name}: the text field`);
      assert.equal(await fieldText(page, 'code'), damage.code ?? 'верный код', `${damage.name}: the code field`);
    }
    // Nothing of this left a state behind: the right code and digits decrypt.
    await setField(page, 'code', 'верный код');
    await setField(page, 'text', digits);
    await click(page, '#decrypt');
    assert.equal(await fieldText(page, 'text'), text);
  });

  // 14 Latin letters fill two lines of 70 strong digits: a note after them
  // ("4 AM", matching its letters or not) is left out, as the text opens without it.
  test('a note after strong digits that fill their last line is left out', async () => {
    const text = 'Meet me at six';
    const digits = await strongEncrypt(text, 'код заметки', { check: true });
    assert.equal(digits.replace(/[^1-9]/g, '').length, 140);
    await setOptions({});
    for (const note of ['4 AM', '7 KT']) {
      await setField(page, 'text', `${digits}\r\n${note}`);
      await click(page, '#decrypt');
      assert.equal(await message(page), '', note);
      assert.equal(await fieldText(page, 'text'), text, note);
    }
  });

  test('with check letters the damaged line is named, and selected', async () => {
    const digits = await strongEncrypt(randomText(seededRandom(43), 200), 'код строк', { check: true });
    const lines = digits.split('\r\n');
    lines[3] = lines[3].replace(/^(\d{4})(\d)/, (all, before, digit) => before + (digit === '9' ? '1' : String(+digit + 1)));
    await setOptions({});
    await setField(page, 'text', lines.join('\r\n'));
    await click(page, '#decrypt');
    assert.equal(await message(page), 'Строка 4 (считая первую, пустую строку): цифры не сходятся с контрольными буквами. Проверьте цифры этой строки.');
    assert.equal(await selection(page), lines[3]);
  });

  test('the key rule holds: after "очистить" the last code serves, and Esc during the derivation changes nothing', async () => {
    const text = 'Ключ остаётся в силе';
    await strongEncrypt(text, 'первый код');
    await page.click('#code-field [data-clear]');
    await setField(page, 'text', text);
    await click(page, '#encrypt');
    assert.equal(await message(page), '');
    const digits = await fieldText(page, 'text');
    assert.match(digits, /^\r\n191919/);
    // A new code, stopped while its key is derived: the first stays in force.
    await setField(page, 'code', 'второй код');
    await setField(page, 'text', text);
    await page.click('#encrypt');
    await page.waitForFunction(() => document.body.classList.contains('busy'));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.body.classList.contains('busy'));
    assert.equal(await status(page), 'Остановлено. Поля не изменены.');
    assert.equal(await fieldText(page, 'text'), text);
    await page.click('#code-field [data-clear]');
    await setOptions({});
    await setField(page, 'text', digits);
    await click(page, '#decrypt');
    assert.equal(await message(page), '');
    assert.equal(await fieldText(page, 'text'), text);
  });

  test('the page stays responsive while the key is derived', async () => {
    await setField(page, 'code', 'код отзывчивости');
    await setField(page, 'text', 'текст');
    await setOptions({ strong: true });
    // Frames drawn during the command: a frozen page draws none.
    const frames = await page.evaluate(async () => {
      let count = 0;
      let running = true;
      const tick = () => {
        count += 1;
        if (running) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      document.getElementById('encrypt').click();
      await new Promise((resolve) => {
        new MutationObserver((records, observer) => {
          if (!document.body.classList.contains('busy')) {
            observer.disconnect();
            resolve();
          }
        }).observe(document.body, { attributes: true });
      });
      running = false;
      return count;
    });
    assert.ok(frames >= 5, `${frames} frames drawn while encrypting`);
    assert.match(await fieldText(page, 'text'), /^\r\n191919/);
  });
});

// --- "Новый код".

describe('"Новый код"', () => {
  // 31 symbols without look-alikes (no 0, o, 1, l, i), 20 of them in groups of four.
  const alphabet = '23456789abcdefghjkmnpqrstuvwxyz';
  const shape = new RegExp(`^[${alphabet}]{4}( [${alphabet}]{4}){4}$`);
  const bits = Math.floor(20 * Math.log2(alphabet.length));

  test('puts a random code into the code field, says its strength, and the next command uses it', async () => {
    const page = await openPage();
    const codes = [];
    for (let i = 0; i < 3; i++) {
      await page.click('#new-code');
      await page.waitForFunction((n) => document.getElementById('status').textContent.startsWith('Новый код') && document.getElementById('code').value !== n, {}, codes.at(-1) ?? '');
      codes.push(await fieldText(page, 'code'));
      assert.match(codes.at(-1), shape);
      assert.equal(await status(page), `Новый код: ${bits} бит стойкости. Запишите или сохраните его: без кода шифровку не прочесть.`);
    }
    assert.equal(new Set(codes).size, codes.length, `three codes drawn: ${codes}`);
    // lumetra-cli code draws by the same rule and says the same strength.
    const run = spawnSync(paths.cli, ['code']);
    assert.equal(run.status, 0);
    assert.match(run.stdout.toString().trim(), shape);
    assert.match(run.stderr.toString(), new RegExp(`: ${bits} бит`));
    // As a code opened from a file: the key of the code shown is derived.
    const text = 'Текст под новым кодом';
    await setField(page, 'text', text);
    await click(page, '#encrypt');
    assert.equal(await fieldText(page, 'text'), cliEncrypt(utf16File(text), utf16File(codes.at(-1))));
    await page.close();
  });

  test('on a phone the new code is shown, not dots', async () => {
    const page = await openPage({ width: 360, height: 720, isMobile: true, hasTouch: true });
    const look = () => page.$eval('#code textarea', (area) => getComputedStyle(area).getPropertyValue('-webkit-text-security') || 'none');
    assert.equal(await look(), 'disc');
    await page.tap('#new-code');
    await page.waitForFunction(() => document.getElementById('code').value !== '');
    assert.match(await fieldText(page, 'code'), shape);
    assert.equal(await look(), 'none');
    await page.close();
  });
});

// --- Refusals and the key.

describe('refusals and the key', () => {
  let page;
  before(async () => {
    page = await openPage();
  });
  after(async () => page.close());

  test('the messages of the window, with the fields left as they were', async () => {
    const digitsOfA = cliEncrypt(utf16File('текст'), utf16File('код А'));
    const cases = [
      { command: 'encrypt', text: 'текст', code: '', message: 'Нет кода' },
      { command: 'encrypt', text: 'текст', code: ' \r\n ', message: 'Нет кода' },
      { command: 'decrypt', text: '', code: 'код', message: 'Нет зашифрованного текста' },
      { command: 'decrypt', text: 'слова и 000', code: 'код', message: 'Нет зашифрованного текста' },
      { command: 'decrypt', text: '12 34 5x67', code: 'код', message: 'Мало символов зашифрованного текста.' },
      { command: 'decrypt', text: '123456789', code: 'код', message: 'С этим кодом текст не дешифруется' },
      { command: 'decrypt', text: digitsOfA, code: 'код Б', message: 'С этим кодом текст не дешифруется' },
      { command: 'decrypt', text: digitsOfA.slice(0, -1), code: 'код А', message: 'С этим кодом текст не дешифруется' },
    ];
    for (const c of cases) {
      await setField(page, 'code', c.code);
      await setField(page, 'text', c.text);
      await click(page, `#${c.command}`);
      assert.equal(await message(page), c.message, `${c.command} of ${JSON.stringify(c.text.slice(0, 20))}`);
      assert.equal(await fieldText(page, 'text'), c.text);
      assert.equal(await fieldText(page, 'code'), c.code);
    }
  });

  test('an empty text encrypts to nothing, and the page says so', async () => {
    await setField(page, 'code', 'код');
    await setField(page, 'text', '');
    await click(page, '#encrypt');
    assert.equal(await fieldText(page, 'text'), '');
    assert.equal(await message(page), '');
    assert.equal(await status(page), 'Текст пуст: шифровать нечего.');
  });

  test('a text longer than the window encrypts is refused as there, the fields unchanged', async () => {
    await setField(page, 'code', 'код');
    const length = 12_000_001;
    await page.evaluate((n) => {
      document.getElementById('text').value = 'ж'.repeat(n);
    }, length);
    await click(page, '#encrypt');
    assert.equal(await message(page), 'Текст слишком длинный: 12000001 знаков, а шифруется не больше 12000000.');
    assert.equal(await page.evaluate(() => document.getElementById('text').value.length), length);
    assert.equal(await fieldText(page, 'code'), 'код');
    await setField(page, 'text', '');
  });

  test('the key is derived again only after the code was edited', async () => {
    const text = 'Проверка ключа';
    const expected = cliEncrypt(utf16File(text), utf16File('первый код'));
    assert.equal(await encrypt(page, text, 'первый код'), expected);
    // Emptied with "очистить": no edit, the last key stays in force.
    await page.click('#code-field [data-clear]');
    assert.equal(await fieldText(page, 'code'), '');
    assert.equal(await encrypt(page, text), expected);
    assert.equal(await message(page), '');
    // Emptied by the user: an edit, so the empty code is derived and refused.
    await setField(page, 'text', text);
    await setField(page, 'code', '');
    // The count checks come first: too few digits never reach the key.
    await setField(page, 'text', '1234567');
    await click(page, '#decrypt');
    assert.equal(await message(page), 'Мало символов зашифрованного текста.');
    await setField(page, 'text', text);
    await click(page, '#encrypt');
    assert.equal(await message(page), 'Нет кода');
    assert.equal(await fieldText(page, 'text'), text);
  });
});

test('"стоп" ends a long run: nothing shown, the previous key stays in force', async () => {
  const page = await openPage();
  const text = 'Ключ остаётся прежним';
  const expected = cliEncrypt(utf16File(text), utf16File('прежний код'));
  assert.equal(await encrypt(page, text, 'прежний код'), expected);
  const long = randomText(seededRandom(11), 300000);
  await setField(page, 'code', 'новый код');
  await setField(page, 'text', long);
  // "стоп" is pressed at the first progress report, from inside the page: two
  // separate clicks from here could arrive after a fast run has ended.
  const stoppedInRun = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const bar = document.getElementById('progress');
        const watch = new MutationObserver(() => {
          if (!bar.hasAttribute('value')) return;
          watch.disconnect();
          // As a click or Enter on it does: "стоп" has the focus when it acts.
          document.getElementById('stop').focus();
          document.getElementById('stop').click();
          resolve(true);
        });
        watch.observe(bar, { attributes: true, attributeFilter: ['value'] });
        document.getElementById('encrypt').focus();
        document.getElementById('encrypt').click();
        setTimeout(() => resolve(false), 60000);
      }),
  );
  assert.ok(stoppedInRun, 'the run reported progress before it ended');
  await page.waitForFunction(() => !document.body.classList.contains('busy'), { polling: 'mutation' });
  assert.equal(await message(page), '');
  // "стоп" is gone with the run; the focus goes back to the command it stopped.
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'encrypt');
  assert.equal(await page.$eval('#text', (area) => area.value.length), long.length);
  assert.equal(await fieldText(page, 'text'), long);
  // The new code was never put in force: emptied with "очистить", the old key serves.
  await page.click('#code-field [data-clear]');
  assert.equal(await encrypt(page, text), expected);
  await page.close();
});

// --- Files.

describe('files', () => {
  let page;
  let context;
  const downloads = mkdtempSync(join(work, 'downloads-'));
  before(async () => {
    context = await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } });
    page = await openPage(undefined, context);
  });
  after(async () => context.close());

  // windows-1251 has А..я at C0..FF, Ё at A8 and ё at B8.
  const cp1251 = (s) =>
    Buffer.from([...s].map((c) => (c === 'ё' ? 0xb8 : c === 'Ё' ? 0xa8 : c >= 'А' && c <= 'я' ? c.charCodeAt(0) - 0x350 : c.charCodeAt(0))));
  const files = [
    { name: 'windows-1251 with LF', bytes: cp1251('Съешь же ещё\nэтих булок'), text: 'Съешь же ещё\r\nэтих булок' },
    { name: 'UTF-16LE with mark', bytes: utf16le('Строка 🔑\r\nи ещё\u00a0одна'), text: 'Строка 🔑\r\nи ещё\u00a0одна' },
    { name: 'UTF-16BE with mark', bytes: Buffer.from(utf16le('\ufeffБольшой конец\n').swap16()).subarray(2), text: 'Большой конец\r\n' },
    { name: 'UTF-8 with mark, CR line breaks', bytes: Buffer.from('\ufeffпервая\rвторая\r\n', 'utf8'), text: 'первая\r\nвторая\r\n' },
    // One U+FFFD for each byte of a broken character, as the window reads it (a browser's own decoder gives one for both).
    { name: 'UTF-8 with mark, a broken character', bytes: Buffer.from([0xef, 0xbb, 0xbf, 0x61, 0xf0, 0x90, 0x62]), text: 'a\ufffd\ufffdb' },
    { name: 'UTF-16LE padded with zeros', bytes: Buffer.concat([utf16le('текст'), Buffer.alloc(6)]), text: 'текст' },
    // lumetra-cli refuses to cut off text after a zero; the window and the page cut it.
    { name: 'UTF-8 without mark, cut at U+0000', bytes: Buffer.from('видно\0не видно', 'utf8'), text: 'видно', cliRefuses: true },
  ];

  for (const f of files) {
    test(`a text file in ${f.name} opens as the program reads it`, async () => {
      const path = putFile(f.bytes);
      await setField(page, 'code', 'код для файлов');
      await openFile(page, 'text', path);
      assert.equal(await fieldText(page, 'text'), f.text);
      await click(page, '#encrypt');
      assert.equal(await fieldText(page, 'text'), cliEncrypt(f.cliRefuses ? utf16File(f.text) : path, utf16File('код для файлов')));
    });
  }

  test('a code file opened into the code field is the code of the next command', async () => {
    const text = 'Текст под двумя кодами';
    for (const [code, bytes] of [
      ['код из файла', utf16le('код из файла')],
      ['другой код', cp1251('другой код')],
    ]) {
      const path = putFile(bytes);
      await openFile(page, 'code', path);
      assert.equal(await fieldText(page, 'code'), code);
      assert.equal(await encrypt(page, text), cliEncrypt(utf16File(text), path));
    }
  });

  test('"сохранить" downloads the field as UTF-16LE with its mark where there is no save picker', async () => {
    await page.evaluate(() => {
      window.showSaveFilePicker = undefined;
    });
    const text = 'Сохранённый текст\r\nс эмодзи 🔑';
    await setField(page, 'text', text);
    await page.click('#text-field [data-save]');
    const saved = await waitForFile(downloads, 'текст.txt');
    assert.deepEqual(saved, utf16le(text));
    // A digit text is named as one.
    await setField(page, 'text', '\r\n12345 67891 KT');
    await page.click('#text-field [data-save]');
    assert.deepEqual(await waitForFile(downloads, 'шифровка.txt'), utf16le('\r\n12345 67891 KT'));
    // The code is downloaded only after the user said yes.
    await setField(page, 'code', 'тайный');
    const answers = [false, true];
    const asked = [];
    const onDialog = async (dialog) => {
      asked.push(dialog.message());
      await (answers.shift() ? dialog.accept() : dialog.dismiss());
    };
    page.on('dialog', onDialog);
    await page.click('#code-field [data-save]');
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.ok(!readdirSync(downloads).includes('код.txt'), 'the code was saved after "no"');
    await page.click('#code-field [data-save]');
    assert.deepEqual(await waitForFile(downloads, 'код.txt'), utf16le('тайный'));
    page.off('dialog', onDialog);
    assert.equal(asked.length, 2);
    assert.match(asked[0], /код/);
  });

  test('"сохранить" asks for the name where the browser has a save picker', async () => {
    // The picker as the browser gives it, recording what it was asked and what was written.
    await page.evaluate(() => {
      window.picked = [];
      window.showSaveFilePicker = async (options) => {
        const file = { suggested: options.suggestedName, chunks: [] };
        window.picked.push(file);
        return {
          name: 'выбранное имя.txt',
          createWritable: async () => ({
            write: async (bytes) => file.chunks.push(...bytes),
            close: async () => {},
          }),
        };
      };
    });
    const text = 'Текст\rс одиноким CR';
    await page.evaluate((t) => {
      document.getElementById('text').value = t;
    }, text);
    await page.click('#text-field [data-save]');
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Сохранено: выбранное имя.txt');
    await setField(page, 'code', 'код в файл');
    await page.click('#code-field [data-save]');
    await page.waitForFunction(() => window.picked.length === 2 && window.picked[1].chunks.length > 0);
    const picked = await page.evaluate(() => window.picked);
    assert.deepEqual(picked.map((file) => file.suggested), ['текст.txt', 'код.txt']);
    assert.deepEqual(Buffer.from(picked[0].chunks), utf16le(text));
    assert.deepEqual(Buffer.from(picked[1].chunks), utf16le('код в файл'));
  });

  // Refused as lumetra-cli and the windows refuse them: named, the field kept.
  const refusedFiles = [
    {
      name: 'a UTF-16 file whose last byte is half a unit',
      make: (path) => writeFileSync(path, Buffer.from([0xff, 0xfe, 0x68, 0x00, 0x69])),
      message: (name) => new RegExp(`^Файл «${name}» — не текст: он записан в UTF-16, а последний байт \\(байт 4\\) — половина знака`),
    },
    {
      name: 'a file over 256 MiB',
      // Sparse: it takes no room on the disk, and the page must not read it.
      make: (path) => {
        writeFileSync(path, '');
        truncateSync(path, 256 * 1024 * 1024 + 1);
      },
      // lumetra-cli's own sentence, which names the path where the page can name the file only.
      message: (name, path) => {
        const run = spawnSync(paths.cli, ['encrypt', '--code-file', utf16File('код'), path]);
        assert.equal(run.status, 2);
        return run.stderr.toString().trim().replace(/^lumetra-cli: /, '').replace(path, name);
      },
    },
  ];
  for (const f of refusedFiles) {
    test(`${f.name} is refused with a sentence naming it, and nothing changes`, async () => {
      const name = `отказ-${fileCount++}.txt`;
      const path = join(work, name);
      f.make(path);
      for (const field of ['text', 'code']) {
        await setField(page, field, 'как было');
        await page.$eval('#message', (element) => (element.textContent = ''));
        const [chooser] = await Promise.all([page.waitForFileChooser(), page.click(`#${field}-field [data-open]`)]);
        await chooser.accept([path]);
        await page.waitForFunction(() => document.getElementById('message').textContent !== '');
        const expected = f.message(name, path);
        if (typeof expected === 'string') assert.equal(await message(page), expected);
        else assert.match(await message(page), expected);
        assert.equal(await fieldText(page, field), 'как было');
      }
      rmSync(path);
    });
  }

  test('opening refuses what a drop refuses, with the same message', async () => {
    await setField(page, 'text', 'как было');
    const path = join(work, 'письмо.doc');
    writeFileSync(path, utf16le('не текстовый файл'));
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#text-field [data-open]')]);
    await chooser.accept([path]);
    await page.waitForFunction(() => document.getElementById('message').textContent !== '');
    assert.equal(await message(page), 'Этот не текстовый файл.');
    assert.equal(await fieldText(page, 'text'), 'как было');
  });
});

test('"копировать" puts the digit text on the clipboard', async () => {
  const page = await openPage();
  const digits = await encrypt(page, 'текст для буфера', 'код', true);
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('copy').textContent === 'скопировано');
  await page.click('#code');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.press('KeyV');
  await page.keyboard.up('Control');
  assert.equal(await fieldText(page, 'code'), digits);
  await page.close();
});

test('"вставить" puts the clipboard into the text field, line breaks CR LF', async () => {
  const context = await browser.createBrowserContext();
  // Chromium asks the user first; here the answer is given beforehand. Firefox's
  // driver knows no such permission, and its headless build does not ask.
  await context.overridePermissions(pageUrl, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']).catch(() => {});
  const page = await openPage(undefined, context);
  await setField(page, 'text', 'прежний текст');
  await page.evaluate(() => navigator.clipboard.writeText('из буфера\nвторая строка\r\nтретья'));
  await page.click('#paste');
  await page.waitForFunction(() => document.getElementById('status').textContent !== '');
  assert.equal(await status(page), 'Вставлено из буфера обмена');
  assert.equal(await fieldText(page, 'text'), 'из буфера\r\nвторая строка\r\nтретья');
  await context.close();
});

test('"поделиться" hands the text to the browser\'s sharing, and stays away where there is none', async () => {
  const page = await openPage({ width: 320, height: 640, isMobile: true, hasTouch: true });
  assert.equal(await page.$eval('#share', (button) => button.hidden), !(await page.evaluate(() => 'share' in navigator)));
  await page.close();
  // A phone's browser, with sharing as it gives it.
  const context = await browser.createBrowserContext();
  const phone = await context.newPage();
  await phone.setViewport({ width: 320, height: 640, isMobile: true, hasTouch: true });
  await phone.evaluateOnNewDocument(() => {
    navigator.share = async (data) => {
      window.shared = data;
    };
  });
  await phone.goto(pageUrl);
  await phone.waitForSelector('body[data-ready]');
  await phone.$eval('#text', (field) => (field.value = '\r\n12345 67891'));
  await phone.tap('#share');
  await phone.waitForFunction(() => window.shared !== undefined);
  assert.deepEqual(await phone.evaluate(() => window.shared), { text: '\r\n12345 67891' });
  await context.close();
});

async function waitForFile(folder, name) {
  for (let i = 0; i < 100; i++) {
    if (readdirSync(folder).includes(name)) {
      const bytes = readFileSync(join(folder, name));
      if (bytes.length > 0) return bytes;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`no download ${name} in ${readdirSync(folder)}`);
}

// --- Every code unit, however long the text.

// The caret's piece of the field and what is selected in it.
const selection = (page) =>
  page.evaluate(() => {
    const area = document.activeElement;
    return area.tagName === 'TEXTAREA' ? area.value.slice(area.selectionStart, area.selectionEnd) : null;
  });

async function pressWithCtrl(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

describe('fields keep every code unit', () => {
  let page;
  let context;
  const downloads = mkdtempSync(join(work, 'exact-'));
  before(async () => {
    context = await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } });
    page = await openPage(undefined, context);
    await page.evaluate(() => {
      window.showSaveFilePicker = undefined;
    });
  });
  after(async () => context.close());

  // A textarea would turn each lone CR and CR LF into LF.
  const texts = [
    { name: 'lone CR, lone LF and CR LF', text: 'один\rдва\nтри\r\nчетыре\r\r\n\n\r' },
    { name: 'separators and non-characters', text: 'абзац\u2029второй\u2028\ufdd0\ufdd1\ufffe конец\r' },
  ];
  for (const t of texts) {
    test(`${t.name}: decrypted, saved and encrypted again unit for unit`, async () => {
      await setField(page, 'code', 'точный код');
      // A command or a file puts a text into the field: here, a decryption.
      await page.$eval('#text', (field, s) => (field.value = s), t.text);
      await click(page, '#encrypt');
      const digits = await fieldText(page, 'text');
      assert.match(digits, /^\r\n[1-9]+$/);
      await click(page, '#decrypt');
      assert.equal(await status(page), 'Дешифровано');
      assert.equal(await fieldHex(page, 'text'), [...t.text].map((c) => c.charCodeAt(0).toString(16).padStart(4, '0')).join(''));
      // What a textarea cannot show is shown, never changed.
      if (t.text.includes('\r')) assert.match(await page.$eval('#text textarea', (area) => area.value), /␍/);
      rmSync(join(downloads, 'текст.txt'), { force: true });
      await page.click('#text-field [data-save]');
      assert.deepEqual(await waitForFile(downloads, 'текст.txt'), utf16le(t.text));
      await click(page, '#encrypt');
      assert.equal(await fieldText(page, 'text'), digits);
    });
  }

  test('an edit changes only the units it touched', async () => {
    await page.$eval('#text', (field) => (field.value = 'а\rб\r\nв'));
    await page.click('#text');
    await pressWithCtrl(page, 'End');
    await page.keyboard.type('г');
    await page.keyboard.press('Enter');
    assert.equal(await fieldText(page, 'text'), 'а\rб\r\nвг\r\n');
  });
});

describe('a long digit text', () => {
  let page;
  before(async () => {
    page = await openPage();
  });
  after(async () => page.close());

  // 8,000,000 digits in one line, as a digit text without "Строки" comes.
  const putDigits = () =>
    page.evaluate(() => {
      const line = '123456789'.repeat(888889).slice(0, 8000000);
      const field = document.getElementById('text');
      field.value = `\r\n${line}`;
      return field.value.length;
    });

  test('is shown in part, and typed into at both ends', async () => {
    assert.equal(await putDigits(), 8000002);
    // Only what is on screen is laid out.
    const drawn = await page.$eval('#text', (field) => [...field.querySelectorAll('textarea')].reduce((n, area) => n + area.value.length, 0));
    assert.ok(drawn < 100000, `${drawn} characters laid out`);
    await page.click('#text');
    await pressWithCtrl(page, 'Home');
    await page.keyboard.type('7');
    await pressWithCtrl(page, 'End');
    await page.keyboard.type('8');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('9');
    // And back to the start from the end, where the caret's piece has scrolled away.
    await pressWithCtrl(page, 'Home');
    await page.keyboard.type('6');
    const ends = await page.$eval('#text', (field) => [field.value.length, field.value.slice(0, 5), field.value.slice(-3)]);
    assert.deepEqual(ends, [8000005, '67\r\n1', '789']);
  });

  test('scrolled anywhere, what is on screen is drawn', async () => {
    await putDigits();
    for (const share of [0.5, 0.999, 0.25, 1, 0]) {
      const gap = await page.$eval(
        '#text',
        async (field, at) => {
          field.scrollTop = (field.scrollHeight - field.clientHeight) * at;
          await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
          const box = field.getBoundingClientRect();
          const seen = [...field.querySelectorAll('textarea')]
            .map((area) => area.getBoundingClientRect())
            .filter((r) => r.bottom > box.top && r.top < box.bottom);
          const top = Math.min(...seen.map((r) => r.top));
          const bottom = Math.max(...seen.map((r) => r.bottom));
          // What lies between the field's edges and the drawn pieces is blank.
          return Math.max(0, top - box.top - 8) + Math.max(0, box.bottom - bottom - 8);
        },
        share,
      );
      assert.equal(gap, 0, `blank at ${share} of the text`);
    }
  });

  test('select-all, copy and paste carry the whole exact text', async () => {
    await putDigits();
    await page.click('#text');
    await pressWithCtrl(page, 'KeyA');
    await pressWithCtrl(page, 'KeyC');
    await setField(page, 'code', '');
    await pressWithCtrl(page, 'KeyV');
    assert.ok(await page.evaluate(() => document.getElementById('code').value === document.getElementById('text').value));
    // Typed over the whole selection, the text is what was typed.
    await page.click('#code');
    await pressWithCtrl(page, 'KeyA');
    await page.keyboard.type('новый код');
    assert.equal(await fieldText(page, 'code'), 'новый код');
  });

  test('Backspace and the arrows cross from piece to piece', async () => {
    await putDigits();
    // The caret at the start of the second piece, as after scrolling and clicking there.
    const first = await page.$eval('#text', (field) => {
      const length = field.pieces[0].length;
      field.selectUnits(length, length);
      return length;
    });
    await page.keyboard.press('Backspace');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.type('x');
    const got = await page.$eval('#text', (field, at) => [field.value.length, field.value.slice(at - 4, at + 4)], first);
    const before = `\r\n${'123456789'.repeat(888889)}`.slice(0, 8000002);
    const after = before.slice(0, first - 2) + 'x' + before.slice(first - 2, first - 1) + before.slice(first);
    assert.deepEqual(got, [8000002, after.slice(first - 4, first + 4)]);
  });
});

// --- Selections and undo that reach across pieces.

describe('selection and undo across pieces', () => {
  let page;
  before(async () => {
    page = await openPage();
    // What the field puts on the clipboard, read as the copy goes out.
    await page.evaluate(() => document.addEventListener('copy', (event) => (window.copied = event.clipboardData.getData('text/plain'))));
  });
  after(async () => page.close());

  // Lines with CR LF, cut into pieces at line breaks; the second piece starts at `boundary`.
  const putLines = () =>
    page.$eval('#text', (field) => {
      let s = '';
      for (let i = 0; i < 3000; i++) s += `строка ${i} текста\r\n`;
      field.value = s;
      return field.pieces[0].length;
    });
  const value = () => fieldText(page, 'text');
  const copy = async () => {
    await pressWithCtrl(page, 'KeyC');
    return page.evaluate(() => window.copied);
  };
  const pressWith = async (modifiers, key) => {
    for (const m of modifiers) await page.keyboard.down(m);
    await page.keyboard.press(key);
    for (const m of [...modifiers].reverse()) await page.keyboard.up(m);
  };

  for (const direction of ['down', 'up']) {
    test(`a mouse drag ${direction} from one piece into the next selects across them; copy, typing and undo as in a textarea`, async () => {
      const boundary = await putLines();
      const before = await value();
      // Two lines on either side of the boundary, on screen.
      const [above, below] = await page.$eval(
        '#text',
        async (field, at) => {
          field.selectUnits(at - 40, at - 40);
          await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
          const areas = [...field.querySelectorAll('textarea')];
          const first = areas.find((area) => area.piece === 0).getBoundingClientRect();
          const second = areas.find((area) => area.piece === 1).getBoundingClientRect();
          return [[first.left + 50, first.bottom - 30], [second.left + 50, second.top + 30]];
        },
        boundary,
      );
      const [from, to] = direction === 'down' ? [above, below] : [below, above];
      await page.mouse.move(...from);
      await page.mouse.down();
      await page.mouse.move(...to, { steps: 8 });
      await page.mouse.up();

      const copied = await copy();
      await page.keyboard.type('X');
      const typed = await value();
      const at = typed.indexOf('X');
      assert.ok(at >= 0 && at < boundary && at + copied.length > boundary, `the selection ${at}+${copied.length} spans ${boundary}`);
      assert.equal(before.slice(at, at + copied.length), copied, 'copied: the exact units selected');
      assert.equal(typed, before.slice(0, at) + 'X' + before.slice(at + copied.length), 'typed over the whole selection');

      // Undo brings the text back and selects it; redo types over it again.
      await pressWithCtrl(page, 'KeyZ');
      assert.ok((await value()) === before, 'undone');
      assert.equal(await copy(), copied, 'what undo brought back is selected');
      await pressWith(['Control', 'Shift'], 'KeyZ');
      assert.ok((await value()) === typed, 'redone');
    });
  }

  test('a drag held below the field scrolls it, and the selection follows into the next piece', async () => {
    const boundary = await putLines();
    const before = await value();
    const box = await page.$eval('#text', async (field, at) => {
      field.selectUnits(at - 300, at - 300);
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return field.getBoundingClientRect().toJSON();
    }, boundary);
    await page.mouse.move(box.left + 60, box.top + 100);
    await page.mouse.down();
    await page.mouse.move(box.left + 60, box.bottom + 40, { steps: 5 });
    // Until the second piece has come into view and gone on up.
    await page.waitForFunction(
      () => {
        const field = document.getElementById('text');
        const second = [...field.querySelectorAll('textarea')].find((area) => area.piece === 1);
        return second ? second.getBoundingClientRect().top < field.getBoundingClientRect().top : field.pieces[0].length > 9000;
      },
      { polling: 50, timeout: 10000 },
    );
    await page.mouse.move(box.left + 62, box.bottom + 45);
    await page.mouse.up();
    const copied = await copy();
    await page.keyboard.type('X');
    const at = (await value()).indexOf('X');
    assert.ok(at < boundary && at + copied.length > boundary, `the selection ${at}+${copied.length} reaches past ${boundary}`);
    assert.equal(before.slice(at, at + copied.length), copied);
  });

  test('Shift with the arrows carries a selection on into the next piece and back', async () => {
    const boundary = await putLines();
    const before = await value();
    await page.$eval('#text', (field, at) => field.selectUnits(at - 2, at - 2), boundary);
    for (let i = 0; i < 3; i++) await pressWith(['Shift'], 'ArrowRight');
    assert.equal(await copy(), before.slice(boundary - 2, boundary + 2), 'CR LF is one step');
    await page.$eval('#text', (field, at) => field.selectUnits(at, at), boundary + 1);
    for (let i = 0; i < 3; i++) await pressWith(['Shift'], 'ArrowLeft');
    assert.equal(await copy(), before.slice(boundary - 3, boundary + 1));
  });

  test('a piece cut after a line break shows no empty line, and Backspace or Delete there joins the lines', async () => {
    const boundary = await putLines();
    const before = await value();
    const [rows, breaks] = await page.$eval('#text', (field) => {
      const first = [...field.querySelectorAll('textarea')].find((area) => area.piece === 0);
      const lineHeight = parseFloat(getComputedStyle(field).lineHeight);
      return [Math.round(first.getBoundingClientRect().height / lineHeight), field.pieces[0].split('\n').length - 1];
    });
    assert.equal(rows, breaks, 'the first piece shows as many lines as it ends');
    const joined = before.slice(0, boundary - 2) + before.slice(boundary);
    const shownAround = () => page.evaluate(() => {
      const area = document.activeElement;
      return area.value.slice(area.selectionStart - 6, area.selectionStart + 6);
    });
    await page.$eval('#text', (field, at) => field.selectUnits(at, at), boundary);
    await page.keyboard.press('Backspace');
    assert.ok((await value()) === joined, 'Backspace took the line break');
    assert.equal(await shownAround(), 'текстастрока', 'one line, the caret where the break was');
    await putLines();
    await page.$eval('#text', (field, at) => field.selectUnits(at, at), boundary - 2);
    await page.keyboard.press('Delete');
    assert.ok((await value()) === joined, 'Delete took the line break');
    assert.equal(await shownAround(), 'текстастрока');
  });

  // Each edit reaches across a piece boundary; one Ctrl+Z takes it back, Ctrl+Y does it again.
  const edits = [
    {
      name: 'Backspace twice from the start of a piece',
      async run(boundary) {
        await page.$eval('#text', (field, at) => field.selectUnits(at, at), boundary);
        await page.keyboard.press('Backspace');
        await page.keyboard.press('Backspace');
      },
    },
    {
      name: 'a selection across pieces cut',
      async run(boundary) {
        await page.$eval('#text', (field, at) => field.selectUnits(at - 5, at - 5), boundary);
        for (let i = 0; i < 9; i++) await pressWith(['Shift'], 'ArrowRight');
        await pressWithCtrl(page, 'KeyX');
      },
    },
    {
      name: 'a paste longer than a piece',
      async run(boundary) {
        await setField(page, 'code', '0123456789'.repeat(1000));
        await pressWithCtrl(page, 'KeyA');
        await pressWithCtrl(page, 'KeyC');
        await page.$eval('#text', (field, at) => field.selectUnits(at - 3, at + 3), boundary);
        await pressWithCtrl(page, 'KeyV');
      },
    },
    {
      name: 'the whole text selected and typed over',
      async run() {
        await page.click('#text');
        await pressWithCtrl(page, 'KeyA');
        await page.keyboard.type('z');
      },
    },
  ];
  for (const edit of edits) {
    test(`undo and redo: ${edit.name}`, async () => {
      const boundary = await putLines();
      const before = await value();
      await edit.run(boundary);
      const edited = await value();
      assert.notEqual(edited.length, before.length, 'the edit changed the text');
      await pressWithCtrl(page, 'KeyZ');
      assert.ok((await value()) === before, 'undone in one step');
      await pressWithCtrl(page, 'KeyY');
      assert.ok((await value()) === edited, 'redone');
      await pressWithCtrl(page, 'KeyZ');
      await page.keyboard.type('q');
      await pressWithCtrl(page, 'KeyZ');
      assert.ok((await value()) === before, 'a new edit is undone before the old ones');
    });
  }

  test('typing goes back in one step, and a text set by the page has no history', async () => {
    await putLines();
    const before = await value();
    await page.$eval('#text', (field) => field.selectUnits(10, 10));
    await page.keyboard.type('abc');
    await pressWithCtrl(page, 'KeyZ');
    assert.ok((await value()) === before, 'typing undone');
    await putLines();
    await page.click('#text');
    await pressWithCtrl(page, 'KeyZ');
    assert.ok((await value()) === before, 'nothing to undo after the text was set');
  });
});

// --- The keyboard, the status line and double clicks.

describe('keys, status and double clicks', () => {
  let page;
  before(async () => {
    page = await openPage();
  });
  after(async () => page.close());

  test('Ctrl+E and Ctrl+D run the commands and the focus stays in the field', async () => {
    const text = 'Клавиши как в окне';
    const expected = cliEncrypt(utf16File(text), utf16File('код клавиш'));
    await setField(page, 'code', 'код клавиш');
    await setField(page, 'text', text);
    await pressWithCtrl(page, 'KeyE');
    await page.waitForFunction((n) => document.getElementById('text').value.length === n, {}, expected.length);
    assert.equal(await fieldText(page, 'text'), expected);
    assert.equal(await status(page), `Зашифровано: ${digitCount(expected)}`);
    assert.equal(await page.evaluate(() => document.activeElement.closest('#text') !== null), true);
    await pressWithCtrl(page, 'KeyD');
    await page.waitForFunction((t) => document.getElementById('text').value === t, {}, text);
    assert.equal(await status(page), 'Дешифровано');
    assert.equal(await page.evaluate(() => document.activeElement.closest('#text') !== null), true);
  });

  test('Enter on a command leaves the focus on it', async () => {
    await setField(page, 'text', 'фокус');
    await page.focus('#encrypt');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.body.classList.contains('busy') && document.getElementById('status').textContent !== '');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'encrypt');
  });

  test('the status counts the digits in Russian, check letters and spaces aside', async () => {
    for (const [text, options] of [['Я', []], ['Ключ 🔑 и замок 🔒', ['groups', 'check']]]) {
      await setField(page, 'text', text);
      for (const id of options) await page.click(`#${id}`);
      await click(page, '#encrypt');
      for (const id of options) await page.click(`#${id}`);
      assert.equal(await status(page), `Зашифровано: ${digitCount(await fieldText(page, 'text'))}`);
    }
  });

  test('a double click encrypts once', async () => {
    const text = 'Один раз';
    await setField(page, 'code', 'код двойного');
    await setField(page, 'text', text);
    await page.click('#encrypt', { count: 2 });
    await page.waitForFunction(() => !document.body.classList.contains('busy'));
    await new Promise((resolve) => setTimeout(resolve, 300));
    await page.waitForFunction(() => !document.body.classList.contains('busy'));
    assert.equal(await fieldText(page, 'text'), cliEncrypt(utf16File(text), utf16File('код двойного')));
  });

  test('Esc stops a long run', async () => {
    await setField(page, 'code', 'код для стопа');
    // Long enough to be still running when the key arrives.
    await page.$eval('#text', (field) => (field.value = 'Стоп по клавише Esc. '.repeat(200000)));
    const before = await fieldText(page, 'text');
    await page.click('#encrypt');
    await page.waitForFunction(() => document.body.classList.contains('busy') && document.getElementById('progress').hasAttribute('value'));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.body.classList.contains('busy'));
    assert.equal(await status(page), 'Остановлено. Поля не изменены.');
    assert.ok((await fieldText(page, 'text')) === before);
  });

  // The engine names the line and gives its place in the field's text: a
  // break the field may or may not show as one (U+2029, and the noncharacters
  // U+FDD0 and U+FDD1) in an earlier line must not move the selection.
  for (const [name, unit] of [['U+2029', '\u2029'], ['U+FDD0', '\ufdd0'], ['U+FDD1', '\ufdd1']]) {
    test(`the named line is selected when an earlier line holds ${name}`, async () => {
      await setField(page, 'code', 'код разделителя');
      await setField(page, 'text', randomText(seededRandom(13), 120));
      await page.click('#check');
      await click(page, '#encrypt');
      await page.click('#check');
      const lines = `Иван, [16.12.2025 12:45]${unit}вторая часть${unit}третья${(await fieldText(page, 'text'))}`.split('\r\n');
      const damaged = lines.length - 2;
      lines[damaged] = lines[damaged].replace(/^(\d{3})(\d)/, (all, before, digit) => before + (digit === '9' ? '1' : String(+digit + 1)));
      const text = lines.join('\r\n');
      await page.$eval('#text', (field, s) => (field.value = s), text);
      await click(page, '#decrypt');
      const cli = spawnSync(paths.cli, ['decrypt', '--code-file', utf16File('код разделителя'), utf16File(text)]);
      assert.equal(cli.status, 1);
      assert.equal(await message(page), cli.stderr.toString().trim().split('\n')[0].replace(/^lumetra-cli: /, ''));
      assert.match(await message(page), /^Строка \d+/);
      assert.equal(await selection(page), lines[damaged]);
      assert.equal(await fieldText(page, 'text'), text);
    });
  }

  test('a code of 20,000,000 units is derived in the worker: the page keeps drawing, and Esc stops it', async () => {
    const text = 'Ключ длинного кода';
    await setField(page, 'code', 'прежний код');
    await setField(page, 'text', text);
    await click(page, '#encrypt');
    const expected = await fieldText(page, 'text');
    await page.$eval('#code', (field) => {
      field.value = 'абвгдежзий'.repeat(2_000_000);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await setField(page, 'text', text);
    // Frames drawn while the key is derived: a frozen page draws none.
    const frames = await page.evaluate(async () => {
      let count = 0;
      const tick = () => {
        count += 1;
        if (document.body.classList.contains('busy')) requestAnimationFrame(tick);
      };
      document.getElementById('encrypt').click();
      requestAnimationFrame(tick);
      while (count < 30 && document.body.classList.contains('busy')) await new Promise((resolve) => setTimeout(resolve, 20));
      return count;
    });
    assert.ok(frames >= 30, `${frames} frames drawn while the key was derived`);
    assert.equal(await page.evaluate(() => document.body.classList.contains('busy')), true, 'still deriving');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.body.classList.contains('busy'));
    assert.equal(await status(page), 'Остановлено. Поля не изменены.');
    assert.equal(await fieldText(page, 'text'), text);
    // The long code never came into force.
    await page.click('#code-field [data-clear]');
    await click(page, '#encrypt');
    assert.equal(await fieldText(page, 'text'), expected);
  });

  test('a line named by its check letters is selected and scrolled into view', async () => {
    await setField(page, 'code', 'код контроля');
    await page.$eval('#text', (field, s) => (field.value = s), randomText(seededRandom(9), 300000));
    await page.click('#check');
    await click(page, '#encrypt');
    await page.click('#check');
    const digits = await fieldText(page, 'text');
    const lines = digits.split('\r\n');
    const number = lines.length - 40; // far down, beyond what the field first shows
    lines[number - 1] = lines[number - 1].replace(/^(\d)/, (digit) => (digit === '9' ? '1' : String(+digit + 1)));
    await page.$eval('#text', (field, s) => (field.value = s), lines.join('\r\n'));
    await click(page, '#decrypt');
    // The digit text starts with an empty line, which the count includes and the message says so.
    assert.equal(
      await message(page),
      `Строка ${number} (считая первую, пустую строку): цифры не сходятся с контрольными буквами. Проверьте цифры этой строки.`,
    );
    assert.equal(await selection(page), lines[number - 1]);
    const seen = await page.evaluate(() => {
      const field = document.getElementById('text').getBoundingClientRect();
      const area = document.activeElement;
      // Where the selection stands: its row within the piece, by the piece's own layout.
      const mirror = document.createElement('div');
      const style = getComputedStyle(area);
      mirror.style.cssText = `position:absolute;visibility:hidden;white-space:pre-wrap;overflow-wrap:break-word;width:${area.clientWidth}px;font:${style.fontSize}/${style.lineHeight} ${style.fontFamily};padding:${style.padding}`;
      mirror.textContent = area.value.slice(0, area.selectionStart);
      document.body.append(mirror);
      const y = area.getBoundingClientRect().top + mirror.getBoundingClientRect().height;
      mirror.remove();
      return { y, top: field.top, bottom: field.bottom };
    });
    assert.ok(seen.y >= seen.top && seen.y <= seen.bottom, `line at ${seen.y}, field from ${seen.top} to ${seen.bottom}`);
    assert.equal(await fieldText(page, 'text'), lines.join('\r\n'));
  });
});

// --- For everyone.

describe('accessibility', () => {
  const axeSource = readFileSync(join(paths.modules, 'axe-core/axe.min.js'), 'utf8');
  for (const [name, viewport] of [
    ['desktop', { width: 1280, height: 800 }],
    ['phone', { width: 320, height: 640, isMobile: true, hasTouch: true }],
  ]) {
    test(`axe-core finds no violation (${name})`, async () => {
      const page = await openPage(viewport);
      await encrypt(page, 'доступность', 'код');
      await page.evaluate(axeSource);
      const violations = await page.evaluate(async () =>
        (await window.axe.run(document)).violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`),
      );
      assert.deepEqual(violations, []);
      await page.close();
    });
  }

  test('one heading of level one, a name for every control, a word for those without JavaScript', async () => {
    const page = await openPage();
    const found = await page.evaluate(() => {
      const name = (element) => element.getAttribute('aria-label') ?? element.textContent.trim();
      const buttons = [...document.querySelectorAll('button')].map(name);
      return {
        headings: document.querySelectorAll('h1').length,
        repeated: buttons.filter((b, i) => buttons.indexOf(b) !== i),
        progress: document.getElementById('progress').getAttribute('aria-label'),
        noscript: document.querySelector('noscript').textContent,
      };
    });
    assert.equal(found.headings, 1);
    assert.deepEqual(found.repeated, []);
    assert.ok(found.progress);
    assert.match(found.noscript, /JavaScript/);
    await page.close();
  });
});

test('the page shows the version and the cipher constants lumetra-cli --version gives', async () => {
  const [, version, constants] = cli(['--version']).toString().match(/^lumetra-cli (\S+) \(cipher constants (\w+)\)/);
  const page = await openPage();
  assert.equal(await page.$eval('#version', (element) => element.textContent), `Lumetra ${version}, константы шифра ${constants}`);
  await page.close();
});

test('without JavaScript the page says that it needs it, and shows no control that would do nothing', async () => {
  const plain = await launchBrowser(paths, { withoutScript: true });
  try {
    const page = await plain.newPage();
    await page.goto(pageUrl);
    const shown = await page.evaluate(() => document.body.innerText);
    assert.match(shown, /^Эта страница шифрует только с включённым JavaScript/);
    assert.doesNotMatch(shown, /шифровать/);
  } finally {
    await plain.close();
  }
});

// --- Layout.

describe('layout', () => {
  test('on a phone: no sideways scrolling, large controls, the code shown as dots until "показать"', async () => {
    const page = await openPage({ width: 320, height: 640, isMobile: true, hasTouch: true });
    const layout = await page.evaluate(() => ({
      width: document.documentElement.scrollWidth,
      codeShown: !document.getElementById('code').hidden,
      // A check box is touched through its label.
      small: [...document.querySelectorAll('button, label:has(input)')]
        .filter((c) => c.getClientRects().length > 0)
        .map((c) => [c.textContent, c.getBoundingClientRect()])
        .filter(([, r]) => (r.height < 40 && r.width < 40) || r.height < 22)
        .map(([name]) => name),
      textWidth: document.getElementById('text').getBoundingClientRect().width,
    }));
    assert.ok(layout.width <= 320, `page is ${layout.width} px wide`);
    assert.equal(layout.codeShown, true);
    assert.deepEqual(layout.small, []);
    assert.ok(layout.textWidth >= 290, `text field ${layout.textWidth} px wide`);
    const codeLook = () =>
      page.$eval('#code textarea', (area) => getComputedStyle(area).getPropertyValue('-webkit-text-security') || 'none');
    assert.equal(await codeLook(), 'disc');
    // The first "шифровать" needs no step before it: the code is typed where it stands.
    await page.tap('#code');
    await page.keyboard.type('код на телефоне');
    await page.tap('#text');
    await page.keyboard.type('привет');
    await page.tap('#encrypt');
    await page.waitForFunction(() => !document.body.classList.contains('busy') && document.getElementById('status').textContent !== '');
    assert.match(await status(page), /^Зашифровано: /);
    assert.equal(await fieldText(page, 'code'), 'код на телефоне');
    await page.tap('#code-field [data-show]');
    assert.equal(await codeLook(), 'none');
    await page.tap('#code-field [data-hide]');
    assert.equal(await codeLook(), 'disc');
    await page.close();
  });

  // On a phone a digit text in lines keeps one line to a row, in a smaller
  // font, and the text field takes most of the screen.
  for (const width of [360, 320]) {
    test(`a phone ${width} px wide: each line of a laid-out digit text fits one row, and the text field has the room`, async () => {
      const page = await openPage({ width, height: 2 * width, isMobile: true, hasTouch: true });
      const text = randomText(seededRandom(width), 200);
      for (const options of [{ check: true }, { lines: true, groups: true }, { groups: true, check: true }]) {
        for (const id of ['lines', 'groups', 'check'])
          if ((await page.$eval(`#${id}`, (box) => box.checked)) !== !!options[id]) await page.tap(`#${id}`);
        await setField(page, 'code', 'код телефона');
        await setField(page, 'text', text);
        await page.tap('#encrypt');
        await page.waitForFunction(() => !document.body.classList.contains('busy') && /^\r\n\d/.test(document.getElementById('text').value));
        const shown = await page.evaluate(() => {
          const area = document.querySelector('#text textarea');
          const style = getComputedStyle(area);
          // The widest line as the browser draws it in the field's font.
          const probe = document.createElement('span');
          probe.style.cssText = `position:absolute;white-space:pre;font:${style.fontSize} ${style.fontFamily}`;
          document.body.append(probe);
          let widest = 0;
          for (const line of area.value.split('\n')) {
            probe.textContent = line;
            widest = Math.max(widest, probe.getBoundingClientRect().width);
          }
          probe.remove();
          const room = area.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
          return { widest, room, fontSize: parseFloat(style.fontSize), field: document.getElementById('text').getBoundingClientRect().height };
        });
        const layout = Object.keys(options).join(' and ');
        assert.ok(shown.widest <= shown.room, `${layout}: a line ${shown.widest} px wide in ${shown.room} px`);
        assert.ok(shown.fontSize < 16 && shown.fontSize >= 4, `${layout}: font ${shown.fontSize} px`);
        // Before, the field had about 80 px of 640 (three and a half rows).
        assert.ok(shown.field >= (2 * width) / 3, `${layout}: text field ${shown.field} px of ${2 * width}`);
        assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), width);
      }
      // A text that is not a digit text keeps the field's own font, and so
      // does the digit text once it is decrypted.
      await click(page, '#decrypt');
      assert.equal(await fieldText(page, 'text'), text);
      assert.equal(await page.$eval('#text textarea', (area) => getComputedStyle(area).fontSize), '16px');
      await page.close();
    });
  }

  test('the fields grow with the window', async () => {
    const heights = [];
    for (const height of [700, 1000]) {
      const page = await openPage({ width: 1280, height });
      heights.push(await page.$eval('#text', (area) => area.getBoundingClientRect().height));
      assert.equal(await page.$eval('#code', (area) => area.hidden), false);
      await page.close();
    }
    assert.ok(heights[1] > heights[0] + 150, `text field heights ${heights}`);
  });
});

// --- Nothing leaves the page.

describe('privacy', () => {
  test('the page stores nothing and may not connect anywhere', async () => {
    const page = await openPage();
    await encrypt(page, 'текст', 'код');
    const stored = await page.evaluate(async () => ({
      cookie: document.cookie,
      databases: (await indexedDB.databases()).length,
      session: sessionStorage.length,
    }));
    assert.deepEqual(stored, { cookie: '', databases: 0, session: 0 });
    const blocked = await page.evaluate(
      () =>
        new Promise((resolve) => {
          document.addEventListener('securitypolicyviolation', (event) => resolve(event.effectiveDirective));
          fetch('http://127.0.0.1:9/').catch(() => {});
        }),
    );
    assert.equal(blocked, 'connect-src');
    await page.close();
    pageProblems.length = 0; // the refused fetch above is reported as a problem on purpose
  });
});

test('without WebAssembly the page says so and changes nothing', async () => {
  const locked = await launchBrowser(paths, { withoutWasm: true });
  try {
    const page = await locked.newPage();
    await page.goto(pageUrl);
    await page.waitForFunction(() => document.getElementById('message').textContent !== '');
    assert.equal(await message(page), 'Шифр не запускается в этом браузере.');
    await page.type('#text', 'текст');
    await page.type('#code', 'код');
    await click(page, '#encrypt');
    assert.equal(await message(page), 'Шифр не запускается в этом браузере.');
    assert.equal(await fieldText(page, 'text'), 'текст');
  } finally {
    await locked.close();
  }
});

test('a browser without WebAssembly SIMD gets the plain engine, which gives the same digits', async () => {
  const page = await browser.newPage();
  try {
    // As an older phone's browser answers the page's question about SIMD.
    await page.evaluateOnNewDocument(() => {
      WebAssembly.validate = () => false;
    });
    await page.goto(pageUrl);
    await page.waitForSelector('body[data-ready]');
    assert.equal(await page.$eval('body', (body) => body.dataset.engine), 'plain');
    const random = seededRandom(31);
    const text = randomText(random, 20000);
    const code = randomText(random, 40);
    const codePath = utf16File(code);
    const expected = cliEncrypt(utf16File(text), codePath, true);
    assert.equal(await encrypt(page, text, code, true), expected);
    await click(page, '#decrypt');
    assert.equal(await fieldText(page, 'text'), text);
    // The strong format's cryptography comes with the plain engine too.
    await page.click('#strong');
    await click(page, '#encrypt');
    const strong = await fieldText(page, 'text');
    assert.match(strong, /^\r\n191919/);
    assert.equal(cliDecrypt(putFile(Buffer.from(strong, 'latin1')), codePath), text);
    await click(page, '#decrypt');
    assert.equal(await fieldText(page, 'text'), text);
  } finally {
    await page.close();
  }
  const page2 = await openPage();
  assert.equal(await page2.$eval('body', (body) => body.dataset.engine), 'simd', 'a current browser runs the fast engine');
  await page2.close();
});

// --- Speed, reported only.

describe('speed (reported, not asserted)', () => {
  test('100,000 code units and opening the page', async (t) => {
    const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const opens = [];
    for (let i = 0; i < 3; i++) {
      const page = await openPage();
      opens.push(await page.evaluate(() => performance.getEntriesByName('engine-ready')[0].startTime));
      await page.close();
    }
    const page = await openPage();
    const text = randomText(seededRandom(7), 100000);
    await setField(page, 'text', text);
    await setField(page, 'code', 'код для замера скорости');
    const timed = async (selector) => {
      const start = await page.evaluate(() => performance.now());
      await page.click(selector);
      return (await page.waitForFunction(() => !document.body.classList.contains('busy') && performance.now(), {
        polling: 'mutation',
      }).then((handle) => handle.jsonValue())) - start;
    };
    // The worker's part of the last command, without showing the result.
    const inWorker = () => page.evaluate(() => performance.getEntriesByName('cipher').at(-1).duration);
    const rounds = [];
    for (let i = 0; i < 3; i++) {
      const encryptMs = await timed('#encrypt');
      const encryptWorkerMs = await inWorker();
      const decryptMs = await timed('#decrypt');
      const decryptWorkerMs = await inWorker();
      assert.equal(await fieldText(page, 'text'), text);
      rounds.push({ encryptMs, decryptMs, bothMs: encryptMs + decryptMs, workerMs: encryptWorkerMs + decryptWorkerMs });
    }
    // The strong format: the derivation (Argon2id, 64 MiB, 3 passes) dominates a short text.
    await page.click('#strong');
    const strongRounds = [];
    for (const length of [1000, 100000]) {
      const strongText = randomText(seededRandom(length), length);
      await setField(page, 'text', strongText);
      for (let i = 0; i < 3; i++) {
        const encryptMs = await timed('#encrypt');
        await page.click('#strong');
        const decryptMs = await timed('#decrypt');
        await page.click('#strong');
        assert.equal(await fieldText(page, 'text'), strongText);
        strongRounds.push({ length, encryptMs, decryptMs });
      }
    }
    await page.close();
    const strongMs = (length, key) => Math.round(median(strongRounds.filter((r) => r.length === length).map((r) => r[key])));
    const ms = (key) => Math.round(median(rounds.map((r) => r[key])));
    const report = {
      'page open, load to engine ready (ms, median of 3)': Math.round(median(opens)),
      'first encrypt, with key derivation (ms)': Math.round(rounds[0].encryptMs),
      'encrypt (ms, median of 3)': ms('encryptMs'),
      'decrypt (ms, median of 3)': ms('decryptMs'),
      'encrypt + decrypt (ms, median of 3)': ms('bothMs'),
      'of which in the worker (ms, median of 3)': ms('workerMs'),
      'strong, 1,000 units: encrypt, decrypt (ms, medians of 3)': [strongMs(1000, 'encryptMs'), strongMs(1000, 'decryptMs')],
      'strong, 100,000 units: encrypt, decrypt (ms, medians of 3)': [strongMs(100000, 'encryptMs'), strongMs(100000, 'decryptMs')],
    };
    t.diagnostic(JSON.stringify(report));
    console.log('speed of the page, 100,000 units:', report);
  });
});

test('no request left the page, no error and no policy violation in it', () => {
  assert.deepEqual(foreignRequests, []);
  assert.deepEqual(pageProblems, []);
});
