#include "ui/Memo.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <utility>

#include "ui/FieldInput.h"
#include "ui/LongLines.h"
#include "ui/UiError.h"

namespace lumetra::ui {
namespace {

// Qt's word wrapping looks for a word boundary across the whole of an
// unbroken run, which takes seconds on a long digit text. A run this long
// cannot be wrapped at a word anyway, so such a text wraps anywhere.
constexpr qsizetype LongestWordWrapRun = 1000;
// Units of a long line laid out to learn how many fit a wrapped line.
constexpr qsizetype SampleLength = 1024;

bool BreaksRun(QChar c) { return c.isSpace() || c.isPunct(); }

bool HasLongUnbrokenRun(const QString& text) {
  // A grouped digit text is read to its end: its ASCII units are looked up
  // in a table of the same answers rather than in Unicode's tables.
  static const std::array<bool, 128> asciiBreaks = [] {
    std::array<bool, 128> breaks{};
    for (char16_t u = 0; u < 128; ++u) breaks[u] = BreaksRun(QChar(u));
    return breaks;
  }();
  qsizetype run = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    run = (u < 128 ? asciiBreaks[u] : BreaksRun(c)) ? 0 : run + 1;
    if (run > LongestWordWrapRun) return true;
  }
  return false;
}

bool EndsLine(QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; }

// The start of the first line too long to stay whole (empty when there is
// none): the pieces are measured on it. A digit text in groups of five has
// spaces, so it is no unbroken run, but its one line of millions of units
// needs pieces all the same.
QString LongLineSample(const QString& text) {
  qsizetype lineStart = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (i - lineStart > LongestWholeLine) return text.mid(lineStart, SampleLength);
    if (EndsLine(text[i])) lineStart = i + 1;
  }
  return text.size() - lineStart > LongestWholeLine ? text.mid(lineStart, SampleLength) : QString();
}

