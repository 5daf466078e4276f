/*
 * Toggles bits of a text's bytes by XOR with masks from the key, at places picked by a walk over
 * the key's digits. The walk's state passes from one chunk to the next, so ChunkStarts first runs
 * through it alone, in order, and notes where each chunk begins. RunChunkPieces then shares the
 * chunks out among threads, and a TChunkMixer set to a noted state mixes that chunk independently
 * of the others. As XOR undoes itself, the same walk also reverses the mixing.
 */
#include <algorithm>
#include <cstring>

#include "cipher/cipher.h"
#include "cipher/run_parts.h"
#include "cipher/threads.h"

namespace lumetra {
namespace {

// bytes[i] ^= masks[(from + i) mod 61440] for i < n: one pass of toggles over
// a segment read cyclically.
void XorCyclic(std::uint8_t* bytes, std::size_t n, const std::uint8_t* masks, std::size_t from) {
  while (n > 0) {
    const std::size_t span = std::min(n, static_cast<std::size_t>(SegmentLength) - from);
    for (std::size_t i = 0; i < span; ++i) bytes[i] ^= masks[from + i];
    bytes += span;
    n -= span;
    from = 0;
  }
}

// A length of 0 would leave the walk standing at p, hence the replacement.
int StepLength(const TCodeKey& key, int p) {
  const std::uint8_t* d = key.Digits.data();
  const int length = 100 * d[p] + 10 * d[p + MixStepDistances[0]] + d[p + MixStepDistances[1]];
  return length == 0 ? ZeroStepReplacement : length;
}

}  // namespace

TMixState StartMixState(const TCodeKey& key) {
  const std::uint8_t* d = key.Digits.data();
  return {100 * d[MixStartPositions[0]] + 10 * d[MixStartPositions[1]] + d[MixStartPositions[2]], SegmentLength, 0};
}

// Callers here pass the whole text's size, so a short last chunk gets as many passes as the
// others. 100 bytes give 61440 / 100 = 614.
int RepeatCount(std::size_t byteCount) {
  return byteCount < static_cast<std::size_t>(ChunkBytes) ? static_cast<int>(SegmentLength / byteCount) : LongRunRepeat;
}

void MixChunk(std::uint8_t* bytes, std::size_t n, TMixState& state, int repeat, const TCodeKey& key) {
  // After several segments p stands just past the last stretch, and this takes it back to 0. With
  // one segment k stays 0 and p carries on across chunks.
  if (state.k > 0) {
    state.p %= SegmentStride;
    state.b = SegmentLength;
    state.k = 0;
  }
  for (int segment = 0; segment < key.SegmentCount; ++segment) {
    for (int step = 0; step < 3; ++step) {
      state.p += StepLength(key, state.p);
      // With b = 61440, p = 61000 and a step of 500, 61500 becomes 60; a step of 440 stays at
      // 61440, which `from` below turns into 0.
      if (state.p > state.b) state.p -= SegmentLength;
      // Key digit t of a segment stretch equals digit t mod 61440 of the segment.
      const int stretch = state.p / SegmentStride;
      const std::uint8_t* masks = key.Masks.data() + static_cast<std::size_t>(stretch) * SegmentLength;
      std::size_t from = static_cast<std::size_t>(state.p - stretch * SegmentStride) % SegmentLength;
      for (int pass = 0; pass < repeat; ++pass) {
        XorCyclic(bytes, n, masks, from);
        from = (from + n) % SegmentLength;
      }
    }
    if (key.SegmentCount > 1) {
      ++state.k;
      // DeriveKey's limit on segments keeps this product within int.
      state.p = SegmentStride * state.k;
      state.b = state.p + SegmentLength;
    }
  }
}

namespace detail {

TChunkMixer::TChunkMixer(const TCodeKey& key, std::size_t totalBytes)
    : key_(key), repeat_(RepeatCount(totalBytes)), state_(StartMixState(key)) {}

void TChunkMixer::Mix(std::uint8_t* bytes, std::size_t n) {
  if (key_.SegmentCount == 1) {
    MixChunk(bytes, n, state_, repeat_, key_);
    return;
  }
  // With several segments, chunks after the first start from equal states, so full ones can share
  // a mask from the third on.
  const bool hit = cached_ && cachedBytes_ == n && cachedFrom_.p == state_.p && cachedFrom_.b == state_.b &&
                   cachedFrom_.k == state_.k;
  if (!hit) {
    cachedFrom_ = state_;
    cachedBytes_ = n;
    // XOR into zeros leaves the bare mask.
    std::fill_n(mask_.begin(), n, 0);
    MixChunk(mask_.data(), n, state_, repeat_, key_);
    cachedTo_ = state_;
    cached_ = true;
  }
  for (std::size_t i = 0; i < n; ++i) bytes[i] ^= mask_[i];
  state_ = cachedTo_;
}

std::vector<TChunkStart> ChunkStarts(const TCodeKey& key, std::size_t chunks, std::size_t totalBytes) {
  std::vector<TChunkStart> starts(chunks);
  TMixState state = StartMixState(key);
  const int repeat = RepeatCount(totalBytes);
  int j = SelectionStart;
  for (std::size_t c = 0; c < chunks; ++c) {
    // Reflected before it is stored: coding starts from the adjusted position.
    j = ReflectSelection(key, j);
    starts[c] = {state, j};
    // The steps do not depend on the bytes: walking them over no bytes moves
    // the state exactly as mixing a chunk does.
    MixChunk(nullptr, 0, state, repeat, key);
    const std::size_t bytes = std::min<std::size_t>(ChunkBytes, totalBytes - c * ChunkBytes);
    j += static_cast<int>(2 * bytes);
  }
  return starts;
}

namespace {
// Chunks a thread takes at least: about 100 KB of text each.
constexpr std::size_t LeastChunksPerThread = 8;
}  // namespace

void RunChunkPieces(std::size_t chunks, const std::function<void(std::size_t, std::size_t, bool)>& code) {
  const std::size_t pieces = (chunks + ChunksPerPiece - 1) / ChunksPerPiece;
  RunPieces(pieces, ThreadsFor(chunks, LeastChunksPerThread), [&](std::size_t piece, bool onCallingThread) {
    code(piece * ChunksPerPiece, std::min(chunks, (piece + 1) * ChunksPerPiece), onCallingThread);
  });
}

}  // namespace detail
}  // namespace lumetra
