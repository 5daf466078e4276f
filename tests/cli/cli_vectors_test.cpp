// lumetra-cli gives the frozen digit texts and reads them back, so a script's
// stored digit texts stay as valid as the window's.
#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vectors.h"
#include "tests/support/qt_text.h"

namespace lumetra {
namespace {

QString AsQString(const std::u16string& units) { return QString::fromStdU16String(units); }

// Files in the program's own format carry every unit, lone surrogates included.
class CliVectors : public ::testing::TestWithParam<const char*> {
 protected:
  test::TTempFolder dir;
  test::TVector vector = test::ReadVector(std::string(LUMETRA_VECTORS_DIR) + "/" + GetParam() + ".txt");
  QString code = dir.Put(u"code.txt"_qs, test::EncodeText(AsQString(vector.code)));
};

TEST_P(CliVectors, EncryptGivesTheDigitText) {
  const QString text = dir.Put(u"text.txt"_qs, test::EncodeText(AsQString(vector.text)));
  QStringList args{u"encrypt"_qs, u"--code-file"_qs, code, text};
  if (vector.lines) args << u"--lines"_qs;
  const test::TRun run = test::RunProgram(QStringLiteral(LUMETRA_CLI), args);
  ASSERT_EQ(run.exit, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.toStdString() == vector.digitText) << "the digit text differs";
}

TEST_P(CliVectors, DecryptGivesTheTextBack) {
  const test::TRun run =
      test::RunProgram(QStringLiteral(LUMETRA_CLI), {u"decrypt"_qs, u"--utf16"_qs, u"--code-file"_qs, code},
                       QByteArray::fromStdString(vector.digitText));
  ASSERT_EQ(run.exit, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out == test::EncodeText(AsQString(vector.text))) << "the text differs";
}

// A lone surrogate with the layout on, and three chunks under a two-segment code.
INSTANTIATE_TEST_SUITE_P(Files, CliVectors, ::testing::Values("surrogates", "three-chunks-two-segments"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace lumetra