// A digit text is one paragraph of hundreds of thousands of characters, and
// every keystroke lays the whole paragraph out again. Shaping (kerning and
// the like) is cosmetic for digits and dominates that cost. Other text keeps
// it: Arabic and many other scripts are unreadable without it.
QFont WithoutShaping(QFont font) {
  font.setStyleStrategy(QFont::PreferNoShaping);
  font.setKerning(false);
  // Whole-pixel glyph advances: no sub-pixel positions to work out per glyph.
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// Marks a paragraph whose break before it is soft: no part of the text. A
// block format survives undo and redo, and a merge keeps the first block's.
constexpr int SoftStart = QTextFormat::UserProperty + 1;

// Pieces of about this many units keep a keystroke in the low milliseconds.
constexpr qsizetype TargetPieceLength = 2048;

bool IsSoft(const QTextBlock& block) { return block.blockFormat().boolProperty(SoftStart); }

QTextBlockFormat PieceFormat(QTextBlockFormat format, bool soft) {
  if (soft)
    format.setProperty(SoftStart, true);
  else
    format.clearProperty(SoftStart);
  return format;
}

// Units the document turns into a paragraph break, as a lone CR and LF.
bool BreaksParagraph(QChar c) {
  return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// Whether `text` holds a line break the document cannot keep: one other than
// CR LF. Every text the program sets is looked at, digit texts of millions of
// units included, so each block of units is first tested without branches,
// in 16-bit lanes of vector instructions, for a unit outside U+000E..U+2028
// (which holds digits, Latin and Cyrillic); only such a block is looked at
// unit by unit.
bool HasUnusualBreak(QStringView text) {
  const char16_t* units = text.utf16();
  const qsizetype size = text.size();
  constexpr qsizetype Block = 512;
  for (qsizetype from = 0; from < size; from += Block) {
    const qsizetype to = qMin(size, from + Block);
    quint16 candidate = 0;
    for (qsizetype i = from; i < to; ++i)
      candidate |= quint16(quint16(units[i] - 0x0E) >= quint16(0x2029 - 0x0E));
    if (!candidate) continue;
    for (qsizetype i = from; i < to; ++i) {
      if (quint16(units[i] - 0x0E) < quint16(0x2029 - 0x0E) || !BreaksParagraph(units[i])) continue;
      // Either half of a CR LF, which may stand on both sides of a block's end.
      if (units[i] == u'\r' && i + 1 < size && units[i + 1] == u'\n') continue;
      if (units[i] == u'\n' && i > 0 && units[i - 1] == u'\r') continue;
      return true;
    }
  }
  return false;
}

// The label boxed at the end of a line whose break is not CR LF. Plain
// letters: every font has them, few have the control pictures (U+240D).
QString BreakMark(char16_t unit) {
  switch (unit) {
    case u'\r':
      return u"CR"_qs;
    case u'\n':
      return u"LF"_qs;
    case 0x2029:
      return u"PS"_qs;
    default:
      return u"U+%1"_qs.arg(int(unit), 4, 16, QChar(u'0')).toUpper();
  }
}

bool MovesSideways(const QKeyEvent* event) { return event->key() == Qt::Key_Left || event->key() == Qt::Key_Right; }

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  connect(document(), &QTextDocument::contentsChange, this, &TMemo::OnContentsChange);
  UseWindowFieldInput(this);
  fieldFont_ = font();
  // Paragraphs run left to right, as in the desktop's own edit fields. It also
  // spares every layout a scan of the whole paragraph for its direction.
  QTextOption option = document()->defaultTextOption();
  option.setTextDirection(Qt::LeftToRight);
  document()->setDefaultTextOption(option);
  SetScrollBars(TScrollBars::Vertical);
  // A width change re-cuts the pieces once the resizing has come to rest.
  recut_.setSingleShot(true);
  recut_.setInterval(150);
  connect(&recut_, &QTimer::timeout, this, &TMemo::Recut);
}

QString TMemo::Text() const { return !given_.isEmpty() && HoldsGivenText() ? given_ : DocumentText(); }

// Qt's own flag: set by every change since SetText, cleared again when undo
// brings the document back to where SetText left it.
bool TMemo::HoldsGivenText() const { return !document()->isModified(); }

QString TMemo::DocumentText() const {
  // The raw text keeps every character (toPlainText would turn no-break spaces into spaces);
  // paragraphs become CR LF, soft breaks vanish.
  return TextFromPieces(document()->toRawText(), SoftBreaks());
}

// Walks the given text along the document: a soft break is no unit of it, a
// CR LF is two units for one paragraph break, every other unit is one.
qsizetype TMemo::GivenOffset(int position) const {
  const QList<qsizetype> soft = SoftBreaks(0, position);
  qsizetype offset = 0, nextSoft = 0;
  for (int at = 0; at < position && offset < given_.size(); ++at) {
    if (nextSoft < soft.size() && soft[nextSoft] == at) {
      ++nextSoft;
      continue;
    }
    offset += given_[offset] == u'\r' && offset + 1 < given_.size() && given_[offset + 1] == u'\n' ? 2 : 1;
  }
  return offset;
}

// Keeps `text` when the document cannot: when it has a break other than CR LF
// (the document keeps every other unit as it is), and notes the document
// position of each such break. `cuts` are the offsets in `text` where a soft
// break was put.
void TMemo::KeepUnusualBreaks(const QString& text, const QList<qsizetype>& cuts) {
  breakMarks_.clear();
  given_.clear();
  if (!HasUnusualBreak(text)) return;
  given_ = text;
  int position = 0;
  qsizetype nextCut = 0;
  for (qsizetype i = 0; i < given_.size(); ++i, ++position) {
    for (; nextCut < cuts.size() && cuts[nextCut] == i; ++nextCut) ++position;
    const QChar unit = given_[i];
    if (!BreaksParagraph(unit)) continue;
    if (unit == u'\r' && i + 1 < given_.size() && given_[i + 1] == u'\n')
      ++i;
    else
      breakMarks_.append({position, unit.unicode()});
  }
}

template <class F>
void TMemo::AsProgram(F&& change) {
  const bool outer = !settingText_;
  settingText_ = true;
  change();
  if (outer) settingText_ = false;
}

void TMemo::SetText(const QString& text) {
  AsProgram([&] {
    // Wrap mode first, so the new text is laid out once, the fast way.
    UseLongRunLayout(HasLongUnbrokenRun(text));
    sample_ = LongLineSample(text);
    pieceLength_ = PieceLength();
    const QList<qsizetype> cuts = sample_.isEmpty() ? QList<qsizetype>() : SoftCuts(text, pieceLength_);
    hasPieces_ = !cuts.isEmpty();
    if (hasPieces_)
      SetPiecedText(text, cuts);
    else
      setPlainText(text);
    KeepUnusualBreaks(text, cuts);
    document()->setModified(false);
  });
  horizontalScrollBar()->setValue(0);  // show a new text from its start
  modified_ = false;
}

void TMemo::SetFieldFont(const QFont& font) {
  fieldFont_ = font;
  AsProgram([&] { setFont(HoldsLongRun() ? WithoutShaping(font) : font); });
  if (hasPieces_ && PieceLength() != pieceLength_) recut_.start();
}

bool TMemo::HoldsLongRun() const { return wordWrapMode() == QTextOption::WrapAnywhere; }

void TMemo::UseLongRunLayout(bool longRun) {
  AsProgram([&] {
    setWordWrapMode(longRun ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(longRun ? WithoutShaping(fieldFont_) : fieldFont_);
  });
  if (hasPieces_ && PieceLength() != pieceLength_) recut_.start();
}

void TMemo::SetTextColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Text, color);
  setPalette(p);
}

