// Every sentence a command's outcome is told in, and the help text: one
// table, so that every surface (both windows, the page, lumetra-cli) turns
// an outcome into the same words.
#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/sentences.h"
#include "core/version.h"
#include "core/window_model.h"

namespace lumetra::core {
namespace {

// One row of the outcome table. SentenceOf finds it by Outcome; BoxOf reads only Box from it, and
// WindowSentence reads only Text.
struct TSentence {
  // The lookup key. SentenceOf stops at the first match, so a second row with the same outcome
  // would never be reached.
  TOutcome Outcome;
  // Kept beside the words so that a change to a row's wording and to its kind of box is made in
  // one place.
  TBox Box;
  // Filled in (FillIn) with the notice's Count, the longest text, its Detail,
  // and the strong format's bounds: its most memory in GiB, its most passes.
  std::u16string_view Text;
};

// Placeholders keep one numbering through the table: %1 is the notice's Count, %2 LongestText, %3
// its Detail, %4 to %9 the strong format's bounds in the order WindowSentence passes them.
// CheckFailed is the exception, its %1 being a line number. The array's size is written out: a new
// row needs it raised, or the table does not compile, while a size larger than the rows would
// leave zeroed rows with empty text at the end.
constexpr std::array<TSentence, 20> Sentences{{
    {TOutcome::None, TBox::None, u""},
    {TOutcome::NoCode, TBox::Message, u"Нет кода"},
    {TOutcome::NoDigitText, TBox::Message, u"Нет зашифрованного текста"},
    {TOutcome::TooFewDigits, TBox::Message, u"Мало символов зашифрованного текста."},
    {TOutcome::WrongCode, TBox::Message, u"С этим кодом текст не дешифруется"},
    {TOutcome::CodeTooLong, TBox::Message,
     u"Код слишком длинный: для него не хватает памяти. Прежний код остаётся в силе."},
    // One line of it for every failed line.
    {TOutcome::CheckFailed, TBox::Message,
     u"Строка %1: цифры не сходятся с контрольными буквами. Проверьте цифры этой строки."},
    {TOutcome::FileExists, TBox::Message, u"Файл с таким именем  уже существует. Замените имя файла"},
    {TOutcome::NotTextFile, TBox::Message, u"Этот не текстовый файл."},
    {TOutcome::TextTooLong, TBox::Error, u"Текст слишком длинный: %1 знаков, а шифруется не больше %2."},
    {TOutcome::OutOfMemory, TBox::Error, u"Не хватает памяти: команда не выполнена."},
    {TOutcome::FieldHidden, TBox::Error, u"Нельзя передать фокус скрытому или отключённому полю."},
    {TOutcome::FileFailed, TBox::Error, u"%3"},
    {TOutcome::SettingsFailed, TBox::Error, u"%3"},
    {TOutcome::StrongWrongOrDamaged, TBox::Message,
     u"Стойкий цифровой текст не открывается: код не тот, или цифры изменены, пропущены или лишние."},
    {TOutcome::StrongBeyondBounds, TBox::Message,
     u"Стойкий цифровой текст просит для ключа память, проходы или потоки вне допустимого (от %4 МиБ до %5 ГиБ, "
     u"от %6 до %7 проходов, от %8 до %9 потоков): он повреждён или сделан не этой программой. Ключ не "
     u"вычислялся."},
    {TOutcome::StrongUnknownFormat, TBox::Message,
     u"Стойкий цифровой текст неизвестной версии: он повреждён или записан более новой программой."},
    {TOutcome::StrongNoMemory, TBox::Error, u"Не хватает памяти для ключа стойкого шифра: команда не выполнена."},
    {TOutcome::StrongFailed, TBox::Error,
     u"Стойкий шифр не сработал: библиотека шифрования или генератор случайных чисел отказали. Команда не "
     u"выполнена."},
    {TOutcome::NewCode, TBox::Message,
     u"В поле кода новый случайный код, его стойкость — %1 бит. Сохраните код в надёжном месте и передайте "
     u"получателю только надёжным путём, отдельно от шифровок: без него текст не дешифровать."},
}};

// The file sentences (file_messages.cpp fills them in).
struct TFileRow {
  // The key FilePattern searches by; a sentence with no row makes it throw.
  TFileSentence Sentence;
  // A pattern still to be filled in, with a numbering of its own, unrelated to that of the outcome
  // table.
  std::u16string_view Text;
};

// In most rows %1 is the file or stream, and %2 is what that row needs: the system's reason, a
// limit in megabytes or a byte's position. UnknownSystemError differs, its %1 being the error
// code. SettingsKept begins with a space because it is worded to follow another sentence; without
// the space the two would run together.
constexpr std::array<TFileRow, 18> FileSentences{{
    {TFileSentence::NotFound, u"Файл %1 не найден."},
    {TFileSentence::OpenFailed, u"Не удаётся открыть файл %1: %2."},
    {TFileSentence::NotRegularToRead,
     u"Не удаётся открыть файл %1: это не обычный файл, а канал, устройство или сокет."},
    {TFileSentence::IsFolderToRead, u"%1 — это папка, а не файл."},
    {TFileSentence::FileTooBig, u"Файл %1 слишком большой: больше %2 МБ."},
    {TFileSentence::StreamTooBig, u"Слишком много данных: %1 даёт больше %2 МБ."},
    {TFileSentence::FileReadFailed, u"Не удаётся прочитать файл %1: %2."},
    {TFileSentence::StreamReadFailed, u"Не удаётся прочитать %1: %2."},
    {TFileSentence::WriteSymbolicLink,
     u"Файл %1 — символьная ссылка: ни она, ни файл, на который она указывает, не заменяются."},
    {TFileSentence::WriteNotRegular, u"%1 — не обычный файл, он не заменяется."},
    {TFileSentence::WriteReadOnly, u"Файл %1 только для чтения, он не изменяется."},
    {TFileSentence::WriteFailed, u"Не удаётся записать файл %1: %2."},
    {TFileSentence::HalfUnit,
     u"Файл %1 — не текст: он записан в UTF-16, а последний байт (байт %2) — половина знака; знак, который он "
     u"начинал, потерян."},
    {TFileSentence::SettingsTooBig, u"Файл настроек %1 слишком большой: больше %2 МБ."},
    {TFileSentence::SettingsNotText,
     u"Файл настроек %1 не читается как текст: в UTF-16 у него нечётное число байтов, или после метки UTF-8 идут "
     u"байты не UTF-8."},
    {TFileSentence::SettingsValuesNotInItsEncoding,
     u"Файл настроек %1 записан в кодировке, в которой нет знаков нового значения (или они прочитались бы иначе)."},
    {TFileSentence::SettingsKept, u" Настройки в него не записываются, он остаётся как есть."},
    {TFileSentence::UnknownSystemError, u"ошибка системы с кодом %1"},
}};

// A file error's reason, as the system gave it, in a few words.
struct TReasonRow {
  // The key ReasonWords searches by. Unlike the other two tables, a reason missing here is
  // tolerated and gets the words of the first row.
  sys::TFileReason Reason;
  // A lower-case phrase without a full stop, so that it can stand inside a longer sentence. It has
  // no placeholders.
  std::u16string_view Text;
};

// The row for Unknown must stay first: ReasonWords falls back to Reasons[0] by position, not by
// looking Unknown up. With another row in front, a reason without words would be told as that
// row's cause. The order of the remaining rows does not matter while each reason has one row.
constexpr std::array<TReasonRow, 28> Reasons{{
    {sys::TFileReason::Unknown, u"неизвестная ошибка системы"},
    {sys::TFileReason::NotFound, u"нет такого файла или папки"},
    {sys::TFileReason::NoPermission, u"нет доступа"},
    {sys::TFileReason::NoSpace, u"на диске нет места"},
    {sys::TFileReason::QuotaExceeded, u"исчерпана дисковая квота"},
    {sys::TFileReason::FileTooBig, u"файл больше разрешённого размера"},
    {sys::TFileReason::IsFolder, u"это папка"},
    {sys::TFileReason::NotFolder, u"часть пути — не папка"},
    {sys::TFileReason::LinkLoop, u"символьные ссылки образуют петлю"},
    {sys::TFileReason::NameTooLong, u"слишком длинное имя"},
    {sys::TFileReason::BadName, u"в имени есть недопустимые знаки"},
    {sys::TFileReason::ReadOnlyFileSystem, u"файловая система только для чтения"},
    {sys::TFileReason::Exists, u"файл с таким именем уже существует"},
    {sys::TFileReason::InputOutput, u"ошибка ввода-вывода"},
    {sys::TFileReason::OutOfMemory, u"не хватает памяти"},
    {sys::TFileReason::TooManyOpen, u"открыто слишком много файлов"},
    {sys::TFileReason::Busy, u"файл занят"},
    {sys::TFileReason::BrokenPipe, u"читающая сторона канала закрыта"},
    {sys::TFileReason::NoDevice, u"нет такого устройства"},
    {sys::TFileReason::NotSupported, u"файловая система этого не поддерживает"},
    {sys::TFileReason::BadDescriptor, u"дескриптор закрыт или открыт не для этого"},
    {sys::TFileReason::WouldBlock, u"дескриптор в неблокирующем режиме, а данных пока нет"},
    {sys::TFileReason::NotThisWay, u"этот файл так не читается и не пишется"},
    {sys::TFileReason::TooManyLinks, u"у файла или папки слишком много ссылок"},
    {sys::TFileReason::Overflow, u"файл слишком велик"},
    {sys::TFileReason::Stale, u"сетевой файл больше недоступен"},
    {sys::TFileReason::TimedOut, u"истекло время ожидания"},
    {sys::TFileReason::ConnectionLost, u"соединение разорвано"},
}};

// The check letters' further sentences, beside the table's.
constexpr std::u16string_view UnletteredLine =
    u"Строка %1: нет контрольных букв, хотя у других строк цифр они есть. Допишите их или проверьте цифры этой строки.";
// After the first line number when the count starts at an empty first line the user may not notice.
constexpr std::u16string_view CountsBlankFirstLine = u" (считая первую, пустую строку)";
// For exactly one skipped line; %1 is its number, with the note about the blank first line where
// that applies.
constexpr std::u16string_view LineLeftOut =
    u"Цифры строки %1 не учтены: в ней есть не только цифры и контрольные буквы.";
// For two or more skipped lines; %1 is the whole list that LineList makes. Russian needs other
// word forms here, so the singular pattern cannot serve both.
constexpr std::u16string_view LinesLeftOut =
    u"Цифры строк %1 не учтены: в них есть не только цифры и контрольные буквы.";

// Scans the table from the top and returns a reference into it, valid for the whole run because
// the table is static. TOutcome::None has a row too, with empty text, so asking for it does not
// throw.
const TSentence& SentenceOf(TOutcome outcome) {
  for (const TSentence& sentence : Sentences)
    if (sentence.Outcome == outcome) return sentence;
  // Reached when an outcome has been added to the enum but not to the table. The compiler does not
  // notice that, so it shows only at run time, through BoxOf or WindowSentence.
  throw std::logic_error("an outcome without a sentence");
}

// Goes through std::to_string and widens character by character, which is correct because the
// digits and a minus sign are ASCII. There is no digit grouping: 1200000 gives "1200000".
std::u16string Decimal(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

// Shorthand for patterns with at most three placeholders; an argument not given is passed as empty
// text. The arguments are views, so a temporary string handed in, as WindowSentence does with
// lineName(i), has to last only until the call's full expression ends. The result is a string of
// its own.
std::u16string Fill(std::u16string_view pattern, std::u16string_view first, std::u16string_view second = {},
                    std::u16string_view third = {}) {
  return FillIn(pattern, {first, second, third});
}

// Joins the numbers with a comma and a space, in the order given and with duplicates kept. The
// note about the blank first line follows the first number alone: lines {3, 7} with blankFirstLine
// set give "3", the note, then ", 7". An empty list gives empty text, so the callers check for
// that before building a sentence around it.
std::u16string LineList(const std::vector<int>& lines, bool blankFirstLine) {
  std::u16string numbers;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) numbers += u", ";
    numbers += Decimal(lines[i]);
    if (i == 0 && blankFirstLine) numbers += CountsBlankFirstLine;
  }
  return numbers;
}

// Translates the cipher engine's refusal into the outcome the sentence table is keyed by. The
// names agree except for CheckLetters, which becomes CheckFailed. There is no default label, so a
// compiler that warns about unhandled enumerators can point at a refusal added later.
TOutcome OutcomeOf(TRefusal refusal) {
  switch (refusal) {
    case TRefusal::None:
      return TOutcome::None;
    case TRefusal::NoCode:
      return TOutcome::NoCode;
    case TRefusal::TextTooLong:
      return TOutcome::TextTooLong;
    case TRefusal::NoDigitText:
      return TOutcome::NoDigitText;
    case TRefusal::TooFewDigits:
      return TOutcome::TooFewDigits;
    case TRefusal::WrongCode:
      return TOutcome::WrongCode;
    case TRefusal::CodeTooLong:
      return TOutcome::CodeTooLong;
    case TRefusal::CheckLetters:
      return TOutcome::CheckFailed;
    case TRefusal::StrongWrongOrDamaged:
      return TOutcome::StrongWrongOrDamaged;
    case TRefusal::StrongBeyondBounds:
      return TOutcome::StrongBeyondBounds;
    case TRefusal::StrongUnknownFormat:
      return TOutcome::StrongUnknownFormat;
    case TRefusal::StrongNoMemory:
      return TOutcome::StrongNoMemory;
    case TRefusal::StrongFailed:
      return TOutcome::StrongFailed;
  }
  // Stands after the switch rather than in a default label, so it catches a value with no case
  // without silencing that compiler warning.
  throw std::logic_error("the cipher engine gave a refusal without a sentence");
}

}  // namespace

