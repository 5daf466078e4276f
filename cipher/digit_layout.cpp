#include "cipher/digit_layout.h"

#include <algorithm>
#include <cstring>

#include "cipher/check_letters.h"
#include "cipher/cipher.h"

namespace lumetra {
namespace {

// Characters one line takes: its digits, the spaces between groups, a space
// and two check letters, and its line break.
std::size_t LineSize(std::size_t digits, const TLayoutOptions& options, bool cut) {
  std::size_t size = digits;
  if (options.Groups && digits > 0) size += (digits - 1) / DigitsPerGroup;
  if (options.Check) size += 3;
  if (cut) size += 2;
  return size;
}

char* WriteLine(std::string_view digits, const TLayoutOptions& options, bool cut, char* out) {
  const std::size_t step = options.Groups ? DigitsPerGroup : digits.size();
  for (std::size_t at = 0; at < digits.size(); at += step) {
    if (at > 0) *out++ = ' ';
    const std::size_t count = std::min(step, digits.size() - at);
    std::memcpy(out, digits.data() + at, count);
    out += count;
  }
  if (options.Check) {
    const std::string letters = CheckLetters(digits);
    *out++ = ' ';
    *out++ = letters[0];
    *out++ = letters[1];
  }
  if (cut) {
    *out++ = '\r';
    *out++ = '\n';
  }
  return out;
}

// Digits per piece of LayOutInPieces: whole lines, or for one unbroken line
// a stretch of whole groups.
constexpr std::size_t LinesPerPiece = 1024;
constexpr std::size_t UnbrokenPiece = 13107 * DigitsPerGroup;

}  // namespace

void LayOutInPieces(const TPackedDigits& body, const TLayoutOptions& options, const TTextSink& sink) {
  sink("\r\n");
  const std::size_t n = body.Count;
  const bool cut = (options.Lines || options.Check) && n > DigitsPerLine;
  const std::size_t stretch = std::min(n, cut ? LinesPerPiece * DigitsPerLine : UnbrokenPiece);
  std::string digits(stretch, '\0');
  // A group space in front of every stretch of an unbroken line but the first.
  std::string piece(cut ? LinesPerPiece * LineSize(DigitsPerLine, options, true) : 1 + LineSize(stretch, options, false),
                    '\0');
  for (std::size_t at = 0; at < n; at += stretch) {
    const std::size_t count = std::min(stretch, n - at);
    if (!cut && !options.Groups && !options.Check) {
      // One unbroken run of digits: unpacked straight into what is written.
      UnpackDigits(body.Bytes.get(), at, count, piece.data());
      sink({piece.data(), count});
      continue;
    }
    UnpackDigits(body.Bytes.get(), at, count, digits.data());
    const std::string_view part(digits.data(), count);
    char* out = piece.data();
    if (cut) {
      for (std::size_t line = 0; line < count; line += DigitsPerLine)
        out = WriteLine(part.substr(line, DigitsPerLine), options, true, out);
    } else {
      if (options.Groups && at > 0) *out++ = ' ';
      out = WriteLine(part, options, false, out);
    }
    sink({piece.data(), static_cast<std::size_t>(out - piece.data())});
  }
}

std::string LayoutDigitText(std::string body, const TLayoutOptions& options) {
  if (!options.Groups && !options.Check) return LayoutDigitText(std::move(body), options.Lines);
  const std::size_t n = body.size();
  if (n == 0) return "\r\n";
  const std::size_t perLine = DigitsPerLine;
  // Like the plain layout, a body that fits on one line gets no line break after it.
  const bool cut = (options.Lines || options.Check) && n > perLine;
  const std::size_t lineLength = cut ? perLine : n;
  const std::size_t fullLines = n / lineLength, rest = n % lineLength;
  std::string text(2 + fullLines * LineSize(lineLength, options, cut) + (rest > 0 ? LineSize(rest, options, cut) : 0),
                   '\0');
  char* out = text.data();
  *out++ = '\r';
  *out++ = '\n';
  const std::string_view digits(body);
  for (std::size_t at = 0; at < n; at += lineLength) out = WriteLine(digits.substr(at, lineLength), options, cut, out);
  return text;
}

}  // namespace lumetra
