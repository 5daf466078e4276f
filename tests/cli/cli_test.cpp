// lumetra-cli's work: files, pipes, codes, refusals.
#include "cipher/cipher.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/qt_text.h"
#include "tests/support/sentences.h"

namespace lumetra {
namespace {

using Cli = test::CliFixture;
using test::Line;
using test::MsgNoCode;
using test::MsgNoDigitText;
using test::MsgTooFewDigits;
using test::MsgWrongCode;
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
    bool hint = false;  // a second line says the digits may be damaged
  };
  const Case cases[] = {
      {"noDigits", {u"decrypt"_qs, u"--code-file"_qs, Code()}, "только слова", 1, prefix + Line(MsgNoDigitText)},
      {"sevenDigits", {u"decrypt"_qs, u"--code-file"_qs, Code()}, "1234567", 1, prefix + Line(MsgTooFewDigits), true},
      {"nineDigits", {u"decrypt"_qs, u"--code-file"_qs, Code()}, "123456789", 1, prefix + Line(MsgWrongCode), true},
      {"wrongCode",
       {u"decrypt"_qs, u"--code-file"_qs, Code("другой код")},
       digits.out,
       1,
       prefix + Line(MsgWrongCode),
       true},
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
    const QList<QByteArray> lines = run.err.split('\n');
    EXPECT_EQ(lines.size() == 3 && lines[1].startsWith(prefix + "подсказка: возможно, цифра пропущена") &&
                  lines[1].contains("--check"),
              c.hint)
        << c.name << ": " << run.err.toStdString();
  }
}

