// The sentences every surface shows for what a command ended with, and the
// one way their placeholders are filled. The engine returns data alone
// (TRefusal, TCheckReport); this is where it becomes words.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cipher/cipher.h"
#include "core/system.h"

namespace lumetra::core {

// %1 … %9 stand for the values in order; a placeholder beyond them, and any
// other '%', stays as written. For UTF-16 and UTF-8 alike: both spell '%' and
// the digits in one unit.
template <class TChar>
std::basic_string<TChar> FillIn(std::basic_string_view<TChar> pattern,
                                std::initializer_list<std::basic_string_view<TChar>> values) {
  std::basic_string<TChar> out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == TChar('%') && i + 1 < pattern.size() && pattern[i + 1] >= TChar('1') &&
        pattern[i + 1] <= TChar('9')) {
      const auto index = static_cast<std::size_t>(pattern[i + 1] - TChar('1'));
      if (index < values.size()) {
        out += values.begin()[index];
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

// What a command ends with, as far as the user is told.
enum class TOutcome {
  None,    // nothing to show
  NoCode,  // the program's own messages
  NoDigitText,
  TooFewDigits,
  WrongCode,
  CodeTooLong,     // a code whose key does not fit in memory
  CheckFailed,     // lines whose digits do not match their check letters
  FileExists,      // a save that would replace a file
  NotTextFile,     // a dropped or named file that is not ".txt"
  TextTooLong,     // a text longer than LongestText (the engine's refusal)
  OutOfMemory,     // a command that ran out of memory changed nothing
  FieldHidden,     // "выделить" on a hidden field
  FileFailed,      // a file that could not be read or written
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

// window_messages.cpp: the sentences, one table.
TBox BoxOf(TOutcome outcome);
std::u16string WindowSentence(const TNotice& notice);

// The notice of a cipher command's outcome: its refusal, the check letters'
// report (lines named, unlettered, left out, the blank first line) and, for
// TextTooLong, the text's length in UTF-16 units.
TNotice NoticeOf(TRefusal refusal, const TCheckReport& check = {}, std::int64_t textUnits = 0);
// The sentence naming the lines of a checked text whose digits were left
// out, or empty when there are none.
std::u16string LeftOutLinesSentence(const TCheckReport& check);

// The file sentences (file_messages.h fills them in): %1 a quoted path or
// what is read, %2 the reason or a number.
enum class TFileSentence {
  NotFound,
  OpenFailed,
  NotRegularToRead,
  IsFolderToRead,  // %1 capitalised: it starts the sentence
  FileTooBig,
  StreamTooBig,
  FileReadFailed,
  StreamReadFailed,
  WriteSymbolicLink,
  WriteNotRegular,
  WriteReadOnly,
  WriteFailed,
  HalfUnit,
  SettingsTooBig,
  SettingsNotText,
  SettingsValuesNotInItsEncoding,
  SettingsKept,  // the end of every settings sentence: the user's file is safe
  UnknownSystemError,
};
std::u16string_view FilePattern(TFileSentence sentence);
// What went wrong, in a few words, for a reason the system gave.
std::u16string_view ReasonWords(sys::TFileReason reason);

}  // namespace lumetra::core
