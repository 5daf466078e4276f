#include "cipher/digit_layout.h"

#include "cipher/check_letters.h"
#include "cipher/cipher.h"

namespace lumetra {
namespace {

void AppendGrouped(std::string& text, std::string_view digits) {
  for (std::size_t at = 0; at < digits.size(); at += DigitsPerGroup) {
    if (at > 0) text += ' ';
    text.append(digits.substr(at, DigitsPerGroup));
  }
}

}  // namespace

std::string LayoutDigitText(std::string body, const TLayoutOptions& options) {
  if (!options.Groups && !options.Check) return LayoutDigitText(std::move(body), options.Lines);
  const std::size_t n = body.size();
  if (n == 0) return "\r\n";
  const std::size_t perLine = DigitsPerLine;
  // Like the plain layout, a body that fits on one line gets no line break after it.
  const bool cut = (options.Lines || options.Check) && n > perLine;
  const std::size_t lineLength = cut ? perLine : n;
  std::string text;
  text.reserve(2 + n + n / DigitsPerGroup + (n / perLine + 1) * 5);
  text += "\r\n";
  const std::string_view digits(body);
  for (std::size_t at = 0; at < n; at += lineLength) {
    const std::string_view line = digits.substr(at, lineLength);
    if (options.Groups)
      AppendGrouped(text, line);
    else
      text.append(line);
    if (options.Check) text += ' ' + CheckLetters(line);
    if (cut) text += "\r\n";
  }
  return text;
}

}  // namespace lumetra
