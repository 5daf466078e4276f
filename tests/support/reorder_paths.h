// Runs a test on each form of the reorderings, so the plain path is tested on
// a processor that would otherwise always take the SSSE3 one.
#pragma once

#include "cipher/reorder.h"

namespace lumetra::test {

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

inline const detail::TReorderPath AllReorderPaths[] = {detail::TReorderPath::Plain, detail::TReorderPath::Ssse3,
                                                      detail::TReorderPath::Avx2};
inline const char* NameOf(detail::TReorderPath path) {
  switch (path) {
    case detail::TReorderPath::Plain:
      return "plain";
    case detail::TReorderPath::Ssse3:
      return "ssse3";
    case detail::TReorderPath::Avx2:
      return "avx2";
  }
  return "?";
}

}  // namespace lumetra::test
