// The page: two fields, the cipher commands and the file commands, as in the
// window. The cipher itself runs in a worker holding the compiled engine.
'use strict';

const $ = (id) => document.getElementById(id);
const text = $('text');
const code = $('code');
const lines = $('lines');
const groups = $('groups');
const check = $('check');
const strong = $('strong');
const message = $('message');
const progress = $('progress');
const running = $('running');
const status = $('status');
const fileInput = $('file');
const textField = $('text-field');
const codeField = $('code-field');

// The controls appear only when the script runs: without it, <noscript> speaks.
document.querySelector('main').hidden = false;

const NotTextFile = 'Этот не текстовый файл.';
// The size above which every program refuses a file (the engine's sentence
// says it); the page then reads none of it.
const MaxFileBytes = 256 * 1024 * 1024;
const OutOfMemory = 'Не хватает памяти для этой работы. Поля не изменены.';
const NoEngine = 'Шифр не запускается в этом браузере.';

// A field's value is its exact text, line breaks CR LF as the program holds them.
const fieldText = (area) => area.value;

// Russian plural of a count: one, few, many.
function counted(n, one, few, many) {
  const tens = n % 100;
  const units = n % 10;
  const word = tens >= 11 && tens <= 14 ? many : units === 1 ? one : units >= 2 && units <= 4 ? few : many;
  return `${n.toLocaleString('ru-RU')} ${word}`;
}

function digitCount(s) {
  let n = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c >= 0x31 && c <= 0x39) n++;
  }
  return n;
}

function say(problem, news = '') {
  message.textContent = problem;
  status.textContent = news;
}

// The version, and the fingerprint of the cipher's constants that lumetra-cli
// --version prints too: digit texts move only between builds that show the same.
function showVersion(constants) {
  const version = $('version');
  version.dataset.version ??= version.textContent;
  if (constants) version.textContent = `${version.dataset.version}, константы шифра ${constants}`;
}

// --- The code's modified flag: the key is derived again only after an edit.

let codeModified = false;
let codeEdits = 0;
function markCodeEdited() {
  codeModified = true;
  codeEdits += 1;
}
code.addEventListener('input', markCodeEdited);

// --- The engine in its worker.

let engine = null;
// The code of the key in force, so that a worker started afresh after running
// out of memory can derive the same key again: the previous code stays in force.
let codeOfKey = null;
let engineIsFresh = true;

// The engine built with WebAssembly SIMD runs several times faster; browsers
// without SIMD (older phones) would refuse to compile it and get the plain one.
// The probe is the smallest module that uses a SIMD instruction.
const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
const hasSimd = (() => {
  try {
    return WebAssembly.validate(simdProbe);
  } catch {
    return false;
  }
})();
const workerSource = () => $(hasSimd ? 'worker-source-simd' : 'worker-source').textContent;

function startEngine() {
  // The strong format's cryptography (hash-wasm and WebCrypto) comes after the
  // engine's script, which begins with its 'use strict'.
  const source = [workerSource(), '\n', $('worker-crypto').textContent];
  const url = URL.createObjectURL(new Blob(source, { type: 'text/javascript' }));
  const worker = new Worker(url);
  engineIsFresh = true;
  worker.ready = new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      if (event.data.type !== 'ready') return;
      URL.revokeObjectURL(url);
      document.body.dataset.ready = 'true';
      document.body.dataset.engine = hasSimd ? 'simd' : 'plain';
      showVersion(event.data.constants);
      performance.mark('engine-ready');
      resolve();
    };
    worker.onerror = () => reject(new Error(NoEngine));
  });
  worker.ready.catch(() => {
    message.textContent = NoEngine;
  });
  return worker;
}

// Resolves the command in progress; "стоп" resolves it early.
let settle = null;

function askEngine(request) {
  return engine.ready.then(
    () =>
      new Promise((resolve) => {
        settle = resolve;
        engine.onmessage = (event) => {
          const reply = event.data;
          if (reply.type === 'progress') progress.value = reply.percent;
          else {
            if (reply.timing) Object.assign(reply.timing, { sent, received: performance.timeOrigin + performance.now() });
            resolve(reply);
          }
        };
        engine.onerror = (event) => resolve({ type: 'failed', error: event.message });
        const sent = performance.timeOrigin + performance.now();
        engine.postMessage(request);
      }),
    () => ({ type: 'unavailable' }),
  );
}

