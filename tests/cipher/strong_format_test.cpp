// The strong format's framing: the coding of bytes as digits, the header's
// bounds, the payload and the password, with a fake cryptography so that
// every case runs in microseconds. The real libgcrypt is under tests/crypto.
#include "cipher/strong_format.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <string_view>

#include "cipher/cipher.h"
#include "tests/support/fake_crypto.h"

namespace lumetra::strong {
namespace {

TSecretBytes Bytes(std::initializer_list<int> values) {
  TSecretBytes bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

TEST(StrongDigits, EachBlockLengthHasItsDigitCountAndComesBack) {
  // The fewest base-9 digits per block length; a count that is not on this
  // list tells the reader the text lost or gained digits.
  const std::size_t lastDigits[8] = {0, 3, 6, 8, 11, 13, 16, 18};
  std::mt19937 random(7);
  for (std::size_t size = 0; size <= 25; ++size) {
    TSecretBytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const std::string digits = BytesToDigits(bytes.data(), bytes.size());
    EXPECT_EQ(digits.size(), size / 8 * 21 + lastDigits[size % 8]) << size;
    EXPECT_EQ(digits.find_first_not_of("123456789"), std::string::npos);
    TSecretBytes back;
    ASSERT_TRUE(DigitsToBytes(digits, back)) << size;
    EXPECT_EQ(back, bytes) << size;
  }
}

TEST(StrongDigits, BlocksAreBigEndianBaseNineFromDigitOne) {
  // 0 is "111", 255 = 3·81 + 1·9 + 3 is "424"; the largest 8 bytes fill 21 digits.
  EXPECT_EQ(BytesToDigits(Bytes({0}).data(), 1), "111");
  EXPECT_EQ(BytesToDigits(Bytes({255}).data(), 1), "424");
  EXPECT_EQ(BytesToDigits(Bytes({0, 9}).data(), 2), "111121");
  const TSecretBytes top = Bytes({255, 255, 255, 255, 255, 255, 255, 255});
  EXPECT_EQ(BytesToDigits(top.data(), 8), "256919687465327834867");
}

TEST(StrongDigits, ReaderRefusesWhatNoWriterGives) {
  TSecretBytes bytes;
  const std::string block(21, '1');
  for (std::size_t rest : {1, 2, 4, 5, 7, 9, 10, 12, 14, 15, 17, 19, 20})
    EXPECT_FALSE(DigitsToBytes(block + std::string(rest, '1'), bytes)) << rest << " digits left over";
  EXPECT_FALSE(DigitsToBytes("425", bytes));  // 256 does not fit one byte
  EXPECT_TRUE(DigitsToBytes("424", bytes));
  EXPECT_TRUE(DigitsToBytes("256919687465327834867", bytes));
  EXPECT_FALSE(DigitsToBytes("256919687465327834868", bytes));  // 2^64 does not fit eight
  EXPECT_FALSE(DigitsToBytes(std::string(21, '9'), bytes));
  EXPECT_FALSE(DigitsToBytes("101", bytes));  // 0 is not a digit of the text
}

TEST(StrongHeader, BoundsAndUnknownFieldsAreRefusedBeforeAnyKey) {
  struct Case {
    int offset, value;
    TStrongFailure failure;
  };
  const Case cases[] = {
      {0, 0, TStrongFailure::UnknownFormat},   {0, 2, TStrongFailure::UnknownFormat},
      {1, 1, TStrongFailure::None},            {1, 2, TStrongFailure::UnknownFormat},
      {1, 0x80, TStrongFailure::UnknownFormat}, {2, 0, TStrongFailure::BeyondBounds},
      {2, 1, TStrongFailure::None},            {2, 10, TStrongFailure::None},
      {2, 11, TStrongFailure::BeyondBounds},   {3, 9, TStrongFailure::BeyondBounds},
      {3, 10, TStrongFailure::None},           {3, 20, TStrongFailure::None},
      {3, 21, TStrongFailure::BeyondBounds},   {4, 0, TStrongFailure::BeyondBounds},
      {4, 8, TStrongFailure::None},            {4, 9, TStrongFailure::BeyondBounds},
  };
  for (const Case& c : cases) {
    THeaderBytes bytes = HeaderBytes(THeader{});
    bytes[c.offset] = static_cast<std::uint8_t>(c.value);
    THeader header;
    EXPECT_EQ(ParseHeader(bytes.data(), header), c.failure) << "byte " << c.offset << " = " << c.value;
  }
}

TEST(StrongHeader, WrittenHeaderIsTheDocumentedOne) {
  THeader header;
  for (std::size_t i = 0; i < SaltSize; ++i) header.Salt[i] = static_cast<std::uint8_t>(0xA0 + i);
  const THeaderBytes bytes = HeaderBytes(header);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(bytes[3], 16);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes[5], 0xA0);
  EXPECT_EQ(bytes[20], 0xAF);
  THeader back;
  ASSERT_EQ(ParseHeader(bytes.data(), back), TStrongFailure::None);
  EXPECT_EQ(back.MemoryKiB(), 65536u);
  EXPECT_EQ(back.Salt, header.Salt);
}

TEST(StrongPassword, SpacesAndLineBreaksAreLeftOutAndNothingElse) {
  EXPECT_EQ(PasswordUnits(u"ab"), Bytes({'a', 0, 'b', 0}));
  EXPECT_EQ(PasswordUnits(u" a b\r\n"), PasswordUnits(u"ab"));
  EXPECT_EQ(PasswordUnits(u"a\r\nb\n"), PasswordUnits(u"ab"));
  EXPECT_EQ(PasswordUnits(u"a\tb"), Bytes({'a', 0, '\t', 0, 'b', 0}));
  EXPECT_EQ(PasswordUnits(u"Ж\xD800"), Bytes({0x16, 0x04, 0x00, 0xD8}));  // a lone surrogate is kept
  EXPECT_NE(PasswordUnits(u"AB"), PasswordUnits(u"ab"));
  EXPECT_TRUE(PasswordUnits(u" \r\n ").empty());
}

TEST(StrongPayload, TextComesBackUnitForUnit) {
  struct Case {
    std::u16string text;
    bool utf16;
    std::size_t bytes;
  };
  const Case cases[] = {
      {u"abc", false, 3},
      {u"Жук", false, 6},
      {u"a\r\nb\rc\nd\r\r\n", false, 11},
      {u"x\u2029y\u2028z", false, 9},
      {u"\U0001F600", false, 4},        // a pair is one character of four bytes
      {u"a\xD800", true, 4},            // a lone high surrogate at the end
      {u"\xDC00z", true, 4},            // a lone low one at the start
      {u"\xDC00\xD800", true, 4},       // a pair the wrong way round
      {u"\U0001F600\xD83D", true, 6},   // a pair, then a lone half
      {u"", false, 0},
  };
  for (const Case& c : cases) {
    bool utf16 = !c.utf16;
    const TSecretBytes payload = EncodePayload(c.text, utf16);
    EXPECT_EQ(utf16, c.utf16);
    EXPECT_EQ(payload.size(), c.bytes);
    const auto back = DecodePayload(payload.data(), payload.size(), utf16);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(std::u16string_view(back->data(), back->size()) == c.text);
  }
}

// A short opened text (a PIN, a word) must lie where the wiping allocator
// frees it, not inside the text's own object, which is freed or left on the
// stack without a wipe. Both decodings, and a move out of the result.
TEST(StrongPayload, AShortTextLeavesNoUnitsInItsObject) {
  for (const std::u16string_view text : {std::u16string_view(u"4711"), std::u16string_view(u"ab\xD800")}) {
    bool utf16 = false;
    const TSecretBytes payload = EncodePayload(text, utf16);
    alignas(TSecretText) unsigned char moved[sizeof(TSecretText)];
    alignas(TSecretText) unsigned char kept[sizeof(TSecretText)];
    auto* from = new (moved) TSecretText(*DecodePayload(payload.data(), payload.size(), utf16));
    auto* to = new (kept) TSecretText(std::move(*from));
    ASSERT_TRUE(std::u16string_view(to->data(), to->size()) == text);
    from->~TSecretText();
    to->~TSecretText();
    // A move clears the first unit of what it leaves: the others are looked for.
    const std::string_view units(reinterpret_cast<const char*>(text.data() + 1), 2 * (text.size() - 1));
    for (const unsigned char* storage : {moved, kept})
      EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(storage), sizeof(TSecretText)).find(units),
                std::string_view::npos)
          << (storage == moved ? "moved-from object" : "object");
  }
}

