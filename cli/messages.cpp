/*
 * Builds every message as a text with an optional hint and prints it to standard error. The
 * functions in msg only compose strings: they fill numbered patterns through Arg or take sentences
 * from the core's tables. Fail is the step that prints: it passes the text and then the hint to
 * WriteLine, and hands the exit status back so that a caller can return it directly. What depends
 * on the system, such as whether descriptors exist, comes from cli/platform.h.
 */
#include "cli/messages.h"

#include "cipher/cipher.h"
#include "cli/platform.h"
#include "core/file_messages.h"
#include "core/sentences.h"
#include "core/text_codec.h"
#include "core/utf8.h"

namespace lumetra::cli {

namespace {

// Every line of the message gets the program's prefix, so "a\nb" comes out as "lumetra-cli: a" and
// "lumetra-cli: b". An empty message still prints one line with the prefix alone, which is why
// Fail tests the hint before calling.
void WriteLine(std::string_view message) {
  // A word the user typed (a command, an option, a name) may be any bytes;
  // the message stays UTF-8, with a mark where a byte is not, as in «names».
  const std::string valid =
      core::IsUtf8(message) ? std::string(message) : core::Utf16ToUtf8(core::Utf8ToUtf16(message));
  // A view into `valid`, not into `message`: `valid` must stay alive and unchanged until the loop
  // ends.
  const std::string_view text = valid;
  // A message of several lines (one per damaged line) still speaks line by line.
  std::string out;
  // The loop has no condition because the last line has no '\n' after it: it has to be written
  // before the exit below. A message that ends in '\n' would therefore give one more line with
  // only the prefix.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    out += "lumetra-cli: ";
    out += text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    out += '\n';
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // The lines are gathered first and handed over in one call, rather than a call per line.
  os::WriteStandardError(out);
}

constexpr std::string_view HelpHint = "как вызывать программу, покажет lumetra-cli --help.";

// The sentence's first letter made a small one, for a sentence that goes on after a colon.
std::string LowerFirst(std::string text) {
  // Done in UTF-16 because a Cyrillic letter takes two bytes in UTF-8 but a single unit here, so
  // the first letter can be changed in place.
  std::u16string units = core::Utf8ToUtf16(text);
  if (units.empty()) return text;
  // In both ranges the small letter lies 0x20 above the capital: А is U+0410 and а is U+0430. Ё
  // stands outside the range, at U+0401 with ё at U+0451, so it needs its own branch. Any other
  // first character stays as it is.
  char16_t& first = units[0];
  if ((first >= u'A' && first <= u'Z') || (first >= u'А' && first <= u'Я'))
    first = static_cast<char16_t>(first + 0x20);
  else if (first == u'Ё')
    first = u'ё';
  return core::Utf16ToUtf8(units);
}

// What a reader of damaged digits can do about it.
std::string DamageHint(const TCheckReport& check) {
  if (check.Checked) {
    // Lines left out of the count are the likelier cause than the code.
    if (std::string note = core::Utf16ToUtf8(core::LeftOutLinesSentence(check)); !note.empty())
      return LowerFirst(note) + " Если это строки зашифрованного текста, оставьте в них только цифры и контрольные буквы.";
    // Reached when no lines were left out. Decrypt has already refused a text with named damaged
    // lines, so what remains is a wrong code or a whole line missing or added, which letters kept
    // per line do not show.
    return "контрольные буквы всех строк сходятся, так что, вероятно, код не тот "
           "или пропущена либо добавлена целая строка.";
  }
  return "возможно, цифра пропущена, лишняя или набрана с ошибкой, или код не тот; "
         "с --check к строкам добавятся контрольные буквы, и программа назовёт строку с ошибкой.";
}

// Has no closing full stop, so that users of it can add one or go on with "или введите…". It is
// built during static initialization, so messages that use it must not be made by another file's
// static initializers.
const std::string CodeSourcesHint =
    os::HasDescriptors ? "дайте код через --code-file=ФАЙЛ или --code-fd=N" : "дайте код через --code-file=ФАЙЛ";

std::string Number(std::int64_t value) { return std::to_string(value); }

}  // namespace

// The values are views, often of temporaries such as Number(fd). These live until the end of the
// full expression, long enough for the call; a list kept for later would dangle.
std::string Arg(std::string_view pattern, std::initializer_list<std::string_view> values) {
  return core::FillIn(pattern, values);
}

std::string Utf8(const std::u16string& text) { return core::Utf16ToUtf8(text); }

std::string Quoted(const std::string& name) { return Utf8(core::Quoted(core::Utf8ToUtf16(name))); }

// Returns `status` untouched and does not end the program. DecryptPacked relies on this: it prints
// its digit count warning with ExitDone, ignores the result and goes on to write the text.
int Fail(TExit status, const TMessage& message) {
  WriteLine(message.text);
  // The hint follows a label and a colon, so hints begin with a small letter; LowerFirst does that
  // for a sentence taken from the core.
  if (!message.hint.empty()) WriteLine("подсказка: " + message.hint);
  return status;
}

namespace msg {

TMessage NoCommand() { return {"Не указана команда: encrypt, decrypt или code.", std::string(HelpHint)}; }

TMessage UnknownCommand(const std::string& command) {
  return {Arg("Неизвестная команда «%1»: есть только encrypt, decrypt и code.", {command}), std::string(HelpHint)};
}

TMessage UnknownOption(const std::string& option, const std::string& helpCommand) {
  return {Arg("Неизвестный параметр «%1».", {option}), Arg("список параметров покажет %1.", {helpCommand})};
}

TMessage DashedName(const std::string& word, const std::string& command) {
  return {Arg("Неизвестный параметр «%1».", {word}),
          Arg("имя файла, которое начинается с «-», ставьте после «--», например lumetra-cli %1 -- -файл.txt.",
              {command})};
}

TMessage OptionNotForCommand(const std::string& option, const std::string& command, const std::string& owner) {
  return {Arg("Параметр %1 не относится к команде %2.", {option, command}),
          Arg("%1 бывает только у команды %2.", {option, owner})};
}

TMessage MissingValue(const std::string& option, const std::string& valueName) {
  return {Arg("Параметру %1 нужно значение: %1=%2.", {option, valueName}), {}};
}

TMessage UnexpectedValue(const std::string& option) { return {Arg("Параметр %1 не принимает значения.", {option}), {}}; }

TMessage CodeOnCommandLine() {
  return {"Код не принимается из командной строки: её видят другие программы, и она остаётся в истории.",
          CodeSourcesHint + (os::HasDescriptors ? " или введите его по запросу на терминале."
                                                : " или введите его по запросу в консоли.")};
}

TMessage TooManyInputs(const std::string& extra) {
  return {Arg("Можно указать только один входной файл, а «%1» — лишний.", {extra}), {}};
}

TMessage CodeTakesNoInput(const std::string& word) {
  return {Arg("Команда code ничего не читает, а «%1» — лишнее.", {word}), "файл для кода указывают так: -o ФАЙЛ."};
}

TMessage CodeStrength(int bits) {
  return {Arg("стойкость кода: %1 бит. Пробелы между группами можно не набирать.", {std::to_string(bits)}), {}};
}

TMessage NoRandomBytes() {
  return {"Генератор случайных чисел системы не дал байтов: код не создан.", {}};
}

TMessage TwoCodeSources() { return {"Код берётся из одного места: --code-file или --code-fd, не из обоих.", {}}; }

TMessage NotADescriptor(const std::string& value) {
  return {Arg("--code-fd ждёт номер открытого файлового дескриптора, а не «%1».", {value}), {}};
}

TMessage NoDescriptorsHere() {
  return {"--code-fd в Windows нет: запущенной программе Windows не передаёт открытые дескрипторы.",
          "дайте код через --code-file=ФАЙЛ или введите его по запросу в консоли."};
}

TMessage EmptyOutputName() {
  return {"Параметру --output нужно имя файла, а оно пустое.",
          "для стандартного вывода укажите «-» или не указывайте -o."};
}

// One stream cannot give both: Run checks for this before anything is read.
TMessage CodeAndTextBothOnStandardInput() {
  return {"Код и текст не могут оба идти из стандартного ввода.",
          "укажите входной файл или дайте код через другой дескриптор, например --code-fd=3 3<code.txt."};
}

TMessage DescriptorUnreadable(int fd) {
  return {Arg("Не удаётся прочитать код из дескриптора %1: он не открыт для чтения.", {Number(fd)}), {}};
}

std::string DescriptorName(int fd) { return "дескриптор " + Number(fd); }

TMessage NoCodeWithoutTerminal() {
  return {os::HasDescriptors ? "Нет кода, а терминала, чтобы его спросить, нет."
                             : "Нет кода, а консоли, чтобы его спросить, нет.",
          CodeSourcesHint + '.'};
}

TMessage CodeNotTyped() { return {"Код не введён.", {}}; }

TMessage CodesDiffer() { return {"Коды не совпадают: ничего не зашифровано.", {}}; }

TMessage NotText(const std::string& name, std::int64_t zeroAt) {
  // `name` is «a file», "стандартный ввод" or "дескриптор 3": only the nominative fits them all.
  return {Arg("Это не текст: %1 содержит символ U+0000 (байт %2), а после него ещё текст.", {name, Number(zeroAt)}),
          {}};
}

TMessage HalfUnit(const std::string& name, std::int64_t byteAt) {
  return {
      Arg("Это не текст: %1 записан в UTF-16, а последний байт (байт %2) — половина знака; знак, который он начинал, "
          "потерян.",
          {name, Number(byteAt)}),
      {}};
}

// `name` has to fit after "Текст": Encrypt passes "со стандартного ввода" or a quoted file name,
// not the nominative that NotText needs.
TMessage TextTooLong(const std::string& name, std::int64_t units, std::int64_t limit) {
  return {Arg("Текст %1 слишком длинный: %2 знаков UTF-16, а шифруется не больше %3.",
              {name, Number(units), Number(limit)}),
          {}};
}

TMessage NothingToEncrypt() { return {"Нечего шифровать: текст пуст.", {}}; }

TMessage OutputIsSymbolicLink(const std::string& quotedPath) {
  return {Arg(Utf8(std::u16string(core::FilePattern(core::TFileSentence::WriteSymbolicLink))), {quotedPath}),
          "укажите в -o другое имя или сам файл, на который она указывает."};
}

TMessage OutputExists() { return {Utf8(core::ExistsMessage()), "чтобы заменить файл, добавьте --force."}; }

TMessage OutputIsInputOrCode(const std::string& quotedPath) {
  return {Arg("Файл %1 — это входной файл или файл кода, он не заменяется.", {quotedPath}), "укажите в -o другое имя."};
}

// `quotedPath` comes already quoted, while `part` is the bare name and is quoted here; the same
// holds for the next message.
TMessage OutputIsDeviceName(const std::string& quotedPath, const std::string& part) {
  return {Arg("Не удаётся записать файл %1: %2 — имя устройства Windows, файла с таким именем "
              "(и с любым расширением) быть не может.",
              {quotedPath, Quoted(part)}),
          "укажите в -o другое имя."};
}

TMessage OutputEndsInDotOrSpace(const std::string& quotedPath, const std::string& part) {
  return {Arg("Не удаётся записать файл %1: %2 кончается точкой или пробелом, а Windows их отбрасывает, "
              "и файл получил бы другое имя.",
              {quotedPath, Quoted(part)}),
          "укажите в -o имя без точки и пробела в конце."};
}

// Only for UTF-8 output: WritePlainText looks for lone surrogates before it encodes anything, and
// skips the search with --utf16.
TMessage LoneSurrogate() {
  return {"В расшифрованном тексте есть одиночный суррогат, а в UTF-8 его не записать.",
          "--utf16 сохраняет каждую единицу UTF-16."};
}

TMessage CannotWriteTo(const std::string& name, const std::string& reason) {
  return {Arg("Не удаётся записать в %1: %2.", {name, reason}), {}};
}

TMessage CannotOpen(const std::string& quotedPath, const std::string& reason) {
  return {Arg("Не удаётся открыть %1: %2.", {quotedPath, reason}), {}};
}

TMessage FileError(const std::string& message) { return {message, {}}; }

// Gives the wording only; the exit status for the same refusal is chosen apart, by RefusalStatus
// in main.cpp. A refusal without a case of its own takes the core's sentence.
TMessage CipherRefusal(TRefusal refusal) {
  switch (refusal) {
    // The window keeps the previous code after a too long one; here there is none.
    case TRefusal::CodeTooLong:
      return {"Код слишком длинный: для него не хватает памяти.", {}};
    // The others (the strong format's too) in the window's words, from the core's table.
    default:
      return {core::Utf16ToUtf8(core::WindowSentence(core::NoticeOf(refusal))), {}};
  }
}

// Keeps the refusal's sentence and adds advice drawn from the check report. DecryptPacked uses it
// for too few digits, a wrong code or a strong text that does not open; other refusals get no such
// hint.
TMessage DamagedDigitsRefusal(TRefusal refusal, const TCheckReport& check) {
  return {CipherRefusal(refusal).text, DamageHint(check)};
}

// Does not test the count itself: the caller does, with CountIsWhole. For example, 20 digits leave
// 4 over after two groups of eight, so the warning is printed before the text is written.
TMessage DigitCountWarning(std::size_t digitCount, const TCheckReport& check) {
  return {Arg("Цифр %1, а зашифрованный текст всегда содержит число цифр, кратное 8: "
              "расшифрованный текст, вероятно, неполон или неверен.",
              {std::to_string(digitCount)}),
          DamageHint(check)};
}

// The report goes into the notice along with the refusal, because the sentence depends on which
// lines failed. It may hold several lines, which WriteLine prefixes one by one.
TMessage DamagedLines(const TCheckReport& check) {
  return {core::Utf16ToUtf8(core::WindowSentence(core::NoticeOf(TRefusal::CheckLetters, check))), {}};
}

TMessage OutOfMemory() { return {std::string(OutOfMemoryMessage), {}}; }

std::string ProgressLabel(bool encrypting) { return encrypting ? "шифрование" : "дешифрование"; }

}  // namespace msg
}  // namespace lumetra::cli