// --- The cipher commands.

let busy = false;
function setBusy(on) {
  busy = on;
  document.body.classList.toggle('busy', on);
  document.querySelectorAll('button:not([data-hide]):not([data-show]), input[type=checkbox]').forEach((control) => {
    if (control.id !== 'copy' && control.id !== 'stop') control.disabled = on;
  });
  text.readOnly = on; // the result will replace the text: nothing typed meanwhile may be lost
  running.hidden = !on;
  progress.removeAttribute('value');
}

async function runCommand(command) {
  if (busy) return;
  say('');
  // The focus stays where the command came from: the button, or the field.
  const focused = document.activeElement;
  const request = {
    command,
    text: fieldText(text),
    code: fieldText(code),
    codeModified,
    lines: lines.checked,
    groups: groups.checked,
    check: check.checked,
    strong: strong.checked,
  };
  if (engineIsFresh && !codeModified && codeOfKey !== null) {
    request.code = codeOfKey;
    request.codeModified = true;
  }
  const editsAtStart = codeEdits;
  setBusy(true);
  performance.mark('cipher-start');
  const reply = await askEngine(request);
  // The worker's share of the command's time; `detail` splits it for the benchmark.
  performance.measure('cipher', { start: 'cipher-start', detail: reply.timing ?? null });
  // "стоп" goes with the run, and a browser may still report it as focused
  // until the next layout: the focus it held goes back too.
  const left = document.activeElement;
  setBusy(false);
  if (left === null || left === document.body || running.contains(left)) focused?.focus();
  if (reply.type !== 'done') {
    engine.terminate();
    engine = startEngine();
    if (reply.type === 'stopped') say('', 'Остановлено. Поля не изменены.');
    else say(reply.type === 'failed' ? OutOfMemory : NoEngine);
    return;
  }
  engineIsFresh = false;
  if (reply.keyDerived) {
    codeOfKey = request.code;
    if (codeEdits === editsAtStart) codeModified = false;
  }
  if (reply.result !== null) {
    performance.mark('show-start');
    text.value = reply.result;
    performance.measure('show', 'show-start');
  }
  if (reply.message) {
    say(reply.message);
    // The engine names the line in units of the text it was given, which is
    // the field's text as the field holds it.
    if (reply.namedLine) text.selectUnits(reply.namedLine.start, reply.namedLine.start + reply.namedLine.length);
  } else if (command === 'encrypt' && request.text === '') say('', 'Текст пуст: шифровать нечего.');
  else if (reply.result === null) say('');
  else if (command === 'decrypt') say('', 'Дешифровано');
  else say('', `Зашифровано: ${counted(digitCount(reply.result), 'цифра', 'цифры', 'цифр')}`);
}

// A second tap or click within the double-click time is part of the first, as
// in the window: it must not encrypt the digit text again. The browser counts
// the clicks (`detail`) by the system's own double-click time.
const onCommand = (command) => (event) => {
  if (event.detail <= 1) runCommand(command);
};
$('encrypt').addEventListener('click', onCommand('encrypt'));
// Stopping ends the worker and its run: nothing is shown, and the key the
// run may have derived never comes into force (a fresh worker derives the
// previous one again when it is next needed).
$('stop').addEventListener('click', () => settle?.({ type: 'stopped' }));
$('decrypt').addEventListener('click', onCommand('decrypt'));

