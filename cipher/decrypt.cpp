#include "cipher/cipher.h"
#include "cipher/run_parts.h"

namespace lumetra {
namespace {
// About the share of a decryption's time spent on Unscatter; decoding takes the rest.
constexpr double UnscatterShare = 0.2;
}  // namespace

std::optional<std::u16string> DecryptDigits(std::string digits, const TCodeKey& key, const TProgress& progress) {
  detail::UnscatterInPlace(digits, key.Params, {&progress, 0, UnscatterShare});
  // Checked after unscrambling: a count that encryption cannot give reads as a wrong code.
  if (digits.size() % 4 != 0) return std::nullopt;
  const std::size_t byteCount = digits.size() / 4;
  std::u16string text;
  text.reserve(byteCount / 2);
  detail::TChunkMixer mixer(key, byteCount);
  std::array<std::uint8_t, ChunkBytes> chunk{};
  int j = SelectionStart;
  const char* in = digits.data();
  const detail::TProgressSpan decoding{&progress, UnscatterShare, 1};
  for (std::size_t first = 0; first < byteCount; first += ChunkBytes) {
    const std::size_t n = std::min<std::size_t>(ChunkBytes, byteCount - first);
    j = detail::ReflectSelection(key, j);
    if (!detail::DecodeChunk(key, in, n, j, chunk.data())) return std::nullopt;
    in += 4 * n;
    mixer.Mix(chunk.data(), n);
    decoding.Report(first + n, byteCount);
    // An odd last byte has been decoded and checked but carries no unit.
    for (std::size_t u = 0; u < n / 2; ++u)
      text.push_back(static_cast<char16_t>(chunk[2 * u] | (chunk[2 * u + 1] << 8)));
  }
  SecureWipe(chunk.data(), chunk.size());
  return text;
}

}  // namespace lumetra
