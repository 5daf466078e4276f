// lumetra-cli and the strong format: the stored strong vectors decrypt to
// their texts or are refused with their message, --strong round trips with
// fresh digits each time, and `code` writes codes by the output's rules.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <sys/stat.h>

#include "tests/cli/cli_fixture.h"
#include "tests/support/process.h"
#include "tests/support/strong_vectors.h"
#include "tests/support/temp_folder.h"
#include "tests/support/qt_text.h"

namespace lumetra {
namespace {

QString AsQString(const std::u16string& units) { return QString::fromStdU16String(units); }

class CliStrongVectors : public ::testing::TestWithParam<std::filesystem::path> {
 protected:
  test::TTempFolder dir;
  test::TStrongVector vector = test::ReadStrongVector(GetParam());
  QString code = dir.Put(u"code.txt"_qs, test::EncodeText(AsQString(vector.code)));
};

TEST_P(CliStrongVectors, DecryptGivesTheTextOrTheRefusal) {
  const QString digits = dir.Put(u"digits.txt"_qs, QByteArray::fromStdString(vector.digitText));
  const test::TRun run =
      test::RunProgram(QStringLiteral(LUMETRA_CLI), {u"decrypt"_qs, u"--utf16"_qs, u"--code-file"_qs, code, digits});
  if (vector.refusal == TRefusal::None) {
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out == test::EncodeText(AsQString(vector.text))) << "the text differs";
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();  // no digit-count warning for this format
    return;
  }
  EXPECT_EQ(run.exit, 1);
  EXPECT_TRUE(run.out.isEmpty());
  EXPECT_TRUE(test::SpeaksWithOneVoice(run.err));
  if (vector.refusal == TRefusal::CheckLetters)
    EXPECT_TRUE(run.err.startsWith("lumetra-cli: Строка " + QByteArray::number(vector.line))) << run.err.toStdString();
  else
    EXPECT_TRUE(run.err.startsWith(QByteArray::fromStdString(test::StrongRefusalLine(vector.refusal))))
        << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, CliStrongVectors, ::testing::ValuesIn(test::StrongVectorFiles()),
                         [](const auto& info) {
                           std::string name = info.param.stem().string();
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(CliStrong, EncryptTwiceGivesTwoDigitTextsThatBothComeBack) {
  test::TTempFolder dir;
  const QString code = dir.Put(u"code.txt"_qs, "тайный код\n");
  const QByteArray letter = "Дорогой друг,\nвстретимся в пятницу.\n";
  const QString text = dir.Put(u"letter.txt"_qs, letter);
  QByteArray first;
  for (const QStringList& layout : {QStringList{}, QStringList{u"--groups"_qs, u"--check"_qs}}) {
    const test::TRun sealed = test::RunProgram(QStringLiteral(LUMETRA_CLI),
                                               QStringList{u"encrypt"_qs, u"--strong"_qs, u"--code-file"_qs, code, text} + layout);
    ASSERT_EQ(sealed.exit, 0) << sealed.err.toStdString();
    EXPECT_TRUE(sealed.out.startsWith(layout.isEmpty() ? "\r\n191919" : "\r\n19191 9")) << sealed.out.toStdString();
    EXPECT_NE(sealed.out, first);
    first = sealed.out;
    const test::TRun back = test::RunProgram(QStringLiteral(LUMETRA_CLI),
                                             {u"decrypt"_qs, u"--lf"_qs, u"--code-file"_qs, code}, sealed.out);
    ASSERT_EQ(back.exit, 0) << back.err.toStdString();
    EXPECT_EQ(back.out, letter);
  }
}

// The window cipher repeats a short code, so "abc" opens what "abcabc"
// sealed; the strong format takes the code as typed, spaces and line breaks
// left out, so there it is another code, as the manuals say.
TEST(CliStrong, AShortCodeIsNotRepeated) {
  test::TTempFolder dir;
  const QString sealing = dir.Put(u"sealing.txt"_qs, "abcabc");
  const QString text = dir.Put(u"text.txt"_qs, "Привет");
  const test::TRun sealed =
      test::RunProgram(QStringLiteral(LUMETRA_CLI), {u"encrypt"_qs, u"--strong"_qs, u"--code-file"_qs, sealing, text});
  ASSERT_EQ(sealed.exit, 0) << sealed.err.toStdString();
  struct TCase {
    const char* code;
    int exit;
  };
  const TCase cases[] = {{"a b c\na b c\n", 0}, {"abc", 1}, {"abcabcabc", 1}, {"ABCABC", 1}};
  for (const TCase& c : cases) {
    const QString code = dir.Put(u"code.txt"_qs, c.code);
    const test::TRun run =
        test::RunProgram(QStringLiteral(LUMETRA_CLI), {u"decrypt"_qs, u"--code-file"_qs, code}, sealed.out);
    EXPECT_EQ(run.exit, c.exit) << c.code << ": " << run.err.toStdString();
    EXPECT_EQ(run.out, c.exit == 0 ? QByteArray("Привет") : QByteArray()) << c.code;
  }
}

// 14 Latin letters fill two lines of 70 strong digits: a note after them
// ("4 AM") is left out when the text opens without it, and only then.
TEST(CliStrong, ANoteAfterATextThatFillsItsLinesIsLeftOut) {
  test::TTempFolder dir;
  const QString code = dir.Put(u"code.txt"_qs, "тайный код\n");
  const QString other = dir.Put(u"other.txt"_qs, "другой код\n");
  const QString text = dir.Put(u"text.txt"_qs, "Meet me at six");
  const test::TRun sealed = test::RunProgram(QStringLiteral(LUMETRA_CLI),
                                             {u"encrypt"_qs, u"--strong"_qs, u"--check"_qs, u"--code-file"_qs, code, text});
  ASSERT_EQ(sealed.exit, 0) << sealed.err.toStdString();
  ASSERT_EQ(QString::fromLatin1(sealed.out).count(QRegularExpression(u"[1-9]"_qs)), 140) << sealed.out.toStdString();
  struct TCase {
    const char* note;
    QString code;
    int exit;
    const char* refusal;  // the start of the first line on standard error
  };
  const TCase cases[] = {
      {"4 AM", code, 0, ""},
      {"7 KT", code, 0, ""},
      {"4 AM", other, 1, "lumetra-cli: Стойкий цифровой текст не открывается"},
      {"7 KT", other, 1, "lumetra-cli: Строка 5"},
  };
  for (const TCase& c : cases) {
    const test::TRun run = test::RunProgram(QStringLiteral(LUMETRA_CLI), {u"decrypt"_qs, u"--lf"_qs, u"--code-file"_qs, c.code},
                                            sealed.out + "\r\n" + c.note);
    EXPECT_EQ(run.exit, c.exit) << c.note << ": " << run.err.toStdString();
    if (c.exit == 0) {
      EXPECT_EQ(run.out, "Meet me at six") << c.note;
    } else {
      EXPECT_TRUE(run.out.isEmpty()) << c.note;
      EXPECT_TRUE(run.err.startsWith(c.refusal)) << c.note << ": " << run.err.toStdString();
    }
  }
}

TEST(CliCode, WritesACodeAndItsStrengthApart) {
  const test::TRun run = test::RunProgram(QStringLiteral(LUMETRA_CLI), {u"code"_qs});
  ASSERT_EQ(run.exit, 0) << run.err.toStdString();
  static const QRegularExpression shape(u"^([2-9a-hjkmnp-z]{4} ){4}[2-9a-hjkmnp-z]{4}\n$"_qs);
  EXPECT_TRUE(shape.match(QString::fromUtf8(run.out)).hasMatch()) << run.out.toStdString();
  EXPECT_TRUE(run.err.contains("99 бит")) << run.err.toStdString();
  EXPECT_TRUE(test::SpeaksWithOneVoice(run.err));
  const test::TRun other = test::RunProgram(QStringLiteral(LUMETRA_CLI), {u"code"_qs});
  EXPECT_NE(other.out, run.out);
}

TEST(CliCode, AFileIsNeverReplacedWithoutForce) {
  test::TTempFolder dir;
  const QString file = dir.Put(u"code.txt"_qs, "прежний код\n");
  test::TRun run = test::RunProgram(QStringLiteral(LUMETRA_CLI), {u"code"_qs, u"-o"_qs, file});
  EXPECT_EQ(run.exit, 2);
  EXPECT_EQ(test::Contents(file), "прежний код\n");
  run = test::RunProgram(QStringLiteral(LUMETRA_CLI), {u"code"_qs, u"-o"_qs, file, u"--force"_qs});
  ASSERT_EQ(run.exit, 0) << run.err.toStdString();
  EXPECT_EQ(test::Contents(file).size(), 25);
  EXPECT_TRUE(run.out.isEmpty());  // the code went to the file alone
  // And the code it wrote is one every command reads, spaces and line break included.
  const QString text = dir.Put(u"text.txt"_qs, "x");
  const test::TRun sealed = test::RunProgram(QStringLiteral(LUMETRA_CLI),
                                             {u"encrypt"_qs, u"--strong"_qs, u"--code-file"_qs, file, text});
  ASSERT_EQ(sealed.exit, 0) << sealed.err.toStdString();
}

// A code is a secret: the file `code` creates is for its owner alone, whatever
// the umask lets other files be; a file --force replaces keeps the
// permissions its owner gave it.
TEST(CliCode, ANewCodeFileIsForItsOwnerAlone) {
  test::TTempFolder dir;
  struct TUmask {
    mode_t saved = ::umask(022);
    ~TUmask() { ::umask(saved); }
  } umask022;
  struct TCase {
    const char* name;
    QStringList extra;
    int existingMode;  // 0: no file of that name before
    int expectedMode;
  };
  const TCase cases[] = {
      {"new.txt", {}, 0, 0600},
      {"forced-new.txt", {u"--force"_qs}, 0, 0600},
      {"forced-existing.txt", {u"--force"_qs}, 0640, 0640},
  };
  for (const TCase& c : cases) {
    const QString file = dir.Path(QString::fromUtf8(c.name));
    if (c.existingMode != 0) {
      dir.Put(QString::fromUtf8(c.name), "old\n");
      ASSERT_EQ(::chmod(file.toLocal8Bit().constData(), c.existingMode), 0);
    }
    const test::TRun run = test::RunProgram(QStringLiteral(LUMETRA_CLI), QStringList{u"code"_qs, u"-o"_qs, file} + c.extra);
    ASSERT_EQ(run.exit, 0) << c.name << ": " << run.err.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &info), 0) << c.name;
    EXPECT_EQ(info.st_mode & 0777, static_cast<mode_t>(c.expectedMode)) << c.name;
    EXPECT_EQ(test::Contents(file).size(), 25) << c.name;
  }
}

TEST(CliCode, TakesNoInputAndNoCipherOption) {
  for (const QStringList& args : {QStringList{u"code"_qs, u"input.txt"_qs}, QStringList{u"code"_qs, u"--strong"_qs},
                                  QStringList{u"code"_qs, u"--code-file"_qs, u"c.txt"_qs}}) {
    const test::TRun run = test::RunProgram(QStringLiteral(LUMETRA_CLI), args);
    EXPECT_EQ(run.exit, 2) << args.join(u' ').toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(test::SpeaksWithOneVoice(run.err)) << run.err.toStdString();
  }
}

}  // namespace
}  // namespace lumetra
