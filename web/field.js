// The page's text field. A textarea lays out its whole text in one go: a digit
// text of eight million characters took seconds to show and every key typed
// next to it a second or more. This field holds its text in pieces of a few
// thousand code units, each drawn by its own textarea only while it is on
// screen (the rest are spacers of the estimated height), so showing a long
// text and typing in it cost what one piece costs.
//
// The field also keeps every code unit it was given: a textarea turns CR LF
// and a lone CR into LF, so each piece holds its exact text and the textarea
// shows a copy of it (CR LF as a line break, a lone CR as "␍"); an edit
// replaces only the units it touched. `value` is the whole exact text, as a
// textarea's would be, and the input event still comes from the field.
//
// A selection that reaches into another piece (a mouse drag, Shift with an
// arrow) joins the pieces it spans into one, so that the browser selects,
// copies and types over it as in one textarea. Undo and redo are the field's
// own: a textarea forgets its history when its text is set, and an edit may
// touch several pieces.
'use strict';

class TextField extends HTMLElement {
  connectedCallback() {
    if (this.pieces) return;
    this.pieces = [''];
    this.heights = [null]; // measured heights; null until drawn
    this.drawn = new Map(); // piece index -> its textarea
    this.whole = ''; // the joined text, kept until the next change
    this.allSelected = false;
    this.readOnlyState = false;
    this.masked = false;
    this.metrics = null;
    this.top = document.createElement('div');
    this.bottom = document.createElement('div');
    this.top.className = this.bottom.className = 'spacer';
    this.append(this.top, this.bottom);
    // Focus given to the field itself (by a script, or a click on its edge)
    // goes on to the caret.
    this.tabIndex = -1;
    this.addEventListener('focus', () => {
      if (!this.parked && document.activeElement === this) this.focus();
    });
    this.addEventListener('scroll', () => this.drawSoon());
    this.addEventListener('input', (event) => this.onInput(event), true);
    // After an edit, once per frame: a digit text pasted or typed is fitted too.
    this.addEventListener('input', () => {
      if (this.fitPending || !this.hasAttribute('data-fit-digits')) return;
      this.fitPending = true;
      requestAnimationFrame(() => {
        this.fitPending = false;
        this.fitDigitLines();
      });
    });
    this.addEventListener('keydown', (event) => this.onKey(event));
    this.addEventListener('copy', (event) => this.onCopy(event, false));
    this.addEventListener('cut', (event) => this.onCopy(event, true));
    this.addEventListener('paste', (event) => this.onPaste(event));
    this.addEventListener('beforeinput', (event) => this.onBeforeInput(event), true);
    this.addEventListener('keyup', () => this.checkAllSelected());
    this.addEventListener('mouseup', () => this.checkAllSelected());
    this.addEventListener('mousedown', (event) => this.startDrag(event));
    this.history = new EditHistory();
    // A click below the last line puts the caret at the end, as in a textarea.
    this.addEventListener('mousedown', (event) => {
      if (event.target !== this && !event.target.classList.contains('spacer')) return;
      event.preventDefault();
      this.caretTo(this.pieces.length - 1, Infinity);
    });
    new ResizeObserver(() => {
      const width = this.clientWidth;
      if (width === this.lastWidth) return this.drawSoon();
      this.lastWidth = width;
      if (!this.fitDigitLines()) this.relayout();
    }).observe(this);
    this.draw();
  }

  // --- The whole text.

  get value() {
    if (this.whole === null) this.whole = this.pieces.join('');
    return this.whole;
  }
  // Set from outside, as a textarea's value: the edit history starts afresh.
  set value(s) {
    this.history = new EditHistory();
    this.setWhole(String(s));
  }