void TMemo::SetBackgroundColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Base, color);
  setPalette(p);
}

QColor TMemo::TextColor() const { return palette().color(QPalette::Text); }
QColor TMemo::BackgroundColor() const { return palette().color(QPalette::Base); }

void TMemo::SelectAllText() {
  if (!isVisibleTo(window()) || !isEnabled())
    throw TUiError(u"Нельзя передать фокус скрытому или отключённому полю."_qs);
  setFocus(Qt::OtherFocusReason);
  selectAll();
}

bool TMemo::SelectUnits(qsizetype start, qsizetype length) {
  const QString text = Text();
  if (start < 0 || length < 0 || start + length > text.size()) return false;
  QTextCursor cursor(document());
  // The cursor ends at the start, so a long line shows from its beginning.
  cursor.setPosition(DocumentPosition(text, start + length));
  cursor.setPosition(DocumentPosition(text, start), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  ensureCursorVisible();
  return true;
}

// Every unit of Text() is one document position, but a CR LF, which is one
// paragraph break, and a soft break, which is no unit at all.
int TMemo::DocumentPosition(const QString& text, qsizetype offset) const {
  qsizetype position = offset;
  for (qsizetype at = text.indexOf(u"\r\n"_qs); at >= 0 && at + 1 < offset; at = text.indexOf(u"\r\n"_qs, at + 2))
    --position;
  return PlaceOf(static_cast<int>(position));
}

// The document position of a position that counts no soft break: past every soft break before it.
int TMemo::PlaceOf(int position) const {
  if (hasPieces_)
    for (QTextBlock block = document()->begin().next(); block.isValid() && block.position() <= position;
         block = block.next())
      if (IsSoft(block)) ++position;
  return qMin(position, document()->characterCount() - 1);
}

void TMemo::SetScrollBars(TScrollBars bars) {
  bars_ = bars;
  AsProgram([&] { setLineWrapMode(bars == TScrollBars::Both ? NoWrap : WidgetWidth); });
  if (hasPieces_) CountWrappedLines();
  setHorizontalScrollBarPolicy(bars == TScrollBars::Both ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TMemo::OnContentsChange(int position, int removed, int added) {
  if (settingText_ || (removed == 0 && added == 0)) return;
  modified_ = true;
  if (Edited) Edited();
  if (userEdits_ > 0) {
    if (dirtyFrom_ < 0) {
      dirtyFrom_ = position;
      dirtyTo_ = position + added;
    } else {
      if (dirtyTo_ > position) dirtyTo_ = qMax(position, dirtyTo_ + added - removed);
      dirtyFrom_ = qMin(dirtyFrom_, position);
      dirtyTo_ = qMax(dirtyTo_, position + added);
    }
  }
  // A long paste may bring a long digit run, a long cut may take the last one
  // away: only then is the whole text looked at again.
  if (added <= LongestWordWrapRun && removed <= LongestWordWrapRun) return;
  const bool longRun = HasLongUnbrokenRun(DocumentText());
  if (longRun != HoldsLongRun()) UseLongRunLayout(longRun);
}

}  // namespace lumetra::ui

// ---- pieces of long lines ---------------------------------------------------
namespace lumetra::ui {

// How many units of the long line a wrapped line holds at the field's width
// (a digit run's digits, a grouped line's whole groups with their spaces); 0
// when unknown. Every wrapped line of such a line holds as many: its digits
// are all as wide, and its spaces come at the same places.
qsizetype TMemo::UnitsPerLine() const {
  QTextOption option = document()->defaultTextOption();
  option.setWrapMode(wordWrapMode());
  // As the field's document layout measures a line.
  qreal width = viewport()->width() - 2 * document()->documentMargin();
  if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
    width -= QFontMetrics(document()->defaultFont()).horizontalAdvance(QChar(0x21B5));
  if (width <= 0) return 0;
  const QString sample = sample_.isEmpty() ? QString(SampleLength, u'5') : sample_;
  QTextLayout layout(sample, document()->defaultFont());
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLeadingIncluded(true);
  line.setLineWidth(width);
  const qsizetype perLine = line.textLength();
  layout.endLayout();
  return perLine < sample.size() ? perLine : 0;
}

// A whole number of wrapped lines, so that a wrapped piece ends exactly where
// the unbroken line would wrap and the joins do not show. Other long lines
// get pieces of the target length.
qsizetype TMemo::PieceLength() const {
  const qsizetype perLine = UnitsPerLine();
  if (perLine <= 0) return TargetPieceLength;
  return qMax<qsizetype>(1, TargetPieceLength / perLine) * perLine;
}

// The field's scroll bar counts the lines of the paragraphs laid out so far
// and one for each other one. Pieces not yet laid out are counted with the
// lines they will wrap into, so the scroll bar spans the whole line at once.
void TMemo::CountWrappedLines() {
  const qsizetype perLine = UnitsPerLine();
  if (lineWrapMode() == NoWrap || perLine <= 0) return;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
    if (block.lineCount() <= 1 && block.length() - 1 > perLine)
      block.setLineCount(static_cast<int>((block.length() - 1 + perLine - 1) / perLine));
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  emit layout->documentSizeChanged(layout->documentSize());
}

// Offsets of the soft breaks in the raw document text, within [from, to).
QList<qsizetype> TMemo::SoftBreaks(int from, int to) const {
  QList<qsizetype> breaks;
  if (!hasPieces_) return breaks;
  QTextBlock block = document()->findBlock(from);
  for (block = block.next(); block.isValid(); block = block.next()) {
    const int at = block.position() - 1;
    if (to >= 0 && at >= to) break;
    if (at >= from && IsSoft(block)) breaks << at;
  }
  return breaks;
}

void TMemo::SetPiecedText(const QString& text, const QList<qsizetype>& cuts) {
  // The pieces are one setting of the text: no undo step of their own.
  document()->setUndoRedoEnabled(false);
  setPlainText(text.left(cuts.first()));
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  QList<qsizetype> rest;  // the first one now at 0: the insertion begins with a soft break
  for (qsizetype at : cuts) rest << at - cuts.first();
  InsertPieced(cursor, text.mid(cuts.first()), rest);
  document()->setUndoRedoEnabled(true);
  CountWrappedLines();
}

// Inserts `text` at the cursor with a soft break before each offset in `cuts`.
void TMemo::InsertPieced(QTextCursor& cursor, const QString& text, const QList<qsizetype>& cuts) {
  const QTextBlockFormat soft = PieceFormat(cursor.blockFormat(), true);
  hasPieces_ = hasPieces_ || !cuts.isEmpty();
  // Its paragraphs are set right here: no user edit's paragraphs to look at afterwards.
  const int edits = std::exchange(userEdits_, 0);
  cursor.beginEditBlock();
  qsizetype from = 0;
  for (qsizetype i = 0; i <= cuts.size(); ++i) {
    const qsizetype to = i < cuts.size() ? cuts[i] : text.size();
    InsertChunk(cursor, QStringView(text).mid(from, to - from));
    if (i < cuts.size()) cursor.insertBlock(soft);
    from = to;
  }
  cursor.endEditBlock();
  userEdits_ = edits;
}

// Line breaks within a chunk are real: the paragraphs they start are hard,
// whatever the paragraph they were split from.
void TMemo::InsertChunk(QTextCursor& cursor, QStringView chunk) {
  if (chunk.isEmpty()) return;
  const QTextBlock first = cursor.block();
  cursor.insertText(chunk.toString());
  if (cursor.block() == first) return;
  QTextCursor newParagraphs(document());
  newParagraphs.setPosition(first.next().position());
  newParagraphs.setPosition(cursor.position(), QTextCursor::KeepAnchor);
  newParagraphs.setBlockFormat(PieceFormat(newParagraphs.blockFormat(), false));
}

template <class F>
void TMemo::AsUserEdit(bool undoOrRedo, F&& edit) {
  ++userEdits_;
  edit();
  --userEdits_;
  // Undo and redo bring back paragraphs as they were, soft ones included.
  if (userEdits_ == 0 && !undoOrRedo) HardenNewParagraphs();
  if (userEdits_ == 0) dirtyFrom_ = dirtyTo_ = -1;
}

// Qt gives a paragraph split off by a typed line break the format of the one
// it came from; a real line break must not read as a soft one.
void TMemo::HardenNewParagraphs() {
  if (!hasPieces_ || dirtyFrom_ < 0) return;
  QList<int> starts;
  for (QTextBlock block = document()->findBlock(dirtyFrom_).next(); block.isValid() && block.position() <= dirtyTo_;
       block = block.next())
    if (IsSoft(block)) starts << block.position();
  if (starts.isEmpty()) return;
  AsProgram([&] {
    QTextCursor cursor(document());
    cursor.joinPreviousEditBlock();  // one undo step with the edit itself
    for (int at : starts) {
      cursor.setPosition(at);
      cursor.setBlockFormat(PieceFormat(cursor.blockFormat(), false));
    }
    cursor.endEditBlock();
  });
}

// Both sides of a soft join are the same place in the text: deleting there
// deletes the unit beyond the join, not the join.
void TMemo::StepOverJoin(const QKeyEvent* event) {
  QTextCursor cursor = textCursor();
  if (cursor.hasSelection()) return;
  bool moved = false;
  if (event->key() == Qt::Key_Backspace) {
    while (cursor.atBlockStart() && IsSoft(cursor.block())) {
      cursor.movePosition(QTextCursor::PreviousCharacter);
      moved = true;
    }
  } else if (event->key() == Qt::Key_Delete) {
    while (cursor.atBlockEnd() && IsSoft(cursor.block().next())) {
      cursor.movePosition(QTextCursor::NextCharacter);
      moved = true;
    }
  }
  if (moved) setTextCursor(cursor);
}

// Whether a move went only from one side of a soft join to the other.
bool TMemo::OnlyCrossedJoin(int before, int after) const {
  if (qAbs(before - after) != 1) return false;
  const QTextBlock block = document()->findBlock(qMax(before, after));
  return block.position() == qMax(before, after) && IsSoft(block);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  if (!hasPieces_) {
    AsUserEdit(true, [&] { QPlainTextEdit::keyPressEvent(event); });
    return;
  }
  StepOverJoin(event);
  const int before = textCursor().position();
  const bool undoOrRedo = event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo);
  AsUserEdit(undoOrRedo, [&] { QPlainTextEdit::keyPressEvent(event); });
  // An arrow key that only crossed a join moves on by one unit more.
  if (MovesSideways(event) && OnlyCrossedJoin(before, textCursor().position()))
    QPlainTextEdit::keyPressEvent(event);
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  AsUserEdit(false, [&] { QPlainTextEdit::inputMethodEvent(event); });
}

void TMemo::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return QPlainTextEdit::insertFromMimeData(source);
  const QString text = source->text();
  const bool longRun = HasLongUnbrokenRun(text);
  const QString sample = hasPieces_ ? QString() : LongLineSample(text);
  if (!hasPieces_ && !longRun && sample.isEmpty()) return QPlainTextEdit::insertFromMimeData(source);
  // Pieces are cut to the font and wrapping they are shown with.
  if (longRun && !HoldsLongRun()) UseLongRunLayout(true);
  if (!hasPieces_) {
    if (!sample.isEmpty()) sample_ = sample;
    pieceLength_ = PieceLength();
  }
  const QList<qsizetype> cuts = SoftCuts(text, pieceLength_);
  if (cuts.isEmpty() && !hasPieces_) return QPlainTextEdit::insertFromMimeData(source);
  QTextCursor cursor = textCursor();
  InsertPieced(cursor, text, cuts);
  if (!cuts.isEmpty()) CountWrappedLines();
  setTextCursor(cursor);
  ensureCursorVisible();
}

QMimeData* TMemo::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  if (HoldsGivenText() && cursor.hasSelection()) {
    // The units the program set, not what Qt's copy makes of them (LF for
    // every paragraph and for U+2028).
    auto* data = new QMimeData;
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    if (!given_.isEmpty()) {
      const qsizetype from = GivenOffset(start);
      data->setText(end == document()->characterCount() - 1 ? given_.mid(from)
                                                            : given_.mid(from, GivenOffset(end) - from));
    } else {
      QList<qsizetype> breaks = SoftBreaks(start, end);
      for (qsizetype& at : breaks) at -= start;
      data->setText(TextFromPieces(QStringView(document()->toRawText()).mid(start, end - start), breaks));
    }
    return data;
  }
  const QList<qsizetype> breaks = SoftBreaks(cursor.selectionStart(), cursor.selectionEnd());
  if (breaks.isEmpty()) return QPlainTextEdit::createMimeDataFromSelection();
  QList<qsizetype> inSelection;
  for (qsizetype at : breaks) inSelection << at - cursor.selectionStart();
  const QString raw = document()->toRawText();
  auto* data = new QMimeData;
  data->setText(TextFromPieces(QStringView(raw).mid(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()),
                               inSelection, u"\n"));
  return data;
}

