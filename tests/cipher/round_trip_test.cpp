/*
 * Encrypts texts, checks the digits against the slow literal form and decrypts them back, for each
 * pairing of text, code, line layout and reordering path. The later tests cover digits encrypted
 * again, words mixed into them, damage, a wrong code and the memory a refused decryption leaves.
 * The last two drive the lower steps themselves to get digits that EncryptText would not give.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "reference.h"
#include "tests/support/keys.h"
#include "tests/support/reorder_paths.h"
#include "tests/support/texts.h"

namespace lumetra {
namespace {

using test::Repeat;
using test::Varied;

struct TTextCase {
  const char* name;
  std::u16string text;
};

void PrintTo(const TTextCase& c, std::ostream* os) { *os << c.name; }

// The last three sizes sit around 6144 units: exactly that many, one more, and 13000 = 2 × 6144 +
// 712, which ends in a partial third chunk. The text with a zero unit passes its length, since the
// bare literal would stop after the a.
const TTextCase TextCases[] = {
    {"oneUnit", u"A"},
    {"lineBreak", u"\r\n"},
    {"multiLine", u"Первая строка\r\nsecond line\r\n\r\nlast"},
    {"surrogatePair", u"\U0001F600 and \U00010348"},
    {"loneSurrogates", u"\xD800 x \xDFFF"},
    {"nul", std::u16string(u"a\0b", 3)},
    {"oddRepeat", Varied(100, 11)},   // R = 307
    {"units5120", Varied(5120, 12)},  // R = 6
    {"oneFullChunk", Varied(6144, 13)},
    {"fullChunkPlusOne", Varied(6145, 14)},
    {"threeChunks", Varied(13000, 15)},
};

struct TCodeCase {
  const char* name;
  std::u16string code;
};

void PrintTo(const TCodeCase& c, std::ostream* os) { *os << c.name; }

const TCodeCase CodeCases[] = {
    {"short", u"пароль"},
    {"twoSegments", Repeat(u"Ж", 20000)},
};

class RoundTrip : public ::testing::TestWithParam<std::tuple<TTextCase, TCodeCase, bool, detail::TReorderPath>> {};

// On each form of the reorderings: the byte transposes run in the key
// schedule, encryption and decryption alike.
TEST_P(RoundTrip, MatchesLiteralStepsAndDecryptsBack) {
  const auto& [textCase, codeCase, lines, reorderPath] = GetParam();
  // Must come before the key is built, as the key schedule runs on the chosen path too.
  test::TReorderPathScope path(reorderPath);
  if (!path.Available) GTEST_SKIP() << "the processor lacks this path";
  // Keys are built once and shared by later cases in the same process. The path is part of the map
  // key, so each path's own key schedule gets tested.
  static std::map<std::string, std::pair<TCodeKey, reference::TKey>> keys;
  auto& [key, literal] = keys[std::string(codeCase.name) + test::NameOf(reorderPath)];
  if (key.Empty()) {
    key = test::KeyFor(codeCase.code);
    literal = reference::BuildKey(codeCase.code);
  }
  const std::string field = EncryptText(textCase.text, key, lines);
  EXPECT_EQ(field, reference::Encrypt(textCase.text, literal, lines));
  // A unit is two bytes and a byte four digits, so 100 units give 800 digits; line breaks do not
  // count.
  EXPECT_EQ(ExtractDigits(std::u16string(field.begin(), field.end())).size(), 8 * textCase.text.size());
  const auto back = DecryptDigits(ExtractDigits(std::u16string(field.begin(), field.end())), key);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*back == textCase.text);
}

INSTANTIATE_TEST_SUITE_P(TextsCodesLayouts, RoundTrip,
                         ::testing::Combine(::testing::ValuesIn(TextCases), ::testing::ValuesIn(CodeCases),
                                            ::testing::Bool(), ::testing::ValuesIn(test::AllReorderPaths)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name +
                                  (std::get<2>(info.param) ? "_lines_" : "_run_") +
                                  test::NameOf(std::get<3>(info.param));
                         });

TEST(Encryption, IsDeterministicAndCanBeAppliedTwice) {
  const TCodeKey key = test::KeyFor(u"twice");
  const std::u16string text = u"Текст\r\nдля двойного шифрования";
  const std::string once = EncryptText(text, key, true);
  EXPECT_EQ(once, EncryptText(text, key, true));
  const std::u16string onceField(once.begin(), once.end());
  // The first field goes in whole, so its line breaks are encrypted as text and must come back
  // too.
  const std::string twice = EncryptText(onceField, key, false);
  const auto first = DecryptDigits(ExtractDigits(std::u16string(twice.begin(), twice.end())), key);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(*first == onceField);  // the first digit text, line layout included
  const auto plain = DecryptDigits(ExtractDigits(*first), key);
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(*plain == text);
}

TEST(Decryption, ToleratesAnythingButDigitsOneToNine) {
  const TCodeKey key = test::KeyFor(u"lenient");
  const std::u16string text = Varied(40, 21);
  const std::string field = EncryptText(text, key, true);
  std::u16string decorated = u"Письмо от 0 часов:\r\n";
  // Skips the field's leading line break, which the header already supplies. The added words hold
  // no digit but 0, which is dropped; a 5 among them would count as a cipher digit.
  for (char c : field.substr(2)) {
    decorated += static_cast<char16_t>(c);
    if (c == '\n') decorated += u"-- пояснение без цифр, ноль 0 разрешён --\r\n";
  }
  decorated += u"\r\nконец";
  const auto back = DecryptDigits(ExtractDigits(decorated), key);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*back == text);
}

TEST(Decryption, DamagedDigitsOrAWrongCodeAreRefused) {
  const TCodeKey key = test::KeyFor(u"strict");
  const std::u16string text = Varied(300, 22);
  const std::string digits = ExtractDigits([&] {
    const std::string f = EncryptText(text, key, false);
    return std::u16string(f.begin(), f.end());
  }());
  // 300 units make 2400 digits, so one less or one more is not a multiple of four.
  EXPECT_FALSE(DecryptDigits(digits.substr(1), key).has_value());
  EXPECT_FALSE(DecryptDigits(digits + "5", key).has_value());
  EXPECT_FALSE(DecryptDigits(digits, test::KeyFor(u"Strict")).has_value());
  // 9 to 11 digits: not a multiple of four.
  for (std::size_t n : {9u, 10u, 11u}) EXPECT_FALSE(DecryptDigits(digits.substr(0, n), key).has_value());
}

TEST(Decryption, ChangedDigitIsRefusedOrChangesOneUnit) {
  const TCodeKey key = test::KeyFor(u"one digit");
  const std::u16string text = Varied(50, 23);
  const std::string f = EncryptText(text, key, false);
  const std::string digits = f.substr(2);
  int refused = 0;
  for (std::size_t at = 0; at < digits.size(); at += 37) {
    std::string changed = digits;
    // Stays within 1 to 9: a 4 becomes 5 and a 9 wraps to 1, so only the value is wrong, not the
    // count.
    changed[at] = changed[at] == '9' ? '1' : changed[at] + 1;
    const auto back = DecryptDigits(changed, key);
    if (!back) {
      ++refused;
      continue;
    }
    int differing = 0;
    for (std::size_t u = 0; u < text.size(); ++u) differing += (*back)[u] != text[u];
    EXPECT_EQ(differing, 1);
  }
  // Without a refusal the loop would have shown only the other outcome.
  EXPECT_GT(refused, 0);
}

// The text decrypts where its digits lie; when the third chunk's codes are
// damaged, the text the first two gave must not stay in that memory.
TEST(Decryption, DamagedDigitsLeaveNoTextInTheirMemory) {
  const TCodeKey key = test::KeyFor(u"no leftovers");
  const std::u16string text(3 * ChunkUnits, u'Ж');
  // Unscatter puts the digits in code order, so the damage below falls on the last 100 bytes, at
  // four digits each, and not on the first two chunks.
  std::string codes = Unscatter(EncryptBody(text, key), key.Params);
  // Codes of one repeated digit: a row holds 16 of the 81 two-digit codes, so
  // a hundred of them in a row cannot all be found.
  std::fill(codes.end() - 400, codes.end(), '9');
  std::string digits = Scatter(codes, key.Params);
  ASSERT_FALSE(DecryptDigitsInPlace(digits, key).has_value());
  // U+0416, low byte first. Digit characters are 0x31 to 0x39, so digits left undecrypted cannot
  // match it.
  const std::string_view unit("\x16\x04", 2);  // Ж, as the text's bytes hold it
  EXPECT_EQ(std::string_view(digits).substr(0, 2 * ChunkBytes).find(unit), std::string_view::npos);
}

// Twelve digits are three bytes: the first two form the unit 0x0041 and the odd third, 0x7E, is
// dropped.
TEST(Decryption, TwelveFoundDigitsGiveOneUnit) {
  const TCodeKey key = test::KeyFor(u"twelve");
  // Code three bytes with the key's own walk so that every code is found.
  std::array<std::uint8_t, 3> bytes{0x41, 0x00, 0x7E};
  // Decryption undoes the coding first and the mixing second, so here the bytes are mixed in place
  // before they are coded.
  TMixState state = StartMixState(key);
  MixChunk(bytes.data(), bytes.size(), state, RepeatCount(3), key);
  std::string code(12, '?');
  int j = SelectionStart;
  // Each call returns the selection the next byte starts from, so the bytes must be coded in
  // order, to offsets 0, 4 and 8.
  for (int i = 0; i < 3; ++i) j = EncodeByte(key, bytes[i], j, code.data() + 4 * i);
  const auto back = DecryptDigits(Scatter(code, key.Params), key);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*back == u"A");
}

}  // namespace
}  // namespace lumetra
