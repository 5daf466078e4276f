// lumetra-cli's command line: the forms it takes, the forms it refuses, its
// help and its manual page.
#include <QRegularExpression>
#include <QSet>

#include "tests/cli/cli_fixture.h"

namespace lumetra {
namespace {

using Cli = test::CliFixture;
using test::SpeaksWithOneVoice;

// Help and version take precedence over the rest of the command: `encrypt --help` names neither a
// code nor an input and still ends with status 0.
TEST_F(Cli, UsageFormsThatWork) {
  const QString in = Put(u"in.txt"_qs, "text");
  const QString code = Code();
  struct Case {
    const char* name;
    QStringList args;
    QByteArray out;  // the start of standard output
  };
  const Case cases[] = {
      {"help", {u"--help"_qs}, "Использование:\n"},
      {"helpShort", {u"-h"_qs}, "Использование:\n"},
      {"helpWord", {u"help"_qs}, "Использование:\n"},
      {"helpOnEncrypt", {u"encrypt"_qs, u"--help"_qs}, "Использование: lumetra-cli encrypt "},
      {"helpBeforeCommand", {u"-h"_qs, u"decrypt"_qs}, "Использование: lumetra-cli decrypt "},
      {"helpWordOnDecrypt", {u"help"_qs, u"decrypt"_qs}, "Использование: lumetra-cli decrypt "},
      {"version", {u"--version"_qs}, "lumetra-cli 1"},
      {"versionShort", {u"-V"_qs}, "lumetra-cli 1"},
      {"versionAfterCommand", {u"decrypt"_qs, u"-V"_qs}, "lumetra-cli 1"},
      {"optionsFirst", {u"--lines"_qs, u"--code-file"_qs, code, u"encrypt"_qs, in}, "\r\n"},
      {"joinedValue", {u"encrypt"_qs, u"--code-file="_qs + code, in}, "\r\n"},
      {"outputLong", {u"encrypt"_qs, u"--code-file"_qs, code, u"--output="_qs + Path(u"out1.txt"_qs), in}, ""},
      {"outputShortJoined", {u"encrypt"_qs, u"--code-file"_qs, code, u"-o"_qs + Path(u"out2.txt"_qs), in}, ""},
      {"outputDash", {u"encrypt"_qs, u"--code-file"_qs, code, u"-o"_qs, u"-"_qs, in}, "\r\n"},
  };
  for (const auto& c : cases) {
    const auto run = Run(c.args);
    EXPECT_EQ(run.exit, 0) << c.name << ": " << run.err.toStdString();
    // Only the start is compared, and an empty `out` accepts any output. The outputLong and
    // outputShortJoined rows therefore say nothing here about where the result went; the files
    // read after the loop do that.
    EXPECT_TRUE(run.out.startsWith(c.out)) << c.name << ": " << run.out.left(80).toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << c.name << ": " << run.err.toStdString();
  }
  // The two --output rows write these files, so the checks must follow the loop. Encrypted text
  // begins with a line break, as in the rows that print it.
  EXPECT_TRUE(Contents(Path(u"out1.txt"_qs)).startsWith("\r\n"));
  EXPECT_TRUE(Contents(Path(u"out2.txt"_qs)).startsWith("\r\n"));
}

// Some of these faults show in the arguments alone. The closedDescriptor and writeOnlyDescriptor
// rows give well-formed numbers and fail when the code is read from them, yet with the same status
// 2.
TEST_F(Cli, UsageFormsRefusedWithStatusTwoAndOneVoice) {
  const QString in = Put(u"in.txt"_qs, "text");
  const QString code = Code();
  struct Case {
    const char* name;
    QStringList args;
    QByteArray err;  // the start of standard error
  };
  const Case cases[] = {
      {"noCommand", {}, "lumetra-cli: Не указана команда"},
      {"unknownCommand", {u"frob"_qs}, "lumetra-cli: Неизвестная команда «frob»"},
      {"helpOnUnknown", {u"help"_qs, u"frob"_qs}, "lumetra-cli: Неизвестная команда «frob»"},
      {"unknownOption", {u"encrypt"_qs, u"--frobnicate"_qs}, "lumetra-cli: Неизвестный параметр «--frobnicate»"},
      {"unknownShort", {u"-x"_qs, u"encrypt"_qs}, "lumetra-cli: Неизвестный параметр «-x»"},
      // A name in another alphabet is named whole, never by its first byte.
      {"dashedName",
       {u"encrypt"_qs, u"-текст с пробелом.txt"_qs},
       "lumetra-cli: Неизвестный параметр «-текст с пробелом.txt».\nlumetra-cli: подсказка: имя файла, которое "
       "начинается с «-», ставьте после «--», например lumetra-cli encrypt -- -файл.txt.\n"},
      {"linesOnDecrypt",
       {u"decrypt"_qs, u"--lines"_qs},
       "lumetra-cli: Параметр --lines не относится к команде decrypt"},
      {"utf16OnEncrypt",
       {u"--utf16"_qs, u"encrypt"_qs},
       "lumetra-cli: Параметр --utf16 не относится к команде encrypt"},
      {"lfOnEncrypt", {u"encrypt"_qs, u"--lf"_qs}, "lumetra-cli: Параметр --lf не относится к команде encrypt"},
      {"missingValue", {u"encrypt"_qs, u"--code-file"_qs}, "lumetra-cli: Параметру --code-file нужно значение"},
      {"missingShortValue", {u"encrypt"_qs, u"-o"_qs}, "lumetra-cli: Параметру --output нужно значение"},
      {"emptyOutput", {u"encrypt"_qs, u"-o"_qs, u""_qs}, "lumetra-cli: Параметру --output нужно имя файла"},
      {"emptyLongOutput", {u"encrypt"_qs, u"--output="_qs}, "lumetra-cli: Параметру --output нужно имя файла"},
      {"valueOnSwitch", {u"encrypt"_qs, u"--force=yes"_qs}, "lumetra-cli: Параметр --force не принимает значения"},
      {"twoInputs", {u"encrypt"_qs, in, in}, "lumetra-cli: Можно указать только один входной файл"},
      {"notADescriptor", {u"encrypt"_qs, u"--code-fd=three"_qs}, "lumetra-cli: --code-fd ждёт номер"},
      {"negativeDescriptor", {u"encrypt"_qs, u"--code-fd"_qs, u"-1"_qs}, "lumetra-cli: --code-fd ждёт номер"},
      {"twoCodeSources",
       {u"encrypt"_qs, u"--code-file"_qs, code, u"--code-fd=3"_qs},
       "lumetra-cli: Код берётся из одного"},
      {"closedDescriptor",
       {u"encrypt"_qs, u"--code-fd=250"_qs, in},
       "lumetra-cli: Не удаётся прочитать код из дескриптора 250"},
      {"writeOnlyDescriptor",
       {u"encrypt"_qs, u"--code-fd=1"_qs, in},
       "lumetra-cli: Не удаётся прочитать код из дескриптора 1"},
      {"codeAndTextOnStdin", {u"encrypt"_qs, u"--code-fd=0"_qs}, "lumetra-cli: Код и текст не могут оба"},
  };
  for (const auto& c : cases) {
    // Rows without an input file find "text" on standard input, so a missing input cannot be the
    // cause of the refusal. In codeAndTextOnStdin that one stream is claimed twice, by --code-fd=0
    // and by the text.
    const auto run = Run(c.args, "text");
    EXPECT_EQ(run.exit, 2) << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(c.err)) << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(SpeaksWithOneVoice(run.err)) << c.name;
    EXPECT_TRUE(run.out.isEmpty()) << c.name;
  }
}

// The word zorro7 plays the code that must not come back in an error message. The third form puts
// an empty --code= beside a --code-file: even then the run is refused, not carried out with the
// file.
TEST_F(Cli, ACodeOnTheCommandLineIsRefusedAndNotRepeated) {
  const QString in = Put(u"in.txt"_qs, "text");
  const QStringList forms[] = {
      {u"encrypt"_qs, u"--code"_qs, u"zorro7"_qs, in},
      {u"--code=zorro7"_qs, u"encrypt"_qs, in},
      {u"encrypt"_qs, u"--code-file"_qs, Code(), u"--code="_qs, in},
      {u"decrypt"_qs, u"--cod=zorro7"_qs},  // ambiguous for getopt: still not repeated
      {u"encrypt"_qs, u"--frob=zorro7"_qs},
  };
  for (const auto& args : forms) {
    const auto run = Run(args, "text");
    EXPECT_EQ(run.exit, 2) << args.join(u' ').toStdString();
    // The refusals above quote the option they reject, so `--frob=zorro7` may be named as unknown,
    // but without the value after the equals sign.
    EXPECT_FALSE(run.err.contains("zorro7")) << run.err.toStdString();
    EXPECT_TRUE(SpeaksWithOneVoice(run.err));
    EXPECT_TRUE(run.out.isEmpty());
  }
  // Only the first form has its wording fixed; the others are held to the status and to silence
  // about the code.
  EXPECT_TRUE(Run(forms[0]).err.startsWith("lumetra-cli: Код не принимается из командной строки"));
}

// What the manual page must keep up with: every option any help text shows.
QSet<QString> OptionsIn(const QString& text) {
  // The look-behind and look-ahead let only whole options through: in lumetra-cli the `-c` follows
  // a letter and is passed over, and `--code-fd` cannot be cut down to `--code` because a hyphen
  // follows. An equals sign ends a name, so `--output=X` gives `--output`.
  static const QRegularExpression option(u"(?<![\\w-])(--[a-z0-9][a-z0-9-]*|-[a-zA-Z])(?![\\w-])"_qs);
  QSet<QString> found;
  for (const auto& match : option.globalMatch(text)) found << match.captured(1);
  return found;
}

// The check goes one way: each option from the help must be in the page, but an option that only
// the page mentions passes.
TEST_F(Cli, HelpFitsATerminalAndTheManualPageKeepsUp) {
  QFile page(QStringLiteral(LUMETRA_MAN_PAGE));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  // roff writes a hyphen as "\-" and switches fonts with "\fB".."\fR".
  QString man = QString::fromUtf8(page.readAll());
  // Both steps must come before OptionsIn. `\fB\-\-help\fR` becomes `--help`; with the font switch
  // left in, the B before the hyphens would count as a word character and the option would be
  // passed over.
  man.replace(u"\\-"_qs, u"-"_qs).remove(QRegularExpression(u"\\\\f[BIRP]"_qs));

  QSet<QString> shown;
  for (const QStringList& args : {QStringList{u"--help"_qs}, {u"encrypt"_qs, u"-h"_qs}, {u"decrypt"_qs, u"-h"_qs}}) {
    const auto run = Run(args);
    ASSERT_EQ(run.exit, 0);
    shown += OptionsIn(QString::fromUtf8(run.out));
    // Lines are measured after decoding, in UTF-16 units, since a Cyrillic letter takes two bytes
    // in UTF-8 and would count double.
    for (const QString& line : QString::fromUtf8(run.out).split(u'\n'))
      EXPECT_LT(line.size(), 80) << "fits a terminal: " << line.toStdString();
  }
  // An empty set would let the loop below pass without checking anything. One long and one short
  // option prove that both branches of the pattern find something.
  ASSERT_TRUE(shown.contains(u"--code-fd"_qs) && shown.contains(u"-V"_qs)) << "the option pattern still matches";
  // The page is searched for whole options because a plain text search would find `-o` inside
  // `--output`.
  for (const QString& option : shown) EXPECT_TRUE(OptionsIn(man).contains(option)) << option.toStdString();
  for (const char* section : {".SH SYNOPSIS", ".SH OPTIONS", ".SH EXIT STATUS", ".SH FILES", ".SH EXAMPLES"})
    EXPECT_TRUE(man.contains(QString::fromUtf8(section))) << section;
}

}  // namespace
}  // namespace lumetra
