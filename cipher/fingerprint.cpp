/*
 * Condenses the cipher's tables and start values into twelve hex characters that change when a
 * hashed constant does, barring a collision. The order of the additions is part of the result.
 */
#include <cstdio>

#include "cipher/cipher.h"

namespace lumetra {
namespace {

// FNV-1a over every constant, in a fixed order.
class TFnv {
 public:
  // Eight bytes, lowest first, whatever the element's type, so widening a table's type leaves the
  // hash alone.
  void Add(long long value) {
    for (int i = 0; i < 8; ++i) {
      hash_ ^= static_cast<std::uint64_t>(value >> (8 * i)) & 0xFF;
      hash_ *= 0x100000001B3ULL;
    }
  }
  template <class Range>
  void AddAll(const Range& range) {
    for (const auto& v : range) Add(static_cast<long long>(v));
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

}  // namespace

std::string ConstantsFingerprint() {
  TFnv fnv;
  fnv.AddAll(BlockOrder);
  for (const auto& map : BitDigitMaps) fnv.AddAll(map);
  for (const auto& positions : ParamPositions) fnv.AddAll(positions);
  for (const auto& row : CodeTable)
    for (std::string_view code : row) fnv.AddAll(code);
  fnv.AddAll(OddHighTable);
  fnv.AddAll(OddLowTable);
  fnv.AddAll(EvenHighTable);
  fnv.AddAll(EvenLowTable);
  fnv.Add(SelectionStart);
  fnv.AddAll(MixStartPositions);
  fnv.AddAll(MixStepDistances);
  fnv.Add(ZeroStepReplacement);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fnv.Value()));
  // Keeps the leading 12 of 16 hex digits, the hash's upper 48 bits.
  return std::string(text, 12);
}

}  // namespace lumetra
