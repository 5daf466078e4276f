#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cipher/cipher.h"
#include "tests/support/keys.h"
#include "tests/support/texts.h"

namespace lumetra {
namespace {

// Records what a command asked of its caller.
struct TRecorder {
  // Switching on and off are counted apart, so a test can check that each busy signal was ended,
  // also after a refusal or a stop.
  int busyOn = 0, busyOff = 0, betweenChunks = 0;
  bool lines = false;
  std::vector<double> progress;
  // The hooks hold this recorder's address, not a copy, so it must stay in place and outlive every
  // command that is given them.
  TCommandHooks Hooks() {
    TCommandHooks hooks;
    hooks.Busy = [this](bool on) { ++(on ? busyOn : busyOff); };
    hooks.BetweenChunks = [this] { ++betweenChunks; };
    hooks.LinesOption = [this] { return lines; };
    hooks.Progress = [this](double done) { progress.push_back(done); };
    return hooks;
  }
};

// Copies unit by unit without decoding, which is enough for digit texts because they hold only
// ASCII digits, layout characters and line breaks.
std::u16string Widen(const std::string& s) { return {s.begin(), s.end()}; }

TEST(DecryptCommand, CountChecksComeBeforeTheKey) {
  struct Case {
    std::u16string field;
    TRefusal refusal;
  };
  const Case cases[] = {
      {u"", TRefusal::NoDigitText},
      {u"только слова 000", TRefusal::NoDigitText},
      {u"1234567", TRefusal::TooFewDigits},
      {u"1 2 3 4 5 6 7 0", TRefusal::TooFewDigits},
  };
  for (const auto& c : cases) {
    TCodeKey key;
    TRecorder recorder;
    const auto outcome = DecryptCommand({c.field, u"edited", true}, key, recorder.Hooks());
    EXPECT_EQ(outcome.Refusal, c.refusal);
    EXPECT_FALSE(outcome.Text);
    EXPECT_FALSE(outcome.KeyDerived);
    EXPECT_TRUE(key.Empty());
    EXPECT_EQ(recorder.busyOn, 0);
  }
}

TEST(DecryptCommand, NineToElevenDigitsDeriveThenRefuse) {
  for (std::u16string field : {u"123456789", u"1234567891", u"12345678912"}) {
    TCodeKey key;
    TRecorder recorder;
    const auto outcome = DecryptCommand({field, u"code", true}, key, recorder.Hooks());
    EXPECT_EQ(outcome.Refusal, TRefusal::WrongCode);
    EXPECT_TRUE(outcome.KeyDerived);  // the new key stays in force
    EXPECT_FALSE(key.Empty());
    EXPECT_EQ(recorder.busyOn, recorder.busyOff);
  }
}

TEST(Commands, FirstCommandDerivesEvenWithoutAnEdit) {
  TCodeKey key;
  TRecorder recorder;
  auto outcome = EncryptCommand({u"text", u"", false}, key, recorder.Hooks());
  EXPECT_EQ(outcome.Refusal, TRefusal::NoCode);
  EXPECT_TRUE(key.NoCode);
  EXPECT_EQ(recorder.busyOn, 0);  // no cursor change for a missing code

  outcome = EncryptCommand({u"text", u"code", false}, key, recorder.Hooks());
  EXPECT_TRUE(outcome.Text);
  EXPECT_TRUE(outcome.KeyDerived);
  EXPECT_EQ(outcome.Refusal, TRefusal::None);
}

TEST(Commands, UnmodifiedCodeKeepsThePreviousKey) {
  TCodeKey key;
  TRecorder recorder;
  const auto first = EncryptCommand({u"text", u"first code", true}, key, recorder.Hooks());
  ASSERT_TRUE(first.Text);
  // The field was emptied by its clear label: not modified, so the old key serves.
  const auto second = EncryptCommand({u"text", u"", false}, key, recorder.Hooks());
  ASSERT_TRUE(second.Text);
  EXPECT_FALSE(second.KeyDerived);
  EXPECT_EQ(*second.Text, *first.Text);
  const auto back = DecryptCommand({Widen(*second.Text), u"", false}, key, recorder.Hooks());
  ASSERT_TRUE(back.Text);
  EXPECT_TRUE(*back.Text == u"text");
  // Edited to empty: derived again, and refused.
  const auto edited = EncryptCommand({u"text", u"", true}, key, recorder.Hooks());
  EXPECT_EQ(edited.Refusal, TRefusal::NoCode);
  EXPECT_FALSE(edited.Text);
  EXPECT_EQ(recorder.busyOn, recorder.busyOff);
}

TEST(EncryptCommand, EmptyTextDoesNothing) {
  TCodeKey key;
  TRecorder recorder;
  const auto outcome = EncryptCommand({u"", u"code", true}, key, recorder.Hooks());
  EXPECT_FALSE(outcome.Text);
  EXPECT_EQ(outcome.Refusal, TRefusal::None);
  EXPECT_FALSE(outcome.KeyDerived);
  EXPECT_TRUE(key.Empty());
}

// The one place the length is checked: every surface gets the refusal, before
// any key work, so an edited code stays to be derived and the old key serves.
TEST(EncryptCommand, TextLongerThanTheLimitIsRefusedBeforeTheKey) {
  TCodeKey key;
  TRecorder recorder;
  const auto first = EncryptCommand({u"text", u"first code", true}, key, recorder.Hooks());
  ASSERT_TRUE(first.Text);
  const int busyBefore = recorder.busyOn;
  const std::u16string tooLong(static_cast<std::size_t>(LongestText) + 1, u'a');
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "laid out");
    const TCipherRequest request{tooLong, u"second code", true};
    const TRefusal refusal = packed ? EncryptPackedCommand(request, key, recorder.Hooks()).Refusal
                                    : EncryptCommand(request, key, recorder.Hooks()).Refusal;
    EXPECT_EQ(refusal, TRefusal::TextTooLong);
  }
  EXPECT_EQ(recorder.busyOn, busyBefore);  // no derivation, no run
  // Still the first code's key.
  const auto again = EncryptCommand({u"text", u"", false}, key, recorder.Hooks());
  ASSERT_TRUE(again.Text);
  EXPECT_EQ(*again.Text, *first.Text);
}

