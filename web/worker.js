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
    postMessage({ type: 'ready' });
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

function runCommand(request) {
  const timing = { arrived: now() };
  const text = putUnits(request.text);
  const code = putUnits(request.code);
  try {
    const modified = request.codeModified ? 1 : 0;
    const layout = (request.lines ? 1 : 0) | (request.groups ? 2 : 0) | (request.check ? 4 : 0);
    let result = null;
    percentShown = 0;
    timing.engineStart = now();
    if (request.command === 'encrypt') {
      const ok = Module._LumetraEncrypt(text, request.text.length, code, request.code.length, modified, layout);
      timing.engineEnd = now();
      if (ok) result = bytesAt(Module._LumetraDigits(), Module._LumetraDigitsLength());
    } else {
      const ok = Module._LumetraDecrypt(text, request.text.length, code, request.code.length, modified);
      timing.engineEnd = now();
      if (ok) result = unitsAt(Module._LumetraText(), Module._LumetraTextLength());
    }
    timing.taken = now();
    return {
      type: 'done',
      result,
      message: bytesAt(Module._LumetraMessage(), Module._LumetraMessageLength()),
      keyDerived: Module._LumetraKeyDerived() === 1,
      timing,
      namedLine: Module._LumetraNamedLineLength() > 0
        ? { start: Module._LumetraNamedLineStart(), length: Module._LumetraNamedLineLength() }
        : null,
    };
  } finally {
    Module._LumetraForgetResult();
    freeWiped(text, request.text.length);
    freeWiped(code, request.code.length);
  }
}

// A file's bytes → the field text, by the engine's file reading.
function decodeFile(request) {
  const bytes = request.bytes;
  const at = Module._malloc(Math.max(1, bytes.length));
  Module.HEAPU8.set(bytes, at);
  try {
    const units = Module._LumetraDecodeFile(at, bytes.length);
    return { type: 'decoded', id: request.id, text: unitsAt(Module._LumetraText(), units) };
  } finally {
    Module._LumetraForgetResult();
    Module.HEAPU8.fill(0, at, at + bytes.length);
    Module._free(at);
  }
}

onmessage = (event) => {
  let reply;
  try {
    reply = event.data.command === 'decode' ? decodeFile(event.data) : runCommand(event.data);
  } catch (error) {
    // The engine stops only when memory runs out; this worker is then spent.
    reply = { type: 'failed', id: event.data.id, error: String(error) };
  }
  if (reply.timing) reply.timing.replied = now();
  postMessage(reply);
};
