#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/run_parts.h"
#include "cipher/threads.h"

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
  const std::size_t chunks = (byteCount + ChunkBytes - 1) / ChunkBytes;
  const std::vector<detail::TChunkStart> starts = detail::ChunkStarts(key, chunks, byteCount);
  const auto* const in = reinterpret_cast<const std::uint8_t*>(packed);
  // Byte i of the text goes to byte i of the memory, which its two packed
  // bytes at 2 i have already left behind: the text takes the place of the
  // digits it came from. So chunk c is written only once the chunk whose
  // digits lie there, c / 2, has been read; the pieces are handed out
  // in order, so that chunk's piece has always begun, and chunk 0 waits for
  // nothing. A thread that stops (damaged digits, a stopped run) leaves
  // chunks unread: `quit` lets the others stop waiting for them.
  std::unique_ptr<std::atomic<bool>[]> read(new std::atomic<bool>[chunks]);
  for (std::size_t c = 0; c < chunks; ++c) read[c].store(false, std::memory_order_relaxed);
  std::atomic<bool> damaged{false}, quit{false};
  const detail::TProgressSpan decoding{&progress, UnscatterShare, 1};
  detail::RunChunkPieces(chunks, [&](std::size_t from, std::size_t to, bool onCallingThread) {
    detail::TChunkMixer mixer(key, byteCount);
    std::array<std::uint8_t, ChunkBytes> chunk{};
    for (std::size_t c = from; c < to && !quit.load(std::memory_order_relaxed); ++c) {
      const std::size_t first = c * ChunkBytes;
      const std::size_t n = std::min<std::size_t>(ChunkBytes, byteCount - first);
      int j = starts[c].selection;
      const bool found = detail::DecodePackedChunk(key, in + 2 * first, n, j, chunk.data());
      read[c].store(true, std::memory_order_release);
      if (!found) {
        // A wrong code fails the whole run: no thread needs to go on.
        damaged.store(true);
        quit.store(true);
        break;
      }
      mixer.Seek(starts[c].mix);
      mixer.Mix(chunk.data(), n);
      while (!read[c / 2].load(std::memory_order_acquire))
        if (quit.load())
          break;
        else
          std::this_thread::yield();
      if (quit.load()) break;
      // An odd last byte has been decoded and checked but carries no unit.
      std::memcpy(packed + first, chunk.data(), n & ~std::size_t{1});
      if (onCallingThread) {
        try {
          decoding.Report(std::min((c + 1) * ChunkBytes, byteCount), byteCount);
        } catch (...) {
          quit.store(true);
          SecureWipe(chunk.data(), chunk.size());
          throw;
        }
      }
    }
    SecureWipe(chunk.data(), chunk.size());
  });
  if (!damaged.load()) {
    // The calling thread may not have decoded the last chunk: the run's end is reported here.
    decoding.Report(byteCount, byteCount);
  }
  if (damaged.load()) {
    // The chunks before the damaged digits were real text, and others may have been written after them.
    SecureWipe(packed, byteCount);
    return std::nullopt;
  }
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