// Every message names what was read as it is: standard input and a
// descriptor are not files, and every reason is said in Russian.
TEST_F(Cli, MessagesNameStreamsAndFilesAsTheyAre) {
  const QString big = Path(u"big.txt"_qs);
  {
    QFile file(big);  // sparse: no disk space taken
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(core::MaxFileBytes + 1));
  }
  QDir(folder.FolderPath()).mkdir(u"folder"_qs);
  const QString in = Put(u"in.txt"_qs, "text");
  const QString q = u"'"_qs;
  const QString code = q + Code() + q, bigArg = q + big + q, folderArg = q + Path(u"folder"_qs) + q,
                inArg = q + in + q;
  const QString exists = q + Put(u"exists.txt"_qs, "old") + q;
  const QString odd = Put(u"odd.txt"_qs, QByteArray("\xFE\xFF\0" "1\0" "2\0", 7));
  const QString link = Path(u"link.txt"_qs);
  ASSERT_TRUE(QFile::link(Path(u"nowhere.txt"_qs), link));
  const QByteArray prefix = "lumetra-cli: ";
  struct Case {
    const char* name;
    QString script;  // "$0" is lumetra-cli
    QByteArray input;
    QByteArray err;  // the start of standard error
  };
  const Case cases[] = {
      {"standard input too big", u"\"$0\" encrypt --code-file %1 <%2"_qs.arg(code, bigArg), {},
       prefix + "Слишком много данных: стандартный ввод даёт больше 256 МБ.\n"},
      {"descriptor too big", u"\"$0\" encrypt --code-fd 3 %1 3<%2"_qs.arg(inArg, bigArg), {},
       prefix + "Слишком много данных: дескриптор 3 даёт больше 256 МБ.\n"},
      {"file too big", u"\"$0\" encrypt --code-file %1 %2"_qs.arg(code, bigArg), {},
       prefix + "Файл «" + QFile::encodeName(big) + "» слишком большой: больше 256 МБ.\n"},
      {"standard input is a folder", u"\"$0\" encrypt --code-file %1 <%2"_qs.arg(code, folderArg), {},
       prefix + "Стандартный ввод — это папка, а не файл.\n"},
      {"descriptor is a folder", u"\"$0\" encrypt --code-fd 3 %1 3<%2"_qs.arg(inArg, folderArg), {},
       prefix + "Дескриптор 3 — это папка, а не файл.\n"},
      {"standard input closed", u"\"$0\" encrypt --code-file %1 <&-"_qs.arg(code), {},
       prefix + "Не удаётся прочитать стандартный ввод: дескриптор закрыт или открыт не для этого.\n"},
      {"standard output closed", u"\"$0\" encrypt --code-file %1 %2 >&-"_qs.arg(code, inArg), {},
       prefix + "Не удаётся записать в стандартный вывод: дескриптор закрыт или открыт не для этого.\n"},
      // Help and version are output too: lost, they are no success.
      {"help to a full disk", u"\"$0\" --help >/dev/full"_qs, {},
       prefix + "Не удаётся записать в стандартный вывод: на диске нет места.\n"},
      {"version to a closed output", u"\"$0\" --version >&-"_qs, {},
       prefix + "Не удаётся записать в стандартный вывод: дескриптор закрыт или открыт не для этого.\n"},
      {"zero on standard input", u"\"$0\" encrypt --code-file %1"_qs.arg(code), QByteArray("abc\0def", 7),
       prefix + "Это не текст: стандартный ввод содержит символ U+0000 (байт 3), а после него ещё текст.\n"},
      // UTF-16 with an odd number of bytes: the last one is half a unit, in a file, a pipe and a code.
      {"half a unit on standard input", u"\"$0\" encrypt --code-file %1"_qs.arg(code), QByteArray("\xFF\xFEh\0i", 5),
       prefix + "Это не текст: стандартный ввод записан в UTF-16, а последний байт (байт 4) — половина знака; знак, "
                "который он начинал, потерян.\n"},
      {"half a unit in a big-endian file", u"\"$0\" decrypt --code-file %1 %2"_qs.arg(code, q + odd + q), {},
       prefix + "Это не текст: «" + QFile::encodeName(odd) + "» записан в UTF-16, а последний байт (байт 6) — половина "
                "знака; знак, который он начинал, потерян.\n"},
      {"half a unit in the code", u"\"$0\" encrypt --code-file %1 %2"_qs.arg(q + odd + q, inArg), {},
       prefix + "Это не текст: «" + QFile::encodeName(odd) + "» записан в UTF-16, а последний байт (байт 6) — половина "
                "знака; знак, который он начинал, потерян.\n"},
      // The window's own words, two spaces and all.
      {"output exists", u"\"$0\" encrypt --code-file %1 -o %2 %3"_qs.arg(code, exists, inArg), {},
       prefix + "Файл с таким именем  уже существует. Замените имя файла\n"},
      // Names that --force would not replace either: no hint to add it.
      {"output is a folder", u"\"$0\" encrypt --code-file %1 -o %2 %3"_qs.arg(code, folderArg, inArg), {},
       prefix + "Не удаётся записать файл «" + QFile::encodeName(Path(u"folder"_qs)) + "»: это папка.\n"},
      {"output is a symbolic link", u"\"$0\" encrypt --code-file %1 -o '%2' %3"_qs.arg(code, link, inArg), {},
       prefix + "Файл «" + QFile::encodeName(link) +
           "» — символьная ссылка: ни она, ни файл, на который она указывает, не заменяются.\n" + prefix +
           "подсказка: укажите в -o другое имя или сам файл, на который она указывает.\n"},
  };
  for (const auto& c : cases) {
    const auto run = RunShell(c.script, c.input);
    EXPECT_EQ(run.exit, 2) << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(c.err)) << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(SpeaksWithOneVoice(run.err)) << c.name;
    EXPECT_TRUE(run.out.isEmpty()) << c.name;
  }
}

// A name is bytes on Linux: one written in windows-1251 (or any encoding)
// opens as it is, input, code and output alike, and a message shows it with
// a mark where a byte is not UTF-8.
TEST_F(Cli, NamesThatAreNotUtf8OpenAsTheyAre) {
  const QString dir = u"'"_qs + folder.FolderPath() + u"'"_qs;
  const auto run = RunShell(
      u"cd %1 && printf 'код' > \"$(printf 'код\\352.txt')\" && printf 'Привет' > \"$(printf 'текст\\362.txt')\" && "
      u"\"$0\" encrypt --code-file \"$(printf 'код\\352.txt')\" -o \"$(printf 'цифры\\366.txt')\" "
      u"\"$(printf 'текст\\362.txt')\" && "
      u"\"$0\" decrypt --code-file \"$(printf 'код\\352.txt')\" \"$(printf 'цифры\\366.txt')\""_qs.arg(dir));
  EXPECT_EQ(run.exit, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "Привет");
  const auto missing = RunShell(u"cd %1 && \"$0\" encrypt --code-file \"$(printf 'нет\\352.txt')\" -"_qs.arg(dir),
                                "text");
  EXPECT_EQ(missing.exit, 2);
  EXPECT_EQ(missing.err, "lumetra-cli: Файл «нет\xEF\xBF\xBD.txt» не найден.\n");
}

