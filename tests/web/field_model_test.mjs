// The page field's model in node, without a browser: the exact text in
// pieces, what each piece shows, where edits land, and the undo steps.
//   node --test tests/web/field_model_test.mjs
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

const require = createRequire(import.meta.url);
const {
  PieceUnits, LoneCr, shown, exactOffset, shownOffset, typed, cutIntoPieces,
  pieceBase, hidesBreakAt, displayOf, spliceEdit, rowsOf, longestDigitLine, EditHistory,
} = require('../../web/field_model.js');

test('a textarea is shown CR LF as one break and a lone CR as a mark; offsets map both ways', () => {
  const cases = [
    // exact, shown, pairs of [exact offset, shown offset]
    ['ab', 'ab', [[0, 0], [1, 1], [2, 2]]],
    ['a\r\nb', 'a\nb', [[0, 0], [1, 1], [3, 2], [4, 3]]],
    ['a\rb', `a${LoneCr}b`, [[1, 1], [2, 2], [3, 3]]],
    ['a\nb', 'a\nb', [[2, 2]]],
    ['\r\r\n\n', `${LoneCr}\n\n`, [[1, 1], [3, 2], [4, 3]]],
  ];
  for (const [exact, display, pairs] of cases) {
    assert.equal(shown(exact), display, JSON.stringify(exact));
    for (const [e, s] of pairs) {
      assert.equal(shownOffset(exact, e), s, `${JSON.stringify(exact)} exact ${e}`);
      assert.equal(exactOffset(exact, s), e, `${JSON.stringify(exact)} shown ${s}`);
    }
  }
  assert.equal(typed('a\nb\n'), 'a\r\nb\r\n');
});

test('a text is cut into pieces that join to it exactly, at a line break when one is near', () => {
  const line = 'x'.repeat(99) + '\n';
  const lines = line.repeat(300); // 30,000 units in lines of 100
  const noBreaks = 'y'.repeat(PieceUnits - 1) + '\r\n' + 'z'.repeat(PieceUnits);
  const pair = 'w'.repeat(PieceUnits - 1) + '\ud83d\ude00' + 'v'.repeat(10);
  const cases = [
    ['', 1],
    ['short', 1],
    ['a'.repeat(PieceUnits), 1],
    [lines, 4],
    [noBreaks, 3],
    [pair, 2],
  ];
  for (const [text, count] of cases) {
    const pieces = cutIntoPieces(text);
    assert.equal(pieces.join(''), text);
    assert.equal(pieces.length, count, `${text.length} units`);
    for (const piece of pieces.slice(0, -1)) {
      assert.ok(piece.length <= PieceUnits && piece.length > 0);
      const last = piece.charCodeAt(piece.length - 1);
      assert.ok(!(last >= 0xd800 && last < 0xdc00), 'a surrogate pair cut in two');
      assert.ok(!piece.endsWith('\r'), 'CR LF cut in two');
    }
  }
  for (const piece of cutIntoPieces(lines).slice(0, -1)) assert.ok(piece.endsWith('\n'), 'a line cut although a break was near');
});

test('a piece cut after a line break leaves it to the next piece; the last piece shows its own', () => {
  const pieces = ['one\r\n', 'two\r', 'three\n'];
  assert.deepEqual(pieces.map((_, i) => hidesBreakAt(pieces, i)), [true, false, false]);
  assert.deepEqual(pieces.map((_, i) => displayOf(pieces, i)), ['one', `two${LoneCr}`, 'three\n']);
  assert.deepEqual(pieces.map((_, i) => pieceBase(pieces, i)), [0, 5, 9]);
});

// Plays an edit into the pieces as the field does, and checks it against the
// same edit of the whole text.
function play(pieces, start, end, insert) {
  const whole = pieces.join('');
  const { first, count, parts } = spliceEdit(pieces, start, end, insert);
  const next = [...pieces];
  next.splice(first, count, ...parts);
  assert.equal(next.join(''), whole.slice(0, start) + insert + whole.slice(end), `edit [${start}, ${end})`);
  return { first, count, next };
}

