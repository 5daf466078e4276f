#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>

#include "tests/support/keys.h"
#include "tests/support/sentences.h"
#include "tests/support/texts.h"

namespace lumetra {
namespace {

using test::CheckFailureMessage;
using test::MsgWrongCode;
using test::NamedLinesMessage;

std::u16string Widen(const std::string& s) { return {s.begin(), s.end()}; }
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Digits 1..9 that are not periodic, like a body.
std::string Body(std::size_t n, unsigned seed) {
  std::string s(n, '1');
  unsigned x = seed * 2654435761u + 7u;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>('1' + (x >> 16) % 9);
  }
  return s;
}

// The check value is linear in the digits, so how a change moves it depends
// only on the position and the two digits involved, never on the other
// digits. Trying every position of every line length up to the longest
// checked line with every pair of digits therefore covers every line.
TEST(CheckLetters, EverySingleChangeAndNeighbourSwapChangesTheValue) {
  for (std::size_t n = 1; n <= LongestCheckedLine; ++n) {
    const std::string line = Body(n, static_cast<unsigned>(n));
    for (std::size_t i = 0; i < n; ++i) {
      for (char a = '1'; a <= '9'; ++a) {
        std::string base = line;
        base[i] = a;
        const int value = CheckValue(base);
        for (char b = '1'; b <= '9'; ++b) {
          if (b == a) continue;
          std::string changed = base;
          changed[i] = b;
          ASSERT_NE(CheckValue(changed), value) << "n=" << n << " at " << i << " " << a << "->" << b;
          if (i + 1 < n) {
            std::string swapped = base;
            swapped[i + 1] = b;
            const int before = CheckValue(swapped);
            std::swap(swapped[i], swapped[i + 1]);
            ASSERT_NE(CheckValue(swapped), before) << "n=" << n << " swap at " << i << " " << a << b;
          }
        }
      }
    }
  }
}

TEST(CheckLetters, EveryValueHasTwoLettersThatReadBack) {
  EXPECT_EQ(CheckAlphabet.find_first_of("0123456789"), std::string_view::npos);
  std::vector<bool> seen(CheckModulus, false);
  for (int n = 111; n <= 999; ++n) {
    const std::string digits = std::to_string(n);
    if (digits.find('0') != std::string::npos) continue;
    const int value = CheckValue(digits);
    ASSERT_GE(value, 0);
    ASSERT_LT(value, CheckModulus);
    seen[static_cast<std::size_t>(value)] = true;
    const std::string letters = CheckLetters(digits);
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(CheckLetterIndex(letters[0]) * 10 + CheckLetterIndex(letters[1]), value) << digits;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), CheckModulus);
  // The worked example of docs/check-letters.md.
  EXPECT_EQ(CheckValue("31415"), 73);
  EXPECT_EQ(CheckLetters("31415"), "UK");
}

TEST(CheckLetters, ListenersSpellingsCountAsTheSameLetter) {
  struct Case {
    char16_t written;
    int index;
  };
  const Case cases[] = {{u'A', 0},  {u'a', 0},  {u'А', 0},  {u'а', 0},  {u'e', 1},  {u'Е', 1}, {u'ф', 2}, {u'К', 3},
                        {u'м', 4},  {u'Р', 5},  {u'r', 5},  {u'т', 6},  {u'У', 7},  {u'w', 8}, {u'Х', 9}, {u'x', 9},
                        {u'B', -1}, {u'O', -1}, {u'Н', -1}, {u'П', -1}, {u'1', -1}, {u'Ж', -1}};
  for (const auto& c : cases) EXPECT_EQ(CheckLetterIndex(c.written), c.index) << static_cast<int>(c.written);
}

// The layouts a user can choose, over bodies around the line length.
TEST(DigitLayout, GroupedCheckedTextHoldsExactlyTheDigitsOfThePlainOne) {
  const TLayoutOptions layouts[] = {{false, true, false}, {true, true, false}, {false, false, true},
                                    {true, false, true},  {false, true, true}, {true, true, true}};
  for (std::size_t n : {8u, 64u, 70u, 72u, 140u, 280u, 1000u}) {
    const std::string body = Body(n, 3);
    for (const auto& layout : layouts) {
      const std::string text = LayoutDigitText(body, layout);
      EXPECT_EQ(ExtractDigits(Widen(text)), body) << n;
      EXPECT_EQ(text.substr(0, 2), "\r\n");
      EXPECT_EQ(CheckDigitLines(Widen(text)).FailedLines.size(), 0u);
      EXPECT_EQ(CheckDigitLines(Widen(text)).CheckedLines,
                layout.Check ? static_cast<int>((n + DigitsPerLine - 1) / DigitsPerLine) : 0);
    }
  }
}

