#pragma once

#include <string>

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