TEST(StrongPayload, InvalidUtf8AndOddUtf16AreRefused) {
  const TSecretBytes invalid[] = {
      Bytes({0xC0, 0x80}),             // an overlong zero
      Bytes({0xE0, 0x80, 0x80}),       // an overlong three-byte form
      Bytes({0xED, 0xA0, 0x80}),       // an encoded surrogate
      Bytes({0xF4, 0x90, 0x80, 0x80}),  // above U+10FFFF
      Bytes({0xD0}),                   // cut short
      Bytes({0x80}),                   // a continuation alone
      Bytes({0xD0, 0x41}),             // a lead without its continuation
      Bytes({0xFF}),
  };
  for (const auto& bytes : invalid) EXPECT_FALSE(DecodePayload(bytes.data(), bytes.size(), false));
  const TSecretBytes odd = Bytes({0x41, 0x00, 0x42});
  EXPECT_FALSE(DecodePayload(odd.data(), odd.size(), true));
  EXPECT_TRUE(DecodePayload(odd.data(), 2, true));
}

TEST(StrongSplit, PartsOfAJoinedTextAreTheJoinedParts) {
  THeader header;
  header.Flags = FlagUtf16;
  header.Salt.fill(0x5A);
  const TSecretBytes sealed = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
  const std::string digits = JoinDigits(header, sealed.data(), sealed.size());
  EXPECT_EQ(digits.substr(0, 6), "191919");
  EXPECT_EQ(digits.size(), 6 + DigitCountFor(HeaderSize + sealed.size()));
  const TStrongParts parts = SplitDigits(digits);
  ASSERT_EQ(parts.Failure, TStrongFailure::None);
  EXPECT_TRUE(parts.Header.Utf16());
  EXPECT_EQ(parts.Header.Salt, header.Salt);
  EXPECT_EQ(parts.HeaderRaw, HeaderBytes(header));
  EXPECT_EQ(parts.Sealed, sealed);
}