TEST(DigitLayout, LinesOfFourteenGroupsEachEndingInTwoLetters) {
  const std::string body = Body(72, 5);
  const std::string text = LayoutDigitText(body, TLayoutOptions{false, true, true});
  const std::regex shape("\r\n((?:[1-9]{5} ){13}[1-9]{5}) ([AEFKMRTUWX]{2})\r\n([1-9]{2}) ([AEFKMRTUWX]{2})\r\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, shape)) << text;
  EXPECT_EQ(m[2].str(), CheckLetters(body.substr(0, 70)));
  EXPECT_EQ(m[4].str(), CheckLetters(body.substr(70)));
  // A body that fits on one line stays one run with no break after it, as in the plain layout.
  EXPECT_EQ(LayoutDigitText("12345678", TLayoutOptions{true, true, true}), "\r\n12345 678 " + CheckLetters("12345678"));
  EXPECT_EQ(LayoutDigitText("123456789123", TLayoutOptions{false, true, false}), "\r\n12345 67891 23");
  // Without groups and check letters the plain layout is unchanged.
  for (bool lines : {false, true})
    EXPECT_EQ(LayoutDigitText(body, TLayoutOptions{lines, false, false}), LayoutDigitText(body, lines));
}

// Digits with a space after every seventh, as a listener may group them.
std::string Spaced(const std::string& digits) {
  std::string spaced;
  for (std::size_t i = 0; i < digits.size(); ++i) spaced += (i % 7 == 0 && i > 0 ? " " : "") + digits.substr(i, 1);
  return spaced;
}

// A full line of a checked text, 70 digits in groups and its letters.
std::string FullLine(unsigned seed) { return LayoutDigitText(Body(70, seed), TLayoutOptions{false, true, true}).substr(2); }

// Every single wrong digit and every swap of neighbours on every line of a
// checked text is caught, and only that line is named.
TEST(CheckDigitLines, NamesTheDamagedLineForEveryChangeAndSwap) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string grouped = LayoutDigitText(Body(216, 11), TLayoutOptions{true, true, true});
  const Case cases[] = {
      {"grouped", grouped},
      {"ungrouped", LayoutDigitText(Body(152, 12), TLayoutOptions{true, false, true})},
      {"a full line and a short one", LayoutDigitText(Body(72, 13), TLayoutOptions{false, true, true})},
      {"among words", "Для Анны, по телефону:\r\n" + grouped + "\r\nконец, перезвоните\r\n"},
      {"re-spaced, LF only", "\n " + Spaced(Body(70, 21)) + " " + CheckLetters(Body(70, 21)) + " \n" + Spaced(Body(30, 22)) +
                                 "  " + CheckLetters(Body(30, 22))},
  };
  for (const auto& c : cases) {
    const std::u16string text = Widen(c.text);
    ASSERT_TRUE(CheckDigitLines(text).FailedLines.empty()) << c.name;
    const int checked = CheckDigitLines(text).CheckedLines;
    ASSERT_GT(checked, 0) << c.name;
    int line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\n') ++line;
      if (text[i] < u'1' || text[i] > u'9') continue;
      for (char16_t d = u'1'; d <= u'9'; ++d) {
        if (d == text[i]) continue;
        std::u16string changed = text;
        changed[i] = d;
        const auto report = CheckDigitLines(changed);
        ASSERT_EQ(report.FailedLines, std::vector<int>{line}) << c.name << " at " << i;
        ASSERT_EQ(report.CheckedLines, checked);
      }
      // The next digit on the same line, across a group's space too.
      std::size_t next = i + 1;
      while (next < text.size() && text[next] == u' ') ++next;
      if (next < text.size() && text[next] >= u'1' && text[next] <= u'9' && text[next] != text[i]) {
        std::u16string swapped = text;
        std::swap(swapped[i], swapped[next]);
        ASSERT_EQ(CheckDigitLines(swapped).FailedLines, std::vector<int>{line}) << c.name << " swap at " << i;
      }
    }
  }
}

