// The strong format through the commands every front-end uses, on libgcrypt:
// the stored vectors both ways, the damages each refused with its refusal,
// and the rules of the key in force.
#include <gtest/gtest.h>

#include <algorithm>

#include "cipher/cipher.h"
#include "crypto/gcrypt_crypto.h"
#include "tests/support/fixed_salt.h"
#include "tests/support/strong_vectors.h"

namespace lumetra {
namespace {

using test::TStrongVector;

std::u16string Widened(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }
std::u16string Copy(std::u16string_view view) { return std::u16string(view); }

TCipherRequest Request(std::u16string_view field, std::u16string_view code, bool modified, bool strong = false) {
  TCipherRequest request{field, code, modified};
  request.Strong = strong;
  request.Crypto = &crypto::SystemCrypto();
  return request;
}

TEST(StrongVectors, AllAreThere) {
  int known = 0, refused = 0;
  for (const auto& file : test::StrongVectorFiles())
    ++(test::ReadStrongVector(file).refusal == TRefusal::None ? known : refused);
  EXPECT_GE(known, 6);
  EXPECT_GE(refused, 16);
}

std::string NameOf(const ::testing::TestParamInfo<std::filesystem::path>& info) {
  std::string name = info.param.stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class StrongKnownAnswer : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(StrongKnownAnswer, EncryptsToTheDigitTextWithItsSalt) {
  const TStrongVector vector = test::ReadStrongVector(GetParam());
  test::TFixedSaltCrypto fixed(vector.salt);
  TCipherRequest request = Request(vector.text, vector.code, true, true);
  request.Crypto = &fixed;
  TCommandHooks hooks;
  hooks.LayoutOptions = [&] { return vector.layout; };
  TCodeKey key;
  const auto outcome = EncryptCommand(request, key, hooks);
  ASSERT_TRUE(outcome.Text) << static_cast<int>(outcome.Refusal);
  EXPECT_TRUE(outcome.Strong);
  EXPECT_EQ(*outcome.Text, vector.digitText);
}

INSTANTIATE_TEST_SUITE_P(Files, StrongKnownAnswer, ::testing::ValuesIn(test::StrongKnownAnswerFiles()), NameOf);

class StrongDecrypt : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(StrongDecrypt, EveryDecryptEntryGivesTheTextOrTheRefusal) {
  const TStrongVector vector = test::ReadStrongVector(GetParam());
  const std::u16string field = Widened(vector.digitText);
  TCodeKey key;
  const auto outcome = DecryptCommand(Request(field, vector.code, true), key, {});
  EXPECT_EQ(outcome.Refusal, vector.refusal);
  if (vector.refusal == TRefusal::CheckLetters) {
    ASSERT_EQ(outcome.Check.Named.size(), 1u);
    EXPECT_EQ(outcome.Check.Named[0].Number, vector.line);
    return;
  }
  if (vector.refusal != TRefusal::None) {
    EXPECT_FALSE(outcome.Text);
    return;
  }
  ASSERT_TRUE(outcome.Text);
  EXPECT_TRUE(*outcome.Text == vector.text);
  EXPECT_EQ(outcome.Strong, vector.hasSalt);

  // The entries lumetra-cli uses, on the digits alone.
  std::string digits = ExtractDigits(field);
  const std::string packedDigits = digits;
  TCodeKey inPlaceKey;
  const auto inPlace = DecryptDigitsCommandInPlace(digits, Request({}, vector.code, true), inPlaceKey, {});
  ASSERT_TRUE(inPlace.Text);
  EXPECT_TRUE(Copy(*inPlace.Text) == vector.text);
  std::string packed = packedDigits;
  PackDigits(packed.data(), packed.size(), packed.data());
  TCodeKey packedKey;
  const auto fromPacked =
      DecryptPackedCommandInPlace(packed.data(), packedDigits.size(), Request({}, vector.code, true), packedKey, {});
  ASSERT_TRUE(fromPacked.Text);
  EXPECT_TRUE(Copy(*fromPacked.Text) == vector.text);
}

INSTANTIATE_TEST_SUITE_P(Files, StrongDecrypt, ::testing::ValuesIn(test::StrongVectorFiles()), NameOf);

TEST(StrongCommands, SameTextTwiceGivesTwoDigitTextsThatBothDecrypt) {
  const std::u16string text = u"Встречаемся в четверг.";
  TCodeKey key;
  const auto first = EncryptCommand(Request(text, u"код", true, true), key, {});
  const auto second = EncryptCommand(Request(text, u"код", false, true), key, {});
  ASSERT_TRUE(first.Text && second.Text);
  EXPECT_NE(*first.Text, *second.Text);
  for (const auto& digitText : {*first.Text, *second.Text}) {
    TCodeKey fresh;
    const std::u16string field = Widened(digitText);
    const auto back = DecryptCommand(Request(field, u"код", true), fresh, {});
    ASSERT_TRUE(back.Text);
    EXPECT_TRUE(*back.Text == text);
  }
}

TEST(StrongCommands, TheKeyInForceHoldsItsPasswordToo) {
  TCodeKey key;
  const auto sealed = EncryptCommand(Request(u"текст", u"первый", true, true), key, {});
  ASSERT_TRUE(sealed.Text);
  const std::u16string field = Widened(*sealed.Text);
  // Another code shown but not edited: the key in force is still the first one.
  auto outcome = DecryptCommand(Request(field, u"второй", false), key, {});
  EXPECT_TRUE(outcome.Text && *outcome.Text == u"текст");
  // "очистить": the field is empty and unedited, the last key stays.
  outcome = DecryptCommand(Request(field, u"", false), key, {});
  EXPECT_TRUE(outcome.Text && *outcome.Text == u"текст");
  // The other code typed: derived, and the text is refused with the strong format's refusal.
  outcome = DecryptCommand(Request(field, u"второй", true), key, {});
  EXPECT_FALSE(outcome.Text);
  EXPECT_EQ(outcome.Refusal, TRefusal::StrongWrongOrDamaged);
  EXPECT_TRUE(outcome.KeyDerived);
}

// A strong digit text of 14 Latin letters fills two lines of 70 digits, so
// a note after it ("4 AM", as people add the time) stands where a last short
// line could: being authenticated, the text is read without it when it does
// not open with it. Damage in the digits is still refused, and still named.
TEST(StrongCommands, ANoteAfterFullLinesIsLeftOutWhenTheTextOpensWithoutIt) {
  const std::u16string text = u"Meet me at six";
  TCodeKey writer;
  TCommandHooks layout;
  layout.LayoutOptions = [] { return TLayoutOptions{true, true, true}; };
  const auto sealed = EncryptCommand(Request(text, u"код", true, true), writer, layout);
  ASSERT_TRUE(sealed.Text);
  const std::u16string digits = Widened(*sealed.Text);
  ASSERT_EQ(std::count_if(digits.begin(), digits.end(), [](char16_t u) { return u >= u'1' && u <= u'9'; }), 140);
  // The third line of the field is the second of digits; its first digit, changed.
  std::u16string changed = digits;
  const std::size_t second = changed.find(u'\n', 2) + 1;
  changed[second] = changed[second] == u'1' ? u'2' : u'1';
  struct TCase {
    const char* name;
    std::u16string field;
    std::u16string code;
    bool opens;
    TRefusal refusal;
  };
  const TCase cases[] = {
      {"a note whose letters match its digit", digits + u"\r\n4 AM", u"код", true, TRefusal::None},
      {"a note whose letters do not", digits + u"\r\n7 KT", u"код", true, TRefusal::None},
      {"a note of digits alone", digits + u"\r\n12 45", u"код", true, TRefusal::None},
      {"a changed digit before a note", changed + u"\r\n4 AM", u"код", false, TRefusal::CheckLetters},
      {"another code, with a note", digits + u"\r\n4 AM", u"кот", false, TRefusal::StrongWrongOrDamaged},
      {"another code, with a note that does not match", digits + u"\r\n7 KT", u"кот", false,
       TRefusal::CheckLetters},
  };
  for (const TCase& c : cases) {
    TCodeKey key;
    const auto outcome = DecryptCommand(Request(c.field, c.code, true), key, {});
    if (c.opens) {
      EXPECT_TRUE(outcome.Text && *outcome.Text == text) << c.name << ": refusal " << static_cast<int>(outcome.Refusal);
      EXPECT_TRUE(outcome.Strong) << c.name;
      // The key the reading derived is the one in force afterwards.
      EXPECT_TRUE(outcome.KeyDerived) << c.name;
      const auto again = DecryptCommand(Request(digits, u"", false), key, {});
      EXPECT_TRUE(again.Text && *again.Text == text) << c.name;
    } else {
      EXPECT_FALSE(outcome.Text) << c.name;
      EXPECT_EQ(outcome.Refusal, c.refusal) << c.name;
    }
  }
}

TEST(StrongCommands, TheUsualChecksComeFirst) {
  TCodeKey key;
  auto outcome = EncryptCommand(Request(u"", u"код", true, true), key, {});
  EXPECT_FALSE(outcome.Text);
  EXPECT_EQ(outcome.Refusal, TRefusal::None);  // nothing to do, as for the window cipher
  outcome = EncryptCommand(Request(u"текст", u" \r\n", true, true), key, {});
  EXPECT_EQ(outcome.Refusal, TRefusal::NoCode);
  EXPECT_TRUE(key.Empty());
}

// A source of salts that has none to give.
class TNoRandom : public crypto::TGcryptCrypto {
 public:
  bool RandomBytes(std::uint8_t*, std::size_t) override { return false; }
};

TEST(StrongCommands, WithoutCryptographyOrRandomBytesNothingIsWritten) {
  TCodeKey key;
  TCipherRequest request = Request(u"текст", u"код", true, true);
  request.Crypto = nullptr;
  auto outcome = EncryptCommand(request, key, {});
  EXPECT_FALSE(outcome.Text);
  EXPECT_EQ(outcome.Refusal, TRefusal::StrongFailed);
  TNoRandom none;
  request.Crypto = &none;
  outcome = EncryptCommand(request, key, {});
  EXPECT_FALSE(outcome.Text);
  EXPECT_EQ(outcome.Refusal, TRefusal::StrongFailed);
}

TEST(StrongCommands, AStopBeforeOrAfterTheDerivationShowsNothingAndKeepsTheKey) {
  // The derivation itself cannot be interrupted: a stop is seen at the
  // report before it (0) or the one after it (1).
  for (int stopAt : {1, 2}) {
    TCodeKey key;
    ASSERT_TRUE(EncryptCommand(Request(u"текст", u"прежний", true, true), key, {}).Text);
    const strong::TSecretBytes before = key.Password;
    int reports = 0;
    TCommandHooks hooks;
    hooks.Cancelled = [&] { return ++reports == stopAt; };
    const auto sealed = EncryptCommand(Request(u"текст", u"новый", true, true), key, hooks);
    EXPECT_TRUE(sealed.Cancelled) << stopAt;
    EXPECT_FALSE(sealed.Text) << stopAt;
    EXPECT_EQ(key.Password, before) << stopAt;
    reports = 0;
    const std::u16string field = Widened(*EncryptCommand(Request(u"текст", u"", false, true), key, {}).Text);
    const auto opened = DecryptCommand(Request(field, u"новый", true), key, hooks);
    EXPECT_TRUE(opened.Cancelled) << stopAt;
    EXPECT_FALSE(opened.Text) << stopAt;
    EXPECT_EQ(key.Password, before) << stopAt;
  }
}

}  // namespace
}  // namespace lumetra
