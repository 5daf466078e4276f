// How a digit text is laid out on top of the plain "Строки" layout: groups of
// five digits and check letters at the end of each line.
#pragma once

#include <string>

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

}  // namespace lumetra