  setWhole(s) {
    const hadFocus = document.activeElement?.parentNode === this || document.activeElement === this;
    this.savedCaret = null;
    for (const area of this.drawn.values()) area.remove();
    this.drawn.clear();
    this.pieces = cutIntoPieces(s);
    this.heights = new Array(this.pieces.length).fill(null);
    this.whole = s;
    this.setAllSelected(false);
    this.scrollTop = 0;
    if (!this.fitDigitLines()) this.draw();
    if (hadFocus) this.caretTo(0, 0);
  }

  set readOnly(on) {
    this.readOnlyState = on;
    for (const area of this.drawn.values()) area.readOnly = on;
  }
  get readOnly() {
    return this.readOnlyState;
  }

  // Typed text shown as dots, for a code read over one's shoulder.
  set mask(on) {
    this.masked = on;
    this.classList.toggle('masked', on);
  }
  get mask() {
    return this.masked;
  }

  focus(options) {
    const area = this.ownerDocument.activeElement;
    if (area?.parentNode === this) return;
    const saved = this.savedCaret;
    if (saved) this.caretTo(saved.index, saved.start, saved.end, options);
    else this.caretTo(this.drawn.keys().next().value ?? 0, 0, 0, options);
  }

  select() {
    if (this.pieces.length === 1) {
      this.drawn.get(0)?.select();
      return;
    }
    this.focus();
    this.setAllSelected(true);
  }

  // Selects units [start, end) of the exact text and scrolls them into view.
  // A selection cannot reach past its piece: lines are cut at their ends.
  selectUnits(start, end) {
    let index = 0;
    let offset = start;
    while (index < this.pieces.length - 1 && offset >= this.pieces[index].length) offset -= this.pieces[index++].length;
    const exact = this.pieces[index];
    const last = Math.min(exact.length, offset + (end - start));
    const from = shownOffset(exact, offset);
    this.scrollToPiece(index, from);
    // Drawn now, the piece tells where the line really stands.
    const area = this.drawn.get(index);
    if (area) {
      this.scrollTop = Math.max(0, area.offsetTop + this.rowTop(area, from) - this.clientHeight / 3);
      this.draw();
    }
    this.caretTo(index, from, shownOffset(exact, last));
  }

  // How far below a piece's top its text reaches at a shown offset: a copy
  // of the piece's text up to there, laid out as the piece lays it out.
  rowTop(area, at) {
    const copy = document.createElement('div');
    copy.className = 'probe copy';
    copy.style.width = `${area.clientWidth}px`;
    copy.textContent = area.value.slice(0, at);
    copy.append('\u200b');
    this.append(copy);
    const height = copy.getBoundingClientRect().height;
    copy.remove();
    return height - this.measure().lineHeight;
  }

  // Every piece laid out again: the field's width or font changed.
  relayout() {
    this.metrics = null;
    this.heights.fill(null);
    for (const area of this.drawn.values()) this.fit(area);
    this.draw();
  }

  // A digit text in lines (70 digits, in groups of five, with check letters:
  // at most 86 characters) is shown one line to a row, in a smaller font where
  // the field is too narrow for its lines (a phone): wrapped, a checked line
  // took three rows and lost the shape that a reader follows line by line.
  // Only with the attribute data-fit-digits. True when it laid the field out again.
  fitDigitLines() {
    if (!this.hasAttribute('data-fit-digits')) return false;
    const size = this.digitFontSize();
    if (size === (this.fittedSize ?? 0)) return false;
    this.fittedSize = size;
    this.style.fontSize = size ? `${size}px` : '';
    this.relayout();
    return true;
  }

  // The font size in px that fits the digit text's longest line, or 0 for the field's own.
  digitFontSize() {
    const longest = longestDigitLine(this.pieces);
    if (!longest) return 0;
    const own = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
    const { charWidth } = this.measure();
    const perPixel = charWidth / (parseFloat(getComputedStyle(this).fontSize) || own);
    // The line and the pieces' side padding (0.4em each), with a pixel to spare.
    const fits = Math.floor((10 * (this.clientWidth - 1)) / (longest * perPixel + 0.8)) / 10;
    return fits >= own ? 0 : Math.max(4, fits);
  }