// Each line break that is not CR LF gets a boxed label after its line's last
// unit, in the text's colour, half as strong.
void TMemo::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  if (breakMarks_.isEmpty() || !HoldsGivenText()) return;
  QPainter painter(viewport());
  QFont small = document()->defaultFont();
  if (small.pointSizeF() > 0)
    small.setPointSizeF(small.pointSizeF() * 0.7);
  else
    small.setPixelSize(qMax(6, small.pixelSize() * 7 / 10));
  small.setBold(false);
  small.setItalic(false);
  small.setUnderline(false);
  small.setStrikeOut(false);
  painter.setFont(small);
  const QFontMetricsF metrics(small);
  QColor ink = palette().color(QPalette::Text);
  ink.setAlphaF(0.5f);
  painter.setPen(ink);
  const QPointF offset = contentOffset();
  const qreal gap = QFontMetricsF(document()->defaultFont()).horizontalAdvance(u' ') / 3;
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF box = blockBoundingGeometry(block).translated(offset);
    if (box.top() > event->rect().bottom()) break;
    const int end = block.position() + block.length() - 1;
    const auto mark = std::lower_bound(breakMarks_.cbegin(), breakMarks_.cend(), end,
                                       [](const TBreakMark& m, int position) { return m.position < position; });
    if (mark == breakMarks_.cend() || mark->position != end || !block.isVisible()) continue;
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) continue;
    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
    const QString label = BreakMark(mark->unit);
    const QPointF lineStart = box.topLeft() + layout->position() + QPointF(0, line.y());
    const QRectF frame(lineStart.x() + line.cursorToX(block.length() - 1) + gap,
                       lineStart.y() + (line.height() - metrics.height()) / 2 - 1,
                       metrics.horizontalAdvance(label) + 4, metrics.height() + 2);
    painter.drawRoundedRect(frame, 2, 2);
    painter.drawText(frame, Qt::AlignCenter, label);
  }
}

