// Any bytes must decode the same through the fast UTF-8 loops as through
// the general decoder: the same units, the same U+FFFD, the same verdict on
// validity; a text decoded in pieces (run backwards, as threads may finish)
// must be the text decoded whole; and the cut offset found with memchr must
// be the one a plain scan finds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "core/text_codec.h"

namespace {

// The first zero byte with a non-zero byte somewhere after it, or -1.
std::int64_t PlainCutOffset(std::string_view bytes) {
  std::size_t zero = 0;
  while (zero < bytes.size() && bytes[zero] != 0) ++zero;
  for (std::size_t i = zero + 1; i < bytes.size(); ++i)
    if (bytes[i] != 0) return static_cast<std::int64_t>(zero);
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto fast = lumetra::core::detail::DecodeUtf8Fast(bytes);
  const auto general = lumetra::core::detail::DecodeUtf8General(bytes);
  if (!(fast == general)) {
    std::fprintf(stderr, "fast: %zu units, invalid %d, valid %d; general: %zu units, invalid %d, valid %d\n",
                 fast.text.size(), fast.invalid, fast.valid, general.text.size(), general.invalid, general.valid);
    std::abort();
  }
  if (fast.valid != lumetra::core::IsUtf8(bytes)) std::abort();
  const lumetra::core::TRunPieces backwards = [](std::size_t pieces, const std::function<void(std::size_t)>& work) {
    for (std::size_t piece = pieces; piece-- > 0;) work(piece);
  };
  std::u16string inPieces;
  inPieces.resize(lumetra::core::DecodeTextInto(
      bytes,
      [&inPieces](std::size_t units) {
        inPieces.assign(units, u'?');
        return inPieces.data();
      },
      lumetra::core::Windows1251(), backwards, 1 + size % 7));
  if (inPieces != lumetra::core::DecodeText(bytes)) std::abort();
  const bool marked = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xEF\xBB\xBF");
  if (!marked && lumetra::core::CutOffset(bytes) != PlainCutOffset(bytes)) std::abort();
  return 0;
}
