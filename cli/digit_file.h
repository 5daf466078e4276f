// A plain digit text file read straight into packed digits.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

namespace lumetra::cli {

// Digits packed two to a byte (see TPackedDigits) at the front of a buffer
// of `capacity` bytes; the rest is room for the decrypted text and its
// encoding, and only the part used is ever touched.
struct TPackedInput {
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  std::size_t count = 0;  // digits
};

// The digits of the regular file `path` when it holds nothing but ASCII digits,
// spaces, punctuation and line breaks (no letter, no byte-order mark, no
// U+0000 with text after it). The file is read a piece at a time into one
// buffer, each piece packed in place as it arrives, so a digit text of many
// megabytes never lies whole in memory as characters. Anything else, and any
// error, gives nothing: the caller then reads the file the general way,
// which also names what is wrong.
std::optional<TPackedInput> ReadPlainDigitFile(const std::filesystem::path& path);

}  // namespace lumetra::cli