void TMemo::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  if (!hasPieces_) return;
  CountWrappedLines();
  if (PieceLength() != pieceLength_) recut_.start();
}

// Cuts the pieces again for a new width, keeping the text, the cursor, the
// selection, the place shown and the modified flag. Undo history ends here.
void TMemo::Recut() {
  if (!hasPieces_ || PieceLength() == pieceLength_) return;
  auto real = [this](int position) {
    return position - static_cast<int>(SoftBreaks(0, position).size());
  };
  const QTextCursor old = textCursor();
  const int anchor = real(old.anchor()), position = real(old.position());
  const int shown = real(cursorForPosition(QPoint(0, 0)).position());
  const bool modified = modified_;
  const int sideways = horizontalScrollBar()->value();
  // A text not edited since it was set stays the one set; an edited one is
  // set as it reads, which also ends its undo history.
  SetText(Text());
  modified_ = modified;
  auto place = [this](int realPosition) { return PlaceOf(realPosition); };
  QTextCursor top(document());
  top.setPosition(place(shown));
  setTextCursor(top);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  ensureCursorVisible();
  QTextCursor cursor(document());
  cursor.setPosition(place(anchor));
  cursor.setPosition(place(position), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  horizontalScrollBar()->setValue(sideways);
}

}  // namespace lumetra::ui
