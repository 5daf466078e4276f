#include <gtest/gtest.h>

#include <algorithm>

#include "cipher/reorder.h"
#include "cipher/run_parts.h"
#include "tests/support/keys.h"
#include "tests/support/reorder_paths.h"

namespace lumetra {
namespace {

TEST(Reorderings, WorkedExamples) {
  EXPECT_EQ(Interleave(std::string("123456")), "615243");
  EXPECT_EQ(Interleave(std::string("12345")), "51423");
  EXPECT_EQ(Uninterleave(std::string("615243")), "123456");
  EXPECT_EQ(Uninterleave(std::string("51423")), "12345");
  EXPECT_EQ(Rotate(std::string("123456"), 2), "561234");
  EXPECT_EQ(Rotate(std::string("123456"), 0), "123456");
  EXPECT_EQ(Rotate(std::string("123456"), 6), "123456");
}

class OnEachPath : public ::testing::TestWithParam<detail::TReorderPath> {};

// The one-pass form must equal three interleaves after a rotation, for every
// length (all residues mod 8, both parities) and every rotation; the longer
// lengths take the sixteen-row blocks, with wraps at every place in a block.
TEST_P(OnEachPath, FusedPassEqualsTheStepsForEveryLengthAndRotation) {
  test::TReorderPathScope path(GetParam());
  if (!path.Available) GTEST_SKIP() << "the processor lacks this path";
  std::vector<std::size_t> lengths;
  for (std::size_t n = 1; n <= 41; ++n) lengths.push_back(n);
  for (std::size_t n : {128u, 129u, 255u, 256u, 263u, 1000u, 1031u}) lengths.push_back(n);
  for (std::size_t n : lengths) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(' ' + i * 7 % 95);
    for (std::size_t r = 0; r <= n; r += n > 41 ? 1 + n / 97 : 1) {
      const std::string expected = Interleave(Interleave(Interleave(Rotate(s, r))));
      std::string fused(n, '?'), back(n, '?');
      detail::RotateInterleave3(s.data(), fused.data(), n, r);
      ASSERT_EQ(fused, expected) << "n=" << n << " r=" << r;
      detail::UninterleaveUnrotate3(fused.data(), back.data(), n, r);
      ASSERT_EQ(back, s) << "n=" << n << " r=" << r;
    }
  }
}

// Scatter works through chunks of packed digits that move between passes;
// with tiny chunks every cursor crosses many chunk ends, rows split across
// chunks, and the chunks end scattered before they are brought home. Every
// rotation parity puts cursors at both halves of a byte, and the longer
// lengths take the 32-row blocks across many chunks.
TEST_P(OnEachPath, ChunkedScatterEqualsTheLiteralSteps) {
  test::TReorderPathScope path(GetParam());
  if (!path.Available) GTEST_SKIP() << "the processor lacks this path";
  const std::array<int, 10> params{3, 0, 61439, 17, 1000, 5, 2, 999, 40, 7};
  for (std::size_t n : {1u, 5u, 8u, 9u, 13u, 17u, 33u, 64u, 65u, 100u, 129u, 257u, 1000u, 4099u, 40001u}) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('1' + (i * 7 + i / 9) % 9);
    const std::size_t m = n - n / 5;
    std::string expected = Interleave(Interleave(Interleave(s)));
    for (int param : params) {
      const auto r = static_cast<std::size_t>(param);
      expected = Interleave(Interleave(Interleave(Rotate(expected, r > m ? m - r % m : r))));
    }
    for (unsigned shift : {3u, 4u, 5u, 6u, 7u, 10u, 17u}) {
      std::string data = s;
      PackDigits(data.data(), n, data.data());
      detail::ScatterPacked(data.data(), n, params, {}, shift);
      std::string scattered(n, '?');
      UnpackDigits(data.data(), 0, n, scattered.data());
      ASSERT_EQ(scattered, expected) << "n=" << n << " shift=" << shift;
      detail::UnscatterPacked(data.data(), n, params, {}, shift);
      std::string back(n, '?');
      UnpackDigits(data.data(), 0, n, back.data());
      ASSERT_EQ(back, s) << "n=" << n << " shift=" << shift;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Reorderings, OnEachPath, ::testing::ValuesIn(test::AllReorderPaths),
                         [](const auto& info) { return std::string(test::NameOf(info.param)); });

TEST(Scatter, WorkedExamples) {
  const std::array<int, 10> zeros{};
  const std::array<int, 10> counting{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(Scatter("12345678", zeros), "81726354");
  EXPECT_EQ(Scatter("12345678", counting), "73681542");
  EXPECT_EQ(Unscatter("81726354", zeros), "12345678");
  EXPECT_EQ(Unscatter("73681542", counting), "12345678");
}

// N = 8 gives M = 7: a Params value above M rotates by M − (value mod M).
TEST(Scatter, RotationIsClampedToM) {
  const std::string e = "12345678";
  const auto withFirstParam = [&](int value) {
    std::array<int, 10> params{};
    params[0] = value;
    return Scatter(e, params);
  };
  const auto rotatedBy = [&](std::size_t r) {
    std::string s = Interleave(Interleave(Interleave(e)));
    s = Interleave(Interleave(Interleave(Rotate(s, r))));
    for (int i = 1; i < 10; ++i) s = Interleave(Interleave(Interleave(s)));
    return s;
  };
  const std::pair<int, std::size_t> cases[] = {{7, 7}, {8, 6}, {14, 7}, {0, 0}, {7777, 7 - 7777 % 7}};
  for (auto [value, rotation] : cases) EXPECT_EQ(withFirstParam(value), rotatedBy(rotation)) << value;
}

TEST(Layout, LinesOfSeventy) {
  const std::string d70(70, '5');
  struct Case {
    std::size_t digits;
    bool lines;
    std::string expected;
  };
  const Case cases[] = {
      {8, true, "\r\n" + std::string(8, '5')},
      {64, true, "\r\n" + std::string(64, '5')},
      {72, false, "\r\n" + std::string(72, '5')},
      {72, true, "\r\n" + d70 + "\r\n55\r\n"},
      {280, true, "\r\n" + d70 + "\r\n" + d70 + "\r\n" + d70 + "\r\n" + d70 + "\r\n"},
      {70, true, "\r\n" + d70},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LayoutDigitText(std::string(c.digits, '5'), c.lines), c.expected) << c.digits << " " << c.lines;
}

// Laid out piece by piece, a digit text must be the same characters as when
// laid out whole: lines and groups continue across the pieces' ends, and an
// odd count ends on a byte's low half.
TEST(Layout, InPiecesEqualsWhole) {
  // The longest are laid out a batch of pieces at a time on several threads, the last batch short.
  const std::size_t counts[] = {0, 1, 8, 69, 70, 71, 141, 65535, 65536, 65541, 71680, 71681, 200001, 1500001, 3000007};
  const TLayoutOptions layouts[] = {{false, false, false}, {true, false, false}, {false, true, false},
                                    {true, true, false},   {true, false, true},  {true, true, true}};
  for (std::size_t n : counts) {
    std::string digits(n, '?');
    for (std::size_t i = 0; i < n; ++i) digits[i] = static_cast<char>('1' + (i * 5 + i / 7) % 9);
    TPackedDigits packed = TPackedDigits::WithCount(n);
    std::string bytes = digits;
    PackDigits(bytes.data(), n, bytes.data());
    std::copy_n(bytes.data(), packed.ByteCount(), packed.Bytes.get());
    ASSERT_EQ(UnpackBody(packed), digits) << n;
    for (const TLayoutOptions& layout : layouts) {
      std::string pieces;
      std::size_t count = 0;
      LayOutInPieces(packed, layout, [&](std::string_view piece) {
        pieces += piece;
        ++count;
      });
      EXPECT_EQ(pieces, LayoutDigitText(digits, layout))
          << n << " digits, lines " << layout.Lines << " groups " << layout.Groups << " check " << layout.Check;
      EXPECT_GT(count, n / 80000) << "a long text comes in several pieces";
    }
  }
}

// The length the limits are computed from is the length the layout gives,
// around every place where a line, a group or the first cut begins.
TEST(Layout, DigitTextLengthIsTheLaidOutLength) {
  for (std::int64_t units : {1, 2, 8, 9, 17, 35, 36, 70, 71, 700}) {
    const std::string digits(static_cast<std::size_t>(8 * units), '5');
    for (int bits = 0; bits < 8; ++bits) {
      const TLayoutOptions layout{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
      EXPECT_EQ(DigitTextLength(units, layout), static_cast<std::int64_t>(LayoutDigitText(digits, layout).size()))
          << units << " units, lines " << layout.Lines << " groups " << layout.Groups << " check " << layout.Check;
    }
  }
}

TEST(Coding, EveryByteDecodesBackAndCodesAvoidZero) {
  const TCodeKey key = test::KeyFor(u"coding");
  for (int j : {0, 1, 610, 61439, key.DigitCount - 2}) {
    for (int x = 0; x < 256; ++x) {
      char digits[4];
      ASSERT_EQ(EncodeByte(key, static_cast<std::uint8_t>(x), j, digits), j + 2);
      for (char d : digits) ASSERT_TRUE(d >= '1' && d <= '9');
      int at = j;
      std::uint8_t back = 0;
      ASSERT_TRUE(DecodeByte(key, digits, at, back));
      EXPECT_EQ(at, j + 2);
      EXPECT_EQ(back, x);
    }
  }
}

TEST(Coding, ACodeOutsideItsRowFails) {
  const TCodeKey key = test::KeyFor(u"coding");
  const int row = key.Digits[1];
  // A two-digit code that row `row` does not hold.
  std::string missing;
  for (char a = '1'; a <= '9' && missing.empty(); ++a)
    for (char b = '1'; b <= '9' && missing.empty(); ++b) {
      const std::string code{a, b};
      if (std::find(CodeTable[row].begin(), CodeTable[row].end(), code) == CodeTable[row].end()) missing = code;
    }
  char digits[4];
  EncodeByte(key, 0x41, 0, digits);
  digits[0] = missing[0];
  digits[1] = missing[1];
  int j = 0;
  std::uint8_t x = 0;
  EXPECT_FALSE(DecodeByte(key, digits, j, x));
  EXPECT_EQ(j, 0);
}

TEST(ExtractDigits, KeepsOnlyOneToNine) {
  EXPECT_EQ(ExtractDigits(u"\r\nab 1203 ٣ x9\t8\r\n"), "12398");
  EXPECT_EQ(ExtractDigits(u"000 слова"), "");
}

}  // namespace
}  // namespace lumetra
