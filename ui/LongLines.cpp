#include "ui/LongLines.h"

namespace lumetra::ui {
namespace {

bool EndsLine(QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; }

// A cut between the two halves of a surrogate pair moves one unit on.
qsizetype OutsidePair(const QString& text, qsizetype at) {
  return at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate() ? at + 1 : at;
}

// Words are not cut: a cut that would fall inside one moves back to just
// after the space before it, when there is one near. A wrapped line ends
// there early, as lines of words end anyway. A digit run has no space and is
// cut where it falls; a grouped digit text is cut after a space already.
constexpr qsizetype FarthestWordStart = 256;

qsizetype AtWordStart(const QString& text, qsizetype at, qsizetype after) {
  if (text[at - 1].isSpace()) return at;
  for (qsizetype back = at - 1; back > after && back > at - FarthestWordStart; --back)
    if (text[back - 1].isSpace()) return back;
  return at;
}

}  // namespace

QList<qsizetype> SoftCuts(const QString& text, qsizetype pieceLength) {
  QList<qsizetype> cuts;
  qsizetype lineStart = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !EndsLine(text[i])) continue;
    if (i - lineStart > LongestWholeLine) {
      for (qsizetype at = lineStart + pieceLength; at < i; at += pieceLength) {
        at = OutsidePair(text, AtWordStart(text, at, cuts.isEmpty() || cuts.last() < lineStart ? lineStart : cuts.last()));
        if (at >= i) break;
        cuts << at;
      }
    }
    lineStart = i + 1;
  }
  return cuts;
}

// softBreaks must ascend, as next never moves back. With separators at 2 and 5 and softBreaks {2},
// pieces ab, cd, e become abcd, lineBreak, e.
QString TextFromPieces(QStringView raw, const QList<qsizetype>& softBreaks, QStringView lineBreak) {
  QString text;
  text.reserve(raw.size() + raw.size() / 64 + 16);
  qsizetype next = 0;  // index into softBreaks
  qsizetype from = 0;
  for (qsizetype i = raw.indexOf(QChar::ParagraphSeparator); i >= 0;
       i = raw.indexOf(QChar::ParagraphSeparator, i + 1)) {
    text.append(raw.mid(from, i - from));
    from = i + 1;
    while (next < softBreaks.size() && softBreaks[next] < i) ++next;
    if (next < softBreaks.size() && softBreaks[next] == i) continue;
    text.append(lineBreak);
  }
  text.append(raw.mid(from));
  return text;
}

}  // namespace lumetra::ui
