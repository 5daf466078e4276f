#include "cipher/check_letters.h"

#include <optional>

namespace lumetra {
namespace {

bool IsSpace(char16_t u) { return u == u' ' || u == u'\t' || u == u'\u00A0'; }
bool IsDigit(char16_t u) { return u >= u'0' && u <= u'9'; }

bool IsLetter(char16_t u) {
  return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'\u0410' && u <= u'\u044F') ||
         u == u'\u0401' || u == u'\u0451';
}

// Cyrillic capitals that a listener may write for a check letter: the same
// shape (А Е К М Т Х) or the same name read aloud (Ф "эф", Р "эр", У "у").
char16_t LatinTwin(char16_t u) {
  switch (u) {
    case u'А': return u'A';
    case u'Е': return u'E';
    case u'Ф': return u'F';
    case u'К': return u'K';
    case u'М': return u'M';
    case u'Р': return u'R';
    case u'Т': return u'T';
    case u'У': return u'U';
    case u'Х': return u'X';
    default: return u;
  }
}

char16_t ToUpper(char16_t u) {
  if (u >= u'a' && u <= u'z') return static_cast<char16_t>(u - 0x20);
  if (u >= u'\u0430' && u <= u'\u044F') return static_cast<char16_t>(u - 0x20);
  return u;
}

// A line that ends in check letters: its digits (0 included, which no digit
// text holds) and the two letters.
struct TCheckedLine {
  std::string digits;
  char16_t first = 0, second = 0;
};

// A line of digits and spaces, then at least one space and two letters, then
// perhaps spaces. Anything else is text the check leaves alone.
std::optional<TCheckedLine> ParseCheckedLine(std::u16string_view line) {
  std::size_t end = line.size();
  while (end > 0 && IsSpace(line[end - 1])) --end;
  if (end < 4 || !IsLetter(line[end - 1]) || !IsLetter(line[end - 2]) || !IsSpace(line[end - 3])) return std::nullopt;
  TCheckedLine checked{{}, line[end - 2], line[end - 1]};
  bool anyCounted = false;
  for (std::size_t i = 0; i + 3 < end; ++i) {
    const char16_t u = line[i];
    if (IsSpace(u)) continue;
    if (!IsDigit(u)) return std::nullopt;
    checked.digits.push_back(static_cast<char>(u));
    anyCounted = anyCounted || u != u'0';
  }
  if (!anyCounted) return std::nullopt;
  return checked;
}

bool Matches(const TCheckedLine& line) {
  if (line.digits.find('0') != std::string::npos) return false;
  const int first = CheckLetterIndex(line.first), second = CheckLetterIndex(line.second);
  if (first < 0 || second < 0) return false;
  return first * static_cast<int>(CheckAlphabet.size()) + second == CheckValue(line.digits);
}

}  // namespace

int CheckValue(std::string_view digits) {
  int value = 0;
  for (char d : digits) value = (value * CheckBase + (d - '0')) % CheckModulus;
  return value;
}

std::string CheckLetters(std::string_view digits) {
  const int value = CheckValue(digits);
  const int radix = static_cast<int>(CheckAlphabet.size());
  return {CheckAlphabet[static_cast<std::size_t>(value / radix)], CheckAlphabet[static_cast<std::size_t>(value % radix)]};
}

int CheckLetterIndex(char16_t letter) {
  const char16_t u = LatinTwin(ToUpper(letter));
  const auto at = CheckAlphabet.find(static_cast<char>(u < 0x80 ? u : 0));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

TCheckReport CheckDigitLines(std::u16string_view text) {
  TCheckReport report;
  int number = 1;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    if (const auto line = ParseCheckedLine(text.substr(start, end - start))) {
      ++report.CheckedLines;
      if (!Matches(*line)) report.FailedLines.push_back(number);
    }
    if (end == text.size()) break;
    // CR LF, CR and LF each end one line.
    start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    ++number;
  }
  return report;
}

std::string CheckFailureMessage(const std::vector<int>& failedLines) {
  std::string message;
  for (int number : failedLines) {
    if (!message.empty()) message += '\n';
    message += "Строка " + std::to_string(number) +
               ": цифры не сходятся с контрольными буквами. Проверьте цифры этой строки.";
  }
  return message;
}

}  // namespace lumetra
