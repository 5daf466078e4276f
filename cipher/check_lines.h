// Reading one line of a field text for check letters: where its digits
// and spaces stand, their check value, and the two letters after them.
// The rest of the engine asks CheckDigitLines (check_letters.h); this is
// the part of it that cuts a text into lines and reads each one alone.
#pragma once

#include <cstddef>
#include <string_view>

#include "cipher/check_letters.h"
#include "cipher/constants.h"

namespace lumetra::detail {

// Horner's rule needs the remainder only now and then: 97 · 5^24 plus the
// digits still fits in 64 bits.
constexpr int ReductionRun = 24;

// The spaces a line's groups of digits may stand apart by.
inline bool IsSpace(char16_t u) { return u == u' ' || u == u'\t' || u == u'\u00A0'; }

// A checked line holds 70 digits or fewer; one more is a checked line with a
// digit typed twice. A plain digit text in one run holds a multiple of 8, so
// 72 or more: two letters after such a run are a note, never check letters.
constexpr std::size_t LongestLetteredLine = static_cast<std::size_t>(DigitsPerLine) + 1;
// A full line of a checked text, a digit lost or added included.
inline bool IsFullLine(std::size_t digits) { return digits + 1 >= static_cast<std::size_t>(DigitsPerLine) && digits <= LongestLetteredLine; }

// The shortest digit text is 8 digits: before the first full line, a line of
// fewer digits ("4 AM", "10 AM", "12 45") is a note, not a line of the text.
constexpr std::size_t ShortestText = 8;

enum class TLineKind {
  Other,     // words, dates, phone numbers: anything else
  Digits,    // digits and spaces alone
  Lettered,  // digits and spaces, a space, two letters
  Embedded,  // a lettered line with words before or after it ("Иван: 43385 … FX", "… FX 12:45")
};

// How one line of a field text reads.
struct TLine {
  TLineKind kind = TLineKind::Other;
  bool anyDigit = false;   // a digit 1..9 anywhere on the line
  std::size_t bodyStart = 0, bodyEnd = 0;  // the digits and spaces within the line
  std::size_t digitCount = 0;  // digits 0..9 in the body
  int value = 0;               // check value of the body's digits 1..9
  bool zero = false;           // a 0 among them: no digit text holds one
  bool marker = false;         // the body begins with the strong format's marker
  char16_t first = 0, second = 0;
};

// Reads one line, without its line break.
TLine ReadLine(std::u16string_view line);

// Every line of a text, read, with where it stands: CR LF, CR and LF each
// end one line. The text is read again for each pass rather than held.
template <typename TVisit>
void ForEachLine(std::u16string_view text, TVisit&& visit) {
  std::size_t start = 0;
  for (int number = 1;; ++number) {
    std::size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    visit(ReadLine(text.substr(start, end - start)), TTextLine{number, start, end - start});
    if (end == text.size()) break;
    start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
  }
}

}  // namespace lumetra::detail
