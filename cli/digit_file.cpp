#include "cli/digit_file.h"

#include <algorithm>
#include <cstring>

#include "cipher/packed_digits.h"
#include "cipher/threads.h"
#include "cli/platform.h"
#include "core/text_codec.h"

namespace lumetra::cli {
namespace {

constexpr std::size_t Piece = std::size_t{1} << 20;

// Keeps the digits 1..9 of `bytes` at their front and counts them in `kept`;
// false when a byte is a letter's (or a mark's: every byte of one lies at 'A'
// or above), or when text follows a zero.
bool KeepDigits(char* bytes, std::size_t size, bool& seenZero, std::size_t& kept) {
  const char* zero = seenZero ? bytes : static_cast<const char*>(std::memchr(bytes, 0, size));
  const std::size_t text = zero ? static_cast<std::size_t>(zero - bytes) : size;
  if (zero && std::any_of(zero, static_cast<const char*>(bytes + size), [](char byte) { return byte != 0; })) return false;
  seenZero = zero != nullptr;
  if (core::MayHoldLetters(bytes, text)) return false;
  kept = core::GatherDigits(bytes, text);
  return true;
}

}  // namespace

std::optional<TPackedInput> ReadPlainDigitFile(const std::filesystem::path& path) {
  const auto file = os::TRegularFile::Open(path, core::MaxFileBytes);
  if (!file) return std::nullopt;
  const std::uint64_t size = file->Size();
  TPackedInput input;
  // As much as the file's own bytes, and a piece more: what is decrypted and
  // encoded later takes no more than the digits it came from.
  input.capacity = static_cast<std::size_t>(size) + Piece + 1;
  input.buffer = std::make_unique_for_overwrite<char[]>(input.capacity);
  // The pieces are read behind the packed digits, which take half the bytes:
  // the pages past that are never written.
  detail::TouchPages(input.buffer.get(), std::min(input.capacity, static_cast<std::size_t>(size) / 2 + Piece + 1));
  std::size_t packedBytes = 0;
  // One byte more than the file had shows that it grew while it was read:
  // the general reader then takes it, with its own limits.
  std::size_t left = static_cast<std::size_t>(size) + 1;
  bool seenZero = false;
  // A piece's odd last digit waits in front of the next piece's digits, so
  // that every piece packs whole bytes.
  char waiting = 0;
  for (;;) {
    char* const area = input.buffer.get() + packedBytes;
    const std::size_t room = std::min(Piece, left);
    if (room == 0) return std::nullopt;
    const std::int64_t got = file->Read(area + 1, room);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    left -= static_cast<std::size_t>(got);
    std::size_t digits = 0;
    if (!KeepDigits(area + 1, static_cast<std::size_t>(got), seenZero, digits)) return std::nullopt;
    char* first = area + 1;
    if (waiting != 0) {
      *--first = waiting;
      ++digits;
    }
    waiting = digits % 2 == 1 ? first[--digits] : 0;
    PackDigits(first, digits, area);
    packedBytes += digits / 2;
    input.count += digits;
  }
  if (waiting != 0) {
    input.buffer[packedBytes] = static_cast<char>(waiting & 0x0F);
    ++input.count;
  }
  return input;
}

}  // namespace lumetra::cli