  // --- Drawing what is on screen.

  measure() {
    if (this.metrics) return this.metrics;
    // The pieces inherit the field's monospaced font.
    const probe = document.createElement('span');
    probe.className = 'probe';
    probe.textContent = '0'.repeat(200);
    this.append(probe);
    const charWidth = probe.getBoundingClientRect().width / 200 || 8;
    probe.remove();
    const style = getComputedStyle(this);
    const fontSize = parseFloat(style.fontSize) || 16;
    const inner = this.clientWidth - 0.8 * fontSize; // the pieces' side padding, 0.4em each
    const lineHeight = parseFloat(style.lineHeight) || 1.35 * fontSize;
    this.metrics = { columns: Math.max(1, Math.floor(inner / charWidth)), lineHeight, charWidth };
    return this.metrics;
  }

  // The height of a piece not drawn yet: rows of monospaced cells.
  estimate(index) {
    const { columns, lineHeight } = this.measure();
    return rowsOf(this.pieces[index], this.hidesBreak(index), columns) * lineHeight;
  }
  height(index) {
    return this.heights[index] ?? this.estimate(index);
  }

  drawSoon() {
    if (this.drawPending) return;
    this.drawPending = true;
    requestAnimationFrame(() => {
      this.drawPending = false;
      this.draw();
    });
  }

  // A piece drawn for the first time may be shorter or taller than its
  // estimate, and the browser may then move the scroll position: draw again
  // until what is on screen is what was drawn.
  draw() {
    if (!this.isConnected || this.hidden) return;
    for (let pass = 0; pass < 4 && !this.drawOnce(); pass++);
  }

  drawOnce() {
    const count = this.pieces.length;
    const scrolled = this.scrollTop;
    const margin = this.clientHeight || 400;
    const from = this.scrollTop - margin;
    const to = this.scrollTop + this.clientHeight + margin;
    let y = 0;
    let first = -1;
    let last = count - 1;
    let above = 0;
    for (let i = 0; i < count; i++) {
      const h = this.height(i);
      if (first < 0 && y + h >= from) {
        first = i;
        above = y;
      }
      if (y > to) {
        last = i - 1;
        break;
      }
      y += h;
    }
    if (first < 0) first = last = count - 1;
    last = Math.max(first, last);
    for (const [index, area] of this.drawn) {
      if (index >= first && index <= last) continue;
      if (area === document.activeElement) {
        // Scrolled far from the caret: the field keeps the focus and the
        // caret, and the next key brings them back.
        this.savedCaret = { index, start: area.selectionStart, end: area.selectionEnd };
        this.parked = true;
        HTMLElement.prototype.focus.call(this, { preventScroll: true });
        this.parked = false;
      }
      area.remove();
      this.drawn.delete(index);
    }
    let before = this.top;
    for (let i = first; i <= last; i++) {
      const area = this.drawn.get(i) ?? this.drawPiece(i);
      if (before.nextSibling !== area) before.after(area);
      before = area;
      area.classList.toggle('end', i === count - 1);
    }
    let below = 0;
    for (let i = last + 1; i < count; i++) below += this.height(i);
    this.top.style.height = `${above}px`;
    this.bottom.style.height = `${below}px`;
    return this.scrollTop === scrolled && this.covers(first, last);
  }

  // Whether the drawn pieces first..last cover the visible part of the field.
  covers(first, last) {
    const top = this.drawn.get(first)?.offsetTop ?? Infinity;
    const end = this.drawn.get(last);
    const bottom = end ? end.offsetTop + end.offsetHeight : -Infinity;
    const reached = last === this.pieces.length - 1 ? Infinity : bottom;
    const from = first === 0 ? -Infinity : top;
    return from <= this.scrollTop && reached >= this.scrollTop + this.clientHeight;
  }

  // What a piece's textarea shows (field_model.js).
  display(index) {
    return displayOf(this.pieces, index);
  }
  hidesBreak(index) {
    return hidesBreakAt(this.pieces, index);
  }

