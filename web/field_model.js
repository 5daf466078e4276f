// The page's text field without the page: the exact text it holds in pieces,
// what a piece's textarea shows of it, where an edit falls among the pieces,
// and the undo history. field.js is the element that draws these and takes
// the user's keys; this part needs no DOM, so node tests it alone
// (tests/web/field_model_test.mjs).
'use strict';

const PieceUnits = 8192;
const LoneCr = '\u240d';

// What the textarea shows for an exact text: one shown unit for CR LF.
const shown = (exact) => (exact.includes('\r') ? exact.replace(/\r\n?/g, (m) => (m.length === 2 ? '\n' : LoneCr)) : exact);

// The offset in `exact` of the shown offset `at`.
function exactOffset(exact, at) {
  if (!exact.includes('\r')) return at;
  let i = 0;
  for (let j = 0; j < at && i < exact.length; j++) i += exact.charCodeAt(i) === 13 && exact.charCodeAt(i + 1) === 10 ? 2 : 1;
  return i;
}
const shownOffset = (exact, at) => shown(exact.slice(0, at)).length;

// What the user typed, as the program's fields hold it: line breaks CR LF.
const typed = (s) => s.replace(/\n/g, '\r\n');

// Cuts a text into pieces, at a line break when one is near, never inside
// CR LF or a surrogate pair.
function cutIntoPieces(s) {
  const pieces = [];
  let start = 0;
  while (s.length - start > PieceUnits) {
    let end = start + PieceUnits;
    const half = start + PieceUnits / 2;
    const lineEnd = s.slice(half, end).lastIndexOf('\n');
    if (lineEnd >= 0) end = half + lineEnd + 1;
    else {
      const last = s.charCodeAt(end - 1);
      if ((last === 13 && s.charCodeAt(end) === 10) || (last >= 0xd800 && last < 0xdc00)) end -= 1;
    }
    pieces.push(s.slice(start, end));
    start = end;
  }
  pieces.push(s.slice(start));
  return pieces;
}

// Where piece `index` begins in the whole text.
function pieceBase(pieces, index) {
  let at = 0;
  for (let i = 0; i < index; i++) at += pieces[i].length;
  return at;
}

// Whether piece `index` ends in a line break that the next piece's textarea
// stands for: a piece cut after a line break, not the last one.
const hidesBreakAt = (pieces, index) => index < pieces.length - 1 && pieces[index].endsWith('\n');

// What a piece's textarea shows: CR LF as one line break, a lone CR as
// "␍". The boundary between two textareas already starts a new line, so a
// piece cut after a line break leaves that break unshown: shown, it would
// add an empty line at every boundary.
function displayOf(pieces, index) {
  const text = shown(pieces[index]);
  return hidesBreakAt(pieces, index) ? text.slice(0, -1) : text;
}

// Replacing units [start, end) of the whole text, whatever pieces they lie
// in: the pieces from `first` on, `count` of them, become `parts`.
function spliceEdit(pieces, start, end, insert) {
  let first = 0;
  let firstBase = 0;
  while (first < pieces.length - 1 && firstBase + pieces[first].length < start) firstBase += pieces[first++].length;
  let last = first;
  let lastEnd = firstBase + pieces[first].length;
  while (last < pieces.length - 1 && lastEnd < end) lastEnd += pieces[++last].length;
  const joined = pieces.slice(first, last + 1).join('');
  const next = joined.slice(0, start - firstBase) + insert + joined.slice(end - firstBase);
  let parts = next.length > 2 * PieceUnits ? cutIntoPieces(next) : [next];
  if (!next && pieces.length > last - first + 1) parts = [];
  return { first, count: last - first + 1, parts };
}

// The rows a piece not drawn yet takes in `columns` monospaced cells, its
// hidden line break left out.
function rowsOf(s, hidesBreak, columns) {
  let rows = 0;
  let start = 0;
  const end = hidesBreak ? s.length - 1 : s.length;
  for (;;) {
    const lf = s.indexOf('\n', start);
    const length = (lf < 0 || lf >= end ? end : lf) - start;
    rows += Math.max(1, Math.ceil(length / columns));
    if (lf < 0 || lf >= end) break;
    start = lf + 1;
  }
  return rows;
}

// The longest line of a digit text in lines (after its leading CR LF: digits
// in groups, perhaps two check letters, at most 86 characters), judged by the
// text's first thousand units; 0 when the text is not one.
function longestDigitLine(pieces) {
  const first = pieces[0];
  if (!first.startsWith('\r\n')) return 0;
  const head = first.slice(0, 1000);
  const lines = head.split('\r\n').slice(1);
  // The last line of the sample may be cut short, unless it ends the text.
  if (head.length < first.length || pieces.length > 1) lines.pop();
  const shown = lines.filter((line) => line !== '');
  if (shown.length === 0 || !shown.every((line) => /^[1-9](?:[1-9 ]*[1-9])?(?: [A-Za-z]{2})?$/.test(line))) return 0;
  const longest = Math.max(...shown.map((line) => line.length));
  return longest > 86 ? 0 : longest;
}

// Undo and redo, in units of the whole text.
class EditHistory {
  constructor() {
    this.undoSteps = [];
    this.redoSteps = [];
  }

  // Typing goes back in one step, as in a textarea, and so do Backspaces or
  // Deletes in a row.
  remember(start, removed, inserted, kind) {
    if (removed === inserted) return;
    this.redoSteps = [];
    const last = this.undoSteps.at(-1);
    if (last && kind === last.kind) {
      if (kind === 'type' && !removed && start === last.start + last.inserted.length) {
        last.inserted += inserted;
        return;
      }
      if (kind === 'back' && !inserted && !last.inserted && start + removed.length === last.start) {
        last.start = start;
        last.removed = removed + last.removed;
        return;
      }
      if (kind === 'forward' && !inserted && !last.inserted && start === last.start) {
        last.removed += removed;
        return;
      }
    }
    this.undoSteps.push({ start, removed, inserted, kind });
    // Long texts replaced again and again are not kept without end.
    if (this.undoSteps.length > 1000) this.undoSteps.shift();
  }

  // The step that undo (or redo) plays, moved over for redo (or undo) to
  // play back; undefined when there is none.
  take(redo) {
    const step = (redo ? this.redoSteps : this.undoSteps).pop();
    if (step) (redo ? this.undoSteps : this.redoSteps).push(step);
    return step;
  }
}

// node's tests load this file as a module; in the page it is plain script.
if (typeof module === 'object' && module.exports) {
  module.exports = {
    PieceUnits, LoneCr, shown, exactOffset, shownOffset, typed, cutIntoPieces,
    pieceBase, hidesBreakAt, displayOf, spliceEdit, rowsOf, longestDigitLine, EditHistory,
  };
}