// Takes the box from the same row as the words. Throws std::logic_error, as SentenceOf does, for
// an outcome without a row.
TBox BoxOf(TOutcome outcome) { return SentenceOf(outcome).Box; }

// Returns the pattern with its placeholders still in it; filling them is the caller's part. The
// view points at a string literal and so stays valid for the whole run. A sentence without a row
// throws, since there is no general wording to fall back on.
std::u16string_view FilePattern(TFileSentence sentence) {
  for (const TFileRow& row : FileSentences)
    if (row.Sentence == sentence) return row.Text;
  throw std::logic_error("a file sentence without its words");
}

// Does not throw for a reason without a row, so an error message can still be built around an
// unfamiliar cause.
std::u16string_view ReasonWords(sys::TFileReason reason) {
  for (const TReasonRow& row : Reasons)
    if (row.Reason == reason) return row.Text;
  // Relies on the Unknown row being the first in the table.
  return Reasons[0].Text;
}

// Builds the full text for a notice in one of three ways: CheckFailed gets a sentence for each
// line, WrongCode with lines gets a second sentence about them, and the rest is the table's
// pattern filled in. Which way is taken depends on Outcome and on whether Lines is empty, so
// NoticeOf has to leave Lines empty when there is nothing to say about lines.
std::u16string WindowSentence(const TNotice& notice) {
  const std::u16string_view pattern = SentenceOf(notice.Outcome).Text;
  // Names one line by its index in notice.Lines, not by its number. Only index 0 can carry the
  // blank-first-line note, so a message of many sentences explains the counting once.
  auto lineName = [&notice](std::size_t i) {
    std::u16string name = Decimal(notice.Lines[i]);
    if (i == 0 && notice.BlankFirstLine) name += CountsBlankFirstLine;
    return name;
  };
  // Has to come before the general filling below, which would put notice.Count where this pattern
  // expects a line number.
  if (notice.Outcome == TOutcome::CheckFailed) {
    // One sentence for every line named.
    std::u16string out;
    for (std::size_t i = 0; i < notice.Lines.size(); ++i) {
      // Compares line numbers, not positions, so the two lists need not run in parallel. A number
      // found only in Unlettered is not shown, because the loop goes through Lines.
      const bool unlettered =
          std::find(notice.Unlettered.begin(), notice.Unlettered.end(), notice.Lines[i]) != notice.Unlettered.end();
      // The break goes before every sentence but the first, so the text does not end in an empty
      // row.
      if (!out.empty()) out += u'\n';
      out += Fill(unlettered ? UnletteredLine : pattern, lineName(i), {}, {});
    }
    return out;
  }
  // A wrong code without lines falls through to the general filling and shows its sentence alone.
  if (notice.Outcome == TOutcome::WrongCode && !notice.Lines.empty()) {
    // Copied as it stands, since the WrongCode pattern has no placeholders; one added to it would
    // be shown unfilled here.
    std::u16string out(pattern);
    out += u'\n';
    // The same wording LeftOutLinesSentence uses, so skipped lines are described alike whether the
    // decryption was refused or not.
    out += Fill(notice.Lines.size() == 1 ? LineLeftOut : LinesLeftOut, LineList(notice.Lines, notice.BlankFirstLine));
    return out;
  }
  // The order of this list is the placeholder numbering: a value inserted in the middle would
  // shift the numbers in every pattern after it. The memory bounds are base-2 logarithms of a size
  // in KiB, so subtracting 10 gives MiB and subtracting 20 gives GiB: a logarithm of 20 is 1024
  // MiB, or 1 GiB. The lower bound must therefore be at least 10 and the upper at least 20, or the
  // shift count would be negative.
  return FillIn<char16_t>(pattern,
                          {Decimal(notice.Count), Decimal(LongestText), notice.Detail,
                           Decimal(std::int64_t{1} << (strong::MinMemoryLog2 - 10)),
                           Decimal(std::int64_t{1} << (strong::MaxMemoryLog2 - 20)), Decimal(strong::MinPasses),
                           Decimal(strong::MaxPasses), Decimal(strong::MinLanes), Decimal(strong::MaxLanes)});
}