  drawPiece(index) {
    const area = document.createElement('textarea');
    area.spellcheck = false;
    area.autocomplete = 'off';
    area.setAttribute('autocapitalize', 'off');
    area.readOnly = this.readOnlyState;
    area.value = this.display(index);
    area.piece = index;
    this.name(area);
    this.drawn.set(index, area);
    this.top.after(area);
    this.fit(area);
    return area;
  }

  name(area) {
    const label = this.getAttribute('aria-label') ?? '';
    const count = this.pieces.length;
    area.setAttribute('aria-label', count > 1 ? `${label}, часть ${area.piece + 1} из ${count}` : label);
  }

  // A drawn piece is as tall as its text: the field scrolls, never the piece.
  fit(area) {
    area.style.flex = 'none';
    area.style.height = '0';
    const h = area.scrollHeight;
    area.style.height = `${h}px`;
    area.style.flex = '';
    this.heights[area.piece] = h;
  }

  scrollToPiece(index, shownAt) {
    const { columns, lineHeight } = this.measure();
    let y = 0;
    for (let i = 0; i < index; i++) y += this.height(i);
    const before = shown(this.pieces[index]).slice(0, shownAt);
    let rows = 0;
    for (const line of before.split('\n')) rows += Math.max(1, Math.ceil(line.length / columns));
    this.scrollTop = Math.max(0, y + (rows - 1) * lineHeight - this.clientHeight / 3);
    this.draw();
  }

  caretTo(index, start, end = start, options = undefined) {
    if (!this.drawn.has(index)) this.scrollToPiece(index, start === Infinity ? shown(this.pieces[index]).length : start);
    const area = this.drawn.get(index) ?? this.drawPiece(index);
    const length = area.value.length;
    area.focus(options ?? { preventScroll: true });
    area.setSelectionRange(Math.min(start, length), Math.min(end, length));
    this.savedCaret = null;
    return area;
  }

  // --- Editing.

  changed() {
    this.whole = null;
  }

  // Replaces units [start, end) of piece `index` by `insert` (exact units).
  replaceUnits(index, start, end, insert, kind = 'other') {
    const exact = this.pieces[index];
    this.history.remember(this.base(index) + start, exact.slice(start, end), insert, kind);
    this.pieces[index] = exact.slice(0, start) + insert + exact.slice(end);
    this.changed();
  }

  // Replaces the whole text by an edit of the user's, which undo takes back.
  replaceWhole(s) {
    this.history.remember(0, this.value, s, 'other');
    this.setWhole(s);
  }

  // Where piece `index` begins in the whole text.
  base(index) {
    return pieceBase(this.pieces, index);
  }

  // --- Undo and redo (the steps are field_model.js's EditHistory).

  undo(redo = false) {
    if (this.readOnlyState) return;
    const step = this.history.take(redo);
    if (!step) return;
    const [gone, back] = redo ? [step.removed, step.inserted] : [step.inserted, step.removed];
    this.edit(step.start, step.start + gone.length, back);
    // As a textarea does: what undo brings back is selected; redo leaves the caret after it.
    if (redo) this.selectWhole(step.start + back.length, step.start + back.length);
    else this.selectWhole(step.start, step.start + back.length);
    this.dispatchEvent(new Event('input', { bubbles: true }));
  }

  // Replaces units [start, end) of the whole text, whatever pieces they lie in.
  edit(start, end, insert) {
    const { first, count, parts } = spliceEdit(this.pieces, start, end, insert);
    for (const area of this.drawn.values()) area.remove();
    this.drawn.clear();
    this.pieces.splice(first, count, ...parts);
    this.heights.splice(first, count, ...parts.map(() => null));
    this.changed();
    this.setAllSelected(false);
    this.draw();
  }

