// The strong format's cryptography (cipher/strong_format.h) on libgcrypt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/strong_format.h"

namespace lumetra::crypto {

// Starts libgcrypt once per process, as its manual requires before any other
// call: the version check, then the end of initialisation. False when the
// library is older than the one the program was built for. Safe to call from
// any thread, any number of times.
[[nodiscard]] bool StartLibrary();

// Argon2id (version 0x13) with an optional secret and associated data, as
// RFC 9106 gives it; `memoryKiB` as the RFC counts it.
[[nodiscard]] strong::TStrongCrypto::TStatus Argon2id(const std::uint8_t* password, std::size_t passwordSize,
                                                      const std::uint8_t* salt, std::size_t saltSize,
                                                      const std::uint8_t* secret, std::size_t secretSize,
                                                      const std::uint8_t* ad, std::size_t adSize, unsigned passes,
                                                      unsigned memoryKiB, unsigned lanes, std::uint8_t* out,
                                                      std::size_t outSize);

// libgcrypt for the format; the salt from the system's random generator.
// The test programs derive from it to fix the salt; the shipped programs use
// it as it is.
class TGcryptCrypto : public strong::TStrongCrypto {
 public:
  TStatus DeriveKey(const std::uint8_t* password, std::size_t passwordSize, const strong::THeader& header,
                    std::uint8_t* out) override;
  TStatus Seal(const std::uint8_t* key, const std::uint8_t* nonce, const std::uint8_t* aad, std::size_t aadSize,
               const std::uint8_t* plain, std::size_t size, std::uint8_t* out) override;
  TStatus Open(const std::uint8_t* key, const std::uint8_t* nonce, const std::uint8_t* aad, std::size_t aadSize,
               const std::uint8_t* sealed, std::size_t size, std::uint8_t* out) override;
  bool RandomBytes(std::uint8_t* out, std::size_t size) override;
};

// The one the programs pass in TCipherRequest::Crypto.
strong::TStrongCrypto& SystemCrypto();

}  // namespace lumetra::crypto
