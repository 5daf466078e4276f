// Pieces of an encryption or decryption run, shared by the two directions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cipher/cipher.h"

namespace lumetra::detail {

// EncodeByte over n bytes, into 2 n packed bytes (see TPackedDigits);
// returns the selection position after them.
int EncodePackedChunk(const TCodeKey& key, const std::uint8_t* bytes, std::size_t n, int j, std::uint8_t* out);
// DecodeByte over 2 n packed bytes; false at the first code not found.
[[nodiscard]] bool DecodePackedChunk(const TCodeKey& key, const std::uint8_t* packed, std::size_t n, int& j,
                                     std::uint8_t* bytes);

// The selection position at the start of a chunk: reflected when few key digits remain.
inline int ReflectSelection(const TCodeKey& key, int j) {
  return key.DigitCount - j < ReflectionLimit ? key.DigitCount - j : j;
}

// The stretch [from, to] of a run's progress that one part of the run covers.
struct TProgressSpan {
  const TProgress* progress = nullptr;
  double from = 0, to = 1;

  void Report(std::size_t done, std::size_t total) const {
    if (progress && *progress) (*progress)(from + (to - from) * static_cast<double>(done) / static_cast<double>(total));
  }
};

// Digits per chunk of the reordering passes, as a power of two: small enough
// that the spare chunks a pass needs stay near a megabyte.
inline constexpr unsigned DigitChunkShift = 17;

// Scatter and Unscatter of `count` packed digits where they lie, with a few
// spare chunks of 2^chunkShift digits (at least 8) instead of a second
// buffer. Each pass is reported to `span`.
void ScatterPacked(char* packed, std::size_t count, const std::array<int, 10>& params, const TProgressSpan& span = {},
                   unsigned chunkShift = DigitChunkShift);
void UnscatterPacked(char* packed, std::size_t count, const std::array<int, 10>& params,
                     const TProgressSpan& span = {}, unsigned chunkShift = DigitChunkShift);

// Mixes chunk after chunk. With several segments every chunk after the first
// starts from the same mixing state, so its toggles are worked out once as a
// mask and reused.
class TChunkMixer {
 public:
  TChunkMixer(const TCodeKey& key, std::size_t totalBytes);
  ~TChunkMixer() { SecureWipe(mask_.data(), mask_.size()); }
  TChunkMixer(const TChunkMixer&) = delete;
  TChunkMixer& operator=(const TChunkMixer&) = delete;
  void Mix(std::uint8_t* bytes, std::size_t n);
  // Goes on from `state`, as found by ChunkStarts, instead of from the chunk before.
  void Seek(const TMixState& state) { state_ = state; }

 private:
  const TCodeKey& key_;
  int repeat_;
  TMixState state_;
  bool cached_ = false;
  TMixState cachedFrom_{}, cachedTo_{};
  std::size_t cachedBytes_ = 0;
  std::array<std::uint8_t, ChunkBytes> mask_{};
};

// The mixing state and the selection position at the start of a chunk.
struct TChunkStart {
  TMixState mix;
  int selection = 0;
};
// Those of the `chunks` chunks of a run of `totalBytes` bytes, in order.
std::vector<TChunkStart> ChunkStarts(const TCodeKey& key, std::size_t chunks, std::size_t totalBytes);

// Chunks a run codes one piece at a time: a piece is what a thread takes
// at once (with several segments its first chunk works out the mask the
// others reuse).
inline constexpr std::size_t ChunksPerPiece = 4;
// Runs code(from, to, onCallingThread) over the chunks of a run, piece by
// piece, on as many threads as they are worth (see RunPieces).
void RunChunkPieces(std::size_t chunks,
                    const std::function<void(std::size_t from, std::size_t to, bool onCallingThread)>& code);

}  // namespace lumetra::detail