TEST(CheckDigitLines, WhatCountsAsACheckedLine) {
  const std::string good = "12345 678 " + CheckLetters("12345678");
  const std::string good2 = "98765 4321 " + CheckLetters("987654321");
  struct Case {
    const char* name;
    std::string text;
    int checked;
    std::vector<int> failed;
    std::vector<int> unlettered = {};
    std::vector<int> skipped = {};
  };
  const std::string full = FullLine(1), full2 = FullLine(2), fullDigits = Body(70, 3);
  const std::string wrongLetters = fullDigits + (CheckLetters(fullDigits) == "AA" ? " AE" : " AA");
  const Case cases[] = {
      {"plain digit text", "\r\n1234567812345678\r\n", 0, {}},
      {"words ending in two letters", "Привет ОК\r\nсм. ниже AB\r\n" + good, 1, {}},
      {"no space before the letters", "12345678" + CheckLetters("12345678"), 0, {}},
      {"one letter", "12345678 A", 0, {}},
      {"three letters", "12345678 AAA", 0, {}},
      {"lower case and trailing spaces", "12345 678 " + Lower(CheckLetters("12345678")) + "  \t", 1, {}},
      // Two letters that do not verify, on the only line of digits, are a note.
      {"a letter outside the alphabet, alone", "\r\nx\r\n12345678 QQ", 0, {}},
      {"a letter outside the alphabet", "\r\nx\r\n" + full + "\r\n12345678 QQ", 2, {4}},
      {"a zero among the digits", "\r\n" + full + "\r\n12340 5678 " + CheckLetters("12345678"), 2, {3}},
      {"a digit missing", "\r\n" + full + "\r\n1234567 " + CheckLetters("12345678"), 2, {3}},
      {"two lines damaged", "\r\n" + full + "\r\n" + wrongLetters + "\r\n" + full2 + "\r\n22 AA\r\n", 4, {3, 5}},
      {"CR alone ends a line", "x\r" + full + "\r11 AA", 2, {3}},
      {"a line of digits without letters", "\r\n" + full + "\r\n" + fullDigits + "\r\n" + good2, 2, {}, {3}},
      {"a short line beside full lines that lost their letters", "\r\n" + fullDigits + "\r\n" + good, 1, {}, {2}},
      {"digits in words are left out", "Вот от 12.03, звони после 9:\r\n" + good + "\r\n+7 916 123-45-67", 1, {}, {},
       {1, 3}},
      {"a header before the digits on the line", "Иван: " + full + "\r\n" + good2, 2, {}},
      {"a header and letters that do not verify", "Встреча в 10 AM\r\n" + good, 1, {}, {}, {1}},
      {"a long run with a note that verifies",
       "\r\n" + std::string(72, '1') + " " + CheckLetters(std::string(72, '1')), 0, {}},
      // "4 AM" verifies: 4 is the value of the digit 4, and A M are letters 0 and 4.
      {"4 AM after a short plain digit text", "\r\n" + Body(64, 4) + "\r\n4 AM", 0, {}},
      {"в 4 AM after a long one", "\r\n" + Body(304, 4) + "\r\nв 4 AM", 0, {}},
      {"words after the letters", "\r\n" + full + " ок, 12:45\r\n" + good, 2, {}},
      {"a full line with words after letters that do not verify", "\r\n" + wrongLetters + " ок\r\n" + full2, 2, {2}},
      {"a note before a checked text", "4 AM\r\n10 AM\r\n12 45\r\nв 4 AM\r\n" + full + "\r\n" + good, 2, {}, {},
       {1, 2, 3, 4}},
      {"notes after the last line of a checked text", "\r\n" + full + "\r\n" + good + "\r\n4 AM\r\n10 AM\r\n12 45",
       2, {}, {}, {4, 5, 6}},
  };
  for (const auto& c : cases) {
    const auto report = CheckDigitLines(Widen(c.text));
    EXPECT_EQ(report.Checked, c.checked > 0) << c.name;
    EXPECT_EQ(report.CheckedLines, c.checked) << c.name;
    EXPECT_EQ(report.FailedLines, c.failed) << c.name;
    EXPECT_EQ(report.UnletteredLines, c.unlettered) << c.name;
    EXPECT_EQ(report.SkippedLines, c.skipped) << c.name;
  }
}

