/*
 * Checks the key schedule in two ways: against the literal steps of reference::BuildKey for codes
 * of many lengths and kinds, and against rules that hold without a reference, such as which codes
 * give equal keys and how the digits are laid out. KeyFor derives a fresh key for most tests; the
 * last one calls BuildCodeKey on an existing key to see what a refusal leaves in it.
 */
#include <gtest/gtest.h>

#include "reference.h"
#include "tests/support/keys.h"
#include "tests/support/texts.h"

namespace lumetra {
namespace {

using test::KeyFor;
using test::Repeat;
using test::Varied;

// Gives the digits the element type the reference uses, and a copy that survives a later
// derivation into the same key.
std::vector<int> DigitsOf(const TCodeKey& key) { return {key.Digits.begin(), key.Digits.end()}; }

struct TKeyCase {
  const char* name;
  std::u16string code;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of TKeyCase. It
// prints the name because a code can be thousands of units long or hold a lone surrogate.
void PrintTo(const TKeyCase& c, std::ostream* os) { *os << c.name; }

class KeyMatchesLiteralSteps : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(KeyMatchesLiteralSteps, DigitsCountsAndParams) {
  const TCodeKey key = KeyFor(GetParam().code);
  const reference::TKey expected = reference::BuildKey(GetParam().code);
  EXPECT_EQ(key.SegmentCount, expected.SegmentCount);
  EXPECT_EQ(key.DigitCount, expected.DigitCount);
  EXPECT_EQ(key.Params, expected.Params);
  EXPECT_TRUE(DigitsOf(key) == expected.Digits);
}

// The lengths sit around 7910 = 70 × 113 units, up to which shorter codes are repeated. The names
// become part of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Codes, KeyMatchesLiteralSteps,
    ::testing::Values(TKeyCase{"letter", u"a"}, TKeyCase{"tab", u"\t"}, TKeyCase{"cyrillic", u"Секретный код №7"},
                      TKeyCase{"surrogates", u"ключ \U0001F510 и \xD800 одинокий"},
                      TKeyCase{"exactly70blocks", Varied(7910, 2)}, TKeyCase{"71blocks", Varied(7911, 3)},
                      // 20000 × Ж: T = Q = 80004, two segments, the tail replaced by the first segment.
                      TKeyCase{"twoSegments", Repeat(u"Ж", 20000)},
                      // 4500 varied units: Q not a multiple of the group size 3.
                      TKeyCase{"shortLastGroup", Varied(4500, 4)}, TKeyCase{"threeSegments", Varied(20000, 5)}),
    [](const auto& info) { return info.param.name; });

TEST(KeySchedule, CountsOfTheWorkedExamples) {
  // The letter a is 0x61 with three bits set, and each set bit gives one digit: 7910 × 3 = 23730.
  // That is less than one segment of 61440, so the stream is repeated to fill it.
  EXPECT_EQ(reference::BuildKey(u"a").StreamDigits, 23730u);
  const TCodeKey a = KeyFor(u"a");
  EXPECT_EQ(a.SegmentCount, 1);
  EXPECT_EQ(a.DigitCount, 122880);

  // Ж is 0x0416 with four bits set. 20000 units are completed to 177 blocks, or 20001 units, which
  // gives 80004 digits: more than one segment, so the count is rounded up to two.
  EXPECT_EQ(reference::BuildKey(Repeat(u"Ж", 20000)).StreamDigits, 80004u);
  const TCodeKey zhe = KeyFor(Repeat(u"Ж", 20000));
  EXPECT_EQ(zhe.SegmentCount, 2);
  EXPECT_EQ(zhe.DigitCount, 245760);
}

TEST(KeySchedule, SpacesLineBreaksAndRepetitionGiveTheSameKey) {
  const auto expected = DigitsOf(KeyFor(u"abc"));
  for (std::u16string code : {u"abcabc", u"a b c", u"abc\r\nabc", u"  abc\n"})
    EXPECT_TRUE(DigitsOf(KeyFor(code)) == expected) << std::string(code.begin(), code.end());
  // Case and tabs do count, unlike spaces and line breaks.
  EXPECT_FALSE(DigitsOf(KeyFor(u"abC")) == expected);
  EXPECT_FALSE(DigitsOf(KeyFor(u"a\tbc")) == expected);
}

TEST(KeySchedule, ShortLastBlockIsCompletedFromTheCodeStart) {
  const std::u16string code = Varied(7911, 7);
  // 7911 units make 71 blocks, the last completed with the first 112 units.
  EXPECT_TRUE(DigitsOf(KeyFor(code)) == DigitsOf(KeyFor(code + code.substr(0, 112))));
  // Below 7910 units the code is repeated up to 7910.
  const std::u16string shorter = code.substr(0, 7909);
  EXPECT_TRUE(DigitsOf(KeyFor(shorter)) == DigitsOf(KeyFor(shorter + shorter.substr(0, 1))));
}

TEST(KeySchedule, InvariantsHoldForEveryKey) {
  for (const std::u16string& code : {std::u16string(u"x"), Varied(9000, 8), Repeat(u"Ж", 20000)}) {
    const TCodeKey key = KeyFor(code);
    // One digit follows the counted ones, a copy of the digit 118 places before the end.
    ASSERT_EQ(key.Digits.size(), static_cast<std::size_t>(key.DigitCount) + 1);
    EXPECT_EQ(key.DigitCount, 122880 * key.SegmentCount);
    EXPECT_EQ(key.Digits[key.DigitCount], key.Digits[key.DigitCount - 118]);
    // Each segment is stored twice in a row, so the two halves of its 122880 digits must agree;
    // every 97th place is sampled.
    for (int s = 0; s < key.SegmentCount; ++s)
      for (int i = 0; i < 61440; i += 97) ASSERT_EQ(key.Digits[122880 * s + i], key.Digits[122880 * s + 61440 + i]);
    // A digit names a bit of a byte, so it can't exceed 7.
    for (auto d : key.Digits) ASSERT_LE(d, 7);
    for (int p : key.Params) {
      EXPECT_LE(p, 7777);
      for (int v = p; v > 0; v /= 10) EXPECT_LE(v % 10, 7);
    }
  }
}

TEST(KeySchedule, NoCountedUnitKeepsThePreviousKey) {
  TCodeKey key = KeyFor(u"previous");
  const auto before = DigitsOf(key);
  // Zero units are not skipped like spaces, but they have no set bit and so yield no digit.
  for (std::u16string code : {std::u16string(), std::u16string(u"  \r\n \n"), std::u16string(3, u'\0')}) {
    EXPECT_EQ(BuildCodeKey(code, key), TDerivation::NoCode);
    EXPECT_TRUE(key.NoCode);
    EXPECT_TRUE(DigitsOf(key) == before);
  }
  EXPECT_EQ(BuildCodeKey(u"next", key), TDerivation::Derived);
  EXPECT_FALSE(key.NoCode);
}

}  // namespace
}  // namespace lumetra
