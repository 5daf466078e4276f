// How a digit text is laid out on top of the plain "Строки" layout: groups of
// five digits and check letters at the end of each line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cipher/constants.h"
#include "cipher/packed_digits.h"

namespace lumetra {

struct TLayoutOptions {
  bool Lines = false;   // lines of 70 digits
  bool Groups = false;  // groups of five digits, one space between them
  bool Check = false;   // a space and two check letters after each line; implies Lines
};

inline constexpr std::size_t DigitsPerGroup = 5;

// The longest text the program encrypts, in UTF-16 code units. Every surface
// refuses a longer one, so that its digit text in the widest layout, saved
// as UTF-16, still fits the largest file the program reads back.
inline constexpr std::int64_t LongestText = 12'000'000;

// The characters of the field text LayoutDigitText gives for a text of
// `units` code units: what a file limit must allow and a caller may reserve.
constexpr std::int64_t DigitTextLength(std::int64_t units, const TLayoutOptions& options) {
  const std::int64_t digits = 8 * units, perLine = DigitsPerLine, group = DigitsPerGroup;
  const auto line = [&](std::int64_t n, bool cut) {
    return n + (options.Groups && n > 0 ? (n - 1) / group : 0) + (options.Check ? 3 : 0) + (cut ? 2 : 0);
  };
  if (!(options.Lines || options.Check) || digits <= perLine) return 2 + line(digits, false);
  return 2 + digits / perLine * line(perLine, true) + (digits % perLine ? line(digits % perLine, true) : 0);
}

// The field text of a body: "\r\n" then the digits as the options lay them out.
// Without Groups and Check it is exactly the plain layout.
std::string LayoutDigitText(std::string body, const TLayoutOptions& options);

// Receives a text piece by piece, in order.
using TTextSink = std::function<void(std::string_view)>;
// The same field text for packed digits, handed over in pieces of well under
// a megabyte, so that a long digit text is never held whole as characters.
void LayOutInPieces(const TPackedDigits& body, const TLayoutOptions& options, const TTextSink& sink);

}  // namespace lumetra