TEST(EncryptCommand, LetsEventsThroughBetweenFullChunksAndReadsLinesAtTheEnd) {
  struct Case {
    std::size_t units;
    int betweenChunks;
  };
  // A chunk holds 6144 units and the hook runs only between two chunks: 6145 units make two chunks
  // and one call, 12289 make three chunks and two calls.
  for (auto [units, expected] : {Case{6144, 0}, Case{6145, 1}, Case{12289, 2}}) {
    TCodeKey key;
    TRecorder recorder;
    TCommandHooks hooks = recorder.Hooks();
    // The option is switched on while the run lets events through.
    hooks.BetweenChunks = [&] {
      ++recorder.betweenChunks;
      recorder.lines = true;
    };
    const auto outcome = EncryptCommand({test::Varied(units), u"code", true}, key, hooks);
    ASSERT_TRUE(outcome.Text);
    EXPECT_EQ(recorder.betweenChunks, expected);
    // The search starts at 2 to skip the line break that opens every digit text. A later one
    // appears only if the option was read after the hook had set it; with 6144 units the hook
    // never runs and the text stays on one line.
    EXPECT_EQ(outcome.Text->find("\r\n", 2) != std::string::npos, expected > 0) << units;
  }
}

TEST(Commands, ProgressGrowsToTheEndInBothDirections) {
  TCodeKey key;
  TRecorder encrypting, decrypting;
  const auto digits = EncryptCommand({test::Varied(3 * 6144 + 5), u"code", true}, key, encrypting.Hooks());
  ASSERT_TRUE(digits.Text);
  // The empty, unedited code makes decryption use the key that the encryption above left in the
  // shared object.
  ASSERT_TRUE(DecryptCommand({Widen(*digits.Text), u"", false}, key, decrypting.Hooks()).Text);
  for (const auto* recorder : {&encrypting, &decrypting}) {
    const auto& seen = recorder->progress;
    ASSERT_GT(seen.size(), 10u);  // every chunk and every reordering pass
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.front(), 0.0);
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
  }
}

// A run stopped from its progress hook, early or in the reordering at the
// end, shows nothing and leaves in force the key it found, even when it had
// derived a new one from an edited code.
TEST(Commands, StoppedRunKeepsTheKeyItFound) {
  TCodeKey key;
  const std::u16string text = test::Varied(3 * 6144 + 5);
  const auto withOld = EncryptCommand({text, u"old code", true}, key, {});
  ASSERT_TRUE(withOld.Text);
  const TCodeKey before = key;
  const std::u16string digits = Widen(*withOld.Text);
  for (bool encrypt : {true, false}) {
    for (int stopAtReport : {1, 6}) {
      SCOPED_TRACE(testing::Message() << (encrypt ? "encrypt" : "decrypt") << ", report " << stopAtReport);
      TRecorder recorder;
      TCommandHooks hooks = recorder.Hooks();
      hooks.Cancelled = [&] { return static_cast<int>(recorder.progress.size()) >= stopAtReport; };
      const TCipherRequest request{encrypt ? text : digits, u"new code", true};
      bool stopped = false, shown = true;
      if (encrypt) {
        const auto outcome = EncryptCommand(request, key, hooks);
        stopped = outcome.Cancelled, shown = outcome.Text || outcome.Refusal != TRefusal::None || outcome.KeyDerived;
      } else {
        const auto outcome = DecryptCommand(request, key, hooks);
        stopped = outcome.Cancelled, shown = outcome.Text || outcome.Refusal != TRefusal::None || outcome.KeyDerived;
      }
      EXPECT_TRUE(stopped);
      EXPECT_FALSE(shown);
      EXPECT_EQ(static_cast<int>(recorder.progress.size()), stopAtReport);
      EXPECT_EQ(recorder.busyOn, recorder.busyOff);
      EXPECT_TRUE(key.Digits == before.Digits && key.Params == before.Params);
    }
  }
  // Not stopped: the same request puts the new key in force.
  const auto done = EncryptCommand({text, u"new code", true}, key, {});
  EXPECT_TRUE(done.Text && done.KeyDerived && !done.Cancelled);
  EXPECT_FALSE(key.Digits == before.Digits);
}

}  // namespace
}  // namespace lumetra