test('an edit replaces exactly its units, across pieces, and keeps the pieces usable', () => {
  const a = 'a'.repeat(10);
  const b = 'b'.repeat(10);
  const c = 'c'.repeat(10);
  // [start, end, insert, first piece touched, pieces touched, pieces after]
  const cases = [
    [3, 5, 'XY', 0, 1, 3],
    [10, 10, 'X', 0, 1, 3], // at a boundary: the end of the earlier piece
    [11, 11, 'X', 1, 1, 3],
    [5, 25, '', 0, 3, 1],
    [8, 12, '-', 0, 2, 2],
    [10, 20, '', 0, 2, 2],
    [0, 30, '', 0, 3, 1], // everything gone: one empty piece stays
  ];
  for (const [start, end, insert, first, count, after] of cases) {
    const result = play([a, b, c], start, end, insert);
    assert.deepEqual([result.first, result.count, result.next.length], [first, count, after], `edit [${start}, ${end})`);
  }
  // An emptied piece goes when others remain.
  assert.deepEqual(play([a, b, c], 0, 10, '').next, [b, c]);
  // An insert that makes a piece far too long is cut again.
  const long = 'd'.repeat(3 * PieceUnits);
  const grown = play([a, b], 5, 5, long).next;
  assert.ok(grown.length > 2 && grown.every((piece) => piece.length <= 2 * PieceUnits));
});

test('a piece not drawn yet takes a row per line, and one per full width', () => {
  const cases = [
    // text, hides its break, columns, rows
    ['', false, 10, 1],
    ['abc', false, 10, 1],
    ['a'.repeat(25), false, 10, 3],
    ['a\nb\n', false, 10, 3],
    ['a\nb\n', true, 10, 2],
    ['\n\n', false, 10, 3],
    ['a'.repeat(20) + '\n' + 'b'.repeat(5), false, 10, 3],
  ];
  for (const [text, hides, columns, rows] of cases) assert.equal(rowsOf(text, hides, columns), rows, JSON.stringify(text));
});

test('a digit text in lines is told by its first lines, and anything else is not one', () => {
  const checked = '12345 67891 23456 78912 34567 89123 45678 91234 56789 12345 67891 23456 78912 34567 AB';
  const cases = [
    [['\r\n11111 22222 33333\r\n44444 55555\r\n'], 17],
    [[`\r\n${checked}\r\n${checked}\r\n`], checked.length],
    [['11111 22222\r\n'], 0], // no leading CR LF
    [['\r\n11111 2a222\r\n'], 0],
    [['\r\n10000\r\n'], 0], // the digits are 1 to 9
    [[`\r\n${'1'.repeat(87)}\r\n`], 0],
    [['\r\n\r\n'], 0],
    // The sample's last line is cut short when more text follows it.
    [['\r\n11111 22222\r\n33333 44444 55555', 'more'], 11],
    [['\r\n11111 22222\r\n33333 44444 55555'], 17],
    [[`\r\n11111\r\n${'2'.repeat(2000)}`], 5],
  ];
  for (const [pieces, longest] of cases) assert.equal(longestDigitLine(pieces), longest, JSON.stringify(pieces).slice(0, 60));
});

test('undo steps: typing, Backspaces and Deletes in a row are one step each', () => {
  const steps = (edits) => {
    const history = new EditHistory();
    for (const edit of edits) history.remember(...edit);
    return history.undoSteps.map(({ start, removed, inserted }) => [start, removed, inserted]);
  };
  const cases = [
    ['typing in a row', [[0, '', 'a', 'type'], [1, '', 'b', 'type'], [2, '', 'c', 'type']], [[0, '', 'abc']]],
    ['typing elsewhere', [[0, '', 'a', 'type'], [5, '', 'b', 'type']], [[0, '', 'a'], [5, '', 'b']]],
    ['Backspaces', [[4, 'd', '', 'back'], [3, 'c', '', 'back']], [[3, 'cd', '']]],
    ['Deletes', [[2, 'c', '', 'forward'], [2, 'd', '', 'forward']], [[2, 'cd', '']]],
    ['a Backspace after typing', [[0, '', 'a', 'type'], [0, 'a', '', 'back']], [[0, '', 'a'], [0, 'a', '']]],
    ['pastes', [[0, '', 'a', 'other'], [1, '', 'b', 'other']], [[0, '', 'a'], [1, '', 'b']]],
    ['no change', [[0, 'x', 'x', 'other']], []],
  ];
  for (const [name, edits, expected] of cases) assert.deepEqual(steps(edits), expected, name);
});

test('undo and redo hand a step back and forth; a new edit forgets what redo had', () => {
  const history = new EditHistory();
  history.remember(0, '', 'a', 'other');
  history.remember(1, '', 'b', 'other');
  assert.equal(history.take(false).inserted, 'b');
  assert.equal(history.take(true).inserted, 'b');
  assert.equal(history.take(true), undefined);
  assert.equal(history.take(false).inserted, 'b');
  history.remember(1, '', 'c', 'other');
  assert.equal(history.take(true), undefined);
  assert.deepEqual(history.undoSteps.map((step) => step.inserted), ['a', 'c']);
  for (let i = 0; i < 1100; i++) history.remember(i, '', String(i), 'other');
  assert.equal(history.undoSteps.length, 1000);
  assert.equal(history.undoSteps[0].inserted, '100');
});
