#include <algorithm>
#include <bit>
#include <climits>
#include <new>

#include "cipher/cipher.h"
#include "cipher/reorder.h"

namespace lumetra {
namespace {

using TUnits = std::vector<char16_t, WipingAllocator<char16_t>>;

bool IsIgnoredInCode(char16_t unit) { return unit == u' ' || unit == u'\r' || unit == u'\n'; }

// The digits a byte adds to the stream under each of the nine bit maps.
struct TExpansion {
  std::uint8_t count = 0;
  std::array<std::uint8_t, 8> digits{};
};
using TExpansionTable = std::array<std::array<TExpansion, 256>, 9>;

constexpr TExpansionTable MakeExpansionTable() {
  TExpansionTable table{};
  for (int m = 0; m < 9; ++m)
    for (int value = 0; value < 256; ++value) {
      TExpansion& e = table[m][value];
      for (int i = 0; i < 8; ++i) {
        const int bit = BitMapTestsFromHighBit[m] ? 7 - i : i;
        if (value & (1 << bit)) e.digits[e.count++] = static_cast<std::uint8_t>(BitDigitMaps[m][bit]);
      }
    }
  return table;
}
constexpr TExpansionTable Expansion = MakeExpansionTable();

// Steps 2 and 3: the code repeated or completed to whole 113-unit blocks, each
// block rearranged by BlockOrder.
TUnits BlockReorderedUnits(const TUnits& code) {
  const std::size_t length = code.size();
  std::size_t total = MinimumCodeUnits;
  if (length >= MinimumCodeUnits) total = (length + UnitBlock - 1) / UnitBlock * UnitBlock;
  TUnits out(total);
  for (std::size_t block = 0; block < total; block += UnitBlock)
    for (int k = 0; k < UnitBlock; ++k) out[block + k] = code[(block + BlockOrder[k] - 1) % length];
  return out;
}

std::size_t CountDigits(const TUnits& units) {
  std::size_t count = 0;
  for (char16_t u : units) count += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(u)));
  return count;
}

// Step 5: bytes low byte first, the map moving on with every byte.
void ExpandIntoDigits(const TUnits& units, std::uint8_t* out) {
  int map = 0;
  auto expand = [&](unsigned byte) {
    const TExpansion& e = Expansion[map][byte];
    std::copy_n(e.digits.begin(), 8, out);  // the table row has room for eight; only `count` are kept
    out += e.count;
    map = map == 8 ? 0 : map + 1;
  };
  for (char16_t u : units) {
    expand(u & 0xFFu);
    expand(static_cast<unsigned>(u) >> 8);
  }
}

