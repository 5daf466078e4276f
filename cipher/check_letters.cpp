#include "cipher/check_letters.h"
#include "cipher/strong_format.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "cipher/constants.h"

namespace lumetra {
namespace {

// Horner's rule needs the remainder only now and then: 97 · 5^24 plus the
// digits still fits in 64 bits.
constexpr int ReductionRun = 24;

bool IsSpace(char16_t u) { return u == u' ' || u == u'\t' || u == u'\u00A0'; }
bool IsDigit(char16_t u) { return u >= u'0' && u <= u'9'; }

bool IsLetter(char16_t u) {
  return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'\u0410' && u <= u'\u044F') || u == u'\u0401' ||
         u == u'\u0451';
}

// Cyrillic capitals that a listener may write for a check letter: the same
// shape (А Е К М Т Х) or the same name read aloud (Ф "эф", Р "эр", У "у").
char16_t LatinTwin(char16_t u) {
  switch (u) {
    case u'А':
      return u'A';
    case u'Е':
      return u'E';
    case u'Ф':
      return u'F';
    case u'К':
      return u'K';
    case u'М':
      return u'M';
    case u'Р':
      return u'R';
    case u'Т':
      return u'T';
    case u'У':
      return u'U';
    case u'Х':
      return u'X';
    default:
      return u;
  }
}

char16_t ToUpper(char16_t u) {
  if (u >= u'a' && u <= u'z') return static_cast<char16_t>(u - 0x20);
  if (u >= u'\u0430' && u <= u'\u044F') return static_cast<char16_t>(u - 0x20);
  return u;
}

// A checked line holds 70 digits or fewer; one more is a checked line with a
// digit typed twice. A plain digit text in one run holds a multiple of 8, so
// 72 or more: two letters after such a run are a note, never check letters.
constexpr std::size_t LongestLetteredLine = static_cast<std::size_t>(DigitsPerLine) + 1;
// A full line of a checked text, a digit lost or added included.
bool IsFullLine(std::size_t digits) { return digits + 1 >= static_cast<std::size_t>(DigitsPerLine) && digits <= LongestLetteredLine; }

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

// The digits and spaces that end at `bodyEnd` (spaces before it skipped),
// going back no further than `begin`. False when they hold no digit 1..9.
bool ReadBody(std::u16string_view line, std::size_t begin, std::size_t bodyEnd, TLine& read) {
  while (bodyEnd > begin && IsSpace(line[bodyEnd - 1])) --bodyEnd;
  std::size_t bodyStart = bodyEnd;
  while (bodyStart > begin && (IsSpace(line[bodyStart - 1]) || IsDigit(line[bodyStart - 1]))) --bodyStart;
  std::uint64_t value = 0;  // reduced every ReductionRun digits, as in CheckValue
  int sinceReduction = 0;
  bool anyCounted = false;
  read.digitCount = 0;
  read.zero = false;
  read.marker = false;
  for (std::size_t i = bodyStart; i < bodyEnd; ++i) {
    const char16_t u = line[i];
    if (!IsDigit(u)) continue;
    if (read.digitCount < strong::Marker.size())
      read.marker = (read.digitCount == 0 || read.marker) && u == strong::Marker[read.digitCount];
    ++read.digitCount;
    if (u == u'0') {
      read.zero = true;
      continue;
    }
    anyCounted = true;
    value = value * CheckBase + (u - u'0');
    if (++sinceReduction == ReductionRun) {
      value %= CheckModulus;
      sinceReduction = 0;
    }
  }
  read.value = static_cast<int>(value % CheckModulus);
  read.bodyStart = bodyStart;
  read.bodyEnd = bodyEnd;
  return anyCounted;
}

// The same, but a group of digits glued to a word before it ("12:45",
// "#1", "стр.1") belongs to that word: the body then starts at the space
// after the group, so that "12:45 43385 … FX" reads as words and a line.
bool ReadBodyAfterWords(std::u16string_view line, std::size_t begin, std::size_t bodyEnd, TLine& read) {
  if (!ReadBody(line, begin, bodyEnd, read)) return false;
  if (read.bodyStart == begin || IsSpace(line[read.bodyStart])) return true;
  std::size_t space = read.bodyStart;
  while (space < read.bodyEnd && !IsSpace(line[space])) ++space;
  return space < read.bodyEnd && ReadBody(line, space, read.bodyEnd, read);
}

TLine ReadLine(std::u16string_view line) {
  TLine read;
  read.anyDigit = std::any_of(line.begin(), line.end(), [](char16_t u) { return u >= u'1' && u <= u'9'; });
  if (!read.anyDigit) return read;
  std::size_t begin = 0, end = line.size();
  while (begin < end && IsSpace(line[begin])) ++begin;
  while (end > begin && IsSpace(line[end - 1])) --end;
  const bool lettered = end - begin >= 3 && IsLetter(line[end - 1]) && IsLetter(line[end - 2]) && IsSpace(line[end - 3]);
  if (lettered) {
    read.first = line[end - 2];
    read.second = line[end - 1];
  }
  if (ReadBodyAfterWords(line, begin, lettered ? end - 3 : end, read)) {
    if (read.bodyStart == begin) {
      read.kind = lettered ? TLineKind::Lettered : TLineKind::Digits;
      return read;
    }
    if (lettered && IsSpace(line[read.bodyStart])) {
      read.kind = TLineKind::Embedded;
      return read;
    }
  }
  // Words after the letters: the rightmost pair of letters standing alone
  // after digits and spaces.
  for (std::size_t i = end - begin >= 6 ? end - 3 : begin; i > begin + 1; --i) {
    if (!IsSpace(line[i - 1]) || !IsLetter(line[i]) || !IsLetter(line[i + 1]) || !IsSpace(line[i + 2])) continue;
    if (!ReadBodyAfterWords(line, begin, i - 1, read)) continue;
    if (read.bodyStart != begin && !IsSpace(line[read.bodyStart])) continue;
    read.first = line[i];
    read.second = line[i + 1];
    read.kind = TLineKind::Embedded;
    return read;
  }
  read.kind = TLineKind::Other;
  return read;
}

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

}  // namespace

