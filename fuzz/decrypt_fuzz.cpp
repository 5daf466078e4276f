// Decryption of any field text must either refuse for one of its reasons or
// give a text that encrypts back to the same digits; it must never crash or
// read outside the key.
//
// The first input byte picks the code, the rest is the field text. Keys are
// derived once per code and then reused: a key is hundreds of kilobytes, and
// deriving or even copying one per input would cost far more than the
// decryption being fuzzed.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cipher/cipher.h"
#include "tests/support/keys.h"
#include "tests/support/texts.h"

namespace {

using namespace lumetra;

// One, two and three key segments, surrogates, and a code with no counted unit.
constexpr int CodeCount = 5;

std::u16string CodeNumber(int number) {
  switch (number) {
    case 0:
      return u"fuzzing code";
    case 1:
      return u"ключ \U0001F510 и \xD800 одинокий";
    case 2:
      return test::Repeat(u"Ж", 20000);
    case 3:
      return test::Varied(20000, 5);
    default:
      return u" \r\n ";
  }
}

// The key of a code, derived on first use; null for the code without a key.
TCodeKey* KeyNumber(int number) {
  static std::unique_ptr<TCodeKey> keys[CodeCount];
  if (!keys[number] && HasCountedUnit(CodeNumber(number)))
    keys[number] = std::make_unique<TCodeKey>(test::KeyFor(CodeNumber(number)));
  return keys[number].get();
}

// What a field text may be refused for once a key is in force.
bool IsRefusal(TRefusal refusal) {
  return refusal == TRefusal::NoDigitText || refusal == TRefusal::TooFewDigits || refusal == TRefusal::WrongCode ||
         refusal == TRefusal::CheckLetters;
}

// Lines are named with the check-letter refusal, and only with it.
template <class TOutcome>
bool NamesLinesRightly(const TOutcome& outcome) {
  return (outcome.Refusal == TRefusal::CheckLetters) == !outcome.Check.Named.empty();
}

// With the key in force (the code not modified since): the command must
// neither derive nor change the key, and gives a text or refuses.
void DecryptWithKey(const std::u16string& field, TCodeKey& key) {
  const int digitCount = key.DigitCount;
  const auto outcome = DecryptCommand({field, {}, false}, key, {});
  if (outcome.KeyDerived || key.DigitCount != digitCount) std::abort();
  if (outcome.Text.has_value() == IsRefusal(outcome.Refusal)) std::abort();
  if (outcome.Text.has_value() != (outcome.Refusal == TRefusal::None)) std::abort();
  if (!NamesLinesRightly(outcome)) std::abort();
  if (!outcome.Text) return;
  // A checked text counts the digits of its lines of digits alone.
  TCheckReport check = CheckDigitLines(field);
  const std::string digits = check.Checked ? std::move(check.Digits) : ExtractDigits(field);
  if (outcome.Text->size() != digits.size() / 8) std::abort();
  // A whole number of units: the text must encrypt to exactly these digits.
  if (digits.size() % 8 == 0 && EncryptBody(*outcome.Text, key) != digits) std::abort();
}

// A code without a counted unit: refused, by the digit checks first.
void DecryptWithoutCode(const std::u16string& field, int number) {
  TCodeKey none;
  const auto outcome = DecryptCommand({field, CodeNumber(number), true}, none, {});
  if (outcome.Text || !NamesLinesRightly(outcome) ||
      !(outcome.Refusal == TRefusal::NoCode || outcome.Refusal == TRefusal::NoDigitText ||
        outcome.Refusal == TRefusal::TooFewDigits || outcome.Refusal == TRefusal::CheckLetters))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int number = data[0] % CodeCount;
  std::u16string field((size - 1) / 2, u'\0');
  std::memcpy(field.data(), data + 1, field.size() * 2);
  // Make digits common, or almost every input would stop at the count checks.
  for (auto& u : field)
    if (u & 0x8000) u = static_cast<char16_t>(u'1' + (u & 0xFF) % 9);
  if (TCodeKey* key = KeyNumber(number))
    DecryptWithKey(field, *key);
  else
    DecryptWithoutCode(field, number);
  return 0;
}
