// What the window tells the user: the two fields a command names, the
// outcomes of commands and how each is shown, and the fixed texts (the web
// page, the file dialogs' filter, the help).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetra::core {

enum class TField { Text, Code };

// What a command ends with, as far as the user is told.
enum class TOutcome {
  None,    // nothing to show
  NoCode,  // the program's own messages
  NoDigitText,
  TooFewDigits,
  WrongCode,
  CodeTooLong,    // a code whose key does not fit in memory
  CheckFailed,    // lines whose digits do not match their check letters
  FileExists,     // a save that would replace a file
  NotTextFile,    // a dropped or named file that is not ".txt"
  TextTooLong,    // a text longer than LongestText
  OutOfMemory,    // a command that ran out of memory changed nothing
  FieldHidden,    // "выделить" on a hidden field
  FileFailed,     // a file that could not be read or written
  SettingsFailed,  // the settings file could not be written
  // The strong digit-text format.
  StrongWrongOrDamaged,  // a wrong code or changed digits
  StrongBeyondBounds,    // a header asking for more memory or passes than allowed
  StrongUnknownFormat,   // a version or flags this build does not know
  StrongNoMemory,        // no memory for the key derivation
  StrongFailed,          // the cryptographic library or the random generator failed
  NewCode                // "Новый код" put a code in the field; Count: its strength in bits
};

// How a front-end shows an outcome: the modal message box with the
// application's title, or the error box of a failure the command did not
// handle.
enum class TBox { None, Message, Error };

struct TNotice {
  TNotice() = default;
  TNotice(TOutcome outcome, std::vector<int> lines = {}, std::int64_t count = 0, std::u16string detail = {})
      : Outcome(outcome), Lines(std::move(lines)), Count(count), Detail(std::move(detail)) {}
  TOutcome Outcome = TOutcome::None;
  // Line numbers, from 1. CheckFailed: the lines named, in order; WrongCode:
  // the lines of a checked text whose digits were left out.
  std::vector<int> Lines;
  std::int64_t Count = 0;       // TextTooLong: the text's code units
  std::u16string Detail;        // FileFailed, SettingsFailed: the file layer's own sentence
  std::vector<int> Unlettered;  // CheckFailed: those of Lines that have no check letters at all
  bool BlankFirstLine = false;  // the count of Lines starts at an empty first line
  friend bool operator==(const TNotice&, const TNotice&) = default;
};

// window_messages.cpp: the window's sentences, one table.
TBox BoxOf(TOutcome outcome);
std::u16string WindowSentence(const TNotice& notice);

inline constexpr std::u16string_view WebPage = u"https://lumetra.example.org/";
// The dialogs' filter: two entries, "*.txt" first.
inline constexpr std::u16string_view FileFilter = u"Текстовые файлы|*.txt|Текстовые файлы|*.TXT";
inline constexpr std::u16string_view SaveExtension = u"txt";

// Whether a dropped or named file is taken: its name's extension, from the
// last full stop on, is ".txt" in any ASCII letter case.
bool IsTextFileName(std::u16string_view path);

// The help window's text, line by line.
const std::vector<std::u16string_view>& HelpLines();

}  // namespace lumetra::core
