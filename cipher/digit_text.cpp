#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/reorder.h"
#include "cipher/run_parts.h"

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

// The nibble tables by set: [0] even, [1] odd.
constexpr std::array<std::array<std::uint8_t, 16>, 2> HighTables = {EvenHighTable, OddHighTable};
constexpr std::array<std::array<std::uint8_t, 16>, 2> LowTables = {EvenLowTable, OddLowTable};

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

int EncodeChunk(const TCodeKey& key, const std::uint8_t* bytes, std::size_t n, int j, char* out) {
  for (std::size_t i = 0; i < n; ++i, out += 4) j = EncodeByte(key, bytes[i], j, out);
  return j;
}

bool DecodeChunk(const TCodeKey& key, const char* digits, std::size_t n, int& j, std::uint8_t* bytes) {
  for (std::size_t i = 0; i < n; ++i, digits += 4)
    if (!DecodeByte(key, digits, j, bytes[i])) return false;
  return true;
}

namespace {
// A Params value past M rotates by M − (r mod M), so a multiple of M rotates by M, not 0.
std::size_t RotationFor(int param, std::size_t m) {
  const auto r = static_cast<std::size_t>(param);
  return r > m ? m - r % m : r;
}
}  // namespace

namespace {

TChunkedDigits ChunksOf(std::string& data, unsigned shift) {
  TChunkedDigits digits;
  digits.shift = shift;
  digits.size = data.size();
  const std::size_t bytes = std::size_t{1} << shift;
  for (std::size_t at = 0; at < data.size(); at += bytes) digits.chunks.push_back(data.data() + at);
  return digits;
}

// After the passes the chunks lie anywhere, in the string's own memory or in
// spares: each is copied home to data + (k << shift). A chunk whose home is
// taken by another moves that other one first, to a free place of the string
// or to one spare.
void BringChunksHome(TChunkedDigits& digits, std::string& data) {
  const std::size_t bytes = std::size_t{1} << digits.shift, count = digits.chunks.size();
  const auto base = reinterpret_cast<std::uintptr_t>(data.data());
  auto slotOf = [&](const char* chunk) -> std::ptrdiff_t {
    const auto at = reinterpret_cast<std::uintptr_t>(chunk);
    // A spare may lie just past the string, inside the last chunk's stretch: only the string's own bytes count.
    return at >= base && at < base + digits.size ? static_cast<std::ptrdiff_t>((at - base) / bytes) : -1;
  };
  auto lengthOf = [&](std::size_t k) { return std::min(bytes, digits.size - k * bytes); };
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
      return data.data() + slot * bytes;
    }
    if (freeSpares.empty()) freeSpares.push_back(spares.emplace_back(std::unique_ptr<char[]>(new char[bytes])).get());
    char* spare = freeSpares.back();
    freeSpares.pop_back();
    return spare;
  };
  for (std::size_t k = 0; k < count; ++k) {
    char* const home = data.data() + k * bytes;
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

}  // namespace

// Each pass reads the digits through their chunks and writes new chunks taken
// from those it has finished reading; the string's own memory is all the
// passes need, with a few spare chunks.
void ScatterInPlace(std::string& data, const std::array<int, 10>& params, const TProgressSpan& span,
                    unsigned chunkShift) {
  const std::size_t n = data.size();
  if (n == 0) return;
  const std::size_t m = n - n / 5;
  const std::size_t passes = params.size() + 1;
  const std::size_t bytes = std::size_t{1} << chunkShift;
  TChunkedDigits digits = ChunksOf(data, chunkShift), next;
  TChunkPool pool(bytes, n % bytes != 0 ? digits.chunks.back() : nullptr);
  RotateInterleave3(digits, next, 0, pool);
  std::swap(digits, next);
  span.Report(1, passes);
  for (std::size_t pass = 2; int param : params) {
    RotateInterleave3(digits, next, RotationFor(param, m), pool);
    std::swap(digits, next);
    span.Report(pass++, passes);
  }
  BringChunksHome(digits, data);
}

void UnscatterInPlace(std::string& data, const std::array<int, 10>& params, const TProgressSpan& span,
                      unsigned chunkShift) {
  const std::size_t n = data.size();
  if (n == 0) return;
  const std::size_t m = n - n / 5;
  const std::size_t passes = params.size() + 1;
  const std::size_t bytes = std::size_t{1} << chunkShift;
  TChunkedDigits digits = ChunksOf(data, chunkShift), next;
  TChunkPool pool(bytes, n % bytes != 0 ? digits.chunks.back() : nullptr);
  std::size_t pass = 1;
  for (auto it = params.rbegin(); it != params.rend(); ++it) {
    UninterleaveUnrotate3(digits, next, RotationFor(*it, m), pool);
    std::swap(digits, next);
    span.Report(pass++, passes);
  }
  UninterleaveUnrotate3(digits, next, 0, pool);
  std::swap(digits, next);
  BringChunksHome(digits, data);
  span.Report(passes, passes);
}

}  // namespace detail

std::string Scatter(std::string_view code, const std::array<int, 10>& params) {
  std::string data(code);
  detail::ScatterInPlace(data, params);
  return data;
}

std::string Unscatter(std::string_view body, const std::array<int, 10>& params) {
  std::string data(body);
  detail::UnscatterInPlace(data, params);
  return data;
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
