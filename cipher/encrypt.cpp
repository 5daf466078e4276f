#include "cipher/cipher.h"
#include "cipher/run_parts.h"

namespace lumetra {
namespace {
// About the share of an encryption's time spent coding the chunks; Scatter takes the rest.
constexpr double CodingShare = 0.45;
}  // namespace

std::string EncryptBody(std::u16string_view text, const TCodeKey& key, const TBetweenChunks& betweenChunks,
                        const TProgress& progress) {
  const std::size_t units = text.size();
  std::string digits;
  // Two spare characters let the layout put "\r\n" in front without moving to a new buffer.
  digits.reserve(8 * units + 2);
  digits.resize(8 * units);
  detail::TChunkMixer mixer(key, 2 * units);
  std::array<std::uint8_t, ChunkBytes> chunk{};
  int j = SelectionStart;
  char* out = digits.data();
  const detail::TProgressSpan coding{&progress, 0, CodingShare};
  for (std::size_t first = 0; first < units; first += ChunkUnits) {
    const std::size_t count = std::min<std::size_t>(ChunkUnits, units - first);
    for (std::size_t u = 0; u < count; ++u) {
      chunk[2 * u] = static_cast<std::uint8_t>(text[first + u] & 0xFF);
      chunk[2 * u + 1] = static_cast<std::uint8_t>(text[first + u] >> 8);
    }
    const std::size_t n = 2 * count;
    mixer.Mix(chunk.data(), n);
    j = detail::EncodeChunk(key, chunk.data(), n, detail::ReflectSelection(key, j), out);
    out += 4 * n;
    coding.Report(first + count, units);
    if (first + count < units && betweenChunks) betweenChunks();
  }
  SecureWipe(chunk.data(), chunk.size());
  detail::ScatterInPlace(digits, key.Params, {&progress, CodingShare, 1});
  return digits;
}

std::string EncryptText(std::u16string_view text, const TCodeKey& key, bool lines,
                        const TBetweenChunks& betweenChunks) {
  return LayoutDigitText(EncryptBody(text, key, betweenChunks), lines);
}

}  // namespace lumetra
