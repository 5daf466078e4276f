// The strong format's reader on any input: digits to bytes, the header and
// its bounds, the payload. It must refuse or give back exactly what a writer
// would have written for it, never crash or read past its input. The
// cryptography is the tests' fake, so a run costs microseconds, not an
// Argon2id derivation.
#include <cstdlib>
#include <string>

#include "cipher/strong_format.h"
#include "tests/support/fake_crypto.h"

namespace {

using namespace lumetra;
using namespace lumetra::strong;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The input as a digit string: each byte a digit 1..9, except that '0' and
// a letter stand for themselves now and then, so invalid characters are met.
std::string AsDigits(const std::uint8_t* data, std::size_t size) {
  std::string digits(Marker);
  for (std::size_t i = 0; i < size; ++i)
    digits += data[i] == 0xFF ? '0' : data[i] == 0xFE ? 'x' : static_cast<char>('1' + data[i] % 9);
  return digits;
}

void ReadDigits(const std::string& digits) {
  TSecretBytes bytes;
  if (DigitsToBytes(digits, bytes)) Require(BytesToDigits(bytes.data(), bytes.size()) == digits);
  const TStrongParts parts = SplitDigits(digits);
  if (parts.Failure == TStrongFailure::None) {
    Require(parts.Header.Passes >= MinPasses && parts.Header.Passes <= MaxPasses);
    Require(parts.Header.MemoryLog2 >= MinMemoryLog2 && parts.Header.MemoryLog2 <= MaxMemoryLog2);
    Require(parts.Header.Lanes >= MinLanes && parts.Header.Lanes <= MaxLanes);
    Require(parts.Sealed.size() >= TagSize);
    Require(JoinDigits(parts.Header, parts.Sealed.data(), parts.Sealed.size()) == digits);
  }
  test::TFakeCrypto crypto;
  const TStrongOpened opened = OpenDigits(digits, PasswordUnits(u"fuzz"), crypto);
  Require(opened.Failure != TStrongFailure::None || parts.Failure == TStrongFailure::None);
}

// The input as bytes: a payload to decode, and a text to seal and open.
void ReadBytes(const std::uint8_t* data, std::size_t size) {
  for (const bool utf16 : {false, true}) {
    const auto text = DecodePayload(data, size, utf16);
    if (!text) continue;
    const std::u16string_view units(text->data(), text->size());
    bool wide = false;
    const TSecretBytes again = EncodePayload(units, wide);
    if (!utf16) Require(!wide && again.size() == size && std::equal(again.begin(), again.end(), data));
    const auto back = DecodePayload(again.data(), again.size(), wide);
    Require(back && *back == *text);
  }
  std::u16string text(size / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  test::TFakeCrypto crypto;
  const TSecretBytes password = PasswordUnits(u"fuzz");
  const TStrongSealed sealed = SealText(text, password, crypto);
  Require(sealed.Failure == TStrongFailure::None);
  const TStrongOpened opened = OpenDigits(sealed.Digits, password, crypto);
  Require(opened.Failure == TStrongFailure::None && std::u16string_view(opened.Text.data(), opened.Text.size()) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the reading; the header lies in the first 21 bytes
  // of a byte string, so a byte string written as digits reaches it.
  switch (data[0] % 3) {
    case 0:
      ReadDigits(AsDigits(data + 1, size - 1));
      break;
    case 1:
      ReadDigits(std::string(Marker) + BytesToDigits(data + 1, size - 1));
      break;
    default:
      ReadBytes(data + 1, size - 1);
      break;
  }
  return 0;
}
