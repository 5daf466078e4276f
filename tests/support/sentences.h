// The words a user is shown for what the engine returned, written out as the
// tests expect them, and the way to get them from the core's table, so that
// a test of the engine or a front-end can pin the sentence as well as the
// typed refusal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cipher/cipher.h"
#include "core/sentences.h"
#include "core/utf8.h"

namespace lumetra::test {

inline constexpr std::string_view MsgNoCode = "Нет кода";
inline constexpr std::string_view MsgNoDigitText = "Нет зашифрованного текста";
inline constexpr std::string_view MsgTooFewDigits = "Мало символов зашифрованного текста.";
inline constexpr std::string_view MsgWrongCode = "С этим кодом текст не дешифруется";
inline constexpr std::string_view MsgCodeTooLong =
    "Код слишком длинный: для него не хватает памяти. Прежний код остаётся в силе.";

// The sentence a window shows for a command's refusal and check report, in UTF-8.
inline std::string Said(TRefusal refusal, const TCheckReport& check = {}) {
  return core::Utf16ToUtf8(core::WindowSentence(core::NoticeOf(refusal, check)));
}

// The sentences of the lines a check report names; empty when it names none.
inline std::string NamedLinesMessage(const TCheckReport& report) { return Said(TRefusal::CheckLetters, report); }

// The same for lines whose digits do not match, counted from a first line that holds text.
inline std::string CheckFailureMessage(const std::vector<int>& failedLines) {
  TCheckReport report;
  report.FailedLines = failedLines;
  for (int number : failedLines) report.Named.push_back({number, 0, 0});
  return NamedLinesMessage(report);
}

}  // namespace lumetra::test
