// Check letters: two letters at the end of a line of a digit text that let a
// reader find the line where a digit was misheard or mistyped. The letters
// hold none of the digits 1..9, so every reader still decrypts such a text.
// docs/check-letters.md describes the scheme for other programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

// Ten capitals, told apart by ear and by eye, none like a digit.
inline constexpr std::string_view CheckAlphabet = "AEFKMRTUWX";
// The line's digits are read as a number in base 5 modulo 97: 97 is prime and
// 5 has order 96 modulo 97, so the weights of a line of up to 96 digits are
// distinct and non-zero, which is what catches every single wrong digit and
// every swap of two neighbours.
inline constexpr int CheckModulus = 97;
inline constexpr int CheckBase = 5;
inline constexpr std::size_t LongestCheckedLine = 96;

// The check value 0..96 of the digits '1'..'9' of one line.
int CheckValue(std::string_view digits);
// The two letters of a check value.
std::string CheckLetters(std::string_view digits);
// The index of a check letter in CheckAlphabet, or -1. Lower case letters and
// the Cyrillic letters that look or sound like them count as the same letter.
int CheckLetterIndex(char16_t letter);

struct TCheckReport {
  int CheckedLines = 0;          // lines that end in check letters
  std::vector<int> FailedLines;  // their numbers, from 1, whose digits do not match
};
// Checks every line of a text that holds digits and ends in a space and two
// letters; other lines are left alone.
TCheckReport CheckDigitLines(std::u16string_view text);
// One sentence per failed line naming it, joined by line breaks; empty when
// no line failed.
std::string CheckFailureMessage(const std::vector<int>& failedLines);

}  // namespace lumetra
