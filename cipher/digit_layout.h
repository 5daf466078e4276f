// How a digit text is laid out on top of the plain "Строки" layout: groups of
// five digits and check letters at the end of each line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cipher/packed_digits.h"

namespace lumetra {

struct TLayoutOptions {
  bool Lines = false;   // lines of 70 digits
  bool Groups = false;  // groups of five digits, one space between them
  bool Check = false;   // a space and two check letters after each line; implies Lines
};

inline constexpr std::size_t DigitsPerGroup = 5;

// The field text of a body: "\r\n" then the digits as the options lay them out.
// Without Groups and Check it is exactly the plain layout.
std::string LayoutDigitText(std::string body, const TLayoutOptions& options);

// Receives a text piece by piece, in order.
using TTextSink = std::function<void(std::string_view)>;
// The same field text for packed digits, handed over in pieces of well under
// a megabyte, so that a long digit text is never held whole as characters.
void LayOutInPieces(const TPackedDigits& body, const TLayoutOptions& options, const TTextSink& sink);

}  // namespace lumetra