// A word that is not UTF-8, shown in a message, gets the same mark as a name:
// standard error stays UTF-8 for the terminal and for whatever reads it.
TEST_F(Cli, WordsThatAreNotUtf8AreShownWithAMark) {
  const QByteArray prefix = "lumetra-cli: ", mark = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    QString script;  // "$0" is lumetra-cli
    QByteArray firstLine;
  };
  const Case cases[] = {
      {"command", u"\"$0\" \"$(printf 'шифр\\377')\""_qs, "Неизвестная команда «шифр" + mark + "»"},
      {"long option", u"\"$0\" encrypt \"$(printf -- '--x\\377')\""_qs, "Неизвестный параметр «--x" + mark + "»."},
      {"dashed name", u"\"$0\" encrypt \"$(printf -- '-\\320')\""_qs, "Неизвестный параметр «-" + mark + "»."},
      {"second input", u"\"$0\" encrypt a \"$(printf 'b\\377')\""_qs,
       "Можно указать только один входной файл, а «b" + mark + "» — лишний."},
      {"descriptor", u"\"$0\" encrypt --code-fd \"$(printf '3\\377')\""_qs,
       "--code-fd ждёт номер открытого файлового дескриптора, а не «3" + mark + "»."},
  };
  for (const auto& c : cases) {
    const auto run = RunShell(c.script);
    EXPECT_EQ(run.exit, 2) << c.name;
    EXPECT_TRUE(run.err.startsWith(prefix + c.firstLine)) << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.err).toUtf8() == run.err) << c.name << ": not UTF-8";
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
    const auto run = Run(QStringList{u"encrypt"_qs, u"--code-file"_qs, Code()} + c.options, text.toUtf8());
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), LayoutDigitText(body, c.layout));
    EXPECT_EQ(ExtractDigits(QString::fromLatin1(run.out).toStdU16String()), body);

    const auto piped = Run({u"decrypt"_qs, u"--code-file"_qs, Code()}, run.out);
    ASSERT_EQ(piped.exit, 0) << piped.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(piped.out), text);
    EXPECT_TRUE(piped.err.isEmpty());
    // The same text saved by the window: UTF-16 with a mark, words around it.
    const QString saved = Put(
        u"saved.txt"_qs, test::EncodeText(u"Цифры для Анны:"_qs + QString::fromLatin1(run.out) + u"\r\nконец"_qs));
    const auto fromFile = Run({u"decrypt"_qs, u"--code-file"_qs, Code(), saved});
    ASSERT_EQ(fromFile.exit, 0) << fromFile.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(fromFile.out), text);
  }
}

// Twelve digits whose three bytes all decode: the text comes out (one unit),
// but a count no encryption writes earns a warning and the hint.
TEST_F(Cli, DigitCountNoEncryptionWritesIsWarnedAbout) {
  TCodeKey key;
  ASSERT_EQ(BuildCodeKey(u"тайный код", key), TDerivation::Derived);
  std::string codes(12, '0');
  int j = SelectionStart;
  for (int b = 0; b < 3; ++b) j = EncodeByte(key, static_cast<std::uint8_t>(0x41 + b), j, codes.data() + 4 * b);
  const std::string digits = Scatter(codes, key.Params);
  // --utf16: the mixed unit may be anything, a lone surrogate too.
  const auto run = Run({u"decrypt"_qs, u"--utf16"_qs, u"--code-file"_qs, Code()}, QByteArray::fromStdString(digits));
  EXPECT_EQ(run.exit, 0) << run.err.toStdString();
  EXPECT_EQ(run.out.size(), 4);  // the byte-order mark and one unit
  const QList<QByteArray> lines = run.err.split('\n');
  ASSERT_EQ(lines.size(), 3) << run.err.toStdString();
  EXPECT_TRUE(lines[0].startsWith("lumetra-cli: Цифр 12, а ")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("lumetra-cli: подсказка: ") && lines[1].contains("--check"));
  EXPECT_TRUE(SpeaksWithOneVoice(run.err));
}

