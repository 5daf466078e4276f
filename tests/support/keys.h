// A key for a code that must give one: a code that does not is a mistake in
// the test or benchmark itself, so it throws instead of testing an empty key.
#pragma once

#include <stdexcept>

#include "cipher/cipher.h"

namespace lumetra::test {

inline TCodeKey KeyFor(std::u16string_view code) {
  TCodeKey key;
  if (BuildCodeKey(code, key) != TDerivation::Derived) throw std::runtime_error("the code gives no key");
  return key;
}

}  // namespace lumetra::test
