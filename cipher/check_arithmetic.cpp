// The check arithmetic: a line's digits as a number in base 5 modulo 97,
// its two letters, and the letters a reader may write for them.
#include "cipher/check_letters.h"

#include <algorithm>
#include <cstdint>

#include "cipher/check_lines.h"

namespace lumetra {
namespace {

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

}  // namespace

int CheckValue(std::string_view digits) {
  std::uint64_t value = 0;
  for (std::size_t at = 0; at < digits.size(); at += detail::ReductionRun) {
    const std::size_t end = std::min(digits.size(), at + detail::ReductionRun);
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

}  // namespace lumetra