int CheckValue(std::string_view digits) {
  std::uint64_t value = 0;
  for (std::size_t at = 0; at < digits.size(); at += ReductionRun) {
    const std::size_t end = std::min(digits.size(), at + ReductionRun);
    for (std::size_t i = at; i < end; ++i) value = value * CheckBase + static_cast<std::uint64_t>(digits[i] - '0');
    value %= CheckModulus;
  }
  return static_cast<int>(value);
}

std::string CheckLetters(std::string_view digits) {
  const int value = CheckValue(digits);
  const int radix = static_cast<int>(CheckAlphabet.size());
  return {CheckAlphabet[static_cast<std::size_t>(value / radix)],
          CheckAlphabet[static_cast<std::size_t>(value % radix)]};
}

int CheckLetterIndex(char16_t letter) {
  const char16_t u = LatinTwin(ToUpper(letter));
  const auto at = CheckAlphabet.find(static_cast<char>(u < 0x80 ? u : 0));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

TCheckReport CheckDigitLines(std::u16string_view text) {
  TCheckReport report;
  if (!HasLetterUnit(text)) return report;
  // Two passes over the lines, the first to decide, the second to count: a
  // long text's lines are read again rather than held.
  const auto forEachLine = [text](auto&& visit) {
    std::size_t start = 0;
    for (int number = 1;; ++number) {
      std::size_t end = start;
      while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
      visit(ReadLine(text.substr(start, end - start)), TTextLine{number, start, end - start});
      if (end == text.size()) break;
      // CR LF, CR and LF each end one line.
      start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
  };
  {
    std::size_t end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    report.BlankFirstLine = end < text.size() && std::all_of(text.begin(), text.begin() + end, IsSpace);
  }

  // Check letters show in lines of at most 71 digits; the text is checked
  // when at least one such line verifies and such lines are not outnumbered
  // by lines of digits without them. A note after a plain digit text ("ок",
  // "AM") verifies once in 97 and stands on one line among many. A short
  // line that verifies ("4 AM") stands for a checked text only beside full
  // lines: a full line that verifies too, or full lines that lost their letters.
  int candidates = 0, verifying = 0, plain = 0;
  bool fullVerifies = false, partLinesWithoutLetters = false;
  TPlace place;
  forEachLine([&](const TLine& line, const TTextLine&) {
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
  if (verifying == 0 || candidates < plain || (!fullVerifies && partLinesWithoutLetters)) return report;
  report.Checked = true;

  // Only lines of digits count now: words around them may hold digits of a
  // date or a phone number, which must not reach the decryption.
  // Every line of a checked text but its last holds 70 digits: after a short
  // lettered line the digit text has ended, and lines of digits after it
  // ("4 AM", "10 AM", "12 45") are notes, left out like words.
  bool ended = false;
  place = {};
  forEachLine([&](const TLine& line, const TTextLine& where) {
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
  return report;
}

}  // namespace lumetra