  // Selects units [start, end) of the whole text; a selection across pieces
  // joins them, and one of the whole text selects all.
  selectWhole(start, end) {
    const total = this.value.length;
    if (this.pieces.length > 1 && start === 0 && end === total && total > 0) {
      this.caretTo(0, 0);
      this.setAllSelected(true);
      return;
    }
    let index = 0;
    let at = 0;
    while (index < this.pieces.length - 1 && at + this.pieces[index].length <= start) at += this.pieces[index++].length;
    let last = index;
    let lastEnd = at + this.pieces[index].length;
    while (last < this.pieces.length - 1 && lastEnd < end) lastEnd += this.pieces[++last].length;
    if (last > index) this.joinPieces(index, last);
    const exact = this.pieces[index];
    this.caretTo(index, shownOffset(exact, start - at), shownOffset(exact, end - at));
  }

  onBeforeInput(event) {
    if (event.inputType !== 'historyUndo' && event.inputType !== 'historyRedo') return;
    event.preventDefault();
    this.undo(event.inputType === 'historyRedo');
  }

  // --- Selections across pieces.

  // Joins pieces first..last into one, drawn by `keep` when given (the
  // textarea a mouse drag began in) and by first's textarea otherwise.
  joinPieces(first, last, keep = this.drawn.get(first)) {
    const joined = this.pieces.slice(first, last + 1).join('');
    const gone = last - first;
    this.pieces.splice(first, gone + 1, joined);
    this.heights.splice(first, gone + 1, null);
    const drawn = new Map();
    for (const [index, area] of this.drawn) {
      if (index < first) drawn.set(index, area);
      else if (index > last) {
        area.piece = index - gone;
        drawn.set(area.piece, area);
      } else if (area !== keep) area.remove();
    }
    this.drawn = drawn;
    let area = keep;
    if (area) {
      area.piece = first;
      area.value = this.display(first);
      drawn.set(first, area);
      this.fit(area);
    } else area = this.drawPiece(first);
    for (const other of drawn.values()) this.name(other);
    this.draw();
    return area;
  }

  // Which piece, and where in its shown text, lies under a point.
  pieceAt(x, y) {
    const position = document.caretPositionFromPoint?.(x, y);
    const area = position?.offsetNode;
    if (!area || area.parentNode !== this || area.piece === undefined) return null;
    return { area, index: area.piece, at: position.offset };
  }

  // Where the selection of a drawn piece has its anchor and its focus, in units of the whole text.
  wholeSelection(area) {
    const exact = this.pieces[area.piece];
    const base = this.base(area.piece);
    const backward = area.selectionDirection === 'backward';
    const anchor = backward ? area.selectionEnd : area.selectionStart;
    const focus = backward ? area.selectionStart : area.selectionEnd;
    return { anchor: base + exactOffset(exact, anchor), focus: base + exactOffset(exact, focus) };
  }

  // Shows a selection from anchor to focus (whole-text units) in `area`, which holds both.
  showSelection(area, anchor, focus) {
    const exact = this.pieces[area.piece];
    const base = this.base(area.piece);
    const a = shownOffset(exact, anchor - base);
    const f = shownOffset(exact, focus - base);
    area.setSelectionRange(Math.min(a, f), Math.max(a, f), f < a ? 'backward' : 'forward');
  }

