// lumetra-cli's work: files, pipes, codes, refusals.
#include "cipher/cipher.h"
#include "tests/cli/cli_fixture.h"
#include "textfile/textfile.h"

namespace lumetra {
namespace {

using Cli = test::CliFixture;
using test::Line;
using test::RunShell;
using test::SpeaksWithOneVoice;

TEST_F(Cli, RoundTripThroughFiles) {
  const QByteArray text = "Первая строка\r\nsecond line\r\n";
  const QString in = Put(u"in.txt"_qs, text);
  auto run = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), u"-o"_qs, Path(u"digits.txt"_qs), in});
  ASSERT_EQ(run.exit, 0) << run.err.toStdString();
  run = Run({u"decrypt"_qs, u"--code-file"_qs, Code(), u"-o"_qs, Path(u"back.txt"_qs), Path(u"digits.txt"_qs)});
  ASSERT_EQ(run.exit, 0) << run.err.toStdString();
  EXPECT_EQ(Contents(Path(u"back.txt"_qs)), text);
}

TEST_F(Cli, PipesGiveWhatTheWindowShows) {
  const QString text = u"a\r\nb, ЖЖЖ — по строкам"_qs;
  for (bool lines : {false, true}) {
    QStringList args{u"encrypt"_qs, u"--code-file"_qs, Code()};
    if (lines) args << u"--lines"_qs;
    const auto run = Run(args, text.toUtf8());
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    TCodeKey key;
    ASSERT_EQ(BuildCodeKey(u"тайный код", key), TDerivation::Derived);
    EXPECT_EQ(run.out.toStdString(), EncryptText(text.toStdU16String(), key, lines));

    const auto back = Run({u"decrypt"_qs, u"--code-file"_qs, Code(), u"-"_qs}, run.out);
    ASSERT_EQ(back.exit, 0) << back.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(back.out), text);
  }
}

TEST_F(Cli, RefusalsWithTheirStatusAndMessage) {
  const auto digits = Run({u"encrypt"_qs, u"--code-file"_qs, Code()}, "secret");
  ASSERT_EQ(digits.exit, 0);
  const QByteArray prefix = "lumetra-cli: ";
  struct Case {
    const char* name;
    QStringList args;
    QByteArray input;
    int exit;
    QByteArray err;  // the first line of standard error, or its start when it ends without "\n"
  };
  const Case cases[] = {
      {"noDigits", {u"decrypt"_qs, u"--code-file"_qs, Code()}, "только слова", 1, prefix + Line(MsgNoDigitText)},
      {"sevenDigits", {u"decrypt"_qs, u"--code-file"_qs, Code()}, "1234567", 1, prefix + Line(MsgTooFewDigits)},
      {"nineDigits", {u"decrypt"_qs, u"--code-file"_qs, Code()}, "123456789", 1, prefix + Line(MsgWrongCode)},
      {"wrongCode", {u"decrypt"_qs, u"--code-file"_qs, Code("другой код")}, digits.out, 1, prefix + Line(MsgWrongCode)},
      {"emptyCode", {u"encrypt"_qs, u"--code-file"_qs, Code(" \r\n")}, "text", 1, prefix + Line(MsgNoCode)},
      {"emptyText", {u"encrypt"_qs, u"--code-file"_qs, Code()}, "", 1, prefix + "Нечего шифровать"},
      {"noCodeNoTerminal", {u"encrypt"_qs}, "text", 2, prefix + "Нет кода"},
      {"missingInput", {u"encrypt"_qs, u"--code-file"_qs, Code(), Path(u"nope.txt"_qs)}, "", 2, prefix + "Файл «"},
      {"missingCodeFile", {u"encrypt"_qs, u"--code-file"_qs, Path(u"nope.txt"_qs)}, "text", 2, prefix + "Файл «"},
  };
  for (const auto& c : cases) {
    const auto run = Run(c.args, c.input);
    EXPECT_EQ(run.exit, c.exit) << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(c.err)) << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(SpeaksWithOneVoice(run.err)) << c.name;
    EXPECT_TRUE(run.out.isEmpty()) << c.name;
  }
}

TEST_F(Cli, OutputNeverReplacesAFileWithoutForce) {
  const QString out = Put(u"out.txt"_qs, "keep me");
  auto run = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), u"-o"_qs, out}, "text");
  EXPECT_EQ(run.exit, 2);
  EXPECT_TRUE(run.err.startsWith("lumetra-cli: " + textfile::ExistsMessage().toUtf8()));
  EXPECT_TRUE(run.err.contains("\nlumetra-cli: подсказка: ") && run.err.contains("--force"));
  EXPECT_TRUE(SpeaksWithOneVoice(run.err));
  EXPECT_EQ(Contents(out), QByteArray("keep me"));

  run = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), u"-o"_qs, out, u"--force"_qs}, "text");
  EXPECT_EQ(run.exit, 0);
  EXPECT_TRUE(Contents(out).startsWith("\r\n"));

  const QString in = Put(u"in.txt"_qs, "text");
  run = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), u"-o"_qs, in, u"--force"_qs, in});
  EXPECT_EQ(run.exit, 2);
  EXPECT_EQ(Contents(in), QByteArray("text"));
}

