#include <cstring>

#include "cipher/cipher.h"
#include "cipher/run_parts.h"

namespace lumetra {
namespace {
// About the share of a decryption's time spent on Unscatter; decoding takes the rest.
constexpr double UnscatterShare = 0.5;
}  // namespace

std::optional<std::u16string_view> DecryptPackedInPlace(char* packed, std::size_t count, const TCodeKey& key,
                                                        const TProgress& progress) {
  detail::UnscatterPacked(packed, count, key.Params, {&progress, 0, UnscatterShare});
  // Checked after unscrambling: a count that encryption cannot give reads as a wrong code.
  if (count % 4 != 0) return std::nullopt;
  const std::size_t byteCount = count / 4;
  detail::TChunkMixer mixer(key, byteCount);
  std::array<std::uint8_t, ChunkBytes> chunk{};
  int j = SelectionStart;
  const auto* in = reinterpret_cast<const std::uint8_t*>(packed);
  // Byte i of the text goes to byte i of the memory, which its two packed
  // bytes at 2 i have already left behind: the text takes the place of the
  // digits it came from.
  char* text = packed;
  const detail::TProgressSpan decoding{&progress, UnscatterShare, 1};
  for (std::size_t first = 0; first < byteCount; first += ChunkBytes) {
    const std::size_t n = std::min<std::size_t>(ChunkBytes, byteCount - first);
    j = detail::ReflectSelection(key, j);
    if (!detail::DecodePackedChunk(key, in, n, j, chunk.data())) {
      // The chunks before damaged digits were real text.
      SecureWipe(packed, first);
      SecureWipe(chunk.data(), chunk.size());
      return std::nullopt;
    }
    in += 2 * n;
    mixer.Mix(chunk.data(), n);
    decoding.Report(first + n, byteCount);
    // An odd last byte has been decoded and checked but carries no unit.
    for (std::size_t u = 0; u < n / 2; ++u) {
      const auto unit = static_cast<char16_t>(chunk[2 * u] | (chunk[2 * u + 1] << 8));
      std::memcpy(text + first + 2 * u, &unit, sizeof unit);
    }
  }
  SecureWipe(chunk.data(), chunk.size());
  return std::u16string_view(reinterpret_cast<const char16_t*>(packed), byteCount / 2);
}

std::optional<std::u16string_view> DecryptDigitsInPlace(std::string& digits, const TCodeKey& key,
                                                        const TProgress& progress) {
  PackDigits(digits.data(), digits.size(), digits.data());
  return DecryptPackedInPlace(digits.data(), digits.size(), key, progress);
}

std::optional<std::u16string> DecryptDigits(std::string digits, const TCodeKey& key, const TProgress& progress) {
  const auto text = DecryptDigitsInPlace(digits, key, progress);
  if (!text) return std::nullopt;
  return std::u16string(*text);
}

}  // namespace lumetra
