// Check letters: two letters at the end of a line of a digit text that let a
// reader find the line where a digit was misheard or mistyped. The letters
// hold none of the digits 1..9, so every reader still decrypts such a text.
// docs/check-letters.md describes the scheme for other programs.
#pragma once

#include <optional>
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

// A line of the field text that a message names: its number, counted from 1
// over lines ended by CR LF, LF or CR alone (as a text field shows them), and
// where it stands in the field text, in UTF-16 units, without its line break.
struct TTextLine {
  int Number = 0;
  std::size_t Start = 0;
  std::size_t Length = 0;
  friend bool operator==(const TTextLine&, const TTextLine&) = default;
};

// What the check letters of a field text say. docs/check-letters.md gives the
// rules: which lines are digit lines, when a text counts as checked, and which
// lines then count.
struct TCheckReport {
  bool Checked = false;             // the text is a checked text; false leaves it to the plain reading
  int CheckedLines = 0;             // lines whose check letters were compared, in a checked text
  std::vector<int> FailedLines;     // their numbers, from 1, whose digits do not match
  std::vector<int> UnletteredLines; // lines of digits alone, without letters, in a checked text
  std::vector<int> SkippedLines;    // other lines holding a digit 1..9, whose digits do not count
  bool BlankFirstLine = false;      // the text begins with an empty line (a line break), counted as line 1
  std::vector<TTextLine> Named;     // the failed and unlettered lines, in order
  std::string Digits;               // a checked text's digits 1..9, from its counted lines alone
  // A strong digit text's last line when it holds fewer than 8 digits and
  // letters after full lines: its end, or a note such as "4 AM" after a text
  // that fills its lines. Its digits are the last of Digits, from
  // DigitsBeforeShortLastLine on.
  std::optional<TTextLine> ShortLastLine;
  std::size_t DigitsBeforeShortLastLine = 0;
};
// Reads the lines of a field text for check letters.
TCheckReport CheckDigitLines(std::u16string_view text);
}  // namespace lumetra
