#include "cli/messages.h"

#include <QStringList>
#include <cstdio>

#include "cipher/cipher.h"
#include "cli/signals.h"
#include "textfile/textfile.h"

namespace lumetra::cli {

namespace {

void WriteLine(const QString& text) {
  // A message of several lines (one per damaged line) still speaks line by line.
  for (const QString& line : text.split(u'\n')) {
    const QByteArray bytes = (u"lumetra-cli: "_qs + line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
  }
}

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

const QString HelpHint = u"как вызывать программу, покажет lumetra-cli --help."_qs;
// What a reader of damaged digits can do about it.
QString DamageHint(const TCheckReport& check) {
  if (check.Checked) {
    // Lines left out of the count are the likelier cause than the code.
    if (QString note = FromUtf8(SkippedLinesNote(check)); !note.isEmpty()) {
      note[0] = note[0].toLower();
      return note + u" Если это строки зашифрованного текста, оставьте в них только цифры и контрольные буквы."_qs;
    }
    return u"контрольные буквы всех строк сходятся, так что, вероятно, код не тот "
           u"или пропущена либо добавлена целая строка."_qs;
  }
  return u"возможно, цифра пропущена, лишняя или набрана с ошибкой, или код не тот; "
         u"с --check к строкам добавятся контрольные буквы, и программа назовёт строку с ошибкой."_qs;
}

const QString CodeSourcesHint = u"дайте код через --code-file=ФАЙЛ или --code-fd=N"_qs;

}  // namespace

int Fail(TExit status, const TMessage& message) {
  WriteLine(message.text);
  if (!message.hint.isEmpty()) WriteLine(u"подсказка: "_qs + message.hint);
  std::fflush(stderr);
  return status;
}

namespace msg {

TMessage NoCommand() { return {u"Не указана команда: encrypt или decrypt."_qs, HelpHint}; }

TMessage UnknownCommand(const QString& command) {
  return {u"Неизвестная команда «%1»: есть только encrypt и decrypt."_qs.arg(command), HelpHint};
}

TMessage UnknownOption(const QString& option, const QString& helpCommand) {
  return {u"Неизвестный параметр «%1»."_qs.arg(option), u"список параметров покажет %1."_qs.arg(helpCommand)};
}

TMessage OptionNotForCommand(const QString& option, const QString& command, const QString& owner) {
  return {u"Параметр %1 не относится к команде %2."_qs.arg(option, command),
          u"%1 бывает только у команды %2."_qs.arg(option, owner)};
}

TMessage MissingValue(const QString& option, const QString& valueName) {
  return {u"Параметру %1 нужно значение: %1=%2."_qs.arg(option, valueName), {}};
}

TMessage UnexpectedValue(const QString& option) { return {u"Параметр %1 не принимает значения."_qs.arg(option), {}}; }

TMessage CodeOnCommandLine() {
  return {u"Код не принимается из командной строки: её видят другие программы, и она остаётся в истории."_qs,
          CodeSourcesHint + u" или введите его по запросу на терминале."_qs};
}

TMessage TooManyInputs(const QString& extra) {
  return {u"Можно указать только один входной файл, а «%1» — лишний."_qs.arg(extra), {}};
}

TMessage TwoCodeSources() { return {u"Код берётся из одного места: --code-file или --code-fd, не из обоих."_qs, {}}; }

TMessage NotADescriptor(const QString& value) {
  return {u"--code-fd ждёт номер открытого файлового дескриптора, а не «%1»."_qs.arg(value), {}};
}

TMessage EmptyOutputName() {
  return {u"Параметру --output нужно имя файла, а оно пустое."_qs,
          u"для стандартного вывода укажите «-» или не указывайте -o."_qs};
}

TMessage CodeAndTextBothOnStandardInput() {
  return {u"Код и текст не могут оба идти из стандартного ввода."_qs,
          u"укажите входной файл или дайте код через другой дескриптор, например --code-fd=3 3<code.txt."_qs};
}

TMessage DescriptorUnreadable(int fd) {
  return {u"Не удаётся прочитать код из дескриптора %1: он не открыт для чтения."_qs.arg(fd), {}};
}

QString DescriptorName(int fd) { return u"дескриптор %1"_qs.arg(fd); }

TMessage NoCodeWithoutTerminal() {
  return {u"Нет кода, а терминала, чтобы его спросить, нет."_qs, CodeSourcesHint + u'.'};
}

TMessage CodeNotTyped() { return {u"Код не введён."_qs, {}}; }

TMessage CodesDiffer() { return {u"Коды не совпадают: ничего не зашифровано."_qs, {}}; }

TMessage NotText(const QString& name, qint64 zeroAt) {
  // `name` is «a file», "стандартный ввод" or "дескриптор 3": only the nominative fits them all.
  return {u"Это не текст: %1 содержит символ U+0000 (байт %2), а после него ещё текст."_qs.arg(name).arg(zeroAt), {}};
}

TMessage TextTooLong(const QString& name, qsizetype units, qsizetype limit) {
  return {u"Текст %1 слишком длинный: %2 знаков UTF-16, а шифруется не больше %3."_qs.arg(name).arg(units).arg(limit),
          {}};
}

TMessage NothingToEncrypt() { return {u"Нечего шифровать: текст пуст."_qs, {}}; }

TMessage OutputIsSymbolicLink(const QString& quotedPath) {
  return {u"Файл %1 — символьная ссылка: ни она, ни файл, на который она указывает, не заменяются."_qs.arg(quotedPath),
          u"укажите в -o другое имя или сам файл, на который она указывает."_qs};
}

TMessage OutputExists() { return {textfile::ExistsMessage(), u"чтобы заменить файл, добавьте --force."_qs}; }

TMessage OutputIsInputOrCode(const QString& quotedPath) {
  return {u"Файл %1 — это входной файл или файл кода, он не заменяется."_qs.arg(quotedPath),
          u"укажите в -o другое имя."_qs};
}

TMessage LoneSurrogate() {
  return {u"В расшифрованном тексте есть одиночный суррогат, а в UTF-8 его не записать."_qs,
          u"--utf16 сохраняет каждую единицу UTF-16."_qs};
}

TMessage FileError(const QString& message) { return {message, {}}; }

TMessage CipherRefusal(std::string_view message) {
  // The window keeps the previous code after a too long one; here there is none.
  if (message == MsgCodeTooLong) return {u"Код слишком длинный: для него не хватает памяти."_qs, {}};
  return {FromUtf8(message), {}};
}

TMessage DamagedDigitsRefusal(std::string_view message, const TCheckReport& check) {
  return {CipherRefusal(message).text, DamageHint(check)};
}

TMessage DigitCountWarning(std::size_t digitCount, const TCheckReport& check) {
  return {
      u"Цифр %1, а зашифрованный текст всегда содержит число цифр, кратное 8: "
      u"расшифрованный текст, вероятно, неполон или неверен."_qs.arg(digitCount),
      DamageHint(check)};
}

TMessage DamagedLines(const TCheckReport& check) { return {FromUtf8(NamedLinesMessage(check)), {}}; }

TMessage OutOfMemory() { return {FromUtf8(OutOfMemoryMessage), {}}; }

QString ProgressLabel(bool encrypting) { return encrypting ? u"шифрование"_qs : u"дешифрование"_qs; }

}  // namespace msg
}  // namespace lumetra::cli
