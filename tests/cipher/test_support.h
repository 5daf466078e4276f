#pragma once

#include <string>

#include "cipher/cipher.h"

namespace lumetra::test {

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

inline TCodeKey KeyFor(std::u16string_view code) {
  TCodeKey key;
  if (BuildCodeKey(code, key) != TDerivation::Derived) throw std::runtime_error("no key");
  return key;
}

}  // namespace lumetra::test
