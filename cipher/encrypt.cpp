#include "cipher/cipher.h"
#include "cipher/run_parts.h"
#include "cipher/threads.h"

namespace lumetra {
namespace {
// About the share of an encryption's time spent coding the chunks; Scatter takes the rest.
constexpr double CodingShare = 0.3;
}  // namespace

TPackedDigits EncryptPacked(std::u16string_view text, const TCodeKey& key, const TBetweenChunks& betweenChunks,
                            const TProgress& progress) {
  const std::size_t units = text.size();
  TPackedDigits digits = TPackedDigits::WithCount(8 * units);
  const std::size_t chunks = (units + ChunkUnits - 1) / ChunkUnits;
  // Where each chunk starts mixing and selecting: cheap to walk through
  // alone, and what lets the chunks be coded on several threads at once.
  const std::vector<detail::TChunkStart> starts = detail::ChunkStarts(key, chunks, 2 * units);
  auto* const out = reinterpret_cast<std::uint8_t*>(digits.Bytes.get());
  const detail::TProgressSpan coding{&progress, 0, CodingShare};
  detail::RunChunkPieces(chunks, [&](std::size_t from, std::size_t to, bool onCallingThread) {
    detail::TChunkMixer mixer(key, 2 * units);
    std::array<std::uint8_t, ChunkBytes> chunk{};
    for (std::size_t c = from; c < to; ++c) {
      const std::size_t first = c * ChunkUnits;
      const std::size_t count = std::min<std::size_t>(ChunkUnits, units - first);
      for (std::size_t u = 0; u < count; ++u) {
        chunk[2 * u] = static_cast<std::uint8_t>(text[first + u] & 0xFF);
        chunk[2 * u + 1] = static_cast<std::uint8_t>(text[first + u] >> 8);
      }
      const std::size_t n = 2 * count;
      mixer.Seek(starts[c].mix);
      mixer.Mix(chunk.data(), n);
      detail::EncodePackedChunk(key, chunk.data(), n, starts[c].selection, out + 4 * first);
      if (!onCallingThread) continue;
      // The pieces are handed out in order: with other threads, about as many chunks are done.
      coding.Report(std::min((c + 1) * ChunkUnits, units), units);
      if (c + 1 < chunks && betweenChunks) betweenChunks();
    }
    SecureWipe(chunk.data(), chunk.size());
  });
  // The calling thread may not have coded the last chunk.
  if (chunks > 0) coding.Report(units, units);
  detail::ScatterPacked(digits.Bytes.get(), digits.Count, key.Params, {&progress, CodingShare, 1});
  return digits;
}

std::string UnpackBody(const TPackedDigits& body) {
  std::string digits;
  // Two spare characters let the layout put "\r\n" in front without moving to a new buffer.
  digits.reserve(body.Count + 2);
  digits.resize(body.Count);
  UnpackDigits(body.Bytes.get(), 0, body.Count, digits.data());
  return digits;
}

std::string EncryptBody(std::u16string_view text, const TCodeKey& key, const TBetweenChunks& betweenChunks,
                        const TProgress& progress) {
  return UnpackBody(EncryptPacked(text, key, betweenChunks, progress));
}

std::string EncryptText(std::u16string_view text, const TCodeKey& key, bool lines,
                        const TBetweenChunks& betweenChunks) {
  return LayoutDigitText(EncryptBody(text, key, betweenChunks), lines);
}

}  // namespace lumetra