TEST(CheckDigitLines, MessageNamesEachFailedLine) {
  EXPECT_EQ(CheckFailureMessage(std::vector<int>{}), "");
  EXPECT_EQ(CheckFailureMessage({3}),
            "Строка 3: цифры не сходятся с контрольными буквами. Проверьте цифры этой строки.");
  EXPECT_EQ(CheckFailureMessage({3, 12}),
            "Строка 3: цифры не сходятся с контрольными буквами. Проверьте цифры этой строки.\n"
            "Строка 12: цифры не сходятся с контрольными буквами. Проверьте цифры этой строки.");
}

// The lines a message names, as the field shows them: where each stands in
// the text, and the blank first line said to be counted when it is.
TEST(CheckDigitLines, NamedLinesAreTypedAndCountedAsShown) {
  const std::string a = FullLine(5), b = FullLine(7), bare = Body(70, 8);
  std::string misheard = FullLine(6);
  misheard[0] = misheard[0] == '9' ? '1' : static_cast<char>(misheard[0] + 1);
  const auto report = CheckDigitLines(Widen("\r\n" + a + "\r\n" + misheard + "\n" + b + "\r\n" + bare + "\r\n"));
  ASSERT_TRUE(report.Checked);
  EXPECT_TRUE(report.BlankFirstLine);
  const std::size_t third = 2 + a.size() + 2;
  EXPECT_EQ(report.Named, (std::vector<TTextLine>{{3, third, misheard.size()},
                                                  {5, third + misheard.size() + 1 + b.size() + 2, bare.size()}}));
  EXPECT_EQ(NamedLinesMessage(report),
            "Строка 3 (считая первую, пустую строку): цифры не сходятся с контрольными буквами. "
            "Проверьте цифры этой строки.\n"
            "Строка 5: нет контрольных букв, хотя у других строк цифр они есть. Допишите их или проверьте цифры этой "
            "строки.");
  // Without the blank first line the count needs no word.
  const auto plainStart = CheckDigitLines(Widen(a + "\r\n" + bare));
  EXPECT_FALSE(plainStart.BlankFirstLine);
  EXPECT_EQ(NamedLinesMessage(plainStart).rfind("Строка 2: нет контрольных букв", 0), 0u);
}

// Digit texts as people annotate them: notes after the digits, headers with
// dates and phone numbers, pasted messenger text, Cyrillic and lower case.
class Annotated : public ::testing::Test {
 protected:
  static constexpr std::u16string_view Plain = u"Встречаемся в четверг у моста, в семь.";
  static std::u16string Laid(const TLayoutOptions& layout, std::u16string_view plain = Plain) {
    return Widen(LayoutDigitText(EncryptBody(plain, Key()), layout));
  }
  static const TCodeKey& Key() {
    static const TCodeKey key = [] {
      TCodeKey k;
      EXPECT_EQ(BuildCodeKey(u"код", k), TDerivation::Derived);
      return k;
    }();
    return key;
  }
  static std::vector<std::u16string> Lines(const std::u16string& text) {
    std::vector<std::u16string> lines{{}};
    for (char16_t u : text)
      if (u == u'\n')
        lines.emplace_back();
      else
        lines.back().push_back(u);
    return lines;
  }
  static std::u16string Joined(const std::vector<std::u16string>& lines) {
    std::u16string text = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) text += u'\n' + lines[i];
    return text;
  }
  // `note` put at the end of line `number` (from 1), before its CR.
  static std::u16string AtEndOf(const std::u16string& text, int number, std::u16string_view note) {
    auto lines = Lines(text);
    auto& line = lines[static_cast<std::size_t>(number - 1)];
    const bool cr = !line.empty() && line.back() == u'\r';
    if (cr) line.pop_back();
    line += note;
    if (cr) line += u'\r';
    return Joined(lines);
  }
  static std::optional<std::u16string> Decrypted(const std::u16string& field, std::string* message = nullptr,
                                                 std::vector<int>* named = nullptr) {
    TCodeKey key;
    const auto outcome = DecryptCommand({field, u"код", true}, key, {});
    if (message) *message = test::Said(outcome.Refusal, outcome.Check);
    // Named lines and only they come with the check-letter refusal.
    EXPECT_EQ(outcome.Refusal == TRefusal::CheckLetters, !outcome.Check.Named.empty());
    if (named)
      for (const auto& line : outcome.Check.Named) named->push_back(line.Number);
    return outcome.Text;
  }
};

