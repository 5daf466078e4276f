// A stand-in for the strong format's cryptography where only the framing is
// under test (the engine's tests, the fuzzer): fast, deterministic and
// keyed, so a wrong password, a changed header or a changed byte still fails
// the tag. It keeps nothing secret and is never linked into a program.
#pragma once

#include <cstdint>
#include <cstring>

#include "cipher/strong_format.h"

namespace lumetra::test {

// Imitates key derivation, sealing and random bytes with a 64-bit hash. Mix folds input into a
// state, and Byte expands a state into output bytes. Seal and Open rebuild the same stream state
// from key and nonce, XOR the data with it and compute the tag over the associated data and the
// sealed bytes. Only nextSalt and derivations change between calls.
class TFakeCrypto : public strong::TStrongCrypto {
 public:
  std::uint64_t nextSalt = 1;  // each salt differs from the one before
  // Goes up by one on each DeriveKey call and is not reset here.
  int derivations = 0;

  TStatus DeriveKey(const std::uint8_t* password, std::size_t size, const strong::THeader& header,
                    std::uint8_t* out) override {
    ++derivations;
    // Each step starts from the state the last one left, so password, salt and cost parameters all
    // affect every derived byte.
    std::uint64_t h = Mix(0x9E3779B97F4A7C15ull, password, size);
    h = Mix(h, header.Salt.data(), header.Salt.size());
    const std::uint8_t params[3] = {header.Passes, header.MemoryLog2, header.Lanes};
    h = Mix(h, params, sizeof params);
    for (std::size_t i = 0; i < strong::DerivedSize; ++i) out[i] = Byte(h, i);
    return TStatus::Done;
  }
  TStatus Seal(const std::uint8_t* key, const std::uint8_t* nonce, const std::uint8_t* aad, std::size_t aadSize,
               const std::uint8_t* plain, std::size_t size, std::uint8_t* out) override {
    const std::uint64_t stream = Stream(key, nonce);
    for (std::size_t i = 0; i < size; ++i) out[i] = plain[i] ^ Byte(stream, i);
    // The tag covers the sealed bytes, so it comes after the loop. It is written right behind
    // them, so out needs room for size + TagSize bytes.
    Tag(stream, aad, aadSize, out, size, out + size);
    return TStatus::Done;
  }
  TStatus Open(const std::uint8_t* key, const std::uint8_t* nonce, const std::uint8_t* aad, std::size_t aadSize,
               const std::uint8_t* sealed, std::size_t size, std::uint8_t* out) override {
    const std::uint64_t stream = Stream(key, nonce);
    // size counts the tag too and must be at least TagSize, or this unsigned subtraction wraps.
    const std::size_t plainSize = size - strong::TagSize;
    std::uint8_t tag[strong::TagSize];
    Tag(stream, aad, aadSize, sealed, plainSize, tag);
    // Compared before anything is decrypted, so a failed Open leaves out untouched.
    if (std::memcmp(tag, sealed + plainSize, strong::TagSize) != 0) return TStatus::Failed;
    for (std::size_t i = 0; i < plainSize; ++i) out[i] = sealed[i] ^ Byte(stream, i);
    return TStatus::Done;
  }
  bool RandomBytes(std::uint8_t* out, std::size_t size) override {
    // The bytes depend on nextSalt alone, so the same starting value repeats the same sequence.
    for (std::size_t i = 0; i < size; ++i) out[i] = Byte(nextSalt * 0xD1B54A32D192ED03ull, i);
    ++nextSalt;
    return true;
  }

 private:
  static std::uint64_t Mix(std::uint64_t h, const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull + (h >> 29);
    // Folding in the length marks where one field ends when calls are chained. Empty input returns
    // h unchanged.
    return h ^ size;
  }
  static std::uint8_t Byte(std::uint64_t h, std::size_t i) {
    // Each byte is computed from its position alone, without the ones before it. The + 1 keeps a
    // zero h from giving 0 at position 0.
    std::uint64_t x = h + 0x9E3779B97F4A7C15ull * (i + 1);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint8_t>(x ^ (x >> 31));
  }
  static std::uint64_t Stream(const std::uint8_t* key, const std::uint8_t* nonce) {
    return Mix(Mix(7, key, strong::KeySize), nonce, strong::NonceSize);
  }
  static void Tag(std::uint64_t stream, const std::uint8_t* aad, std::size_t aadSize, const std::uint8_t* data,
                  std::size_t size, std::uint8_t* tag) {
    // Starting from the stream state ties the tag to key and nonce as well, so a wrong key fails
    // in Open even when the data is intact.
    const std::uint64_t h = Mix(Mix(stream, aad, aadSize), data, size);
    for (std::size_t i = 0; i < strong::TagSize; ++i) tag[i] = Byte(h, i);
  }
};

}  // namespace lumetra::test