// The window's keys, whatever the keyboard layout: Ctrl+E, Ctrl+D, Esc.
document.addEventListener('keydown', (event) => {
  const ctrlOnly = (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey;
  if (ctrlOnly && (event.code === 'KeyE' || event.code === 'KeyD')) {
    event.preventDefault();
    if (!event.repeat) runCommand(event.code === 'KeyE' ? 'encrypt' : 'decrypt');
  } else if (event.key === 'Escape' && busy) {
    event.preventDefault();
    settle?.({ type: 'stopped' });
  }
});

// --- Files: decoded by the engine, by the same rules as the window and
// lumetra-cli (byte-order mark, else UTF-8 when valid, else windows-1251; CR LF
// breaks; cut at U+0000). The engine that decodes runs in a worker of its own,
// so that opening a file never waits for a command, nor a stop ends it.

let decoder = null;
let decodings = 0;
const decoded = new Map();

function startDecoder() {
  const url = URL.createObjectURL(new Blob([workerSource()], { type: 'text/javascript' }));
  const worker = new Worker(url);
  // A worker that failed (out of memory, or no engine) is spent: every file
  // it was reading fails, and the next file starts another.
  const fail = (error) => {
    worker.terminate();
    decoder = null;
    for (const pending of decoded.values()) pending.reject(error);
    decoded.clear();
  };
  return new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      const reply = event.data;
      if (reply.type === 'ready') {
        URL.revokeObjectURL(url);
        worker.onerror = () => fail(new Error(OutOfMemory));
        resolve(worker);
      } else if (reply.type === 'decoded') {
        decoded.get(reply.id)?.resolve(reply);
        decoded.delete(reply.id);
      } else {
        fail(new Error(OutOfMemory));
      }
    };
    worker.onerror = () => {
      fail(new Error(NoEngine));
      reject(new Error(NoEngine));
    };
  });
}

// `size` is the file's: above the limit of every program, no byte is read.
// Asks the file worker, which answers by the request's id.
function askDecoder(request, transfer = []) {
  decoder ??= startDecoder();
  const id = ++decodings;
  return decoder.then(
    (worker) =>
      new Promise((resolve, reject) => {
        decoded.set(id, { resolve, reject });
        worker.postMessage({ ...request, id }, transfer);
      }),
  );
}

function decodeFile(name, bytes, size) {
  return askDecoder({ command: 'decode', name, bytes, size }, [bytes.buffer]);
}

function encodeFile(s) {
  const bytes = new Uint8Array(2 + 2 * s.length);
  bytes[0] = 0xff;
  bytes[1] = 0xfe;
  for (let i = 0; i < s.length; i++) {
    const unit = s.charCodeAt(i);
    bytes[2 + 2 * i] = unit & 0xff;
    bytes[3 + 2 * i] = unit >> 8;
  }
  return bytes;
}

async function loadFile(area, file) {
  say('');
  if (!/\.txt$/i.test(file.name)) {
    say(NotTextFile);
    return;
  }
  let reply;
  try {
    const tooLarge = file.size > MaxFileBytes;
    reply = await decodeFile(file.name, tooLarge ? new Uint8Array(0) : new Uint8Array(await file.arrayBuffer()), file.size);
  } catch (error) {
    message.textContent = `${file.name}: ${error.message}`;
    return;
  }
  // A file the program does not read as a text changes nothing.
  if (reply.refusal !== undefined) {
    say(reply.refusal);
    return;
  }
  area.value = reply.text;
  if (area === code) markCodeEdited();
}

// A digit text is saved under a name that says so; a text under its own.
function proposedName(area) {
  if (area === code) return 'код.txt';
  return /^[\s1-9]*([1-9]\s*[A-Z]{2}\s*)*$/.test(area.value) && /[1-9]/.test(area.value) ? 'шифровка.txt' : 'текст.txt';
}

