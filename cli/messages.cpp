#include "cli/messages.h"

#include <cstdio>

#include "textfile/textfile.h"

namespace lumetra::cli {

namespace {

void WriteLine(const QString& line) {
  const QByteArray bytes = (u"lumetra-cli: "_qs + line + u'\n').toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
}

const QString HelpHint = u"lumetra-cli --help покажет, как вызывать программу"_qs;
const QString CodeSourcesHint = u"дайте код через --code-file=ФАЙЛ или --code-fd=N"_qs;

}  // namespace

int Fail(TExit status, const TMessage& message) {
  WriteLine(message.text);
  if (!message.hint.isEmpty()) WriteLine(u"подсказка: "_qs + message.hint);
  std::fflush(stderr);
  return status;
}

namespace msg {

TMessage NoCommand() { return {u"не указана команда: encrypt или decrypt"_qs, HelpHint}; }

TMessage UnknownCommand(const QString& command) {
  return {u"неизвестная команда «%1»: есть только encrypt и decrypt"_qs.arg(command), HelpHint};
}

TMessage UnknownOption(const QString& option, const QString& helpCommand) {
  return {u"неизвестный параметр «%1»"_qs.arg(option), u"список параметров покажет %1"_qs.arg(helpCommand)};
}

TMessage OptionNotForCommand(const QString& option, const QString& command, const QString& owner) {
  return {u"параметр %1 не относится к команде %2"_qs.arg(option, command),
          u"%1 бывает только у команды %2"_qs.arg(option, owner)};
}

TMessage MissingValue(const QString& option, const QString& valueName) {
  return {u"параметру %1 нужно значение: %1=%2"_qs.arg(option, valueName), {}};
}

TMessage UnexpectedValue(const QString& option) { return {u"параметр %1 не принимает значения"_qs.arg(option), {}}; }

TMessage CodeOnCommandLine() {
  return {u"код не принимается из командной строки: её видят другие программы, и она остаётся в истории"_qs,
          CodeSourcesHint + u", или введите его по запросу на терминале"_qs};
}

TMessage TooManyInputs(const QString& extra) {
  return {u"можно указать только один входной файл, а «%1» — лишний"_qs.arg(extra), {}};
}

TMessage TwoCodeSources() { return {u"код берётся из одного места: --code-file или --code-fd, не из обоих"_qs, {}}; }

TMessage NotADescriptor(const QString& value) {
  return {u"--code-fd ждёт номер открытого файлового дескриптора, а не «%1»"_qs.arg(value), {}};
}

TMessage CodeAndTextBothOnStandardInput() {
  return {u"код и текст не могут оба идти из стандартного ввода"_qs,
          u"укажите входной файл или дайте код через другой дескриптор, например --code-fd=3 3<code.txt"_qs};
}

TMessage DescriptorUnreadable(int fd) {
  return {u"не удаётся прочитать код из дескриптора %1: он не открыт для чтения"_qs.arg(fd), {}};
}

TMessage NoCodeWithoutTerminal() { return {u"нет кода, а терминала, чтобы его спросить, нет"_qs, CodeSourcesHint}; }

TMessage StandardInputUnreadable() { return {u"не удаётся прочитать стандартный ввод"_qs, {}}; }

TMessage NothingToEncrypt() { return {u"нечего шифровать: текст пуст"_qs, {}}; }

TMessage StandardOutputUnwritable() { return {u"не удаётся записать в стандартный вывод"_qs, {}}; }

TMessage OutputExists() { return {textfile::ExistsMessage(), u"чтобы заменить файл, добавьте --force"_qs}; }

TMessage OutputIsInputOrCode() {
  return {u"файл результата — это входной файл или файл кода: его не заменяет и --force"_qs,
          u"выберите для -o другое имя"_qs};
}

TMessage LoneSurrogate() {
  return {u"в расшифрованном тексте есть одиночный суррогат, а в UTF-8 его не записать"_qs,
          u"--utf16 сохраняет каждую единицу UTF-16"_qs};
}

TMessage FileError(const QString& message) { return {message, {}}; }

TMessage CipherRefusal(std::string_view message) {
  return {QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())), {}};
}

QString ProgressLabel(bool encrypting) { return encrypting ? u"шифрование"_qs : u"дешифрование"_qs; }

}  // namespace msg
}  // namespace lumetra::cli