TEST_F(Cli, DamagedCheckedLinesAreNamedAndNothingIsDecrypted) {
  const auto run = Run({u"encrypt"_qs, u"--check"_qs, u"--groups"_qs, u"--code-file"_qs, Code()},
                       QByteArray("Встречаемся в четверг у старого моста, в семь вечера."));
  ASSERT_EQ(run.exit, 0);
  QList<QByteArray> lines = run.out.split('\n');
  ASSERT_GE(lines.size(), 7);
  // Line 3 loses a digit, line 6 has two different neighbours swapped.
  lines[2].remove(0, 1);
  qsizetype at = 0;
  while (lines[5][at] == ' ' || lines[5][at + 1] == ' ' || lines[5][at] == lines[5][at + 1]) ++at;
  std::swap(lines[5].data()[at], lines[5].data()[at + 1]);
  const QByteArray damaged = lines.join('\n');
  for (const QByteArray& bytes : {damaged, test::EncodeText(QString::fromLatin1(damaged))}) {
    const auto refused = Run({u"decrypt"_qs, u"--code-file"_qs, Code(), Put(u"damaged.txt"_qs, bytes)});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    const std::string each = "цифры не сходятся с контрольными буквами. Проверьте цифры этой строки.\n";
    EXPECT_EQ(refused.err.toStdString(), "lumetra-cli: Строка 3 (считая первую, пустую строку): " + each +
                                             "lumetra-cli: Строка 6: " + each);
    EXPECT_TRUE(SpeaksWithOneVoice(refused.err));
  }
  // A checked text whose lines all match but whose code is wrong: the hint
  // points at the code, not at the digits.
  const auto wrongCode = Run({u"decrypt"_qs, u"--code-file"_qs, Code("другой код")}, run.out);
  EXPECT_EQ(wrongCode.exit, 1);
  EXPECT_TRUE(wrongCode.err.contains("lumetra-cli: подсказка: контрольные буквы всех строк сходятся"))
      << wrongCode.err.toStdString();
  EXPECT_TRUE(SpeaksWithOneVoice(wrongCode.err));
}

