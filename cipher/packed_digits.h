// Digit strings two digits to a byte.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace lumetra {

// Digits 1..9 two to a byte: digit i lies in byte i / 2, in its low half for
// even i. A long text's digit string takes half the memory this way, and
// every reordering pass moves half the bytes.
struct TPackedDigits {
  std::unique_ptr<char[]> Bytes;  // ByteCount() bytes, not zeroed first
  std::size_t Count = 0;          // digits

  static std::size_t BytesFor(std::size_t count) { return (count + 1) / 2; }
  std::size_t ByteCount() const { return BytesFor(Count); }
  static TPackedDigits WithCount(std::size_t count) {
    // new char[n] leaves the bytes as they are (make_unique_for_overwrite
    // would say so too, but the web page's library lacks it).
    return {std::unique_ptr<char[]>(new char[BytesFor(count)]), count};
  }
};

// Packs the characters '1'..'9' of `digits` into `out`, which may be
// `digits` itself or lie below it: the packed bytes then take the front of
// the same memory.
void PackDigits(const char* digits, std::size_t count, char* out);
// Digits [from, from + count) of `packed` as the characters '1'..'9'.
void UnpackDigits(const char* packed, std::size_t from, std::size_t count, char* out);
std::string UnpackDigits(const TPackedDigits& packed);

}  // namespace lumetra