TEST_F(Annotated, TextsWithoutCheckLettersDecryptWhateverTheNote) {
  const std::u16string lines = Laid({true, false, false}), groups = Laid({true, true, false}),
                       run = Laid({false, false, false}), shortText = Laid({false, true, false}, u"Семь.");
  const int last = static_cast<int>(Lines(groups).size()) - 1;  // the text ends in a line break
  const std::u16string verifying = Widen(CheckLetters(ExtractDigits(Lines(groups)[static_cast<std::size_t>(last - 1)])));
  struct Case {
    const char* name;
    std::u16string field;
    std::u16string_view plain = Plain;
  };
  const Case cases[] = {
      {"ок after the last line", AtEndOf(lines, last, u" ок")},
      {"OK", AtEndOf(groups, last, u" OK")},
      {"AM", AtEndOf(groups, last, u" AM")},
      {"КТ", AtEndOf(groups, last, u" КТ")},
      {"lower case am after one run", run + u" am"},
      {"a note that happens to verify", AtEndOf(groups, last, u" " + verifying)},
      {"notes before and after", u"Вот шифровка:\r\n" + AtEndOf(groups, last, u"  ок") + u"Пока!"},
      {"notes between lines", AtEndOf(AtEndOf(groups, 2, u" ок"), 3, u" КТ")},
      {"one short line and AM", shortText + u" AM", u"Семь."},
      {"one short line and ТА", shortText + u" та\r\n", u"Семь."},
  };
  for (const auto& c : cases) {
    std::string message;
    std::vector<int> named;
    const auto text = Decrypted(c.field, &message, &named);
    ASSERT_TRUE(text) << c.name << ": " << message;
    EXPECT_TRUE(*text == c.plain) << c.name;
    EXPECT_TRUE(named.empty()) << c.name;
  }
  // A note that holds a digit is a stray digit, as for every plain digit text:
  // the text is refused as undecryptable, and no line is blamed.
  for (const std::u16string note : {u"10 AM", u"4 AM", u"в 4 AM"}) {
    std::string message;
    std::vector<int> named;
    EXPECT_FALSE(Decrypted(groups + note, &message, &named));
    EXPECT_EQ(message, MsgWrongCode);
    EXPECT_TRUE(named.empty());
    EXPECT_FALSE(Decrypted(shortText + u"\r\n" + note, &message, &named));
    EXPECT_EQ(message, MsgWrongCode);
    EXPECT_TRUE(named.empty());
  }
}

TEST_F(Annotated, CheckedTextsCountTheirDigitLinesAlone) {
  const std::u16string checked = Laid({true, true, true});
  std::u16string cyrillic = checked;
  for (auto& u : cyrillic) {
    static const std::u16string_view latin = u"AEFKMRTUX", twins = u"аефкмртух";
    if (const auto at = latin.find(u); at != std::u16string_view::npos) u = twins[at];
  }
  std::u16string lfOnly;
  for (char16_t u : checked.substr(2))
    if (u != u'\r') lfOnly += u;
  // A messenger's time or a line number glued to digits of its own stands
  // before every line: those digits belong to the words, not to the line.
  const auto prefixed = [&checked](std::u16string_view words) {
    auto lines = Lines(checked);
    for (auto& line : lines)
      if (!line.empty() && line != u"\r") line.insert(0, words);
    return Joined(lines);
  };
  const struct {
    const char* name;
    std::u16string field;
  } cases[] = {
      {"a date and a time before", u"Вот шифровка от 12 марта, звони после 9:" + checked},
      {"a messenger paste",
       u"Иван, [16.12.2025 12:45]" + checked + u"Иван, [16.12.2025 12:47]\r\nок, 2 раза проверил"},
      {"a phone number after", checked + u"Тел. 8 916 123-45-67, после 18:00"},
      {"Cyrillic lower case letters", cyrillic},
      {"LF alone, no blank first line", lfOnly},
      {"a name before the first line", u"Иван: " + checked.substr(2)},
      {"times after the last line", checked + u"4 AM\r\n10 AM\r\n12 45"},
      {"a time before every line", prefixed(u"12:45 ")},
      {"a date and a time before every line", prefixed(u"16.12.2025 12:45 ")},
      {"a number before every line", prefixed(u"№2 ")},
      {"a line number before every line", prefixed(u"#1 ")},
  };
  for (const auto& c : cases) {
    std::string message;
    const auto text = Decrypted(c.field, &message);
    ASSERT_TRUE(text) << c.name << ": " << message;
    EXPECT_TRUE(*text == Plain) << c.name;
  }
}