// Where the browser can, the user names the file and chooses its folder;
// elsewhere it is downloaded, and the code only after the user agreed.
async function saveFile(area) {
  const name = proposedName(area);
  const bytes = encodeFile(fieldText(area));
  if (window.showSaveFilePicker) {
    let handle;
    try {
      handle = await window.showSaveFilePicker({ suggestedName: name, types: [{ description: 'Текст', accept: { 'text/plain': ['.txt'] } }] });
    } catch (error) {
      if (error.name !== 'AbortError') say(`${name}: ${error.message}`);
      return;
    }
    try {
      const writable = await handle.createWritable();
      await writable.write(bytes);
      await writable.close();
      say('', `Сохранено: ${handle.name}`);
    } catch (error) {
      say(`${handle.name}: ${error.message}`);
    }
    return;
  }
  if (area === code && !confirm('Сохранить код в файл «код.txt» в папке загрузок? Кто найдёт файл, прочтёт ваши шифровки.')) return;
  const url = URL.createObjectURL(new Blob([encodeFile(fieldText(area))], { type: 'text/plain' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
  say('', `Сохранено в загрузки: ${name}`);
}

// "Новый код": a random code by the core's rule, put into the code field as
// an opened code file is (the next command derives its key), and shown, so
// that it can be written down or saved before anything is encrypted with it.
$('new-code').addEventListener('click', async () => {
  if (busy) return;
  say('');
  let reply;
  try {
    reply = await askDecoder({ command: 'new-code' });
  } catch (error) {
    say(error.message);
    return;
  }
  if (reply.refusal !== undefined) {
    say(reply.refusal);
    return;
  }
  code.value = reply.text;
  markCodeEdited();
  setShown(codeField, true);
  say('', `Новый код: ${counted(reply.bits, 'бит', 'бита', 'бит')} стойкости. Запишите или сохраните его: без кода шифровку не прочесть.`);
});

let fileTarget = text;
fileInput.addEventListener('change', () => {
  const file = fileInput.files[0];
  fileInput.value = '';
  if (file) loadFile(fileTarget, file);
});

// A file dropped anywhere goes into the text field; onto the code field, or
// with Ctrl held, into the code field. Without this the browser would open
// the file in place of the page, and what was typed would be lost.
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  const file = event.dataTransfer.files[0];
  if (!file || busy) return;
  loadFile(event.ctrlKey || codeField.contains(event.target) ? code : text, file);
});

// --- The commands of each field.

// On a phone "скрыть" and "показать" of the code hide its characters only:
// the field stays, so the code can always be typed. Elsewhere they hide the field.
const phone = matchMedia('(max-width: 40rem)').matches;

function setShown(field, shown) {
  if (phone && field === codeField) {
    code.mask = !shown;
    field.querySelector('[data-hide]').hidden = !shown;
    field.querySelector('[data-show]').hidden = shown;
    return;
  }
  field.querySelector('lumetra-field').hidden = !shown;
  field.querySelector('[data-shown]').hidden = !shown;
  field.querySelector('[data-hidden]').hidden = shown;
  field.querySelector('[data-hide]').hidden = !shown;
  field.querySelector('[data-show]').hidden = shown;
  field.classList.toggle('hidden', !shown);
}

function wireField(field, area) {
  field.querySelector('[data-open]').addEventListener('click', () => {
    fileTarget = area;
    fileInput.click();
  });
  field.querySelector('[data-save]').addEventListener('click', () => saveFile(area));
  field.querySelector('.caption').addEventListener('click', () => area.hidden || area.focus());
  field.querySelector('[data-hide]').addEventListener('click', () => setShown(field, false));
  field.querySelector('[data-show]').addEventListener('click', () => setShown(field, true));
  // Emptying is no edit: after clearing the code the last key stays in force.
  field.querySelector('[data-clear]').addEventListener('click', () => {
    area.value = '';
    if (area === code) codeModified = false;
  });
}
wireField(textField, text);
wireField(codeField, code);

const copyButton = $('copy');
copyButton.addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(text.value);
  } catch {
    text.select();
    document.execCommand('copy');
  }
  copyButton.textContent = 'скопировано';
  say('', 'Текст скопирован в буфер обмена');
  setTimeout(() => {
    copyButton.textContent = 'копировать';
  }, 1500);
});

// "поделиться" hands the digit text to another program where the browser can;
// "вставить" reads the clipboard, after the browser's own question.
const shareButton = $('share');
shareButton.hidden = !navigator.share;
shareButton.addEventListener('click', async () => {
  try {
    await navigator.share({ text: text.value });
  } catch (error) {
    if (error.name !== 'AbortError') say(`Не удалось поделиться: ${error.message}`);
  }
});
$('paste').addEventListener('click', async () => {
  if (busy) return;
  let pasted;
  try {
    pasted = await navigator.clipboard.readText();
  } catch {
    say('Браузер не дал прочесть буфер обмена. Вставьте текст клавишами Ctrl+V или долгим нажатием в поле.');
    return;
  }
  text.value = pasted.replace(/\r\n|\r|\n/g, '\r\n');
  text.dispatchEvent(new Event('input', { bubbles: true }));
  say('', 'Вставлено из буфера обмена');
});

// On a phone the code is typed as dots: the screen may be seen by others.
if (phone) setShown(codeField, false);

engine = startEngine();