TEST_F(Cli, LoneSurrogateNeedsUtf16Output) {
  const QString text = u"a"_qs + QChar(0xD800) + u"b"_qs;
  const QString in = Put(u"lone.txt"_qs, textfile::EncodeText(text));
  const auto digits = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), in});
  ASSERT_EQ(digits.exit, 0);

  const auto utf8 = Run({u"decrypt"_qs, u"--code-file"_qs, Code()}, digits.out);
  EXPECT_EQ(utf8.exit, 2);
  EXPECT_TRUE(utf8.err.contains("--utf16"));
  EXPECT_TRUE(utf8.out.isEmpty());

  const auto utf16 = Run({u"decrypt"_qs, u"--utf16"_qs, u"--code-file"_qs, Code()}, digits.out);
  EXPECT_EQ(utf16.exit, 0);
  EXPECT_EQ(utf16.out, textfile::EncodeText(text));
}

TEST_F(Cli, VersionNamesTheConstants) {
  const auto run = Run({u"--version"_qs});
  EXPECT_EQ(run.exit, 0);
  EXPECT_TRUE(run.out.contains(QByteArray::fromStdString(ConstantsFingerprint())));
}

TEST_F(Cli, EveryWayOfGivingTheCodeGivesTheSameDigitText) {
  const QString in = Put(u"in.txt"_qs, "письмо");
  const QString code = Code();
  const auto expected = Run({u"encrypt"_qs, u"--code-file"_qs, code, in});
  ASSERT_EQ(expected.exit, 0) << expected.err.toStdString();
  struct Case {
    const char* name;
    QString script;  // "$0" is lumetra-cli
  };
  const Case cases[] = {
      {"codeFileJoined", u"exec \"$0\" encrypt --code-file=%1 %2"_qs.arg(code, in)},
      {"optionBeforeCommand", u"exec \"$0\" --code-file %1 encrypt %2"_qs.arg(code, in)},
      {"descriptor", u"exec \"$0\" encrypt --code-fd 3 %2 3<%1"_qs.arg(code, in)},
      {"descriptorJoined", u"exec \"$0\" encrypt --code-fd=5 %2 5<%1"_qs.arg(code, in)},
      {"pipeAsDescriptor", u"cat %1 | exec \"$0\" encrypt --code-fd 0 %2"_qs.arg(code, in)},
      {"inputAfterDashDash", u"exec \"$0\" encrypt --code-fd 3 -- %2 3<%1"_qs.arg(code, in)},
  };
  for (const auto& c : cases) {
    const auto run = RunShell(c.script);
    EXPECT_EQ(run.exit, 0) << c.name << ": " << run.err.toStdString();
    EXPECT_EQ(run.out, expected.out) << c.name;
  }
}

TEST_F(Cli, LfOutputGivesALinuxTextFileBackByteForByte) {
  struct Case {
    const char* name;
    QByteArray file, back;
  };
  const Case cases[] = {
      {"linuxFile", "Первая строка\nвторая\n\nlast line\n", "Первая строка\nвторая\n\nlast line\n"},
      {"noFinalNewline", "a\nb", "a\nb\n"},
      {"windowsFile", "a\r\nb\r\n", "a\nb\n"},
      {"oneLine", "x", "x\n"},
  };
  for (const auto& c : cases) {
    const QString in = Put(u"in.txt"_qs, c.file);
    QFile::remove(Path(u"digits.txt"_qs));
    auto run = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), in, u"-o"_qs, Path(u"digits.txt"_qs)});
    ASSERT_EQ(run.exit, 0) << c.name << ": " << run.err.toStdString();
    run = Run({u"--lf"_qs, u"decrypt"_qs, u"--code-file"_qs, Code(), Path(u"digits.txt"_qs)});
    ASSERT_EQ(run.exit, 0) << c.name << ": " << run.err.toStdString();
    EXPECT_EQ(run.out, c.back) << c.name;
  }
  // The same line breaks in UTF-16, where every unit is kept.
  const auto digits = Run({u"encrypt"_qs, u"--code-file"_qs, Code()}, "a\nb\n");
  const auto utf16 = Run({u"decrypt"_qs, u"--lf"_qs, u"--utf16"_qs, u"--code-file"_qs, Code()}, digits.out);
  EXPECT_EQ(utf16.out, textfile::EncodeText(u"a\nb\n"_qs));
}

}  // namespace
}  // namespace lumetra
