// Digit texts that users have stored must decrypt with every later build. The
// vector files were written once and are never regenerated, so a changed
// table, position or layout rule fails here, even where the literal reference
// steps (which read the same constants) still agree with the engine.
#include "tests/support/vectors.h"

#include <gtest/gtest.h>

#include "tests/support/keys.h"

namespace lumetra {
namespace {

using test::TVector;

// Where two long texts part, so that a failure names a place instead of
// printing a hundred thousand digits.
template <class TText>
std::string Difference(const TText& actual, const TText& expected) {
  const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return "first difference at unit " + std::to_string(at.first - actual.begin()) + " of " +
         std::to_string(actual.size()) + " (expected " + std::to_string(expected.size()) + ")";
}

std::u16string Widened(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

TEST(Constants, FingerprintIsPinned) {
  // What lumetra-cli --version prints and the vectors were written under: a
  // change here means stored digit texts no longer decrypt.
  EXPECT_EQ(ConstantsFingerprint(), "ee7b596120d2");
}

TEST(KnownAnswer, TheFrozenCasesAreAllThere) { EXPECT_GE(test::VectorFiles().size(), 12u); }

class KnownAnswer : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(KnownAnswer, KeyAndEngineGiveTheDigitText) {
  const TVector vector = test::ReadVector(GetParam());
  const TCodeKey key = test::KeyFor(vector.code);
  EXPECT_EQ(key.SegmentCount, vector.segments);

  const std::string encrypted = EncryptText(vector.text, key, vector.lines);
  EXPECT_TRUE(encrypted == vector.digitText) << Difference(encrypted, vector.digitText);

  const auto decrypted = DecryptDigits(ExtractDigits(Widened(vector.digitText)), key);
  ASSERT_TRUE(decrypted.has_value());
  EXPECT_TRUE(*decrypted == vector.text) << Difference(*decrypted, vector.text);
}

// The commands as the window and lumetra-cli give them, each deriving its own key.
TEST_P(KnownAnswer, CommandsGiveTheDigitTextAndTheTextBack) {
  const TVector vector = test::ReadVector(GetParam());
  TCommandHooks hooks;
  hooks.LinesOption = [&] { return vector.lines; };
  TCodeKey encryptKey;
  const auto encrypted = EncryptCommand({vector.text, vector.code, true}, encryptKey, hooks);
  ASSERT_TRUE(encrypted.Text.has_value()) << "refused: " << static_cast<int>(encrypted.Refusal);
  EXPECT_TRUE(*encrypted.Text == vector.digitText) << Difference(*encrypted.Text, vector.digitText);

  TCodeKey decryptKey;
  const auto decrypted = DecryptCommand({Widened(vector.digitText), vector.code, true}, decryptKey, {});
  ASSERT_TRUE(decrypted.Text.has_value()) << "refused: " << static_cast<int>(decrypted.Refusal);
  EXPECT_TRUE(*decrypted.Text == vector.text) << Difference(*decrypted.Text, vector.text);
}

INSTANTIATE_TEST_SUITE_P(Files, KnownAnswer, ::testing::ValuesIn(test::VectorFiles()), [](const auto& info) {
  std::string name = info.param.stem().string();
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

}  // namespace
}  // namespace lumetra
