// libgcrypt with a salt the test chooses: the test-only seam that makes a
// strong digit text repeatable, for the known-answer vectors. The programs
// never use it; they take crypto::SystemCrypto(), whose salt is the system's.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "crypto/gcrypt_crypto.h"

namespace lumetra::test {

class TFixedSaltCrypto : public crypto::TGcryptCrypto {
 public:
  explicit TFixedSaltCrypto(const std::array<std::uint8_t, strong::SaltSize>& salt) : salt_(salt) {}
  bool RandomBytes(std::uint8_t* out, std::size_t size) override {
    if (size != salt_.size()) return false;
    std::copy(salt_.begin(), salt_.end(), out);
    return true;
  }

 private:
  std::array<std::uint8_t, strong::SaltSize> salt_;
};

}  // namespace lumetra::test
