// The file sentences word for word: each surface shows them as they stand,
// and they are filled in from one table, so a wrong row or a lost placeholder
// shows here.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/file_messages.h"

namespace lumetra::core {
namespace {

// A system code that means `reason` here, whatever the system numbers it.
int CodeOf(sys::TFileReason reason) {
  // Tries codes upward from 1 and takes the first one ReasonOf maps to the wanted reason, so no
  // row names a number that holds on one system only. Asked for Unknown, it finds a code ReasonOf
  // has no closer reason for.
  for (int code = 1; code < 20000; ++code)
    if (sys::ReasonOf(code) == reason) return code;
  // ADD_FAILURE records the failure and lets the function go on; the fatal ASSERT macros cannot
  // stand in a function that returns a value.
  ADD_FAILURE() << "no system code for the reason";
  // Zero lies outside the range searched, so it is never a code that was found.
  return 0;
}

// For rows whose sentence takes its reason from the system code. Rows decided by the kind of error
// itself, such as TooLarge or IsFolder, build the outcome directly with code 0.
sys::TFileOutcome Failed(sys::TFileReason reason, sys::TFileError error = sys::TFileError::Other) {
  return {error, CodeOf(reason)};
}

TEST(FileSentences, StandWordForWord) {
  // The %1 belongs to the file name and must come through as it stands: filling that searched the
  // inserted name for placeholders again would change it, and the rows naming this path would
  // fail.
  const std::u16string path = u"папка/файл %1.txt";
  // This number depends on the system, so the one sentence that quotes it is put together at run
  // time.
  const int unknown = CodeOf(sys::TFileReason::Unknown);
  // The lambda is called on the spot, which lets the finished string be const.
  const std::u16string unknownCode = [unknown] {
    const std::string digits = std::to_string(unknown);
    // Widens char by char, which is exact because decimal digits are ASCII.
    return std::u16string(digits.begin(), digits.end());
  }();
  struct Row {
    const char* name;
    // Called only in the loop below. The lambdas that capture do so by reference, so path and
    // unknown must be declared before the table and outlive it.
    std::function<std::u16string()> said;
    std::u16string words;
  };
  // The settings rows pass their own limit, 1 << 20 = 1048576 bytes, and expect "1 МБ"; the other
  // size rows pass none and expect 256.
  const Row rows[] = {
      {"not found", [&] { return OpenFailure(path, Failed(sys::TFileReason::NotFound)); },
       u"Файл «папка/файл %1.txt» не найден."},
      {"open", [&] { return OpenFailure(path, Failed(sys::TFileReason::NoPermission)); },
       u"Не удаётся открыть файл «папка/файл %1.txt»: нет доступа."},
      {"unknown code", [&] { return OpenFailure(path, {sys::TFileError::Other, unknown}); },
       u"Не удаётся открыть файл «папка/файл %1.txt»: ошибка системы с кодом " + unknownCode + u"."},
      {"not regular", [&] { return NotRegularToRead(path); },
       u"Не удаётся открыть файл «папка/файл %1.txt»: это не обычный файл, а канал, устройство или сокет."},
      {"folder", [&] { return ReadFailure({u"стандартный ввод", false}, {sys::TFileError::IsFolder, 0}); },
       u"Стандартный ввод — это папка, а не файл."},
      {"too large", [&] { return ReadFailure({path, true}, {sys::TFileError::TooLarge, 0}); },
       u"Файл «папка/файл %1.txt» слишком большой: больше 256 МБ."},
      {"too much data", [&] { return ReadFailure({u"дескриптор 3", false}, {sys::TFileError::TooLarge, 0}); },
       u"Слишком много данных: дескриптор 3 даёт больше 256 МБ."},
      {"read file", [&] { return ReadFailure({path, true}, Failed(sys::TFileReason::InputOutput)); },
       u"Не удаётся прочитать файл «папка/файл %1.txt»: ошибка ввода-вывода."},
      {"read stream", [&] { return ReadFailure({u"стандартный ввод", false}, Failed(sys::TFileReason::InputOutput)); },
       u"Не удаётся прочитать стандартный ввод: ошибка ввода-вывода."},
      {"link", [&] { return WriteFailure(path, {sys::TFileError::SymbolicLink, 0}); },
       u"Файл «папка/файл %1.txt» — символьная ссылка: ни она, ни файл, на который она указывает, не заменяются."},
      {"write not regular", [&] { return WriteFailure(path, {sys::TFileError::NotRegular, 0}); },
       u"«папка/файл %1.txt» — не обычный файл, он не заменяется."},
      {"read-only", [&] { return WriteFailure(path, {sys::TFileError::ReadOnly, 0}); },
       u"Файл «папка/файл %1.txt» только для чтения, он не изменяется."},
      {"write folder", [&] { return WriteFailure(path, {sys::TFileError::IsFolder, 0}); },
       u"Не удаётся записать файл «папка/файл %1.txt»: это папка."},
      {"write", [&] { return WriteFailure(path, Failed(sys::TFileReason::NoSpace)); },
       u"Не удаётся записать файл «папка/файл %1.txt»: на диске нет места."},
      {"half unit", [&] { return HalfUnitText(path, 12345); },
       u"Файл «папка/файл %1.txt» — не текст: он записан в UTF-16, а последний байт (байт 12345) — половина знака; "
       u"знак, который он начинал, потерян."},
      {"settings too large", [&] { return SettingsNotRead(path, {sys::TFileError::TooLarge, 0}, 1 << 20); },
       u"Файл настроек «папка/файл %1.txt» слишком большой: больше 1 МБ. Настройки в него не записываются, он "
       u"остаётся как есть."},
      {"settings unread", [&] { return SettingsNotRead(path, Failed(sys::TFileReason::NotFound), 1 << 20); },
       u"Файл «папка/файл %1.txt» не найден. Настройки в него не записываются, он остаётся как есть."},
      {"settings not text", [&] { return SettingsNotText(path); },
       u"Файл настроек «папка/файл %1.txt» не читается как текст: в UTF-16 у него нечётное число байтов, или после "
       u"метки UTF-8 идут байты не UTF-8. Настройки в него не записываются, он остаётся как есть."},
      {"settings encoding", [&] { return SettingsValuesNotInItsEncoding(path); },
       u"Файл настроек «папка/файл %1.txt» записан в кодировке, в которой нет знаков нового значения (или они "
       u"прочитались бы иначе). Настройки в него не записываются, он остаётся как есть."},
      {"exists", [] { return ExistsMessage(); }, u"Файл с таким именем  уже существует. Замените имя файла"},
  };
  // Comparing inside EXPECT_TRUE reports a mismatch by the row's name instead of printing both
  // strings, and the remaining rows still run.
  for (const Row& row : rows) EXPECT_TRUE(row.said() == row.words) << row.name;
}

}  // namespace
}  // namespace lumetra::core
