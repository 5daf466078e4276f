#include "cipher/digit_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cipher/check_letters.h"
#include "cipher/cipher.h"
#include "cipher/threads.h"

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
// Pieces a thread lays out at least, and in each batch.
constexpr std::size_t PiecesPerThread = 4;

}  // namespace

void LayOutInPieces(const TPackedDigits& body, const TLayoutOptions& options, const TTextSink& sink) {
  sink("\r\n");
  const std::size_t n = body.Count;
  if (n == 0) return;
  const bool cut = (options.Lines || options.Check) && n > DigitsPerLine;
  const std::size_t stretch = std::min(n, cut ? LinesPerPiece * DigitsPerLine : UnbrokenPiece);
  const bool plain = !cut && !options.Groups && !options.Check;
  // A group space in front of every stretch of an unbroken line but the first.
  const std::size_t pieceSize =
      cut ? LinesPerPiece * LineSize(DigitsPerLine, options, true) : 1 + LineSize(stretch, options, false);
  // Several pieces are laid out at once, one a thread, and written in order.
  const std::size_t pieces = (n + stretch - 1) / stretch;
  const int threads = detail::ThreadsFor(pieces, PiecesPerThread);
  const std::size_t batch = threads == 1 ? 1 : PiecesPerThread * static_cast<std::size_t>(threads);
  struct TPiece {
    std::string digits, text;
    std::size_t size = 0;
  };
  std::vector<TPiece> laid(std::min(batch, pieces));
  for (TPiece& piece : laid) {
    if (!plain) piece.digits.resize(stretch);
    piece.text.resize(plain ? stretch : pieceSize);
  }
  auto layOut = [&](std::size_t index, TPiece& piece) {
    const std::size_t at = index * stretch, count = std::min(stretch, n - at);
    if (plain) {
      // One unbroken run of digits: unpacked straight into what is written.
      UnpackDigits(body.Bytes.get(), at, count, piece.text.data());
      piece.size = count;
      return;
    }
    UnpackDigits(body.Bytes.get(), at, count, piece.digits.data());
    const std::string_view part(piece.digits.data(), count);
    char* out = piece.text.data();
    if (cut) {
      for (std::size_t line = 0; line < count; line += DigitsPerLine)
        out = WriteLine(part.substr(line, DigitsPerLine), options, true, out);
    } else {
      if (options.Groups && at > 0) *out++ = ' ';
      out = WriteLine(part, options, false, out);
    }
    piece.size = static_cast<std::size_t>(out - piece.text.data());
  };
  for (std::size_t first = 0; first < pieces; first += laid.size()) {
    const std::size_t count = std::min(laid.size(), pieces - first);
    detail::RunPieces(count, threads, [&](std::size_t k, bool) { layOut(first + k, laid[k]); });
    for (std::size_t k = 0; k < count; ++k) sink({laid[k].text.data(), laid[k].size});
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
