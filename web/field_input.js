// The page's text field, as it takes the user's hand: selections that reach
// across pieces (a mouse drag, Shift with an arrow), typing into a piece and
// the keys that cross from one piece to the next, copy, cut and paste.
'use strict';

class FieldInput extends FieldView {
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
    this.onPieceKey(event, area, index, ctrl);
  }

  // Keys at the edges of piece `index`: Shift with an arrow joins the next
  // piece, arrows, Backspace and Delete cross over to it.
  onPieceKey(event, area, index, ctrl) {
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
