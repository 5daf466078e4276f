// The page's text field, as it draws: only the pieces on screen each in a
// textarea of its own, spacers of their estimated height for the rest, and
// the digit text's lines fitted to the field's width. field.js is the
// element; this class and FieldInput (field_input.js) are its parts.
'use strict';

class FieldView extends HTMLElement {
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
}