TEST(StrongSplit, EachFailureIsFoundInItsOrder) {
  const std::string good = JoinDigits(THeader{}, TSecretBytes(16, 7).data(), 16);
  THeader future;
  future.Version = 2;
  THeader greedy;
  greedy.MemoryLog2 = 21;
  struct Case {
    std::string digits;
    TStrongFailure failure;
  };
  const Case cases[] = {
      {good, TStrongFailure::None},
      {"191918" + good.substr(6), TStrongFailure::NoMarker},
      {"19191", TStrongFailure::NoMarker},
      {good.substr(0, good.size() - 1), TStrongFailure::Damaged},
      {good + "1", TStrongFailure::Damaged},
      // 36 bytes: one short of a header and a tag.
      {"191919" + BytesToDigits(TSecretBytes(36, 1).data(), 36), TStrongFailure::Damaged},
      {JoinDigits(future, TSecretBytes(16, 7).data(), 16), TStrongFailure::UnknownFormat},
      {JoinDigits(greedy, TSecretBytes(16, 7).data(), 16), TStrongFailure::BeyondBounds},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitDigits(c.digits).Failure, c.failure) << c.digits;
}

TEST(StrongSealing, SameTextTwiceGivesTwoDigitStringsThatBothOpen) {
  test::TFakeCrypto crypto;
  const TSecretBytes password = PasswordUnits(u"код");
  const std::u16string text = u"Встречаемся в четверг.\r\n";
  const TStrongSealed first = SealText(text, password, crypto), second = SealText(text, password, crypto);
  ASSERT_EQ(first.Failure, TStrongFailure::None);
  ASSERT_EQ(second.Failure, TStrongFailure::None);
  EXPECT_NE(first.Digits, second.Digits);
  for (const auto& sealed : {first, second}) {
    const TStrongOpened opened = OpenDigits(sealed.Digits, password, crypto);
    ASSERT_EQ(opened.Failure, TStrongFailure::None);
    EXPECT_TRUE(std::u16string_view(opened.Text.data(), opened.Text.size()) == text);
  }
  EXPECT_EQ(OpenDigits(first.Digits, PasswordUnits(u"кот"), crypto).Failure, TStrongFailure::WrongOrDamaged);
}

TEST(StrongSealing, BoundsAreRefusedWithoutDeriving) {
  test::TFakeCrypto crypto;
  THeader greedy;
  greedy.Passes = 11;
  const std::string digits = JoinDigits(greedy, TSecretBytes(20, 3).data(), 20);
  EXPECT_EQ(OpenDigits(digits, PasswordUnits(u"a"), crypto).Failure, TStrongFailure::BeyondBounds);
  EXPECT_EQ(crypto.derivations, 0);
}

}  // namespace
}  // namespace lumetra::strong

namespace lumetra::strong {
namespace {

TEST(StrongCheckLetters, EveryLineOfAStrongTextCountsWhateverItsLength) {
  // A window digit text of four full lines (280 digits) is whole, so a short
  // line after it is a note; a strong one is whole at other counts, and its
  // short last line must count.
  for (std::size_t size = Overhead; size <= 200; ++size) {
    const std::string digits = JoinDigits(THeader{}, TSecretBytes(size - HeaderSize, 0x3C).data(), size - HeaderSize);
    const std::string field = LayoutDigitText(digits, TLayoutOptions{true, true, true});
    const TCheckReport report = CheckDigitLines(std::u16string(field.begin(), field.end()));
    EXPECT_TRUE(report.Checked) << size;
    EXPECT_TRUE(report.Named.empty()) << size;
    EXPECT_EQ(report.Digits, digits) << size << " bytes";
  }
}

TEST(StrongCheckLetters, ADamagedLastLineIsNamedAndANoteAfterItLeftOut) {
  const std::string digits = JoinDigits(THeader{}, TSecretBytes(31, 0x3C).data(), 31);  // 2 lines and 3 digits
  const std::string field = LayoutDigitText(digits, TLayoutOptions{true, true, true});
  std::u16string text(field.begin(), field.end());
  const std::u16string note = text + u"12 45\r\n";
  EXPECT_EQ(CheckDigitLines(note).Digits, digits);
  const std::size_t last = text.rfind(u"\r\n", text.size() - 3) + 2;
  text[last] = text[last] == u'9' ? u'1' : static_cast<char16_t>(text[last] + 1);
  const TCheckReport report = CheckDigitLines(text);
  ASSERT_EQ(report.Named.size(), 1u);
  EXPECT_EQ(report.Named[0].Number, 4);
}

}  // namespace
}  // namespace lumetra::strong
