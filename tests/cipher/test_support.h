#pragma once

#include <string>

#include "cipher/cipher.h"
#include "cipher/reorder.h"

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

// Runs what follows on one form of the reorderings, and goes back to the
// start-up choice afterwards. `Available` is false on a processor that lacks it.
class TReorderPathScope {
 public:
  explicit TReorderPathScope(detail::TReorderPath path) : Available(detail::UseReorderPath(path)) {}
  ~TReorderPathScope() { detail::UseReorderPath(detail::BestReorderPath()); }
  TReorderPathScope(const TReorderPathScope&) = delete;
  TReorderPathScope& operator=(const TReorderPathScope&) = delete;
  const bool Available;
};

inline const detail::TReorderPath BothReorderPaths[] = {detail::TReorderPath::Plain, detail::TReorderPath::Ssse3};
inline const char* NameOf(detail::TReorderPath path) {
  return path == detail::TReorderPath::Plain ? "plain" : "ssse3";
}

}  // namespace lumetra::test
