#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/reorder.h"
#include "cipher/run_parts.h"
#include "cipher/threads.h"

namespace lumetra {
namespace {

// Column of each nibble in the four nibble tables: [odd set][nibble].
struct TColumns {
  std::array<std::array<std::uint8_t, 16>, 2> high{}, low{};
};
constexpr TColumns MakeColumns() {
  TColumns columns{};
  for (std::uint8_t c = 0; c < 16; ++c) {
    columns.high[0][EvenHighTable[c] >> 4] = c;
    columns.high[1][OddHighTable[c] >> 4] = c;
    columns.low[0][EvenLowTable[c]] = c;
    columns.low[1][OddLowTable[c]] = c;
  }
  return columns;
}
constexpr TColumns Columns = MakeColumns();

// Column of each two-digit code (10 * first + second) in each CodeTable row, -1 if absent.
using TCodeColumns = std::array<std::array<std::int8_t, 100>, 16>;
constexpr TCodeColumns MakeCodeColumns() {
  TCodeColumns columns{};
  for (auto& row : columns) row.fill(-1);
  for (std::size_t r = 0; r < 16; ++r)
    for (std::size_t c = 0; c < 16; ++c)
      columns[r][(CodeTable[r][c][0] - '0') * 10 + (CodeTable[r][c][1] - '0')] = static_cast<std::int8_t>(c);
  return columns;
}
constexpr TCodeColumns CodeColumns = MakeCodeColumns();

// A two-digit code as one packed byte: first digit in the low half.
constexpr std::uint8_t PackedCode(std::string_view code) {
  return static_cast<std::uint8_t>((code[0] - '0') | (code[1] - '0') << 4);
}
using TPackedCodes = std::array<std::array<std::uint8_t, 16>, 16>;
constexpr TPackedCodes MakePackedCodes() {
  TPackedCodes codes{};
  for (std::size_t r = 0; r < 16; ++r)
    for (std::size_t c = 0; c < 16; ++c) codes[r][c] = PackedCode(CodeTable[r][c]);
  return codes;
}
constexpr TPackedCodes PackedCodes = MakePackedCodes();

// The packed code of each nibble straight from the two key digits that pick
// it: [odd set][row digit][nibble], for the high and the low half. One
// lookup a half instead of a column lookup and then a code lookup.
using TNibbleCodes = std::array<std::array<std::array<std::uint8_t, 16>, 8>, 2>;
constexpr TNibbleCodes MakeNibbleCodes(bool high) {
  TNibbleCodes codes{};
  for (std::size_t odd = 0; odd < 2; ++odd)
    for (std::size_t row = 0; row < 8; ++row)
      for (std::size_t nibble = 0; nibble < 16; ++nibble)
        codes[odd][row][nibble] = high ? PackedCodes[row][Columns.high[odd][nibble]]
                                       : PackedCodes[8 + row][Columns.low[odd][nibble]];
  return codes;
}
constexpr TNibbleCodes HighNibbleCodes = MakeNibbleCodes(true), LowNibbleCodes = MakeNibbleCodes(false);

// The nibble tables by set: [0] even, [1] odd.
constexpr std::array<std::array<std::uint8_t, 16>, 2> HighTables = {EvenHighTable, OddHighTable};
constexpr std::array<std::array<std::uint8_t, 16>, 2> LowTables = {EvenLowTable, OddLowTable};

// What each packed code byte stands for in each row of one half of
// CodeTable: [odd set][row][byte] → the byte's high half (rows 0..7) or low
// half (rows 8..15), or NotACode. A code that is absent, as is every byte
// with a half that is no digit 1..9, is NotACode.
constexpr std::uint16_t NotACode = 0x100;
using TPackedDecoding = std::array<std::array<std::array<std::uint16_t, 256>, 8>, 2>;
constexpr TPackedDecoding MakePackedDecoding(std::size_t firstRow) {
  TPackedDecoding decoding{};
  for (std::size_t odd = 0; odd < 2; ++odd)
    for (std::size_t r = 0; r < 8; ++r) {
      decoding[odd][r].fill(NotACode);
      for (std::size_t c = 0; c < 16; ++c)
        decoding[odd][r][PackedCode(CodeTable[firstRow + r][c])] = firstRow == 0 ? HighTables[odd][c] : LowTables[odd][c];
    }
  return decoding;
}
constexpr TPackedDecoding PackedHighHalves = MakePackedDecoding(0);
constexpr TPackedDecoding PackedLowHalves = MakePackedDecoding(8);

int CodeValue(char first, char second) {
  if (first < '1' || first > '9' || second < '1' || second > '9') return -1;
  return (first - '0') * 10 + (second - '0');
}

}  // namespace

int EncodeByte(const TCodeKey& key, std::uint8_t x, int j, char* out) {
  const std::uint8_t* digits = key.Digits.data();
  const bool odd = digits[j] & 1;
  const std::string_view high = CodeTable[digits[j + 1]][Columns.high[odd][x >> 4]];
  const std::string_view low = CodeTable[8 + digits[j + 2]][Columns.low[odd][x & 0x0F]];
  out[0] = high[0];
  out[1] = high[1];
  out[2] = low[0];
  out[3] = low[1];
  return j + 2;
}

bool DecodeByte(const TCodeKey& key, const char* d, int& j, std::uint8_t& x) {
  const std::uint8_t* digits = key.Digits.data();
  const bool odd = digits[j] & 1;
  const int high = CodeValue(d[0], d[1]);
  const int low = CodeValue(d[2], d[3]);
  if (high < 0 || low < 0) return false;
  const int c1 = CodeColumns[digits[j + 1]][high];
  const int c2 = CodeColumns[8 + digits[j + 2]][low];
  if (c1 < 0 || c2 < 0) return false;
  x = static_cast<std::uint8_t>(HighTables[odd][c1] | LowTables[odd][c2]);
  j += 2;
  return true;
}

namespace detail {

int EncodePackedChunk(const TCodeKey& key, const std::uint8_t* bytes, std::size_t n, int j, std::uint8_t* out) {
  const std::uint8_t* digits = key.Digits.data() + j;
  for (std::size_t i = 0; i < n; ++i, digits += 2) {
    const unsigned odd = digits[0] & 1;
    const std::uint8_t x = bytes[i];
    out[2 * i] = HighNibbleCodes[odd][digits[1] & 7][x >> 4];
    out[2 * i + 1] = LowNibbleCodes[odd][digits[2] & 7][x & 0x0F];
  }
  return j + static_cast<int>(2 * n);
}

bool DecodePackedChunk(const TCodeKey& key, const std::uint8_t* packed, std::size_t n, int& j, std::uint8_t* bytes) {
  const std::uint8_t* digits = key.Digits.data();
  // Checked once for the chunk: a wrong code fails the whole run anyway.
  unsigned missing = 0;
  for (std::size_t i = 0; i < n; ++i, packed += 2, j += 2) {
    const bool odd = digits[j] & 1;
    const unsigned x = PackedHighHalves[odd][digits[j + 1]][packed[0]] | PackedLowHalves[odd][digits[j + 2]][packed[1]];
    missing |= x;
    bytes[i] = static_cast<std::uint8_t>(x);
  }
  return (missing & NotACode) == 0;
}

namespace {
// A Params value past M rotates by M − (r mod M), so a multiple of M rotates by M, not 0.
std::size_t RotationFor(int param, std::size_t m) {
  const auto r = static_cast<std::size_t>(param);
  return r > m ? m - r % m : r;
}
}  // namespace

namespace {

TChunkedDigits ChunksOf(char* packed, std::size_t count, unsigned shift) {
  TChunkedDigits digits;
  digits.shift = shift;
  digits.size = count;
  const std::size_t bytes = TPackedDigits::BytesFor(count), chunkBytes = std::size_t{1} << (shift - 1);
  for (std::size_t at = 0; at < bytes; at += chunkBytes) digits.chunks.push_back(packed + at);
  return digits;
}

// After the passes the chunks lie anywhere, in the string's own memory or in
// spares: each is copied home to its place in `packed`. A chunk whose home is
// taken by another moves that other one first, to a free place of the string
// or to one spare.
void BringChunksHome(TChunkedDigits& digits, char* packed) {
  const std::size_t bytes = std::size_t{1} << (digits.shift - 1), count = digits.chunks.size();
  const std::size_t totalBytes = TPackedDigits::BytesFor(digits.size);
  const auto base = reinterpret_cast<std::uintptr_t>(packed);
  auto slotOf = [&](const char* chunk) -> std::ptrdiff_t {
    const auto at = reinterpret_cast<std::uintptr_t>(chunk);
    // A spare may lie just past the string, inside the last chunk's stretch: only the string's own bytes count.
    return at >= base && at < base + totalBytes ? static_cast<std::ptrdiff_t>((at - base) / bytes) : -1;
  };
  auto lengthOf = [&](std::size_t k) { return std::min(bytes, totalBytes - k * bytes); };
  std::vector<std::ptrdiff_t> holder(count, -1);  // the chunk whose digits lie in each place of the string
  for (std::size_t k = 0; k < count; ++k)
    if (const auto slot = slotOf(digits.chunks[k]); slot >= 0) holder[static_cast<std::size_t>(slot)] = k;
  std::vector<std::size_t> freePlaces;  // of full size; some may have been taken since
  auto release = [&](const char* chunk) {
    const auto slot = slotOf(chunk);
    if (slot < 0) return;
    holder[static_cast<std::size_t>(slot)] = -1;
    if (lengthOf(static_cast<std::size_t>(slot)) == bytes) freePlaces.push_back(static_cast<std::size_t>(slot));
  };
  for (std::size_t slot = 0; slot < count; ++slot)
    if (holder[slot] < 0 && lengthOf(slot) == bytes) freePlaces.push_back(slot);
  std::vector<std::unique_ptr<char[]>> spares;
  std::vector<char*> freeSpares;
  auto takePlace = [&](std::size_t forChunk) {
    while (!freePlaces.empty() && holder[freePlaces.back()] >= 0) freePlaces.pop_back();
    if (!freePlaces.empty()) {
      const std::size_t slot = freePlaces.back();
      freePlaces.pop_back();
      holder[slot] = static_cast<std::ptrdiff_t>(forChunk);
      return packed + slot * bytes;
    }
    if (freeSpares.empty()) freeSpares.push_back(spares.emplace_back(std::unique_ptr<char[]>(new char[bytes])).get());
    char* spare = freeSpares.back();
    freeSpares.pop_back();
    return spare;
  };
  for (std::size_t k = 0; k < count; ++k) {
    char* const home = packed + k * bytes;
    if (digits.chunks[k] == home) continue;
    if (holder[k] >= 0) {
      const auto other = static_cast<std::size_t>(holder[k]);
      char* const place = takePlace(other);
      std::memcpy(place, home, lengthOf(other));
      digits.chunks[other] = place;
    }
    char* const from = digits.chunks[k];
    std::memcpy(home, from, lengthOf(k));
    release(from);
    for (const auto& spare : spares)
      if (from == spare.get()) freeSpares.push_back(from);
    digits.chunks[k] = home;
    holder[k] = static_cast<std::ptrdiff_t>(k);
  }
}

// The string's chunks and the pool of spare chunks for its passes. The end
// of a string shorter than a whole chunk is never handed out as a chunk.
struct TPassChunks {
  TChunkedDigits digits;
  TChunkPool pool;

