// Any bytes must decode to a field text: no U+0000, every line break CR LF;
// and the digits read straight from the bytes must be the decoded text's.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = lumetra::core::DecodeText(bytes);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\0') std::abort();
    if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) std::abort();
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) std::abort();
  }
  if (lumetra::core::DecodeText(lumetra::core::EncodeText(text)) != text) std::abort();
  // Half a UTF-16 unit is found exactly where decoding drops a byte.
  const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  if (lumetra::core::HalfUnitOffset(bytes) != (utf16 && size % 2 ? static_cast<std::int64_t>(size) - 1 : -1))
    std::abort();
  std::string digits;
  for (char16_t c : text)
    if (c >= u'1' && c <= u'9') digits.push_back(static_cast<char>(c));
  if (lumetra::core::DigitsOf(bytes) != digits) std::abort();
  return 0;
}
