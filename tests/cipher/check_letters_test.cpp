#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>

#include "tests/support/keys.h"
#include "tests/support/texts.h"

namespace lumetra {
namespace {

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
  const Case cases[] = {{u'A', 0}, {u'a', 0}, {u'А', 0}, {u'а', 0}, {u'e', 1}, {u'Е', 1}, {u'ф', 2}, {u'К', 3},
                        {u'м', 4}, {u'Р', 5}, {u'r', 5}, {u'т', 6}, {u'У', 7}, {u'w', 8}, {u'Х', 9}, {u'x', 9},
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
  const std::regex shape(
      "\r\n((?:[1-9]{5} ){13}[1-9]{5}) ([AEFKMRTUWX]{2})\r\n([1-9]{2}) ([AEFKMRTUWX]{2})\r\n");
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
      {"one short line", LayoutDigitText(Body(48, 13), TLayoutOptions{false, true, true})},
      {"among words", "Для Анны, по телефону:\r\n" + grouped + "\r\nконец, перезвоните\r\n"},
      {"re-spaced, LF only", "\n 12345 678 " + CheckLetters("12345678") + " \n1234567 89 " + CheckLetters("123456789")},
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
  struct Case {
    const char* name;
    std::string text;
    int checked;
    std::vector<int> failed;
  };
  const Case cases[] = {
      {"plain digit text", "\r\n1234567812345678\r\n", 0, {}},
      {"words ending in two letters", "Привет ОК\r\nсм. ниже AB\r\n" + good, 1, {}},
      {"no space before the letters", "12345678" + CheckLetters("12345678"), 0, {}},
      {"one letter", "12345678 A", 0, {}},
      {"three letters", "12345678 AAA", 0, {}},
      {"lower case and trailing spaces", "12345 678 " + Lower(CheckLetters("12345678")) + "  \t", 1, {}},
      {"a letter outside the alphabet", "\r\nx\r\n12345678 QQ", 1, {3}},
      {"a zero among the digits", "\r\n12340 5678 " + CheckLetters("12345678"), 1, {2}},
      {"a digit missing", "\r\n1234567 " + CheckLetters("12345678"), 1, {2}},
      {"two lines damaged", "\r\n" + good + "\r\n11 AA\r\n" + good + "\r\n22 AA\r\n", 4, {3, 5}},
      {"CR alone ends a line", "x\r" + good + "\r11 AA", 2, {3}},
  };
  for (const auto& c : cases) {
    const auto report = CheckDigitLines(Widen(c.text));
    EXPECT_EQ(report.CheckedLines, c.checked) << c.name;
    EXPECT_EQ(report.FailedLines, c.failed) << c.name;
  }
}

TEST(CheckDigitLines, MessageNamesEachFailedLine) {
  EXPECT_EQ(CheckFailureMessage({}), "");
  EXPECT_EQ(CheckFailureMessage({3}),
            "Строка 3: цифры не сходятся с контрольными буквами. Проверьте цифры этой строки.");
  EXPECT_EQ(CheckFailureMessage({3, 12}),
            "Строка 3: цифры не сходятся с контрольными буквами. Проверьте цифры этой строки.\n"
            "Строка 12: цифры не сходятся с контрольными буквами. Проверьте цифры этой строки.");
}

TEST(DecryptCommand, DamagedCheckedLineStopsBeforeTheKeyAndNamesIt) {
  const std::u16string plain = test::Varied(40);
  TCodeKey key;
  TCommandHooks hooks;
  hooks.LayoutOptions = [] { return TLayoutOptions{false, true, true}; };
  const auto encrypted = EncryptCommand({plain, u"code", true}, key, hooks);
  ASSERT_TRUE(encrypted.Text);
  std::u16string field = u"Пишу цифрами:" + Widen(*encrypted.Text) + u"\r\nвсё.";

  TCodeKey fresh;
  const auto back = DecryptCommand({field, u"code", true}, fresh, {});
  ASSERT_TRUE(back.Text) << back.Message;
  EXPECT_TRUE(*back.Text == plain);

  // Line 4 holds the third line of digits; one digit of it misheard.
  std::size_t at = 0;
  for (int line = 1; line < 4; ++line) at = field.find(u'\n', at) + 1;
  field[at] = field[at] == u'9' ? u'1' : static_cast<char16_t>(field[at] + 1);
  TCodeKey untouched;
  int busy = 0;
  TCommandHooks counting;
  counting.Busy = [&](bool) { ++busy; };
  const auto refused = DecryptCommand({field, u"code", true}, untouched, counting);
  EXPECT_FALSE(refused.Text);
  EXPECT_EQ(refused.Message, CheckFailureMessage({4}));
  EXPECT_FALSE(refused.KeyDerived);
  EXPECT_TRUE(untouched.Empty());
  EXPECT_EQ(busy, 0);
}

}  // namespace
}  // namespace lumetra