  // A drag that leaves its piece: the browser selects within one textarea
  // only, so the pieces between the anchor and the pointer become one.
  startDrag(event) {
    const area = event.target;
    if (event.button !== 0 || area.parentNode !== this || area.piece === undefined) return;
    // The anchor is where the button went down; the selection's direction,
    // which would tell it later, is not reported alike by every browser.
    const down = !event.shiftKey && event.detail <= 1 ? this.pieceAt(event.clientX, event.clientY) : null;
    let anchor = down?.area === area ? this.base(area.piece) + exactOffset(this.pieces[area.piece], down.at) : null;
    let joined = false;
    let pointer = null;
    const follow = () => {
      // Past the field's top or bottom, where the browser scrolls it along, the line at that edge.
      const box = this.getBoundingClientRect();
      const pad = parseFloat(getComputedStyle(this).paddingTop) + 2;
      const x = Math.min(Math.max(pointer.x, box.left + pad), box.right - pad);
      const y = Math.min(Math.max(pointer.y, box.top + pad), box.bottom - pad);
      const hit = this.pieceAt(x, y);
      if (!hit || (hit.area === area && !joined)) return;
      anchor ??= this.wholeSelection(area).anchor;
      joined = true;
      const focus = this.base(hit.index) + exactOffset(this.pieces[hit.index], hit.at);
      if (hit.area !== area) this.joinPieces(Math.min(hit.index, area.piece), Math.max(hit.index, area.piece), area);
      this.showSelection(area, anchor, focus);
    };
    const move = (moved) => {
      if (!(moved.buttons & 1) || !area.isConnected) return stop();
      pointer = { x: moved.clientX, y: moved.clientY };
      follow();
    };
    // Scrolled under a still pointer, the field draws the pieces that came
    // into view first, and the selection then reaches them.
    const scrolled = () => requestAnimationFrame(() => pointer && area.isConnected && follow());
    const stop = () => {
      document.removeEventListener('mousemove', move, true);
      document.removeEventListener('mouseup', stop, true);
      this.removeEventListener('scroll', scrolled);
    };
    document.addEventListener('mousemove', move, true);
    document.addEventListener('mouseup', stop, true);
    this.addEventListener('scroll', scrolled);
  }

