#include "cipher/check_lines.h"

#include <algorithm>
#include <cstdint>

#include "cipher/check_letters.h"
#include "cipher/strong_format.h"

namespace lumetra::detail {
namespace {

bool IsDigit(char16_t u) { return u >= u'0' && u <= u'9'; }

bool IsLetter(char16_t u) {
  return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'\u0410' && u <= u'\u044F') || u == u'\u0401' ||
         u == u'\u0451';
}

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

}  // namespace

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

}  // namespace lumetra::detail
