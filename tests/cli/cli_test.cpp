// lumetra-cli through its real executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "cipher/cipher.h"
#include "textfile/textfile.h"

namespace lumetra {
namespace {

struct TRun {
  int exit = -1;
  QByteArray out, err;
};

class Cli : public ::testing::Test {
 protected:
  QTemporaryDir dir;

  QString Path(const QString& name) const { return dir.filePath(name); }

  QString Put(const QString& name, const QByteArray& bytes) const {
    QFile f(Path(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return Path(name);
  }

  static QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  static TRun Run(const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    // No controlling terminal, as under a script or CI: the code cannot be asked for.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(QStringLiteral(LUMETRA_CLI), args);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
  }

  // One file per distinct code, so that codes set up together do not overwrite each other.
  QString Code(const QByteArray& code = "тайный код") const {
    return Put(u"code-%1.txt"_qs.arg(QString::fromLatin1(code.toHex())), code);
  }
};

QByteArray Line(std::string_view message) {
  return QByteArray(message.data(), static_cast<qsizetype>(message.size())) + "\n";
}

TEST_F(Cli, RoundTripThroughFiles) {
  const QByteArray text = "Первая строка\r\nsecond line\r\n";
  const QString in = Put(u"in.txt"_qs, text);
  TRun run = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), u"-o"_qs, Path(u"digits.txt"_qs), in});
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
    const TRun run = Run(args, text.toUtf8());
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    TCodeKey key;
    ASSERT_EQ(BuildCodeKey(u"тайный код", key), TDerivation::Derived);
    EXPECT_EQ(run.out.toStdString(), EncryptText(text.toStdU16String(), key, lines));

    const TRun back = Run({u"decrypt"_qs, u"--code-file"_qs, Code(), u"-"_qs}, run.out);
    ASSERT_EQ(back.exit, 0) << back.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(back.out), text);
  }
}

TEST_F(Cli, RefusalsWithTheirStatusAndMessage) {
  const TRun digits = Run({u"encrypt"_qs, u"--code-file"_qs, Code()}, "secret");
  ASSERT_EQ(digits.exit, 0);
  struct Case {
    const char* name;
    QStringList args;
    QByteArray input;
    int exit;
    QByteArray err;  // whole standard error, or its start when it ends without "\n"
    bool hint = false;  // a second line suggests what went wrong with the digits
  };
  const Case cases[] = {
      {"noDigits", {u"decrypt"_qs, u"--code-file"_qs, Code()}, "только слова", 1, Line(MsgNoDigitText)},
      {"sevenDigits", {u"decrypt"_qs, u"--code-file"_qs, Code()}, "1234567", 1, Line(MsgTooFewDigits), true},
      {"nineDigits", {u"decrypt"_qs, u"--code-file"_qs, Code()}, "123456789", 1, Line(MsgWrongCode), true},
      {"wrongCode", {u"decrypt"_qs, u"--code-file"_qs, Code("другой код")}, digits.out, 1, Line(MsgWrongCode), true},
      {"emptyCode", {u"encrypt"_qs, u"--code-file"_qs, Code(" \r\n")}, "text", 1, Line(MsgNoCode)},
      {"emptyText", {u"encrypt"_qs, u"--code-file"_qs, Code()}, "", 1, "nothing to encrypt"},
      {"noCodeNoTerminal", {u"encrypt"_qs}, "text", 2, "no code"},
      {"codeOnCommandLine", {u"encrypt"_qs, u"--code"_qs, u"x"_qs}, "text", 2, "lumetra-cli: the code is not taken"},
      {"unknownOption", {u"encrypt"_qs, u"--frobnicate"_qs}, "text", 2, "lumetra-cli: unknown option"},
      {"missingInput", {u"encrypt"_qs, u"--code-file"_qs, Code(), Path(u"nope.txt"_qs)}, "", 2, "Файл «"},
  };
  for (const auto& c : cases) {
    const TRun run = Run(c.args, c.input);
    EXPECT_EQ(run.exit, c.exit) << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(c.err)) << c.name << ": " << run.err.toStdString();
    EXPECT_EQ(run.err.count('\n'), c.hint ? 2 : 1) << c.name << ": errors are one line, and a hint";
    if (c.hint) {
      EXPECT_TRUE(run.err.split('\n')[1].startsWith("подсказка: ")) << c.name;
    }
    EXPECT_TRUE(run.out.isEmpty()) << c.name;
  }
}

