#include "core/file_messages.h"

#include <string>

#include "core/sentences.h"
#include "core/text_codec.h"

namespace lumetra::core {
namespace {

std::u16string Number(long long value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

// A sentence starts with a capital letter, whatever name stands first.
std::u16string Capitalised(std::u16string text) {
  if (text.empty()) return text;
  char16_t& first = text[0];
  if ((first >= u'a' && first <= u'z') || (first >= u'а' && first <= u'я'))
    first = static_cast<char16_t>(first - 0x20);
  else if (first == u'ё')
    first = u'Ё';
  return text;
}

std::u16string NameOf(const TReadSource& source) {
  return source.is_file ? Quoted(source.name) : std::u16string(source.name);
}

std::u16string TooBig(const TReadSource& source) {
  const std::u16string megabytes = Number(MaxFileBytes >> 20);
  if (source.is_file) return u"Файл " + Quoted(source.name) + u" слишком большой: больше " + megabytes + u" МБ.";
  return u"Слишком много данных: " + std::u16string(source.name) + u" даёт больше " + megabytes + u" МБ.";
}

}  // namespace

std::u16string Quoted(std::u16string_view path) {
  std::u16string quoted;
  quoted.reserve(path.size() + 2);
  quoted.append(u"«").append(path).append(u"»");
  return quoted;
}

std::u16string ExistsMessage() { return WindowSentence({TOutcome::FileExists}); }

std::u16string ReasonSentence(int system_code) {
  const sys::TFileReason reason = sys::ReasonOf(system_code);
  if (reason == sys::TFileReason::Unknown) return u"ошибка системы с кодом " + Number(system_code);
  return ReasonSentence(reason);
}

std::u16string ReasonSentence(sys::TFileReason reason) {
  switch (reason) {
    case sys::TFileReason::NotFound:
      return u"нет такого файла или папки";
    case sys::TFileReason::NoPermission:
      return u"нет доступа";
    case sys::TFileReason::NoSpace:
      return u"на диске нет места";
    case sys::TFileReason::QuotaExceeded:
      return u"исчерпана дисковая квота";
    case sys::TFileReason::FileTooBig:
      return u"файл больше разрешённого размера";
    case sys::TFileReason::IsFolder:
      return u"это папка";
    case sys::TFileReason::NotFolder:
      return u"часть пути — не папка";
    case sys::TFileReason::LinkLoop:
      return u"символьные ссылки образуют петлю";
    case sys::TFileReason::NameTooLong:
      return u"слишком длинное имя";
    case sys::TFileReason::BadName:
      return u"в имени есть недопустимые знаки";
    case sys::TFileReason::ReadOnlyFileSystem:
      return u"файловая система только для чтения";
    case sys::TFileReason::Exists:
      return u"файл с таким именем уже существует";
    case sys::TFileReason::InputOutput:
      return u"ошибка ввода-вывода";
    case sys::TFileReason::OutOfMemory:
      return u"не хватает памяти";
    case sys::TFileReason::TooManyOpen:
      return u"открыто слишком много файлов";
    case sys::TFileReason::Busy:
      return u"файл занят";
    case sys::TFileReason::BrokenPipe:
      return u"читающая сторона канала закрыта";
    case sys::TFileReason::NoDevice:
      return u"нет такого устройства";
    case sys::TFileReason::NotSupported:
      return u"файловая система этого не поддерживает";
    case sys::TFileReason::BadDescriptor:
      return u"дескриптор закрыт или открыт не для этого";
    case sys::TFileReason::WouldBlock:
      return u"дескриптор в неблокирующем режиме, а данных пока нет";
    case sys::TFileReason::NotThisWay:
      return u"этот файл так не читается и не пишется";
    case sys::TFileReason::TooManyLinks:
      return u"у файла или папки слишком много ссылок";
    case sys::TFileReason::Overflow:
      return u"файл слишком велик";
    case sys::TFileReason::Stale:
      return u"сетевой файл больше недоступен";
    case sys::TFileReason::TimedOut:
      return u"истекло время ожидания";
    case sys::TFileReason::ConnectionLost:
      return u"соединение разорвано";
    case sys::TFileReason::Unknown:
      break;
  }
  return u"неизвестная ошибка системы";
}

std::u16string OpenFailure(std::u16string_view path, const sys::TFileOutcome& outcome) {
  if (sys::ReasonOf(outcome.system_code) == sys::TFileReason::NotFound) return u"Файл " + Quoted(path) + u" не найден.";
  return u"Не удаётся открыть файл " + Quoted(path) + u": " + ReasonSentence(outcome.system_code) + u".";
}

std::u16string NotRegularToRead(std::u16string_view path) {
  return u"Не удаётся открыть файл " + Quoted(path) + u": это не обычный файл, а канал, устройство или сокет.";
}

std::u16string ReadFailure(const TReadSource& source, const sys::TFileOutcome& outcome) {
  switch (outcome.error) {
    case sys::TFileError::IsFolder:
      return Capitalised(NameOf(source)) + u" — это папка, а не файл.";
    case sys::TFileError::TooLarge:
      return TooBig(source);
    default:
      break;
  }
  const std::u16string reason = ReasonSentence(outcome.system_code);
  if (source.is_file) return u"Не удаётся прочитать файл " + Quoted(source.name) + u": " + reason + u".";
  return u"Не удаётся прочитать " + std::u16string(source.name) + u": " + reason + u".";
}

std::u16string FileReadFailure(std::u16string_view path, const sys::TFileOutcome& outcome) {
  if (outcome.error == sys::TFileError::NotRegular) return NotRegularToRead(path);
  if (outcome.error == sys::TFileError::IsFolder || outcome.error == sys::TFileError::TooLarge)
    return ReadFailure({path, true}, outcome);
  return OpenFailure(path, outcome);
}

std::u16string WriteFailure(std::u16string_view path, const sys::TFileOutcome& outcome) {
  // A refusal found by looking first carries no system code and has a
  // sentence of its own; a failure is said by its code.
  if (outcome.system_code == 0) {
    switch (outcome.error) {
      case sys::TFileError::SymbolicLink:
        return u"Файл " + Quoted(path) +
               u" — символьная ссылка: ни она, ни файл, на который она указывает, не заменяются.";
      case sys::TFileError::NotRegular:
        return Quoted(path) + u" — не обычный файл, он не заменяется.";
      case sys::TFileError::ReadOnly:
        return u"Файл " + Quoted(path) + u" только для чтения, он не изменяется.";
      case sys::TFileError::IsFolder:
        return u"Не удаётся записать файл " + Quoted(path) + u": " + ReasonSentence(sys::TFileReason::IsFolder) + u".";
      default:
        break;
    }
  }
  return u"Не удаётся записать файл " + Quoted(path) + u": " + ReasonSentence(outcome.system_code) + u".";
}

std::u16string HalfUnitText(std::u16string_view path, std::int64_t byteAt) {
  return u"Файл " + Quoted(path) + u" — не текст: он записан в UTF-16, а последний байт (байт " + Number(byteAt) +
         u") — половина знака; знак, который он начинал, потерян.";
}

// Every settings sentence ends the same way: the user's file is safe.
constexpr std::u16string_view SettingsKept = u" Настройки в него не записываются, он остаётся как есть.";

std::u16string SettingsNotRead(std::u16string_view path, const sys::TFileOutcome& outcome, std::int64_t limit) {
  if (outcome.error == sys::TFileError::TooLarge)
    return u"Файл настроек " + Quoted(path) + u" слишком большой: больше " + Number(limit >> 20) + u" МБ." +
           std::u16string(SettingsKept);
  return FileReadFailure(path, outcome) + std::u16string(SettingsKept);
}

std::u16string SettingsNotText(std::u16string_view path) {
  return u"Файл настроек " + Quoted(path) +
         u" не читается как текст: в UTF-16 у него нечётное число байтов, или после метки UTF-8 идут байты не UTF-8." +
         std::u16string(SettingsKept);
}

std::u16string SettingsValuesNotInItsEncoding(std::u16string_view path) {
  return u"Файл настроек " + Quoted(path) +
         u" записан в кодировке, в которой нет знаков нового значения (или они прочитались бы иначе)." +
         std::u16string(SettingsKept);
}

}  // namespace lumetra::core
