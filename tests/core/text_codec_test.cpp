#include "core/text_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/texts.h"

namespace lumetra::core {
namespace {

using namespace std::string_literals;

using test::Hex;

struct TDecodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

void ExpectDecodes(const std::vector<TDecodeCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(Hex(DecodeText(c.bytes)), Hex(c.text)) << c.name;
}

TEST(DecodeText, ReadsByTheByteOrderMark) {
  ExpectDecodes({
      {"UTF-16LE",
       "\xFF\xFE\x16\x04"
       "a\0"s,
       u"Жa"},
      {"UTF-16BE", "\xFE\xFF\x04\x16\0a"s, u"Жa"},
      {"UTF-8", "\xEF\xBB\xBF\xD0\x96", u"Ж"},
      {"a second mark is content",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "a",
       u"\uFEFFa"},
      {"UTF-16: an odd last byte is dropped",
       "\xFF\xFE"
       "a\0b"s,
       u"a"},
      {"UTF-16: a lone surrogate stays",
       "\xFF\xFE\x00\xD8"
       "a\0"s,
       u"\xD800"
       "a"},
      {"a mark alone", "\xFE\xFF", u""},
      {"no mark, valid UTF-8", "\xD0\x96\xE2\x84\x96", u"Ж№"},
      {"no mark, a character beyond 65536", "\xF0\x9F\x94\x91", u"\U0001F511"},
      {"no mark, a noncharacter is still UTF-8", "\xEF\xBF\xBF\xD0\x96", u"\uFFFFЖ"},
  });
}

// One ill-formed sequence sends the whole text to windows-1251, not just the bad bytes. In the
// last row 0xD0 could open a two-byte character, but the text ends there, so it is read as U+0420.
TEST(DecodeText, ReadsUnmarkedBytesThatAreNotUtf8InWindows1251) {
  ExpectDecodes({
      {"letters", "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
      {"Ё ё № €", "\xA8\xB8\xB9\x88", u"Ёё№€"},
      {"the unassigned byte", "\x98", u"\u0098"},
      {"overlong slash", "\xC0\xAF", u"\u0410\u0407"},
      {"encoded surrogate", "\xED\xA0\x80", u"\u043D\u00A0\u0402"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\u0444\u0452\u0402\u0402"},
      {"cut short at the end", "a\xD0", u"a\u0420"},
  });
}

// The mark settles the encoding, so there is no falling back: ED A0 80 gives three U+FFFD here and
// three windows-1251 characters in the test above.
TEST(DecodeText, ReplacesEachBadByteAfterAUtf8Mark) {
  // A bad lead byte is one U+FFFD and decoding goes on at the next byte; a
  // character cut short by the end is one U+FFFD for each of its bytes.
  ExpectDecodes({
      {"overlong", "\xEF\xBB\xBF\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"surrogate", "\xEF\xBB\xBF\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xEF\xBB\xBF\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"no continuation", "\xEF\xBB\xBF\xE2\x41", u"\uFFFDA"},
      {"cut short", "\xEF\xBB\xBF\xE2\x82", u"\uFFFD\uFFFD"},
      {"cut short, then not a continuation", "\xEF\xBB\xBF\xF0\x90\x41", u"\uFFFD\uFFFDA"},
      {"stray continuation",
       "\xEF\xBB\xBF\x80"
       "1",
       u"\uFFFD1"},
  });
}

// Only a CR directly followed by LF makes one break of two characters. CR CR LF is a lone CR and
// then a pair, so two breaks.
TEST(DecodeText, MakesEveryLineBreakCrLf) {
  ExpectDecodes({
      {"LF", "a\nb", u"a\r\nb"},
      {"CR", "a\rb", u"a\r\nb"},
      {"CR LF stays", "a\r\nb", u"a\r\nb"},
      {"LF CR is two breaks", "a\n\rb", u"a\r\n\r\nb"},
      {"CR CR LF", "\r\r\n", u"\r\n\r\n"},
      {"at both ends", "\nx\r", u"\r\nx\r\n"},
      {"UTF-16BE", "\xFE\xFF\0\n\0\r"s, u"\r\n\r\n"},
      {"windows-1251", "\xCF\n\xF0", u"П\r\nр"},
  });
}

TEST(DecodeText, CutsAtTheFirstZero) {
  ExpectDecodes({
      {"UTF-8", "ab\0cd"s, u"ab"},
      {"windows-1251", "\xCF\0\xF0"s, u"П"},
      {"UTF-16LE",
       "\xFF\xFE"
       "a\0\0\0b\0"s,
       u"a"},
      {"a zero byte inside a UTF-16 unit is no zero",
       "\xFF\xFE"
       "\0\x04"s,
       u"\u0400"},
  });
}

TEST(CutOffset, FindsTheZeroThatCutsTextOff) {
  struct {
    std::string bytes;
    std::int64_t offset;
  } const cases[] = {
      {"abc", -1},
      {"ab\0\0"s, -1},  // padding cuts nothing
      {"ab\0c"s, 2},
      {"\0\0x"s, 0},
      {"\xEF\xBB\xBF"
       "a\0b"s,
       4},
      {"\xFF\xFE"
       "a\0\0\0b\0"s,
       4},
      {"\xFF\xFE"
       "a\0\0\0\0\0"s,
       -1},
      {"\xFE\xFF\0a\0\0\0b"s, 4},
      {"\xFF\xFE\0\x04"s, -1},
      // Past memchr's zero, the rest is checked in blocks of 4096: a late
      // byte in a later block still counts, padding over several does not.
      {std::string(5000, 'a') + std::string(9000, '\0') + "b", 5000},
      {std::string(5000, 'a') + std::string(9000, '\0'), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CutOffset(c.bytes), c.offset) << Hex(DecodeText(c.bytes));
}

TEST(HalfUnitOffset, FindsTheByteThatIsHalfAUtf16Unit) {
  struct {
    std::string bytes;
    std::int64_t offset;
  } const cases[] = {
      {"\xFF\xFEh\0i"s, 4},     // the stray byte is the last one
      {"\xFE\xFF\0h\0"s, 4},     // big-endian alike
      {"\xFF\xFE\x41"s, 2},      // the mark, then half a unit
      {"\xFF\xFEh\0"s, -1},      // whole units
      {"\xFF\xFE"s, -1},         // the mark alone
      {"\xEF\xBB\xBF" "abc"s, -1},  // UTF-8 has no half units,
      {"abc"s, -1},              // nor do unmarked bytes
      {"\xFF"s, -1},             // no mark: one byte of windows-1251
  };
  for (const auto& c : cases) EXPECT_EQ(HalfUnitOffset(c.bytes), c.offset) << Hex(DecodeText(c.bytes));
}

// Many rows sit at the edge of a range. E0 9F BF would be U+07FF, which fits in two bytes, and F4
// 90 80 80 would be U+110000, one past the last code point, F4 8F BF BF.
TEST(IsUtf8, AcceptsOnlyWellFormedUtf8) {
  struct {
    const char* name;
    std::string bytes;
    bool valid;
  } const cases[] = {
      {"empty", "", true},
      {"ASCII with zero", "a\0b"s, true},
      {"two, three, four bytes", "\xD0\x96\xE2\x84\x96\xF0\x9F\x94\x91", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"noncharacter", "\xEF\xBF\xBE", true},
      {"overlong two", "\xC1\xBF", false},
      {"overlong three", "\xE0\x9F\xBF", false},
      {"overlong four", "\xF0\x8F\xBF\xBF", false},
      {"surrogate", "\xED\xB0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5", "\xF5\x80\x80\x80", false},
      {"cut short", "\xE2\x84", false},
      {"stray continuation", "\x80", false},
      {"ASCII run then a bad byte", "12345678abcdefgh\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUtf8(c.bytes), c.valid) << c.name;
}

// The fast loops take sixteen ASCII bytes at a time and runs of two-byte
// characters: every kind of sequence, good and bad, at every place in and
// around a sixteen-byte step and cut by the end, must decode as the general
// decoder decodes it.
TEST(Utf8Fast, EqualsTheGeneralDecoderWhereverASequenceFalls) {
  const std::string sequences[] = {
      "\xD0\x96",          "\xC2\x80",         "\xDF\xBF", "\xE2\x84\x96", "\xF0\x9F\x94\x91",
      "\xC1\xBF",          "\xE0\x9F\xBF",     "\xED\xB0\x80", "\xF4\x90\x80\x80", "\xF5",
      "\xD0",              "\xD0" "a",          "\xD0\xD0",  "\x80",         "\xE2\x84",
      "\xD0\x96 \xD0\x96", "\xD0\x96\xE2\x84\x96", "\0",   "\xFF",
  };
  const std::string after[] = {"", "x", "\xD0\x96\xD0\x98", "abcdefghijklmnopqrstuvwxyz", "\x80"};
  for (const std::string& sequence : sequences)
    for (std::size_t ascii = 0; ascii <= 34; ++ascii)
      for (const std::string& tail : after) {
        const std::string bytes = std::string(ascii, 'a') + sequence + tail;
        const auto fast = detail::DecodeUtf8Fast(bytes);
        const auto general = detail::DecodeUtf8General(bytes);
        ASSERT_EQ(Hex(fast.text), Hex(general.text)) << Hex(std::u16string(bytes.begin(), bytes.end()));
        ASSERT_EQ(fast.invalid, general.invalid) << ascii;
        ASSERT_EQ(fast.valid, general.valid) << ascii;
      }
}

TEST(Utf8Fast, DecodesCyrillicAndAsciiRuns) {
  const std::string bytes = "Привет, world! Это письмо \xE2\x80\x94 длинное: 0123456789abcdef.";
  EXPECT_EQ(Hex(detail::DecodeUtf8Fast(bytes).text),
            Hex(u"Привет, world! Это письмо \u2014 длинное: 0123456789abcdef."));
}

TEST(DecodeUtf8ElseLegacy, KeepsMarksAndZerosAndTakesTheCodePageGiven) {
  EXPECT_EQ(DecodeUtf8ElseLegacy("\xEF\xBB\xBF"
                                 "a\0b"s),
            u"\uFEFFa\0b"s);
  EXPECT_EQ(DecodeUtf8ElseLegacy("\xCF\r\n"), u"П\r\n");
  // Another code page, as a system with its own would give: Latin-1.
  TCodePage latin1{};
  for (int b = 0; b < 256; ++b) latin1[b] = static_cast<char16_t>(b);
  EXPECT_EQ(DecodeUtf8ElseLegacy("\xCF", latin1), u"\u00CF");
  EXPECT_EQ(DecodeText("\xCF\n", latin1), u"\u00CF\r\n");
  EXPECT_EQ(DecodeText("\xD0\x96", latin1), u"Ж");  // valid UTF-8 stays UTF-8
}

TEST(DecodeTextInto, AsksForMemoryOnceAndWipesWhatLiesBeyondTheText) {
  // The third text grows from 5 bytes to 7 units as each LF becomes CR LF, so the single request
  // must allow for more units than bytes.
  for (const std::string& bytes : {"\xCF\xF0\xE8\0\xE2\xE5\xF2"s, "abc\0secret"s, "a\nb\nc"s}) {
    std::u16string room;
    int asked = 0;
    const std::size_t units = DecodeTextInto(bytes, [&](std::size_t size) {
      ++asked;
      // The filler exposes units that were never written: a # left beyond the text fails the last
      // check. A second request would also overwrite what had been decoded.
      room.assign(size, u'#');
      return room.data();
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(room.substr(0, units), DecodeText(bytes));
    EXPECT_EQ(room.find_first_not_of(u'\0', units), std::u16string::npos) << Hex(room);
  }
}

// Decoded in pieces (here run backwards, as threads may finish), a text
// gives exactly what it gives decoded whole: pieces cut next to characters
// of every length, breaks to widen, a zero that cuts, and bytes that are not
// UTF-8 (read in the code page) or bad after a UTF-8 mark (U+FFFD).
TEST(DecodeTextInto, InPiecesEqualsWhole) {
  const core::TRunPieces backwards = [](std::size_t pieces, const std::function<void(std::size_t)>& work) {
    for (std::size_t piece = pieces; piece-- > 0;) work(piece);
  };
  std::string letter;
  for (int i = 0; letter.size() < 5000; ++i)
    letter += i % 3 == 0 ? "Жж \xE2\x80\x94" : i % 3 == 1 ? "ab\n\xF0\x9F\x98\x80" : "x\r\ny\rz";
  const std::string texts[] = {
      letter,
      "\xEF\xBB\xBF" + letter,
      letter + std::string("\0tail", 5),
      letter.substr(0, 2501) + "\xFF" + letter,            // not UTF-8: windows-1251
      "\xEF\xBB\xBF" + letter.substr(0, 3001) + "\xC0" + letter,  // bad after a mark
      "short",
  };
  for (const std::string& bytes : texts)
    for (std::size_t pieces : {2u, 3u, 7u, 64u}) {
      std::u16string whole, inPieces;
      auto into = [](std::u16string& text) {
        return [&text](std::size_t units) {
          text.assign(units, u'?');
          return text.data();
        };
      };
      whole.resize(DecodeTextInto(bytes, into(whole)));
      inPieces.resize(DecodeTextInto(bytes, into(inPieces), Windows1251(), backwards, pieces));
      ASSERT_EQ(Hex(inPieces), Hex(whole)) << pieces << " pieces, " << bytes.size() << " bytes";
    }
}

// The byte 0x31 inside the UTF-16 unit 0x0431 is not the digit 1, so that text gives 12. A zero
// ends the digits as it ends the text: 12, zero, 34 gives 12 as well.
TEST(DigitsOf, EqualsTheDigitsOfTheDecodedText) {
  for (const std::string& bytes : {
           "\r\n1234 5678\r\n"s,
           "\xCF\xF0\xE8 12 \xE2\x39\x31"s,
           "\xD0\x96 34 \xE2\x84\x96 5"s,
           "12\0"
           "34"s,
           "\xFF\xFE"
           "1\0\x31\x04"
           "2\0"s,
           "\xFE\xFF\0\x37\x04\x31"s,
           "\xEF\xBB\xBF"
           "9\xE0\x80\x80"
           "8"s,
           std::string(100, '7') + "x" + std::string(40, '3'),
       }) {
    std::string expected;
    for (char16_t c : DecodeText(bytes))
      if (c >= u'1' && c <= u'9') expected.push_back(static_cast<char>(c));
    EXPECT_EQ(DigitsOf(bytes), expected) << Hex(DecodeText(bytes));
  }
}

TEST(GatherDigits, KeepsOnlyOneToNineInOrder) {
  std::string bytes = std::string(33, '5') + "0a9 \xB9" + std::string(17, '1') + "\x31";
  const std::string expected = std::string(33, '5') + "9" + std::string(17, '1') + "1";
  // GatherDigits moves the digits to the front of the same buffer and returns their count, and it
  // runs before substr looks at the bytes. Here 33 + 1 + 17 + 1 = 52 remain; 0xB9, which is '9'
  // with the high bit set, is dropped.
  EXPECT_EQ(bytes.substr(0, GatherDigits(bytes.data(), bytes.size())), expected);
}

TEST(MayHoldLetters, SeesAnyByteFromAUp) {
  std::string digits(10'000, '5');
  EXPECT_FALSE(MayHoldLetters(digits.data(), digits.size()));
  digits[9'999] = 'A';
  EXPECT_TRUE(MayHoldLetters(digits.data(), digits.size()));
  digits[9'999] = '@';
  EXPECT_FALSE(MayHoldLetters(digits.data(), digits.size()));
  // As a signed char 0xC0 is negative, so bytes must be compared with 'A' as unsigned values.
  digits[5] = '\xC0';
  EXPECT_TRUE(MayHoldLetters(digits.data(), digits.size()));
}

TEST(EncodeText, WritesAMarkAndLittleEndianUnitsThatReadBack) {
  EXPECT_EQ(EncodeText(u"A\r\nЖ"),
            "\xFF\xFE"
            "A\0\r\0\n\0\x16\x04"s);
  EXPECT_EQ(EncodeText(u""), "\xFF\xFE");
  // Surrogates are written without being paired, so even a low one before a high one survives the
  // round trip.
  const std::u16string lone = u"\xDC00x\xD800";
  EXPECT_EQ(DecodeText(EncodeText(lone)), lone);
}

}  // namespace
}  // namespace lumetra::core
