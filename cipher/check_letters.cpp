#include "cipher/check_letters.h"
#include "cipher/strong_format.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "cipher/check_lines.h"
#include "cipher/constants.h"

namespace lumetra {
namespace {

using detail::IsFullLine;
using detail::IsSpace;
using detail::LongestLetteredLine;
using detail::ShortestText;
using detail::TLine;
using detail::TLineKind;
using detail::ForEachLine;

bool Matches(const TLine& line) {
  if (line.zero) return false;
  const int first = CheckLetterIndex(line.first), second = CheckLetterIndex(line.second);
  if (first < 0 || second < 0) return false;
  return first * static_cast<int>(CheckAlphabet.size()) + second == line.value;
}

// Where a line stands among the lines of digits read so far.
struct TPlace {
  bool afterFullLine = false;
  bool strong = false;     // the first line of digits began with the strong format's marker
  std::size_t digits = 0;  // in the lines read as lines of digits so far
  // A digit text holds a multiple of 8 digits, so a line of fewer than 8
  // cannot end one that is whole already: after full lines of 280 digits
  // ("4 AM", "12 45") it is a note, as it is before the first full line. A
  // strong digit text is whole at most counts (blocks of 21 digits, and the
  // last block shorter), so there a short line with letters after full lines
  // is its last line, and one of digits alone is a note.
  bool ShortLineIsNote(const TLine& line) const {
    if (!afterFullLine) return true;
    return strong ? line.kind != TLineKind::Lettered : digits % ShortestText == 0;
  }
  void Passed(const TLine& line, TLineKind kind) {
    if (kind == TLineKind::Other) return;
    if (digits == 0) strong = line.marker;
    afterFullLine = afterFullLine || IsFullLine(line.digitCount);
    digits += line.digitCount;
  }
};

// What a line is where it stands. Before the first full line of digits, or
// after full lines that make a whole digit text, a line of fewer than 8
// digits is a note; a lettered line among words counts when it verifies and
// is long enough to be a line of a digit text, or when it is a full line,
// which is then checked.
TLineKind KindInPlace(const TLine& line, const TPlace& place) {
  switch (line.kind) {
    case TLineKind::Digits:
    case TLineKind::Lettered:
      return line.digitCount < ShortestText && place.ShortLineIsNote(line) ? TLineKind::Other : line.kind;
    case TLineKind::Embedded:
      if (Matches(line) && line.digitCount >= ShortestText && line.digitCount <= LongestLetteredLine)
        return TLineKind::Embedded;
      // A full line of digits and letters is one whatever the words around it.
      return IsFullLine(line.digitCount) ? TLineKind::Lettered : TLineKind::Other;
    case TLineKind::Other:
      break;
  }
  return TLineKind::Other;
}

// Every letter lies at 'A' or above; a text without such a unit, like every
// plain digit text, has no checked line. The largest unit of a block is found
// in wide vector steps, so this costs far less than looking at each line.
bool HasLetterUnit(std::u16string_view text) {
  constexpr std::size_t Block = 2048;
  for (std::size_t at = 0; at < text.size(); at += Block) {
    const std::size_t end = std::min(text.size(), at + Block);
    char16_t largest = 0;
    for (std::size_t i = at; i < end; ++i) largest = std::max(largest, text[i]);
    if (largest >= u'A') return true;
  }
  return false;
}

// The first pass: whether the text is a checked text.
bool IsCheckedText(std::u16string_view text) {
  // Check letters show in lines of at most 71 digits; the text is checked
  // when at least one such line verifies and such lines are not outnumbered
  // by lines of digits without them. A note after a plain digit text ("ок",
  // "AM") verifies once in 97 and stands on one line among many. A short
  // line that verifies ("4 AM") stands for a checked text only beside full
  // lines: a full line that verifies too, or full lines that lost their letters.
  int candidates = 0, verifying = 0, plain = 0;
  bool fullVerifies = false, partLinesWithoutLetters = false;
  TPlace place;
  ForEachLine(text, [&](const TLine& line, const TTextLine&) {
    const bool fits = line.digitCount <= LongestLetteredLine, full = IsFullLine(line.digitCount);
    const TLineKind kind = KindInPlace(line, place);
    switch (kind) {
      case TLineKind::Digits:
        ++plain;
        if (!full) partLinesWithoutLetters = true;
        break;
      case TLineKind::Lettered:
        if (!fits) {
          ++plain;
          partLinesWithoutLetters = true;
          break;
        }
        ++candidates;
        if (Matches(line)) {
          ++verifying;
          fullVerifies = fullVerifies || full;
        }
        break;
      case TLineKind::Embedded:
        ++candidates;
        ++verifying;
        fullVerifies = fullVerifies || full;
        break;
      case TLineKind::Other:
        break;
    }
    place.Passed(line, kind);
  });
  return !(verifying == 0 || candidates < plain || (!fullVerifies && partLinesWithoutLetters));
}

// The second pass over a checked text: which lines count, which fail, and their digits.
void CountCheckedLines(std::u16string_view text, TCheckReport& report) {
  // Only lines of digits count now: words around them may hold digits of a
  // date or a phone number, which must not reach the decryption.
  // Every line of a checked text but its last holds 70 digits: after a short
  // lettered line the digit text has ended, and lines of digits after it
  // ("4 AM", "10 AM", "12 45") are notes, left out like words.
  bool ended = false;
  TPlace place;
  ForEachLine(text, [&](const TLine& line, const TTextLine& where) {
    const std::u16string_view body = text.substr(where.Start + line.bodyStart, line.bodyEnd - line.bodyStart);
    const TLineKind kind = ended ? TLineKind::Other : KindInPlace(line, place);
    bool counted = false;
    switch (kind) {
      case TLineKind::Lettered:
        ++report.CheckedLines;
        counted = true;
        if (place.strong && place.afterFullLine && line.digitCount < ShortestText) {
          report.ShortLastLine = where;
          report.DigitsBeforeShortLastLine = report.Digits.size();
        }
        if (!Matches(line)) {
          report.FailedLines.push_back(where.Number);
          report.Named.push_back(where);
        }
        ended = line.digitCount + 1 < static_cast<std::size_t>(DigitsPerLine);
        break;
      case TLineKind::Digits:
        counted = true;
        report.UnletteredLines.push_back(where.Number);
        report.Named.push_back(where);
        break;
      case TLineKind::Embedded:
        ++report.CheckedLines;
        counted = true;
        ended = line.digitCount + 1 < static_cast<std::size_t>(DigitsPerLine);
        break;
      case TLineKind::Other:
        break;
    }
    place.Passed(line, kind);
    if (counted) {
      for (char16_t u : body)
        if (u >= u'1' && u <= u'9') report.Digits.push_back(static_cast<char>(u));
    } else if (line.anyDigit) {
      report.SkippedLines.push_back(where.Number);
    }
  });
}

}  // namespace

TCheckReport CheckDigitLines(std::u16string_view text) {
  TCheckReport report;
  if (!HasLetterUnit(text)) return report;
  {
    std::size_t end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    report.BlankFirstLine = end < text.size() && std::all_of(text.begin(), text.begin() + end, IsSpace);
  }
  // Two passes over the lines, the first to decide, the second to count.
  if (!IsCheckedText(text)) return report;
  report.Checked = true;
  CountCheckedLines(text, report);
  return report;
}

}  // namespace lumetra