// Digit texts as people write them around the digits, through the real
// program: notes after a plain digit text, headers with dates and phone
// numbers around a checked one, pasted messenger text, Cyrillic letters.
TEST_F(Cli, AnnotatedDigitTextsAsPeopleWriteThem) {
  const QByteArray plainText = "Встречаемся в четверг у моста, в семь.";
  const auto encrypted = [&](const QStringList& layout) {
    const auto run = Run(QStringList{u"encrypt"_qs, u"--code-file"_qs, Code()} + layout, plainText);
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    return run.out.split('\n');  // each line but the last ends in CR
  };
  const QList<QByteArray> plain = encrypted({u"--lines"_qs}), checked = encrypted({u"--groups"_qs, u"--check"_qs});
  ASSERT_EQ(plain.size(), 7);  // blank, five lines of digits, nothing after the last break
  ASSERT_EQ(checked.size(), 7);
  // `note` at the end of line `number` (from 1), before its CR.
  const auto noted = [](QList<QByteArray> lines, int number, const QByteArray& note) {
    lines[number - 1].insert(lines[number - 1].size() - 1, note);
    return lines.join('\n');
  };
  QByteArray cyrillic = checked.join('\n');
  for (const auto& [latin, twin] : {std::pair{"A", "а"}, {"E", "е"}, {"F", "ф"}, {"K", "к"}, {"M", "м"},
                                    {"R", "р"}, {"T", "т"}, {"U", "у"}, {"X", "х"}})
    cyrillic.replace(latin, twin);
  QList<QByteArray> lostLetters = checked;
  lostLetters[3].remove(lostLetters[3].size() - 4, 3);
  lostLetters[3][0] = lostLetters[3][0] == '9' ? '1' : static_cast<char>(lostLetters[3][0] + 1);

  QList<QByteArray> glued = checked;
  glued[4].remove(glued[4].size() - 4, 1);  // the space before the letters
  const QByteArray prefix = "lumetra-cli: ";
  struct Case {
    const char* name;
    QByteArray input;
    int exit;
    QByteArray err;  // standard error starts with it
  };
  const Case cases[] = {
      {"ок after the last line", noted(plain, 6, " ок"), 0, ""},
      {"OK", noted(plain, 6, " OK"), 0, ""},
      {"AM", noted(plain, 6, " AM"), 0, ""},
      {"КТ, lower case", noted(plain, 6, " кт"), 0, ""},
      {"notes on several lines", noted(noted(plain, 6, " ок").split('\n'), 3, " AM") + "Пока!", 0, ""},
      {"a date and a time in the header", "Вот шифровка от 12 марта, звони после 9:" + checked.join('\n'), 0, ""},
      {"pasted from a messenger",
       "Иван, [16.12.2025 12:45]\r\nИван: " + checked.mid(1).join('\n') + "Иван, [16.12.2025 12:47]\r\nок", 0,
       ""},
      {"a phone number after", checked.join('\n') + "Тел. +7 916 123-45-67", 0, ""},
      {"Cyrillic letters", cyrillic, 0, ""},
      // A note holding a digit is a stray digit: plain texts hold none.
      {"a line 10 AM", plain.join('\n') + "10 AM", 1, prefix + Line(MsgWrongCode) + prefix + "подсказка: возможно"},
      {"a line that lost its letters",
       lostLetters.join('\n'),
       1,
       prefix + "Строка 4 (считая первую, пустую строку): нет контрольных букв, хотя у других строк цифр они есть. "
                "Допишите их или проверьте цифры этой строки.\n"},
      {"a note after the letters", noted(checked, 3, " ок, 12:45"), 0, ""},
      {"times before and after", "4 AM\r\n10 AM" + checked.join('\n') + "12 45\r\nв 4 AM", 0, ""},
      {"letters glued to the digits",
       glued.join('\n'),
       1,
       prefix + Line(MsgWrongCode) + prefix +
           "подсказка: цифры строки 5 (считая первую, пустую строку) не учтены: в ней есть не только цифры и "
           "контрольные буквы."},
  };
  for (const auto& c : cases) {
    for (const QByteArray& bytes : {c.input, test::EncodeText(QString::fromUtf8(c.input))}) {
      const auto run = Run({u"decrypt"_qs, u"--code-file"_qs, Code(), Put(u"in.txt"_qs, bytes)});
      EXPECT_EQ(run.exit, c.exit) << c.name << ": " << run.err.toStdString();
      EXPECT_TRUE(run.err.startsWith(c.err)) << c.name << ": " << run.err.toStdString();
      if (c.exit == 0) {
        EXPECT_EQ(run.out, plainText) << c.name;
      } else {
        EXPECT_TRUE(run.out.isEmpty()) << c.name;
      }
      EXPECT_TRUE(run.err.isEmpty() || SpeaksWithOneVoice(run.err)) << c.name;
      EXPECT_FALSE(run.err.contains("контрольные буквы всех строк сходятся")) << c.name;
    }
  }
}

TEST_F(Cli, OutputNeverReplacesAFileWithoutForce) {
  const QString out = Put(u"out.txt"_qs, "keep me");
  auto run = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), u"-o"_qs, out}, "text");
  EXPECT_EQ(run.exit, 2);
  EXPECT_TRUE(run.err.startsWith("lumetra-cli: " + test::ExistsMessage().toUtf8()));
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
  const QString in = Put(u"lone.txt"_qs, test::EncodeText(text));
  const auto digits = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), in});
  ASSERT_EQ(digits.exit, 0);

  const auto utf8 = Run({u"decrypt"_qs, u"--code-file"_qs, Code()}, digits.out);
  EXPECT_EQ(utf8.exit, 2);
  EXPECT_TRUE(utf8.err.contains("--utf16"));
  EXPECT_TRUE(utf8.out.isEmpty());

  const auto utf16 = Run({u"decrypt"_qs, u"--utf16"_qs, u"--code-file"_qs, Code()}, digits.out);
  EXPECT_EQ(utf16.exit, 0);
  EXPECT_EQ(utf16.out, test::EncodeText(text));
}

