#include "core/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/texts.h"

namespace lumetra::core {
namespace {

using test::Hex;

// Names and messages cross between UTF-8 and UTF-16 here; a name that is not
// UTF-8 must still show, with a mark where a byte cannot.
TEST(Utf8, NamesCrossBothWays) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string text;
  };
  const Case cases[] = {
      {"ascii", "code.txt", u"code.txt"},
      {"cyrillic", "Код ёж.txt", u"Код ёж.txt"},
      {"threeBytes", "\xE2\x80\x94", u"\u2014"},
      {"astral", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"empty", "", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(Utf8ToUtf16(c.utf8)), Hex(c.text)) << c.name;
    EXPECT_EQ(Utf16ToUtf8(c.text), c.utf8) << c.name;
    EXPECT_EQ(Utf8Length(c.text), c.utf8.size()) << c.name;
  }
}

// One mark stands for each byte, not for each broken sequence: ED A0 80 gives three U+FFFD, while
// in "cutShort" the valid "a" stays and the lone D0 gives one.
TEST(Utf8, BytesThatAreNotUtf8BecomeMarksOneEach) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string text;
  };
  const Case cases[] = {
      {"windows1251", "\xCA\xEE\xE4.txt", u"\uFFFD\uFFFD\uFFFD.txt"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"surrogateEncoded", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"cutShort", "a\xD0", u"a\uFFFD"},
      {"aboveUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(Utf8ToUtf16(c.utf8)), Hex(c.text)) << c.name;
}

TEST(Utf8, LoneSurrogatesAreFoundAndNeverWrittenAsThemselves) {
  struct Case {
    const char* name;
    std::u16string text;
    bool lone;
    std::string utf8;
  };
  const Case cases[] = {
      {"pair", u"a\U0001F600b", false, "a\xF0\x9F\x98\x80" "b"},
      {"highAlone", std::u16string{u'a', char16_t(0xD83D), u'b'}, true, "a\xEF\xBF\xBD" "b"},
      {"lowAlone", std::u16string{char16_t(0xDE00)}, true, "\xEF\xBF\xBD"},
      {"highAtEnd", std::u16string{u'a', char16_t(0xD83D)}, true, "a\xEF\xBF\xBD"},
      {"reversedPair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, true, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasLoneSurrogate(c.text), c.lone) << c.name;
    EXPECT_EQ(Utf16ToUtf8(c.text), c.utf8) << c.name;
  }
  // Long texts are checked and written eight and sixteen units at a time:
  // each case at every place in and around those steps, between ASCII and
  // Cyrillic, must be found and written as it is alone.
  for (const auto& c : cases)
    for (std::size_t before = 0; before <= 33; ++before)
      for (const std::u16string after : {u"", u"z", u"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", u"0123456789abcdefghij"}) {
        const std::u16string ascii(before, u'a');
        const std::u16string text = ascii + c.text + after;
        EXPECT_EQ(HasLoneSurrogate(text), c.lone) << c.name << " after " << before;
        EXPECT_EQ(Utf16ToUtf8(text), std::string(before, 'a') + c.utf8 + Utf16ToUtf8(after))
            << c.name << " after " << before;
      }
}

TEST(Utf8, ColumnsCountCharactersNotBytes) {
  // Two spaces, twelve ASCII characters and four Cyrillic letters make 18, though they take 22
  // bytes.
  EXPECT_EQ(CharactersIn("  --code-file=ФАЙЛ"), 18u);
  EXPECT_EQ(CharactersIn("\xF0\x9F\x98\x80"), 1u);
}

}  // namespace
}  // namespace lumetra::core
