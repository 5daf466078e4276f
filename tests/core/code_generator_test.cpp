#include "core/code_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace lumetra::core {
namespace {

// A source that hands out the given bytes in order, then fails.
TRandomSource Feed(std::vector<std::uint8_t> bytes) {
  auto at = std::make_shared<std::size_t>(0);
  return [bytes, at](std::uint8_t* out, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      if (*at >= bytes.size()) return false;
      out[i] = bytes[(*at)++];
    }
    return true;
  };
}

TEST(NewCode, FiveGroupsOfFourFromTheAlphabet) {
  for (int run = 0; run < 50; ++run) {
    const auto code = NewCode();
    ASSERT_TRUE(code.has_value());
    ASSERT_EQ(code->size(), 24u);
    for (std::size_t i = 0; i < code->size(); ++i) {
      if (i % 5 == 4) {
        EXPECT_EQ((*code)[i], u' ') << i;
      } else {
        EXPECT_NE(CodeAlphabet.find((*code)[i]), std::u16string_view::npos) << i;
      }
    }
  }
}

TEST(NewCode, TheAlphabetHasNoLookAlikes) {
  EXPECT_EQ(CodeAlphabet.size(), 31u);
  for (char16_t c : std::u16string_view(u"01ilo IO")) EXPECT_EQ(CodeAlphabet.find(c), std::u16string_view::npos);
}

TEST(NewCode, BytesAboveTheLastWholeMultipleAreDrawnAgain) {
  // 248 = 8 · 31: bytes 248–255 would make the first symbols likelier. Each
  // source read is 32 bytes; the code needs 20 accepted ones.
  std::vector<std::uint8_t> bytes = {248, 255, 0, 30, 31, 247, 62, 250};
  while (bytes.size() < 32) bytes.push_back(1);
  const auto code = NewCode(Feed(bytes));
  ASSERT_TRUE(code.has_value());
  // 0 → '2', 30 → 'z', 31 → '2', 247 = 7·31 + 30 → 'z', 62 → '2', then 1 → '3'.
  EXPECT_EQ(*code, u"2z2z 2333 3333 3333 3333");
}

TEST(NewCode, AFailingSourceGivesNoCode) {
  EXPECT_FALSE(NewCode(Feed({})).has_value());
  // A source that runs dry after rejecting too many bytes fails too.
  EXPECT_FALSE(NewCode(Feed(std::vector<std::uint8_t>(32, 255))).has_value());
}

TEST(NewCode, SymbolsAreEvenlySpread) {
  // 1550 codes, 31,000 symbols: each expected 1000 times (standard deviation
  // about 31); 850–1150 fails a fair generator about once in 10^6 runs, and
  // catches a mapping that favours or never draws a symbol.
  std::map<char16_t, int> counts;
  for (int run = 0; run < 1550; ++run) {
    const auto code = NewCode();
    ASSERT_TRUE(code.has_value());
    for (char16_t c : *code)
      if (c != u' ') ++counts[c];
  }
  EXPECT_EQ(counts.size(), 31u);
  for (const auto& [symbol, count] : counts) {
    EXPECT_GT(count, 850) << static_cast<char>(symbol);
    EXPECT_LT(count, 1150) << static_cast<char>(symbol);
  }
}

TEST(NewCode, StrengthIsTheWholeBitsOfThirtyOneToTheTwentieth) {
  // 2^99 ≤ 31^20 < 2^100, worked in exact integers.
  __extension__ using TWide = unsigned __int128;
  TWide power = 1;
  for (std::size_t i = 0; i < CodeSymbols; ++i) power *= CodeAlphabet.size();
  const TWide one = 1;
  EXPECT_GE(power, one << CodeStrengthBits);
  EXPECT_LT(power, one << (CodeStrengthBits + 1));
}

}  // namespace
}  // namespace lumetra::core