  onInput(event) {
    const area = event.target;
    if (area.parentNode !== this || area.piece === undefined) return;
    const index = area.piece;
    if (this.allSelected) {
      // Everything was selected: what the piece now holds is the whole text.
      this.setAllSelected(false);
      const caret = area.selectionStart;
      this.replaceWhole(typed(area.value));
      this.caretTo(0, caret);
      return;
    }
    const exact = this.pieces[index];
    const before = this.display(index);
    const after = area.value;
    let head = 0;
    const most = Math.min(before.length, after.length);
    while (head < most && before.charCodeAt(head) === after.charCodeAt(head)) head++;
    let tail = 0;
    while (tail < most - head && before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)) tail++;
    const start = exactOffset(exact, head);
    const end = exactOffset(exact, before.length - tail);
    const kinds = { insertText: 'type', deleteContentBackward: 'back', deleteContentForward: 'forward' };
    this.replaceUnits(index, start, end, typed(after.slice(head, after.length - tail)), kinds[event.inputType]);
    this.settle(index, area);
  }

  // After an edit of piece `index`: the textarea shows the new exact text,
  // a piece grown far too long is cut again, and an emptied one goes.
  settle(index, area) {
    const exact = this.pieces[index];
    const caret = exactOffset(exact, area.selectionStart);
    if (this.display(index) !== area.value) {
      area.value = this.display(index);
      area.setSelectionRange(shownOffset(exact, caret), shownOffset(exact, caret));
    }
    if (exact.length > 2 * PieceUnits || (exact.length === 0 && this.pieces.length > 1)) {
      const parts = exact.length ? cutIntoPieces(exact) : [];
      let at = index;
      let offset = caret;
      while (at < index + parts.length - 1 && offset > parts[at - index].length) offset -= parts[at++ - index].length;
      if (!parts.length && at >= this.pieces.length - 1) {
        at = index - 1;
        offset = this.pieces[at].length;
      }
      for (const drawnArea of this.drawn.values()) drawnArea.remove();
      this.drawn.clear();
      this.pieces.splice(index, 1, ...parts);
      this.heights.splice(index, 1, ...parts.map(() => null));
      this.draw();
      this.caretAtUnit(at, offset);
      for (const drawnArea of this.drawn.values()) this.name(drawnArea);
      return;
    }
    this.fit(area);
    this.draw();
    // A line break typed at the end of a piece is the boundary: the caret goes on to the next line.
    if (caret === exact.length && this.hidesBreak(index)) this.caretAtUnit(index, caret);
  }

  // Puts the caret at unit `offset` of piece `index`; past a piece's hidden
  // line break is the start of the next piece.
  caretAtUnit(index, offset) {
    if (offset >= this.pieces[index].length && this.hidesBreak(index)) this.caretTo(index + 1, 0);
    else this.caretTo(index, shownOffset(this.pieces[index], offset));
  }

  // Keys that cross from one piece to the next, and select-all.
  onKey(event) {
    const area = event.target;
    const index = area.piece;
    const ctrl = event.ctrlKey || event.metaKey;
    if (event.target === this && this.savedCaret && !ctrl && !event.altKey) {
      this.focus();
      return;
    }
    if (ctrl && !event.altKey && !event.shiftKey && event.code === 'KeyA' && this.pieces.length > 1) {
      event.preventDefault();
      if (event.target === this) this.focus();
      this.setAllSelected(true);
      return;
    }
    // Also when the caret's piece has scrolled away and the field itself holds
    // the focus, as it does after Ctrl+End in a long text: left to the browser,
    // the key would only scroll, and the next key typed would go where the caret was.
    const own = event.target === this || (area.parentNode === this && index !== undefined);
    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y, in any keyboard layout.
    if (own && ctrl && !event.altKey && (event.code === 'KeyZ' || event.code === 'KeyY')) {
      event.preventDefault();
      this.undo(event.code === 'KeyY' || event.shiftKey);
      return;
    }
    if (own && ctrl && !event.altKey && !event.shiftKey && (event.key === 'Home' || event.key === 'End')) {
      event.preventDefault();
      const to = event.key === 'Home' ? 0 : this.pieces.length - 1;
      this.scrollTop = event.key === 'Home' ? 0 : this.scrollHeight;
      this.draw();
      this.caretTo(to, event.key === 'Home' ? 0 : Infinity);
      return;
    }
    if (area.parentNode !== this || index === undefined) return;
    const collapsed = area.selectionStart === area.selectionEnd;
    const atStart = collapsed && area.selectionStart === 0;
    const atEnd = collapsed && area.selectionEnd === area.value.length;
    if (event.shiftKey && !ctrl && !event.altKey) {
      // Shift with an arrow at the edge of a piece: the next piece joins this
      // one, and the browser carries the selection on into it.
      const focus = area.selectionDirection === 'backward' ? area.selectionStart : area.selectionEnd;
      const onward = event.key === 'ArrowRight' || event.key === 'ArrowDown';
      const back = event.key === 'ArrowLeft' || event.key === 'ArrowUp';
      const other = onward && focus === area.value.length ? index + 1 : back && focus === 0 ? index - 1 : -1;
      if (other < 0 || other >= this.pieces.length) return;
      const selection = this.wholeSelection(area);
      this.joinPieces(Math.min(index, other), Math.max(index, other), area);
      this.showSelection(area, selection.anchor, selection.focus);
      return;
    }
    if (event.altKey || event.shiftKey) return;
    if (ctrl) return;
    if (atEnd && index < this.pieces.length - 1 && (event.key === 'ArrowRight' || event.key === 'ArrowDown')) {
      event.preventDefault();
      this.caretTo(index + 1, 0);
    } else if (atStart && index > 0 && (event.key === 'ArrowLeft' || event.key === 'ArrowUp')) {
      event.preventDefault();
      this.caretTo(index - 1, Infinity);
    } else if (!this.readOnlyState && atStart && index > 0 && event.key === 'Backspace') {
      event.preventDefault();
      const exact = this.pieces[index - 1];
      const cut = /(\r\n|[\ud800-\udbff][\udc00-\udfff]|[^])$/.exec(exact);
      if (!cut) return;
      const hidden = this.hidesBreak(index - 1);
      this.replaceUnits(index - 1, exact.length - cut[0].length, exact.length, '', 'back');
      if (hidden) this.joinAtBreak(index - 1, area);
      else this.redraw(index - 1);
      this.dispatchEvent(new Event('input', { bubbles: true }));
    } else if (!this.readOnlyState && atEnd && this.hidesBreak(index) && event.key === 'Delete') {
      event.preventDefault();
      const exact = this.pieces[index];
      this.replaceUnits(index, exact.length - (exact.endsWith('\r\n') ? 2 : 1), exact.length, '', 'forward');
      this.joinAtBreak(index, area);
      this.dispatchEvent(new Event('input', { bubbles: true }));
    } else if (!this.readOnlyState && atEnd && index < this.pieces.length - 1 && event.key === 'Delete') {
      event.preventDefault();
      const exact = this.pieces[index + 1];
      const cut = /^(\r\n|[\ud800-\udbff][\udc00-\udfff]|[^])/.exec(exact);
      if (!cut) return;
      this.replaceUnits(index + 1, 0, cut[0].length, '', 'forward');
      this.redraw(index + 1);
      this.dispatchEvent(new Event('input', { bubbles: true }));
    }
  }

  // The line break between pieces `index` and the next is gone: their lines
  // run on, so they become one piece, with the caret where the break was.
  joinAtBreak(index, area) {
    const caret = this.pieces[index].length;
    this.joinPieces(index, index + 1, area);
    this.caretAtUnit(index, caret);
  }

  redraw(index) {
    const area = this.drawn.get(index);
    if (area) {
      area.value = this.display(index);
      this.fit(area);
    } else this.heights[index] = null;
    this.draw();
  }

  setAllSelected(on) {
    this.allSelected = on;
    this.classList.toggle('all', on);
    if (on) {
      const area = document.activeElement;
      if (area?.parentNode === this) area.select();
    }
  }
  checkAllSelected() {
    if (!this.allSelected) return;
    const area = document.activeElement;
    if (area?.parentNode !== this || area.selectionStart !== 0 || area.selectionEnd !== area.value.length)
      this.setAllSelected(false);
  }

  // Copy and cut give the exact units, never the textarea's LF.
  onCopy(event, cut) {
    const area = event.target;
    if (area.parentNode !== this || area.piece === undefined) return;
    let copied;
    if (this.allSelected) copied = this.value;
    else {
      const exact = this.pieces[area.piece];
      copied = exact.slice(exactOffset(exact, area.selectionStart), exactOffset(exact, area.selectionEnd));
    }
    event.clipboardData.setData('text/plain', copied);
    event.preventDefault();
    if (!cut || this.readOnlyState) return;
    if (this.allSelected) {
      this.replaceWhole('');
      this.caretTo(0, 0);
    } else {
      area.setRangeText('', area.selectionStart, area.selectionEnd, 'end');
      this.onInput({ target: area });
    }
    this.dispatchEvent(new Event('input', { bubbles: true }));
  }

  // A long paste goes straight into the pieces: the textarea never lays it out whole.
  onPaste(event) {
    const area = event.target;
    if (area.parentNode !== this || area.piece === undefined || this.readOnlyState) return;
    const pasted = event.clipboardData?.getData('text/plain') ?? '';
    if (pasted.length <= PieceUnits && !this.allSelected) return;
    event.preventDefault();
    const insert = typed(pasted.replace(/\r\n?/g, '\n'));
    if (this.allSelected) {
      this.replaceWhole(insert);
      this.caretTo(this.pieces.length - 1, Infinity);
    } else {
      const exact = this.pieces[area.piece];
      const start = exactOffset(exact, area.selectionStart);
      this.replaceUnits(area.piece, start, exactOffset(exact, area.selectionEnd), insert);
      area.value = this.display(area.piece);
      const caret = shownOffset(this.pieces[area.piece], start + insert.length);
      area.setSelectionRange(caret, caret);
      this.settle(area.piece, area);
    }
    this.dispatchEvent(new Event('input', { bubbles: true }));
  }
}

customElements.define('lumetra-field', TextField);
