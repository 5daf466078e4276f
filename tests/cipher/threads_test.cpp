// The engine on several threads gives exactly the digits and the text it
// gives on one: the chunks are coded in any order, the reordering passes are
// cut into pieces whose meeting rows are written last, and decryption writes
// the text over digits that other threads may still be reading.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "cipher/cipher.h"
#include "cipher/reorder.h"
#include "cipher/run_parts.h"
#include "cipher/threads.h"
#include "tests/support/keys.h"
#include "tests/support/reorder_paths.h"

namespace lumetra {
namespace {

// Sets the thread limit for a scope and restores the machine's afterwards.
class TThreadsScope {
 public:
  explicit TThreadsScope(int threads) { SetThreadLimit(threads); }
  ~TThreadsScope() { SetThreadLimit(0); }
  TThreadsScope(const TThreadsScope&) = delete;
  TThreadsScope& operator=(const TThreadsScope&) = delete;
};

// Any units, lone surrogates and U+0000 included.
std::u16string RandomUnits(std::mt19937& random, std::size_t units) {
  std::uniform_int_distribution<unsigned> unit(0, 0xFFFF);
  std::u16string text(units, u'\0');
  for (char16_t& u : text) u = static_cast<char16_t>(unit(random));
  return text;
}

// A code of letters, digits and spaces, as people type them.
std::u16string RandomCode(std::mt19937& random, std::size_t units) {
  static constexpr char16_t Letters[] = u"абвгдежзиклмнопрстуфхцчшщыэюяabcdefghijklmnopqrstuvwxyz0123456789 ";
  std::uniform_int_distribution<std::size_t> pick(0, std::size(Letters) - 2);
  std::u16string code(units, u'\0');
  for (char16_t& u : code) u = Letters[pick(random)];
  return code;
}

// Texts long enough for several threads in every part of the run (the chunks
// from 16 of them, the passes from 64 K rows), of lengths that fill no chunk.
TEST(Threads, GiveTheDigitsAndTheTextOfOneThreadForEverySegmentCount) {
  std::mt19937 random(29);
  std::set<int> segmentCounts;
  for (std::size_t codeUnits : {1u, 9u, 7910u, 12000u, 20000u, 30000u, 40000u, 50000u, 60000u}) {
    const std::u16string code = RandomCode(random, codeUnits);
    const TCodeKey key = test::KeyFor(code);
    segmentCounts.insert(key.SegmentCount);
    std::uniform_int_distribution<std::size_t> length(70000, 260000);
    const std::u16string text = RandomUnits(random, length(random));
    std::string one;
    {
      TThreadsScope scope(1);
      one = EncryptBody(text, key);
    }
    for (int threads : {2, 3, 8}) {
      TThreadsScope scope(threads);
      const std::string several = EncryptBody(text, key);
      ASSERT_EQ(several.size(), one.size());
      ASSERT_TRUE(several == one) << threads << " threads, " << text.size() << " units, " << key.SegmentCount
                                  << " segments";
      const auto back = DecryptDigits(several, key);
      ASSERT_TRUE(back.has_value()) << threads << " threads";
      ASSERT_TRUE(*back == text) << threads << " threads, " << text.size() << " units";
    }
  }
  // One segment, two equal ones (whose mixing cancels) and more.
  EXPECT_EQ(segmentCounts, (std::set<int>{1, 2, 3, 4, 5}));
}

class ThreadedPasses : public ::testing::TestWithParam<detail::TReorderPath> {};

// Every rotation parity and a length of each remainder mod 8, so that the
// rows held aside meet cursors at both halves of a byte and at the tail.
TEST_P(ThreadedPasses, EqualOneThreadOnEachPath) {
  test::TReorderPathScope path(GetParam());
  if (!path.Available) GTEST_SKIP() << "the processor lacks this path";
  const std::array<int, 10> params{3, 0, 61439, 17, 1000, 5, 2, 999, 40, 7};
  std::mt19937 random(8);
  std::uniform_int_distribution<int> digit(1, 9);
  for (std::size_t n : {(1u << 19) + 1, (1u << 19) + 6, (1u << 20) + 3, 1500007u, (1u << 21) + 5}) {
    // The half byte past an odd count is no digit: only the digits are compared.
    auto digitsOf = [n](const std::string& bytes) {
      std::string digits(n, '?');
      UnpackDigits(bytes.data(), 0, n, digits.data());
      return digits;
    };
    std::string packed(n, '\0');
    for (char& d : packed) d = static_cast<char>('0' + digit(random));
    PackDigits(packed.data(), n, packed.data());
    packed.resize(TPackedDigits::BytesFor(n));
    std::string one = packed;
    {
      TThreadsScope scope(1);
      detail::ScatterPacked(one.data(), n, params);
    }
    for (int threads : {2, 5}) {
      TThreadsScope scope(threads);
      std::string several = packed;
      detail::ScatterPacked(several.data(), n, params);
      ASSERT_TRUE(digitsOf(several) == digitsOf(one)) << "n=" << n << ", " << threads << " threads";
      detail::UnscatterPacked(several.data(), n, params);
      ASSERT_TRUE(digitsOf(several) == digitsOf(packed)) << "n=" << n << ", " << threads << " threads";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Reorderings, ThreadedPasses, ::testing::ValuesIn(test::AllReorderPaths),
                         [](const auto& info) { return std::string(test::NameOf(info.param)); });

// Damaged digits far into a long text: every thread stops, and the text the
// chunks before them gave (written by other threads too) leaves the memory.
TEST(Threads, DamagedDigitsAreRefusedAndLeaveNoText) {
  const TCodeKey key = test::KeyFor(u"no leftovers");
  const std::u16string text(40 * ChunkUnits + 17, u'Ж');
  std::string codes = Unscatter(EncryptBody(text, key), key.Params);
  for (std::size_t at : {codes.size() - 400, codes.size() / 2}) {
    std::string damaged = codes;
    std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(at), 400, '9');
    std::string digits = Scatter(damaged, key.Params);
    TThreadsScope scope(4);
    ASSERT_FALSE(DecryptDigitsInPlace(digits, key).has_value()) << at;
    const std::string_view unit("\x16\x04", 2);  // Ж, as the text's bytes hold it
    EXPECT_EQ(std::string_view(digits).find(unit), std::string_view::npos) << at;
  }
}

// A stopped run's progress report throws on the calling thread: the other
// threads stop too and the stop reaches the caller.
TEST(Threads, AStopThrownByProgressEndsEveryThread) {
  const TCodeKey key = test::KeyFor(u"stop");
  const std::u16string text(64 * ChunkUnits, u'x');
  const std::string digits = EncryptBody(text, key);
  struct TStop {};
  TThreadsScope scope(4);
  int reports = 0;
  const TProgress stopAtTheThird = [&](double) {
    if (++reports == 3) throw TStop{};
  };
  EXPECT_THROW(EncryptBody(text, key, {}, stopAtTheThird), TStop);
  reports = 0;
  EXPECT_THROW((void)DecryptDigits(digits, key, stopAtTheThird), TStop);
  // Whatever the stop left behind, the next run is whole.
  reports = -1000000;
  const auto back = DecryptDigits(digits, key);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*back == text);
}

}  // namespace
}  // namespace lumetra