// Keeps from the engine's report only what WindowSentence will need for this refusal. The other
// fields keep their defaults, so line numbers from the report do not leak into a sentence that is
// not about lines.
TNotice NoticeOf(TRefusal refusal, const TCheckReport& check, std::int64_t textUnits) {
  TNotice notice(OutcomeOf(refusal));
  // textUnits is used for this refusal alone; it becomes %1, next to the limit in %2.
  if (refusal == TRefusal::TextTooLong) notice.Count = textUnits;
  if (refusal == TRefusal::CheckLetters) {
    // The report's order is kept, so its first named line becomes Lines[0], the one that may carry
    // the blank-first-line note.
    for (const TTextLine& line : check.Named) notice.Lines.push_back(line.Number);
    notice.Unlettered = check.UnletteredLines;
    notice.BlankFirstLine = check.BlankFirstLine;
  }
  // Every check matched, so a line left out is the likelier cause than the code.
  if (refusal == TRefusal::WrongCode && check.Checked && !check.SkippedLines.empty()) {
    // A non-empty Lines is what makes WindowSentence add the second sentence to WrongCode.
    notice.Lines = check.SkippedLines;
    notice.BlankFirstLine = check.BlankFirstLine;
  }
  return notice;
}

// Gives the sentence about skipped lines by itself, with no leading line break. Empty text means
// there is nothing to tell: either no check letters were checked or no line was skipped, so a
// caller can test the result for emptiness.
std::u16string LeftOutLinesSentence(const TCheckReport& check) {
  if (!check.Checked || check.SkippedLines.empty()) return {};
  return Fill(check.SkippedLines.size() == 1 ? LineLeftOut : LinesLeftOut,
              LineList(check.SkippedLines, check.BlankFirstLine));
}