int DecimalDigitCount(std::size_t value) {
  int count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

// Step 8.1–8.2: the group values, taken from the end, summed with the
// subtract-once rule (a positive sum divisible by q gives q).
std::size_t RotationCount(const std::uint8_t* s, std::size_t q, int g) {
  std::size_t a = 0;
  auto add = [&](std::size_t value) {
    a += value;
    if (a > q) a -= q;
  };
  std::size_t end = q;
  while (end >= static_cast<std::size_t>(g)) {
    std::size_t value = 0;
    for (std::size_t i = end - g; i < end; ++i) value = value * 10 + s[i];
    add(value);
    end -= g;
  }
  if (end > 0) {
    std::size_t value = 0;
    for (std::size_t i = 0; i < end; ++i) value = value * 10 + s[i];
    add(value);
  }
  return a;
}

std::array<int, 10> ReadParams(const std::uint8_t* s, std::size_t q) {
  const std::size_t h = q / 2;
  std::array<int, 10> params{};
  for (std::size_t i = 0; i < params.size(); ++i) {
    int value = 0;
    for (int c : ParamPositions[i]) {
      std::size_t position = 0;  // counted from 1
      switch (ParamPositionKinds[i]) {
        case ParamPositionKind::FromEnd:
          position = q - c;
          break;
        case ParamPositionKind::Absolute:
          position = c;
          break;
        case ParamPositionKind::AfterHalf:
          position = h + c;
          break;
        case ParamPositionKind::BeforeHalf:
          position = h - c;
          break;
      }
      value = value * 10 + s[position - 1];
    }
    params[i] = value;
  }
  return params;
}

std::optional<TCodeKey> DeriveKey(const TUnits& code) {
  TKeyBytes stream;
  {
    TUnits units = BlockReorderedUnits(code);
    TUnits mixed(units.size());
    detail::RotateInterleave3(units.data(), mixed.data(), units.size(), 0);
    const std::size_t digitCount = CountDigits(mixed);
    const std::size_t q = std::max<std::size_t>(digitCount, SegmentLength);
    const std::size_t segments = (q + SegmentLength - 1) / SegmentLength;
    // DigitCount, two copies of every segment, is a 32-bit count.
    if (segments > static_cast<std::size_t>(INT_MAX / SegmentStride)) return std::nullopt;
    // Room for step 10, which may replace the tail by a whole segment.
    stream.resize(std::max(q, segments * SegmentLength) + 8);
    ExpandIntoDigits(mixed, stream.data());
    for (std::size_t i = digitCount; i < q; ++i) stream[i] = stream[i - digitCount];
    stream.resize(q);
  }
  const std::size_t q = stream.size();
  {
    TKeyBytes scratch(q);
    detail::RotateInterleave3(stream.data(), scratch.data(), q, 0);
    stream.swap(scratch);
    const int g = DecimalDigitCount(q) - 2;
    for (int stage = 0; stage < 10; ++stage) {
      const std::size_t a = RotationCount(stream.data(), q, g);
      detail::RotateInterleave3(stream.data(), scratch.data(), q, a);
      stream.swap(scratch);
    }
  }
  TCodeKey key;
  key.Params = ReadParams(stream.data(), q);

  std::size_t segments = q / SegmentLength;
  if (q % SegmentLength != 0) {
    stream.resize(segments * SegmentLength + SegmentLength);
    std::copy_n(stream.begin(), SegmentLength, stream.begin() + static_cast<std::ptrdiff_t>(segments * SegmentLength));
    ++segments;
  }
  key.SegmentCount = static_cast<int>(segments);
  key.DigitCount = static_cast<int>(segments * SegmentStride);
  key.Digits.resize(static_cast<std::size_t>(key.DigitCount) + 1);
  for (std::size_t s = 0; s < segments; ++s) {
    const auto from = stream.begin() + static_cast<std::ptrdiff_t>(s * SegmentLength);
    const auto to = key.Digits.begin() + static_cast<std::ptrdiff_t>(s * SegmentStride);
    std::copy_n(from, SegmentLength, to);
    std::copy_n(from, SegmentLength, to + SegmentLength);
  }
  key.Digits[key.DigitCount] = key.Digits[key.DigitCount - 118];
  for (auto& digit : stream) digit = static_cast<std::uint8_t>(1u << digit);
  key.Masks = std::move(stream);
  return key;
}

}  // namespace

bool HasCountedUnit(std::u16string_view code) {
  return std::any_of(code.begin(), code.end(), [](char16_t u) { return !IsIgnoredInCode(u); });
}

TDerivation BuildCodeKey(std::u16string_view code, TCodeKey& key) {
  key.NoCode = false;
  try {
    TUnits counted;
    counted.reserve(code.size());
    for (char16_t u : code)
      if (!IsIgnoredInCode(u)) counted.push_back(u);
    // A code of U+0000 units alone sets no bit and would give an empty stream
    // that cannot be repeated to full length: it counts as no code.
    if (CountDigits(counted) == 0) {
      key.NoCode = true;
      return TDerivation::NoCode;
    }
    std::optional<TCodeKey> derived = DeriveKey(counted);
    if (!derived) return TDerivation::TooLong;
    key = std::move(*derived);
    key.Password = strong::PasswordUnits(code);
    return TDerivation::Derived;
  } catch (const std::bad_alloc&) {
    return TDerivation::TooLong;
  }
}

}  // namespace lumetra