// A text of 35 units fills four lines of 70 digits exactly: the notes that
// follow a short last line follow it too, and a line that lost its letters
// is still named.
TEST_F(Annotated, NotesAfterATextWhoseLastLineIsFull) {
  const std::u16string plain = test::Varied(35), checked = Laid({true, true, true}, plain);
  ASSERT_EQ(Lines(checked).size(), 6u);  // blank, 4 full lines, nothing after the last break
  for (std::u16string_view note : {u"4 AM", u"10 AM", u"12 45", u"4 AM\r\n12 45"}) {
    std::string message;
    const auto text = Decrypted(checked + std::u16string(note), &message);
    ASSERT_TRUE(text) << note.size() << " units of note: " << message;
    EXPECT_TRUE(*text == plain);
  }
  auto lost = Lines(checked);
  lost[4].erase(lost[4].size() - 4, 3);
  std::vector<int> named;
  EXPECT_FALSE(Decrypted(Joined(lost) + u"12 45", nullptr, &named));
  EXPECT_EQ(named, std::vector<int>{5});
}

// A line that lost its letters is named, whatever its digits; its neighbours
// are read as before.
TEST_F(Annotated, EveryLineThatLostItsLettersIsNamed) {
  const std::u16string checked = Laid({true, true, true}, test::Varied(105));
  const auto lines = Lines(checked);
  ASSERT_EQ(lines.size(), 14u);  // blank, 12 lines of digits, nothing after the last break
  for (int number = 2; number <= 13; ++number) {
    for (bool misheard : {false, true}) {
      auto damaged = lines;
      auto& line = damaged[static_cast<std::size_t>(number - 1)];
      line.erase(line.size() - 4, 3);  // " XY" before the CR
      if (misheard) line[0] = line[0] == u'9' ? u'1' : static_cast<char16_t>(line[0] + 1);
      std::string message;
      std::vector<int> named;
      ASSERT_FALSE(Decrypted(Joined(damaged), &message, &named)) << number;
      EXPECT_EQ(named, std::vector<int>{number});
      EXPECT_EQ(message, "Строка " + std::to_string(number) +
                             " (считая первую, пустую строку): нет контрольных букв, хотя у других строк цифр они есть. Допишите их или "
                             "проверьте цифры этой строки.");
    }
  }
}

// Words after the letters do not hide a line: it counts when it verifies and
// is checked when it is a full line. A line the check cannot read at all
// (letters glued to the digits) is left out, and the message says so instead
// of blaming the code.
TEST_F(Annotated, WordsAfterTheLettersAndLinesLeftOut) {
  const std::u16string checked = Laid({true, true, true});
  auto text = Decrypted(AtEndOf(checked, 3, u" ок, 12:45"));
  ASSERT_TRUE(text);
  EXPECT_TRUE(*text == Plain);

  auto lines = Lines(AtEndOf(checked, 3, u" ок"));
  lines[2][0] = lines[2][0] == u'9' ? u'1' : static_cast<char16_t>(lines[2][0] + 1);
  std::string message;
  std::vector<int> named;
  EXPECT_FALSE(Decrypted(Joined(lines), &message, &named));
  EXPECT_EQ(named, std::vector<int>{3});

  lines = Lines(checked);
  lines[2].erase(lines[2].size() - 4, 1);  // the space before the letters
  named.clear();
  EXPECT_FALSE(Decrypted(Joined(lines), &message, &named));
  EXPECT_TRUE(named.empty());
  EXPECT_EQ(message, std::string(MsgWrongCode) +
                         "\nЦифры строки 3 (считая первую, пустую строку) не учтены: в ней есть не только цифры и "
                         "контрольные буквы.");
}

}  // namespace
}  // namespace lumetra
