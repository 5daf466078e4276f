// A field lays out a paragraph as a whole on every change, so a line of
// millions of digits costs seconds per keystroke. Such a line is held as
// several paragraphs of the document ("pieces") joined by soft breaks that
// are no part of the text. These helpers cut a text into pieces and read it
// back.
#pragma once

#include <QList>
#include <QString>

namespace lumetra::ui {

// Lines up to this length stay whole.
inline constexpr qsizetype LongestWholeLine = 4096;

// Offsets in `text` where a soft break goes: every `pieceLength` units along
// each line longer than LongestWholeLine, never at a line's end, never inside
// a surrogate pair, and at the start of a word when a space is near. Lines end at LF, CR and the paragraph separator.
QList<qsizetype> SoftCuts(const QString& text, qsizetype pieceLength);

// The field's raw document text with each soft break (given by its offset in
// `raw`, ascending) left out and every other paragraph separator made `lineBreak`.
QString TextFromPieces(QStringView raw, const QList<qsizetype>& softBreaks, QStringView lineBreak = u"\r\n");

}  // namespace lumetra::ui
