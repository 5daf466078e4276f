// The page's worker: holds the cipher engine (compiled C++) and its one key,
// so that a long derivation or encryption never freezes the page.
'use strict';

let percentShown = 0;

var Module = {
  // The engine reports after every chunk and reordering pass: the page hears of whole percents only.
  onProgress(share) {
    const percent = Math.floor(100 * share);
    if (percent === percentShown) return;
    percentShown = percent;
    postMessage({ type: 'progress', percent });
  },
  onRuntimeInitialized() {
    postMessage({ type: 'ready', constants: bytesAt(Module._LumetraConstants(), Module._LumetraConstantsLength()) });
  },
};

/*ENGINE*/

// Copies a string's UTF-16 code units into the engine's memory, lone surrogates included.
function putUnits(s) {
  const at = Module._malloc(Math.max(2, 2 * s.length));
  const heap = Module.HEAPU16;
  const first = at >> 1;
  for (let i = 0; i < s.length; i++) heap[first + i] = s.charCodeAt(i);
  return at;
}

function freeWiped(at, length) {
  Module.HEAPU16.fill(0, at >> 1, (at >> 1) + length);
  Module._free(at);
}

function unitsAt(at, length) {
  const units = Module.HEAPU16.subarray(at >> 1, (at >> 1) + length);
  let s = '';
  for (let i = 0; i < length; i += 8192) s += String.fromCharCode.apply(null, units.subarray(i, i + 8192));
  return s;
}

// The digit text (ASCII) and the messages (UTF-8), decoded straight from the
// module's memory; for ASCII, UTF-8 is every browser's fastest decoder.
function bytesAt(at, length) {
  return new TextDecoder('utf-8').decode(Module.HEAPU8.subarray(at, at + length));
}

// Where a command's time goes, for the benchmark: times on the clock the page shares.
const now = () => performance.timeOrigin + performance.now();

// Copies `length` bytes out of the engine's memory.
const bytesCopy = (at, length) => Module.HEAPU8.slice(at, at + length);

// The engine's question for the strong format's cryptography, answered by
// StrongCrypto (strong.js). Every copy of a secret made here is wiped once
// the answer is back in the engine.
async function answerQuestion() {
  const kind = Module._LumetraQuestionKind();
  const parts = [];
  for (let i = 0; i < Module._LumetraQuestionParts(); i++)
    parts.push(bytesCopy(Module._LumetraQuestionPart(i), Module._LumetraQuestionPartLength(i)));
  let status = 0;
  let answer = null;
  try {
    if (kind === 1) answer = await StrongCrypto.deriveKey(parts[0], parts[1]);
    else if (kind === 2) answer = await StrongCrypto.seal(parts[0], parts[1], parts[2], parts[3]);
    else answer = await StrongCrypto.open(parts[0], parts[1], parts[2], parts[3]);
    if (answer === null) status = 2;
  } catch (error) {
    // Argon2id asks for its memory at once: a browser that cannot give it says RangeError.
    status = error instanceof RangeError || /memory/i.test(String(error)) ? 1 : 2;
  }
  const at = Module._malloc(Math.max(1, answer?.length ?? 0));
  if (answer) Module.HEAPU8.set(answer, at);
  Module._LumetraAnswer(status, at, answer?.length ?? 0);
  Module.HEAPU8.fill(0, at, at + (answer?.length ?? 0));
  Module._free(at);
  answer?.fill(0);
  for (const part of parts) part.fill(0);
}

async function runCommand(request) {
  const timing = { arrived: now() };
  const text = putUnits(request.text);
  const code = putUnits(request.code);
  try {
    let modified = request.codeModified ? 1 : 0;
    const layout = (request.lines ? 1 : 0) | (request.groups ? 2 : 0) | (request.check ? 4 : 0) | (request.strong ? 8 : 0);
    let result = null;
    let keyDerived = false;
    let ok;
    percentShown = 0;
    timing.engineStart = now();
    for (;;) {
      if (request.command === 'encrypt')
        ok = Module._LumetraEncrypt(text, request.text.length, code, request.code.length, modified, layout);
      else ok = Module._LumetraDecrypt(text, request.text.length, code, request.code.length, modified);
      keyDerived ||= Module._LumetraKeyDerived() === 1;
      if (ok !== 2) break;
      // The key this run derived is in force: the runs after it use it as it is.
      if (keyDerived) modified = 0;
      Module._LumetraForgetResult();
      await answerQuestion();
    }
    timing.engineEnd = now();
    if (ok === 1) {
      result = request.command === 'encrypt'
        ? bytesAt(Module._LumetraDigits(), Module._LumetraDigitsLength())
        : unitsAt(Module._LumetraText(), Module._LumetraTextLength());
    }
    timing.taken = now();
    return {
      type: 'done',
      result,
      message: bytesAt(Module._LumetraMessage(), Module._LumetraMessageLength()),
      keyDerived,
      timing,
      namedLine: Module._LumetraNamedLineLength() > 0
        ? { start: Module._LumetraNamedLineStart(), length: Module._LumetraNamedLineLength() }
        : null,
    };
  } finally {
    Module._LumetraForgetResult();
    Module._LumetraForgetAnswers();
    freeWiped(text, request.text.length);
    freeWiped(code, request.code.length);
  }
}

// A file's bytes → the field text, by the engine's file reading; or its
// refusal, which names the file.
function decodeFile(request) {
  const bytes = request.bytes;
  const at = Module._malloc(Math.max(1, bytes.length));
  const name = putUnits(request.name);
  Module.HEAPU8.set(bytes, at);
  try {
    const ok = Module._LumetraReadFile(name, request.name.length, at, bytes.length, request.size);
    return ok === 1
      ? { type: 'decoded', id: request.id, text: unitsAt(Module._LumetraText(), Module._LumetraTextLength()) }
      : { type: 'decoded', id: request.id, refusal: bytesAt(Module._LumetraMessage(), Module._LumetraMessageLength()) };
  } finally {
    Module._LumetraForgetResult();
    Module.HEAPU8.fill(0, at, at + bytes.length);
    Module._free(at);
    freeWiped(name, request.name.length);
  }
}

// "Новый код": the core's rule on the browser's random generator.
function newCode(request) {
  const bits = Module._LumetraNewCode();
  try {
    if (bits === 0) return { type: 'decoded', id: request.id, refusal: NoRandom };
    return { type: 'decoded', id: request.id, text: unitsAt(Module._LumetraText(), Module._LumetraTextLength()), bits };
  } finally {
    Module._LumetraForgetResult();
  }
}
const NoRandom = 'Браузер не дал случайных чисел: новый код не составлен.';

onmessage = async (event) => {
  let reply;
  try {
    const command = event.data.command;
    if (command === 'decode') reply = decodeFile(event.data);
    else if (command === 'new-code') reply = newCode(event.data);
    else reply = await runCommand(event.data);
  } catch (error) {
    // The engine stops only when memory runs out; this worker is then spent.
    reply = { type: 'failed', id: event.data.id, error: String(error) };
  }
  if (reply.timing) reply.timing.replied = now();
  postMessage(reply);
};