// Groups and check letters with every way in and out: the digits are those of
// the plain layout, and the text comes back from a pipe and from a file.
TEST_F(Cli, GroupedCheckedDigitTextsRoundTrip) {
  const QString text = u"Встречаемся в четверг у старого моста, в семь вечера.\r\nВозьми зонт."_qs;
  TCodeKey key;
  ASSERT_EQ(BuildCodeKey(u"тайный код", key), TDerivation::Derived);
  const std::string body = EncryptBody(text.toStdU16String(), key);
  struct Case {
    QStringList options;
    TLayoutOptions layout;
  };
  const Case cases[] = {
      {{u"--groups"_qs}, {false, true, false}},
      {{u"--groups"_qs, u"--lines"_qs}, {true, true, false}},
      {{u"--check"_qs}, {false, false, true}},
      {{u"--check"_qs, u"--groups"_qs, u"--lines"_qs}, {true, true, true}},
  };
  for (const auto& c : cases) {
    const TRun run = Run(QStringList{u"encrypt"_qs, u"--code-file"_qs, Code()} + c.options, text.toUtf8());
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), LayoutDigitText(body, c.layout));
    EXPECT_EQ(ExtractDigits(QString::fromLatin1(run.out).toStdU16String()), body);

    const TRun piped = Run({u"decrypt"_qs, u"--code-file"_qs, Code()}, run.out);
    ASSERT_EQ(piped.exit, 0) << piped.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(piped.out), text);
    EXPECT_TRUE(piped.err.isEmpty());
    // The same text saved by the window: UTF-16 with a mark, words around it.
    const QString saved = Put(u"saved.txt"_qs, textfile::EncodeText(u"Цифры для Анны:"_qs + QString::fromLatin1(run.out) +
                                                                       u"\r\nконец"_qs));
    const TRun fromFile = Run({u"decrypt"_qs, u"--code-file"_qs, Code(), saved});
    ASSERT_EQ(fromFile.exit, 0) << fromFile.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(fromFile.out), text);
  }
}

TEST_F(Cli, DamagedCheckedLinesAreNamedAndNothingIsDecrypted) {
  const TRun run = Run({u"encrypt"_qs, u"--check"_qs, u"--groups"_qs, u"--code-file"_qs, Code()},
                       QByteArray("Встречаемся в четверг у старого моста, в семь вечера."));
  ASSERT_EQ(run.exit, 0);
  QList<QByteArray> lines = run.out.split('\n');
  ASSERT_GE(lines.size(), 7);
  // Line 3 loses a digit, line 6 has two neighbours swapped: "12" becomes "21".
  lines[2].remove(0, 1);
  qsizetype at = 0;
  while (lines[5][at] == ' ' || lines[5][at + 1] == ' ' || lines[5][at] == lines[5][at + 1]) ++at;
  std::swap(lines[5].data()[at], lines[5].data()[at + 1]);
  for (const QByteArray& damaged : {lines.join('\n'), textfile::EncodeText(QString::fromLatin1(lines.join('\n')))}) {
    const TRun refused = Run({u"decrypt"_qs, u"--code-file"_qs, Code(), Put(u"damaged.txt"_qs, damaged)});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(refused.err, Line(CheckFailureMessage({3, 6})));
  }
  // Without check letters the same kind of damage only gets the hint.
  const TRun plain = Run({u"encrypt"_qs, u"--lines"_qs, u"--code-file"_qs, Code()}, QByteArray("Встречаемся в четверг"));
  QByteArray cut = plain.out;
  cut.remove(cut.indexOf('1'), 1);
  const TRun hinted = Run({u"decrypt"_qs, u"--code-file"_qs, Code()}, cut);
  EXPECT_EQ(hinted.exit, 1);
  const QList<QByteArray> said = hinted.err.split('\n');
  ASSERT_EQ(said.size(), 3);
  EXPECT_EQ(said[0], Line(MsgWrongCode).chopped(1));
  EXPECT_TRUE(said[1].startsWith("подсказка: ") && said[1].contains("--check")) << said[1].toStdString();
}

TEST_F(Cli, OutputNeverReplacesAFileWithoutForce) {
  const QString out = Put(u"out.txt"_qs, "keep me");
  TRun run = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), u"-o"_qs, out}, "text");
  EXPECT_EQ(run.exit, 2);
  EXPECT_TRUE(run.err.startsWith(textfile::ExistsMessage().toUtf8()));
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
  const TRun digits = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), in});
  ASSERT_EQ(digits.exit, 0);

  const TRun utf8 = Run({u"decrypt"_qs, u"--code-file"_qs, Code()}, digits.out);
  EXPECT_EQ(utf8.exit, 2);
  EXPECT_TRUE(utf8.err.contains("--utf16"));
  EXPECT_TRUE(utf8.out.isEmpty());

  const TRun utf16 = Run({u"decrypt"_qs, u"--utf16"_qs, u"--code-file"_qs, Code()}, digits.out);
  EXPECT_EQ(utf16.exit, 0);
  EXPECT_EQ(utf16.out, textfile::EncodeText(text));
}

TEST_F(Cli, VersionNamesTheConstants) {
  const TRun run = Run({u"--version"_qs});
  EXPECT_EQ(run.exit, 0);
  EXPECT_TRUE(run.out.contains(QByteArray::fromStdString(ConstantsFingerprint())));
}

}  // namespace
}  // namespace lumetra
