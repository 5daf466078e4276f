// Texts and codes for tests and benchmarks: repeatable, so a failure or a
// timing can be reproduced.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace lumetra::test {

// A text's code units in hex, so that a failed comparison shows which unit differs.
inline std::string Hex(std::u16string_view text) {
  std::string out;
  char unit[6];
  for (char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

inline std::u16string Repeat(std::u16string_view unit, std::size_t times) {
  std::u16string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// A text that uses every byte value somewhere, is not periodic and holds no
// space, CR or LF (so every unit counts in a code).
inline std::u16string Varied(std::size_t units, unsigned seed = 1) {
  std::u16string out(units, u'\0');
  unsigned x = seed * 2654435761u + 12345u;
  for (auto& u : out) {
    x = x * 1103515245u + 12345u;
    u = static_cast<char16_t>(x >> 11);
    if (u == u' ' || u == u'\r' || u == u'\n') u += 0x100;
  }
  return out;
}

// Mixed Latin and Cyrillic words, as a user's letters would be.
inline std::u16string MixedWords(std::size_t units) {
  static const char16_t* const words[] = {u"шифр",   u"code",   u"текст",  u"digit",  u"ключ",
                                          u"window", u"письмо", u"secret", u"строка", u"\r\n"};
  std::u16string out;
  out.reserve(units + 16);
  unsigned x = 7;
  while (out.size() < units) {
    x = x * 1103515245u + 12345u;
    out += words[(x >> 16) % 10];
    out += u' ';
  }
  out.resize(units);
  return out;
}

}  // namespace lumetra::test