// One element is one row of the help, and an empty element is a blank row. The vector is built at
// the first call, which the language makes safe between threads, and the same reference is
// returned each time. The elements view string literals, so no text is copied.
const std::vector<std::u16string_view>& HelpLines() {
  // The commas matter: two literals without one between them are joined by the compiler into a
  // single row without an error. The version row depends on that joining, which is why
  // LUMETRA_VERSION_TEXT is a macro; a plain literal next to u"" literals takes on their UTF-16
  // type.
  static const std::vector<std::u16string_view> lines = {
      u"Программа Lumetra надёжно шифрует текст, изменение любого ",
      u"символа кода, делает не возможным дешифровку текста.",
      u"Чтобы зашифровать текст надо в поле текст в вести текст. В поле",
      u"код в вести код, который состоит из любого текста, или любого ",
      u"набора символов. Набор символов, на любых языках, японском,",
      u"китайском, арабском и т. д, чем больше символов на разных",
      u"языках, тем сильнее шифровка. Величина кода не ограничена,",
      u"от 1 символа до 1200000 символов и более, чем больше",
      u"символов кода тем сильнее шифровка. Затем нажать кнопку",
      u"шифровать. В результате шифровки получается текст",
      u"состоящий из цифр.",
      u"Если в зашифрованном тексте убрать, добавить или изменить",
      u"одну или несколько цифр то дешифровать текст также будет не",
      u"возможно, при правильном коде.",
      u"Если включить флажок \"строки\", который расположен в левом",
      u"нижнем углу окна, то зашифрованный текст будет отображаться",
      u"колонкой цифр.",
      u"Чтобы дешифровать текст надо в поле текст в вести",
      u"зашифрованный текст. В поле код в вести код и щёлкнуть по",
      u"кнопке дешифровать.",
      u"Для того чтобы код не был виден на экране монитора надо ",
      u"щёлкнуть  по кнопке скрыть. ",
      u"Чтобы показать код, щёлкнуть по кнопке показать.",
      u"В зашифрованный текст можно в вести пояснительный текст, в нём ",
      u"недолжно быть только цифр. На дешифровку этот текст не влияет.",
      u"Зашифрованный текст можно шифровать несколько раз.",
      u"",
      u"По желанию пользователя могу составить такую же программу, но",
      u"уже с другой внутренней кодировкой, программа будет ",
      u"индивидуальной.",
      u"Автор: команда разработчиков Lumetra.",
      u"Почта для писем: support@lumetra.example.org",
      u"Сайт программы: https://lumetra.example.org/",
      u"Справка в сети: https://lumetra.example.org/help/",
      u"Клавиши: Ctrl+E — шифровать, Ctrl+D — дешифровать (при любой раскладке).",
      // What the fixed text above does not say and a user needs to know.
      // Each line short enough for the help field's width.
      u"",
      u"Флажок \"Группы\" пишет цифры группами по пять через",
      u"пробел: их легче читать вслух и диктовать.",
      u"Флажок \"Контроль\" дописывает к каждой строке из 70",
      u"цифр две контрольные буквы. При дешифровке программа",
      u"сверяет с ними цифры и называет строку, в которой",
      u"цифра пропущена, лишняя или неверна.",
      u"Код длиннее примерно 17 000 символов слабее короткого:",
      u"в длинном тексте часть перемешивания тогда взаимно",
      u"гасится. Надёжный код — пять и больше случайных слов",
      u"или 16 и больше случайных букв и цифр.",
      u"В зашифрованном тексте без контрольных букв считается",
      u"каждая цифра, где бы она ни стояла, поэтому в",
      u"пояснительном тексте не должно быть ни одной цифры.",
      u"Флажок \"Стойкий\" даёт стойкий цифровой текст:",
      u"изменённый или подделанный текст не дешифруется, при",
      u"каждом шифровании текст получается другим, подбор",
      u"кода идёт очень медленно, а русский текст выходит",
      u"короче.",
      u"Меню \"Код\" > \"Новый код\" составляет случайный код и",
      u"показывает его стойкость в битах.",
      // The Windows window's own keys (its menus' access keys) get their line here.
      u"Версия программы: " LUMETRA_VERSION_TEXT ".",
  };
  return lines;
}

}  // namespace lumetra::core
