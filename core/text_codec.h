// Text and code files as bytes and as UTF-16, in standard C++ alone: the
// window, lumetra-cli and the web page read a file the same way because they
// all read it here. No toolkit, no system call: the callers bring the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cipher/digit_layout.h"

namespace lumetra::core {

// Files above this size are refused instead of filling memory: their digit
// text alone would take eight bytes per character.
inline constexpr std::int64_t MaxFileBytes = 256LL * 1024 * 1024;
// The digit text of the longest text encrypted (LongestText, the engine's),
// in the widest layout (lines with groups and check letters).
inline constexpr std::int64_t LongestDigitText = DigitTextLength(LongestText, {true, true, true});
static_assert(2 + 2 * LongestDigitText <= MaxFileBytes, "a digit text saved as UTF-16 must read back");

// The 8-bit code page that unmarked bytes which are not UTF-8 are read in:
// the UTF-16 unit of every byte. One unit a byte, with ASCII as itself, is
// what the digit and line-break scans on raw bytes rely on, so a multi-byte
// code page cannot stand here.
using TCodePage = std::array<char16_t, 256>;
// windows-1251, the code page a Russian user's older files are in (and the
// fallback on every system whose own code page is not asked).
[[nodiscard]] const TCodePage& Windows1251();

// Whether the bytes are well-formed UTF-8: no overlong form, no surrogate,
// nothing above U+10FFFF, no sequence cut short. Noncharacters are allowed.
[[nodiscard]] bool IsUtf8(std::string_view bytes);

// Bytes → text: by byte-order mark (FF FE, FE FF, EF BB BF, in that order), or
// without one as UTF-8 when valid and in `legacy` otherwise; every line break
// made CR LF; cut at the first U+0000. After a UTF-8 mark every invalid byte
// becomes U+FFFD; after a UTF-16 mark an odd last byte is dropped and the
// units are taken as they are, lone surrogates included.
[[nodiscard]] std::u16string DecodeText(std::string_view bytes, const TCodePage& legacy = Windows1251());
// Gives memory for `units` code units, once per decoding. A file without a
// mark that turns out not to be UTF-8 is read again into the same memory,
// wiped first.
using TUnitRoom = std::function<char16_t*(std::size_t units)>;
// DecodeText into memory the caller gives, so that a long text lies where
// the caller wants it, in one buffer; returns the units of the text. What
// the memory holds beyond them is wiped.
[[nodiscard]] std::size_t DecodeTextInto(std::string_view bytes, const TUnitRoom& room,
                                         const TCodePage& legacy = Windows1251());
// Runs work(piece) for pieces 0 .. pieces − 1, in any order or at once, and
// returns when all are done: how a caller with threads lends them to the
// decoding (the core has none of its own).
using TRunPieces = std::function<void(std::size_t pieces, const std::function<void(std::size_t piece)>& work)>;
// The same, a long UTF-8 text decoded in pieces through `run`; the result is
// DecodeTextInto's to the unit.
[[nodiscard]] std::size_t DecodeTextInto(std::string_view bytes, const TUnitRoom& room, const TCodePage& legacy,
                                         const TRunPieces& run, std::size_t pieces);
// Bytes without a mark: UTF-8 when they are valid UTF-8 (ASCII included),
// else `legacy`. A leading U+FEFF and every U+0000 stay.
[[nodiscard]] std::u16string DecodeUtf8ElseLegacy(std::string_view bytes, const TCodePage& legacy = Windows1251());
// The byte offset of the first U+0000 that DecodeText would cut more text
// off at, or -1. Zeros that only pad the end cut nothing off.
[[nodiscard]] std::int64_t CutOffset(std::string_view bytes);
// The byte offset of a last byte that is half a UTF-16 code unit (a UTF-16
// mark, then an odd number of bytes), or -1. DecodeText drops that byte; a
// reader refuses such a file instead, since what the byte began is lost.
[[nodiscard]] std::int64_t HalfUnitOffset(std::string_view bytes);
// The digits 1..9 of DecodeText(bytes), in order. A file without a mark is
// scanned as bytes (its digits are the same in UTF-8 and in the code page),
// which spares a digit text of many megabytes its decoding; the bytes' own
// buffer then holds the result.
[[nodiscard]] std::string DigitsOf(std::string bytes);
// Whether any byte could belong to a letter: ASCII letters, every byte of a
// Cyrillic letter in UTF-8 or windows-1251, and every byte of a byte-order
// mark lie at 'A' or above. Digit texts without check letters have none.
[[nodiscard]] bool MayHoldLetters(const char* bytes, std::size_t size);
// Moves the bytes '1'..'9' among `size` bytes to their front, in order, and
// returns how many there are.
[[nodiscard]] std::size_t GatherDigits(char* bytes, std::size_t size);
// Text → bytes in the program's format: FF FE, then the UTF-16LE code units as they are.
[[nodiscard]] std::string EncodeText(std::u16string_view text);
// The same into memory the caller gives: 2 + 2 * text.size() bytes.
void EncodeTextInto(std::u16string_view text, char* out) noexcept;

// Overwrites memory with zeros through volatile stores, which the optimiser
// must keep. The system layer has a faster wipe; this one needs no system.
void WipeUnits(char16_t* data, std::size_t units) noexcept;

namespace detail {
// UTF-8 decoding as the reading above does it (the fast form: vectors for
// ASCII, a tight loop for two-byte characters) and in the general form it
// must always equal, for the fuzz target and the tests that compare them:
// the text with U+FFFD for bad bytes, whether any byte was bad, and whether
// a scan that writes nothing finds the bytes valid.
struct TUtf8Decoding {
  std::u16string text;
  bool invalid = false;
  bool valid = false;
  bool operator==(const TUtf8Decoding&) const = default;
};
[[nodiscard]] TUtf8Decoding DecodeUtf8Fast(std::string_view bytes);
[[nodiscard]] TUtf8Decoding DecodeUtf8General(std::string_view bytes);
}  // namespace detail

}  // namespace lumetra::core
