#include "ui/Memo.h"

#include <QScrollBar>
#include <QTextBlock>

#include "ui/FieldInput.h"
#include "ui/UiError.h"

namespace lumetra::ui {
namespace {

// Qt's word wrapping looks for a word boundary across the whole of an
// unbroken run, which takes seconds on a long digit text. A run this long
// cannot be wrapped at a word anyway, so such a text wraps anywhere.
constexpr qsizetype LongestWordWrapRun = 1000;

bool HasLongUnbrokenRun(const QString& text) {
  qsizetype run = 0;
  for (QChar c : text) {
    run = c.isSpace() || c.isPunct() ? 0 : run + 1;
    if (run > LongestWordWrapRun) return true;
  }
  return false;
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
}

QString TMemo::Text() const {
  // The raw text keeps every character (toPlainText would turn no-break spaces into spaces);
  // paragraphs become CR LF.
  const QString raw = document()->toRawText();
  const qsizetype breaks = raw.count(QChar::ParagraphSeparator);
  if (breaks == 0) return raw;
  QString text(raw.size() + breaks, Qt::Uninitialized);
  QChar* out = text.data();
  for (QChar c : raw) {
    if (c == QChar::ParagraphSeparator) {
      *out++ = u'\r';
      *out++ = u'\n';
    } else {
      *out++ = c;
    }
  }
  return text;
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
    setPlainText(text);
  });
  horizontalScrollBar()->setValue(0);  // show a new text from its start
  modified_ = false;
}

void TMemo::SetFieldFont(const QFont& font) {
  fieldFont_ = font;
  AsProgram([&] { setFont(HoldsLongRun() ? WithoutShaping(font) : font); });
}

bool TMemo::HoldsLongRun() const { return wordWrapMode() == QTextOption::WrapAnywhere; }

void TMemo::UseLongRunLayout(bool longRun) {
  AsProgram([&] {
    setWordWrapMode(longRun ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(longRun ? WithoutShaping(fieldFont_) : fieldFont_);
  });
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

void TMemo::SetScrollBars(TScrollBars bars) {
  bars_ = bars;
  AsProgram([&] { setLineWrapMode(bars == TScrollBars::Both ? NoWrap : WidgetWidth); });
  setHorizontalScrollBarPolicy(bars == TScrollBars::Both ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TMemo::OnContentsChange(int /*position*/, int removed, int added) {
  if (settingText_ || (removed == 0 && added == 0)) return;
  modified_ = true;
  // A long paste may bring a long digit run, a long cut may take the last one
  // away: only then is the whole text looked at again.
  if (added <= LongestWordWrapRun && removed <= LongestWordWrapRun) return;
  const bool longRun = HasLongUnbrokenRun(Text());
  if (longRun != HoldsLongRun()) UseLongRunLayout(longRun);
}

}  // namespace lumetra::ui
