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

// The element's drawing is FieldView (field_view.js), its input FieldInput
// (field_input.js), its text's rules field_model.js.
class TextField extends FieldInput {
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
}

customElements.define('lumetra-field', TextField);