// A long text is checked and written as UTF-8 on several threads, in pieces
// cut between surrogate pairs: a text with pairs all through it comes back
// byte for byte, and a lone surrogate far into it is still found.
TEST_F(Cli, ALongTextComesBackWholeThroughThreadedUtf8) {
  const QString parts[] = {u"ab"_qs, u"Жж"_qs, u"\u2014"_qs, QString::fromUcs4(U"\U0001F600", 1), u"x"_qs};
  QString text;
  for (int i = 0; text.size() < 700000; ++i) text += parts[(i * 7 + i / 3) % 5];
  const QString in = Put(u"long.txt"_qs, text.toUtf8());
  auto run = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), in, u"-o"_qs, Path(u"digits.txt"_qs)});
  ASSERT_EQ(run.exit, 0) << run.err.toStdString();
  run = Run({u"decrypt"_qs, u"--code-file"_qs, Code(), Path(u"digits.txt"_qs)});
  ASSERT_EQ(run.exit, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out == text.toUtf8());

  QString lone = text;
  lone[650001] = QChar(0xD800);
  lone[650002] = u'a';
  const QString loneIn = Put(u"lone.txt"_qs, test::EncodeText(lone));
  QFile::remove(Path(u"digits.txt"_qs));
  run = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), loneIn, u"-o"_qs, Path(u"digits.txt"_qs)});
  ASSERT_EQ(run.exit, 0) << run.err.toStdString();
  run = Run({u"decrypt"_qs, u"--code-file"_qs, Code(), Path(u"digits.txt"_qs)});
  EXPECT_EQ(run.exit, 2);
  EXPECT_TRUE(run.err.contains("--utf16"));
  EXPECT_TRUE(run.out.isEmpty());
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
      // A file that ends without a line break gets none: the bytes come back as they were.
      {"noFinalNewline", "a\nb", "a\nb"},
      {"windowsFile", "a\r\nb\r\n", "a\nb\n"},
      {"windowsFileNoFinalBreak", "a\r\nb", "a\nb"},
      {"oneLine", "x", "x"},
      {"onlyALineBreak", "\n", "\n"},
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
  EXPECT_EQ(utf16.out, test::EncodeText(u"a\nb\n"_qs));
}

// A file of digits alone is read a megabyte at a time and packed as it
// comes; lines of 70 digits put odd digit counts at the pieces' ends. A
// letter in the last piece sends the file to the general reader after all.
TEST_F(Cli, ALongDigitFileReadsInPiecesLikeFromAPipe) {
  QByteArray text;
  for (int i = 0; text.size() < 600'000; ++i) text += "строка " + QByteArray::number(i * 7919) + "\r\n";
  const QString in = Put(u"long.txt"_qs, text);
  auto run = Run({u"encrypt"_qs, u"--lines"_qs, u"--code-file"_qs, Code(), u"-o"_qs, Path(u"digits.txt"_qs), in});
  ASSERT_EQ(run.exit, 0) << run.err.toStdString();
  const QByteArray digits = Contents(Path(u"digits.txt"_qs));
  ASSERT_GT(digits.size(), 3 << 20);
  for (const QByteArray& file : {digits, digits + " x\r\n", digits + QByteArray(5, '\0')}) {
    const QString name = Put(u"file.txt"_qs, file);
    const auto fromFile = Run({u"decrypt"_qs, u"--code-file"_qs, Code(), name});
    ASSERT_EQ(fromFile.exit, 0) << fromFile.err.toStdString();
    EXPECT_EQ(fromFile.out, text);
    const auto fromPipe = Run({u"decrypt"_qs, u"--code-file"_qs, Code()}, file);
    EXPECT_EQ(fromPipe.out, fromFile.out);
  }
}

// A digit text from a named pipe whose writer is done before the program
// reads: the pipe must be opened once, by the reader that reads it. Opened
// and closed to look at it first, its data would be gone and the second open
// would wait for a writer for ever. Ten rounds, as the writer may or may not
// be done in time.
TEST_F(Cli, ADigitTextFromANamedPipeIsReadWhole) {
  auto run = Run({u"encrypt"_qs, u"--code-file"_qs, Code()}, "через канал");
  ASSERT_EQ(run.exit, 0) << run.err.toStdString();
  Put(u"digits.txt"_qs, run.out);
  const QString script = u"cd '%1' && mkfifo pipe && for round in 1 2 3 4 5 6 7 8 9 10; do "
                         "(cat digits.txt > pipe &) && sleep 0.05 && "
                         "timeout 10 \"$0\" decrypt --code-file '%2' pipe || exit 1; echo; done"_qs.arg(Path(u""_qs), Code());
  run = RunShell(script);
  EXPECT_EQ(run.exit, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, QByteArray("через канал\n").repeated(10));
}

}  // namespace
}  // namespace lumetra
