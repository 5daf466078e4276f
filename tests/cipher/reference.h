// A slow, literal form of the cipher, step by step as the algorithm is written
// down (plain strings, bit-by-bit toggles, table searches). The engine's fast
// paths (fused reorderings, XOR masks, cached chunk masks) are checked
// against it: a fault made the same way in encryption and decryption would
// still round-trip, but it would not match this.
#pragma once

#include <string>
#include <vector>

#include "cipher/cipher.h"

namespace lumetra::reference {

struct TKey {
  std::vector<int> Digits;  // DigitCount + 1
  int DigitCount = 0;
  int SegmentCount = 0;
  std::array<int, 10> Params{};
  std::size_t StreamDigits = 0;  // T, the digits of step 5
};

TKey BuildKey(const std::u16string& code);
std::string Encrypt(const std::u16string& text, const TKey& key, bool lines);

}  // namespace lumetra::reference