  TPassChunks(char* packed, std::size_t count, unsigned shift)
      : digits(ChunksOf(packed, count, shift)),
        pool(std::size_t{1} << (shift - 1),
             TPackedDigits::BytesFor(count) % (std::size_t{1} << (shift - 1)) != 0 ? digits.chunks.back() : nullptr) {}
};

}  // namespace

// Each pass reads the digits through their chunks and writes new chunks taken
// from those it has finished reading; the string's own memory is all the
// passes need, with a few spare chunks.
namespace {
// Several threads each keep a few chunks half read and half written: smaller
// chunks keep those spares to a few megabytes.
unsigned ShiftFor(std::size_t count, unsigned chunkShift) {
  constexpr unsigned ThreadedShift = 16;
  return ThreadsFor(count / 8, std::size_t{1} << 15) > 2 ? std::min(chunkShift, ThreadedShift) : chunkShift;
}
}  // namespace

void ScatterPacked(char* packed, std::size_t count, const std::array<int, 10>& params, const TProgressSpan& span,
                   unsigned chunkShift) {
  if (count == 0) return;
  chunkShift = ShiftFor(count, chunkShift);
  const std::size_t m = count - count / 5;
  const std::size_t passes = params.size() + 1;
  TPassChunks chunks(packed, count, chunkShift);
  TChunkedDigits next;
  RotateInterleave3(chunks.digits, next, 0, chunks.pool);
  std::swap(chunks.digits, next);
  span.Report(1, passes);
  for (std::size_t pass = 2; int param : params) {
    RotateInterleave3(chunks.digits, next, RotationFor(param, m), chunks.pool);
    std::swap(chunks.digits, next);
    span.Report(pass++, passes);
  }
  BringChunksHome(chunks.digits, packed);
}

void UnscatterPacked(char* packed, std::size_t count, const std::array<int, 10>& params, const TProgressSpan& span,
                     unsigned chunkShift) {
  if (count == 0) return;
  chunkShift = ShiftFor(count, chunkShift);
  const std::size_t m = count - count / 5;
  const std::size_t passes = params.size() + 1;
  TPassChunks chunks(packed, count, chunkShift);
  TChunkedDigits next;
  std::size_t pass = 1;
  for (auto it = params.rbegin(); it != params.rend(); ++it) {
    UninterleaveUnrotate3(chunks.digits, next, RotationFor(*it, m), chunks.pool);
    std::swap(chunks.digits, next);
    span.Report(pass++, passes);
  }
  UninterleaveUnrotate3(chunks.digits, next, 0, chunks.pool);
  std::swap(chunks.digits, next);
  BringChunksHome(chunks.digits, packed);
  span.Report(passes, passes);
}

}  // namespace detail

namespace {

// A pass over packed digits, for digits given as characters.
template <class TPass>
std::string OnPacked(std::string_view characters, TPass&& pass) {
  std::string packed(characters);
  PackDigits(packed.data(), packed.size(), packed.data());
  pass(packed.data(), packed.size());
  std::string digits(packed.size(), '\0');
  UnpackDigits(packed.data(), 0, packed.size(), digits.data());
  return digits;
}

}  // namespace

std::string Scatter(std::string_view code, const std::array<int, 10>& params) {
  return OnPacked(code, [&](char* packed, std::size_t count) { detail::ScatterPacked(packed, count, params); });
}

std::string Unscatter(std::string_view body, const std::array<int, 10>& params) {
  return OnPacked(body, [&](char* packed, std::size_t count) { detail::UnscatterPacked(packed, count, params); });
}

std::string LayoutDigitText(std::string body, bool lines) {
  const std::size_t n = body.size();
  if (!lines || n <= DigitsPerLine) {
    body.insert(0, "\r\n");
    return body;
  }
  std::string text;
  text.reserve(2 + n + 2 * (n / DigitsPerLine + 1));
  text += "\r\n";
  for (std::size_t at = 0; at < n; at += DigitsPerLine) {
    text.append(body, at, DigitsPerLine);
    text += "\r\n";
  }
  return text;
}

std::string ExtractDigits(std::u16string_view fieldText) {
  std::string digits;
  digits.reserve(fieldText.size());
  for (char16_t u : fieldText)
    if (u >= u'1' && u <= u'9') digits.push_back(static_cast<char>(u));
  return digits;
}

}  // namespace lumetra
