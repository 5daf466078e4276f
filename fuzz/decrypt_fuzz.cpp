// Decryption of any field text must either refuse with one of its messages or
// give a text; it must never crash or read outside the key.
#include <cstdlib>
#include <cstring>

#include "cipher/cipher.h"

namespace {
const lumetra::TCodeKey& Key() {
  static lumetra::TCodeKey key = [] {
    lumetra::TCodeKey k;
    lumetra::BuildCodeKey(u"fuzzing code", k);
    return k;
  }();
  return key;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string field(size / 2, u'\0');
  std::memcpy(field.data(), data, field.size() * 2);
  // Make digits common, or almost every input would stop at the count checks.
  for (auto& u : field)
    if (u & 0x8000) u = static_cast<char16_t>(u'1' + (u & 0xFF) % 9);
  lumetra::TCodeKey key = Key();
  const auto outcome = lumetra::DecryptCommand({field, u"", false}, key, {});
  const bool refused = outcome.Message == lumetra::MsgNoDigitText || outcome.Message == lumetra::MsgTooFewDigits ||
                       outcome.Message == lumetra::MsgWrongCode || outcome.Message.starts_with("Строка ");
  if (outcome.Text.has_value() == refused) std::abort();
  if (outcome.Text && outcome.Text->size() != lumetra::ExtractDigits(field).size() / 8) std::abort();
  return 0;
}
