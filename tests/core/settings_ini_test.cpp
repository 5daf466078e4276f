#include "core/settings_ini.h"

#include <gtest/gtest.h>


namespace lumetra::core {
namespace {

using namespace std::string_literals;

TEST(IniText, FindsKeysInAnyCaseInTheirOwnSection) {
  const TIniText ini = TIniText::Parse(
      "; mine\n[other]\nab1=5\n[ FON1 ]\n AB1 = 12 \nab3=\"DejaVu Sans\"\nab3=second\nab4='x'\n=9\n"
      "\xE2\x84\xAA"
      "ab5=7\n[tail]\nab6=1\n");
  const struct {
    const char* key;
    std::u16string value;  // u"-": missing
  } cases[] = {
      {"ab1", u"12"},                           // spaces around the key and the value go
      {"ab3", u"DejaVu Sans"},                  // quotes go; the first of two lines counts
      {"ab4", u"x"},           {"kab5", u"7"},  // the Kelvin sign folds to k
      {"ab6", u"-"},                            // in another section
      {"ab2", u"-"},
  };
  // The fallback u"-" differs from the values in the text, so a missing key cannot be mistaken for
  // one that was found.
  for (const auto& c : cases) EXPECT_EQ(ini.ReadString("fon1", c.key, u"-"), c.value) << c.key;
}

TEST(IniText, ReadsUtf8WithOrWithoutMarkAndWindows1251) {
  for (const std::string& bytes :
       {"[fon1]\nab3=Шрифт\n"s, "\xEF\xBB\xBF[fon1]\r\nab3=Шрифт\r\n"s, "[fon1]\nab3=\xD8\xF0\xE8\xF4\xF2\n"s})
    EXPECT_EQ(TIniText::Parse(bytes).ReadString("fon1", "AB3", u""), u"Шрифт");
}

// Hexadecimal may fill all 32 bits and wraps into the sign, so $FFFFFFFF is -1, while a decimal
// number must fit an int and 2147483648 is refused.
TEST(ParseIniInteger, TakesDecimalAndDollarOrZeroXHexadecimal) {
  const struct {
    std::u16string text;
    std::optional<int> value;
  } cases[] = {
      {u"12", 12},
      {u" -7 ", -7},
      {u"+3", 3},
      {u"$FF", 255},
      {u"0x00FF00", 65280},
      {u"0XfF", 255},
      {u"$FFFFFFFF", -1},
      {u"2147483647", 2147483647},
      {u"-2147483648", -2147483647 - 1},
      {u"2147483648", std::nullopt},
      {u"$100000000", std::nullopt},
      {u"$-1", std::nullopt},
      {u"0x+1", std::nullopt},
      {u"$", std::nullopt},
      {u"", std::nullopt},
      {u"nonsense", std::nullopt},
      {u"1.5", std::nullopt},
      {u"- 1", std::nullopt},
      {u"\u00A012\u00A0", 12},       // the value's own trimming takes any space
      {u"$\u00A0FF", std::nullopt},  // inside the number only ASCII space
      {u"1\0x"s, 1},                 // the number ends at a zero
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

TEST(IniText, WritesOverTheKeyAfterTheSectionOrInANewSection) {
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"replaces the first line of the key", "; mine\r\n[FON1]\r\nAB6=2\r\nab6=3\r\n",
       "; mine\r\n[FON1]\r\nab6=1\r\nab6=3\r\n"},
      {"adds after the section's last line", "[fon1]\nab1=1\n\n[tail]\nx=1\n", "[fon1]\nab1=1\nab6=1\n\n[tail]\nx=1\n"},
      {"adds the section", "[tail]\nx=1", "[tail]\nx=1\n[fon1]\nab6=1\n"},
      {"a new file", "", "[fon1]\nab6=1\n"},
      {"keeps a lone CR inside a line", "a\rb\r\n", "a\rb\r\n[fon1]\r\nab6=1\r\n"},
      {"stays windows-1251", "; \xCF\n", "; \xCF\n[fon1]\nab6=1\n"},
  };
  for (const auto& c : cases) {
    TIniText ini = TIniText::Parse(c.before);
    ini.Set("fon1", "ab6", u"1");
    EXPECT_EQ(ini.Bytes(), c.after) << c.name;
  }
}

// UTF-16 as another program writes it: the mark, then each unit in the
// order given, written out here unit by unit.
std::string Utf16(std::u16string_view text, bool little) {
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : text) {
    const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
    bytes += little ? lo : hi;
    bytes += little ? hi : lo;
  }
  return bytes;
}

// Files as Notepad and older programs save them come back in their own
// encoding, mark and line breaks, with the user's lines as they were.
TEST(IniText, WritesAFileBackInTheFormItWasReadIn) {
  const struct {
    const char* name;
    std::string before;
    TIniForm form;
    std::string after;
  } cases[] = {
      {"Notepad's UTF-16LE with CR LF", Utf16(u"; мой\r\n[fon1]\r\nab3=Arial\r\nab1=12\r\n", true), TIniForm::Utf16LE,
       Utf16(u"; мой\r\n[fon1]\r\nab3=Шрифт\r\nab1=12\r\nab6=1\r\n", true)},
      {"UTF-16BE with LF", Utf16(u"[fon1]\nab3=x\n", false), TIniForm::Utf16BE,
       Utf16(u"[fon1]\nab3=Шрифт\nab6=1\n", false)},
      {"UTF-16 keeps a lone surrogate", Utf16(u"; \xD800\r\n", true), TIniForm::Utf16LE,
       Utf16(u"; \xD800\r\n[fon1]\r\nab3=Шрифт\r\nab6=1\r\n", true)},
      {"UTF-8 with a mark", "\xEF\xBB\xBF[fon1]\r\nab3=x\r\n", TIniForm::Utf8Marked,
       "\xEF\xBB\xBF[fon1]\r\nab3=Шрифт\r\nab6=1\r\n"},
      {"UTF-8 without one", "[fon1]\nab3=x\n", TIniForm::Utf8, "[fon1]\nab3=Шрифт\nab6=1\n"},
      {"windows-1251", "; \xEC\xEE\xE9\r\n[fon1]\r\n", TIniForm::Legacy,
       "; \xEC\xEE\xE9\r\n[fon1]\r\nab3=\xD8\xF0\xE8\xF4\xF2\r\nab6=1\r\n"},
      {"a new file is UTF-8", "", TIniForm::Utf8, "[fon1]\nab3=Шрифт\nab6=1\n"},
  };
  for (const auto& c : cases) {
    std::optional<TIniText> ini = TIniText::Read(c.before);
    ASSERT_TRUE(ini) << c.name;
    EXPECT_EQ(ini->Form(), c.form) << c.name;
    ini->Set("fon1", "ab3", u"Шрифт");
    ini->Set("fon1", "ab6", u"1");
    EXPECT_EQ(ini->Bytes(), c.after) << c.name;
    EXPECT_EQ(TIniText::Read(c.after)->ReadString("fon1", "ab3", u""), u"Шрифт") << c.name;
  }
}

// Bytes that could not go back as they came are no settings text: the file
// layer leaves such a file alone rather than rewrite it into another form.
TEST(IniText, RefusesBytesThatWouldNotWriteBackAsTheyCame) {
  for (const std::string& bytes : {Utf16(u"[fon1]\r\nab6=1", true) + 'x', Utf16(u"[fon1]", false) + '\0',
                                   "\xEF\xBB\xBF[fon1]\nab3=\xD8\xF0\n"s}) {
    EXPECT_FALSE(TIniText::Read(bytes)) << bytes;
    EXPECT_TRUE(TIniText::Parse(bytes).Lines().empty()) << bytes;
  }
}

// A value the file's form cannot hold, or holds only as bytes that would
// read back as other letters, leaves nothing to write.
TEST(IniText, GivesNoBytesForValuesTheFormCannotHold) {
  const struct {
    const char* name;
    std::string file;
    std::u16string value;
  } cases[] = {
      {"a face outside windows-1251", "[fon1]\nab3=\xD8\n", u"宋体"},
      {"windows-1251 bytes that are UTF-8", "[fon1]\nab3=\xFF\n", u"Рџ"},  // D0 9F would read as П
      {"a lone surrogate in UTF-8", "[fon1]\n", u"\xDC00"},
  };
  for (const auto& c : cases) {
    TIniText ini = TIniText::Parse(c.file);
    ini.Set("fon1", "ab3", c.value);
    EXPECT_FALSE(ini.Bytes()) << c.name;
    ini.Set("fon1", "ab3", u"Arial");  // the same file takes a value it can hold
    EXPECT_TRUE(ini.Bytes()) << c.name;
  }
}

}  // namespace
}  // namespace lumetra::core
