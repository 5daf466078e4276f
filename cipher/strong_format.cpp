/*
 * Turns text into a sealed string of digits 1 to 9 and back. Sealing encodes the text as bytes,
 * draws a salt, derives key and nonce from the password, seals the payload with the header as
 * associated data, then writes header and sealed bytes as base-9 blocks behind the marker. Opening
 * runs the same steps backwards and stops at the first failure. No state is kept between calls:
 * the header travels inside the digits, so a reader needs only them and the password.
 */
#include "cipher/strong_format.h"

#include <algorithm>
#include <limits>

namespace lumetra::strong {
namespace {

constexpr std::size_t BlockBytes = 8;
// 9^20 is about 1.22e19, less than 2^64 at about 1.84e19, so eight bytes need a 21st digit.
constexpr std::size_t BlockDigits = 21;
// The fewest base-9 digits that hold every value of k bytes, k = 0..8.
constexpr std::array<std::size_t, 9> DigitsForBytes = {0, 3, 6, 8, 11, 13, 16, 18, 21};

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A proper pair is stepped over as one. A high surrogate at the very end has no partner and
    // falls through to the lone case.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      return true;
    }
  }
  return false;
}

void AppendUtf8(TSecretBytes& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<std::uint8_t>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<std::uint8_t>(0xC0 | c >> 6));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<std::uint8_t>(0xE0 | c >> 12));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<std::uint8_t>(0xF0 | c >> 18));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  }
}

void AppendUtf16(TSecretText& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // U+1F600 leaves 0xF600 here: its top ten bits, 0x3D, give 0xD83D and its low ten, 0x200, give
    // 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 | c >> 10));
    out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  }
}

// Strict UTF-8: the shortest form only, no surrogate, nothing above U+10FFFF.
std::optional<TSecretText> DecodeUtf8(const std::uint8_t* bytes, std::size_t size) {
  TSecretText text;
  // UTF-8 takes at least as many bytes as UTF-16 takes units (four bytes become two units at
  // most), so the text never has to grow.
  text.reserve(size);
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t lead = bytes[i];
    // Zero marks a byte that cannot begin a character: a continuation byte, 0xC0 or 0xC1 (overlong
    // forms only), or 0xF5 and up (beyond U+10FFFF).
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                       : lead >= 0xF0 && lead <= 0xF4                     ? 4
                                                                                          : 0;
    if (length == 0 || size - i < length) return std::nullopt;
    // The shift leaves just the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return std::nullopt;
      c = c << 6 | (bytes[i + k] & 0x3F);
    }
    constexpr std::array<char32_t, 5> Least = {0, 0, 0x80, 0x800, 0x10000};
    // The lead byte alone does not rule out everything: E0 80 80 decodes to 0, below the 0x800
    // that three bytes must reach, and F4 90 80 80 gives 0x110000.
    if (c < Least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    AppendUtf16(text, c);
    i += length;
  }
  return text;
}

void WriteBlock(std::uint64_t value, std::size_t digitCount, char* out) {
  // Filled from the right, so the most significant digit comes first and unused places become '1'.
  // The byte 255 is 3·81 + 1·9 + 3 and is written "424".
  for (std::size_t d = digitCount; d-- > 0;) {
    out[d] = static_cast<char>('1' + value % 9);
    value /= 9;
  }
}

// The value of one block's digits, or nothing when a digit is not 1..9 or
// the value does not fit `bytes` bytes.
std::optional<std::uint64_t> ReadBlock(const char* digits, std::size_t count, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t d = 0; d < count; ++d) {
    if (digits[d] < '1' || digits[d] > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(digits[d] - '1');
    // Tests before multiplying, because 21 digits can express more than 64 bits and a wrapped
    // value would pass for a valid one.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 9) return std::nullopt;
    value = value * 9 + digit;
  }
  // The size test comes first since shifting a 64-bit value by 64 is undefined. For one byte,
  // "425" means 256 and is refused.
  if (bytes < BlockBytes && value >> (8 * bytes) != 0) return std::nullopt;
  return value;
}

}  // namespace

TSecretBytes PasswordUnits(std::u16string_view code) {
  TSecretBytes password;
  password.reserve(2 * code.size());
  for (const char16_t unit : code) {
    // Spaces and line breaks do not change the key, so "ab cd" and "abcd" are the same password.
    // Other white space, such as a tab, does count.
    if (unit == u' ' || unit == u'\r' || unit == u'\n') continue;
    password.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    password.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return password;
}

// The field order must match ParseHeader. These bytes are also the associated data, so any change
// here stops existing digit texts from opening.
THeaderBytes HeaderBytes(const THeader& header) {
  THeaderBytes bytes{header.Version, header.Flags, header.Passes, header.MemoryLog2, header.Lanes};
  for (std::size_t i = 0; i < SaltSize; ++i) bytes[5 + i] = header.Salt[i];
  return bytes;
}

// Reads HeaderSize bytes without a length check, so the caller must have them; SplitDigits makes
// sure first. The header is filled in even when it is refused.
TStrongFailure ParseHeader(const std::uint8_t* bytes, THeader& header) {
  header.Version = bytes[0];
  header.Flags = bytes[1];
  header.Passes = bytes[2];
  header.MemoryLog2 = bytes[3];
  header.Lanes = bytes[4];
  for (std::size_t i = 0; i < SaltSize; ++i) header.Salt[i] = bytes[5 + i];
  if (header.Version != Version || (header.Flags & ~FlagUtf16) != 0) return TStrongFailure::UnknownFormat;
  // Checked before any key derivation, so the header cannot ask for more work or memory than the
  // bounds allow. It also keeps the shift in MemoryKiB below 32.
  if (header.Passes < MinPasses || header.Passes > MaxPasses || header.MemoryLog2 < MinMemoryLog2 ||
      header.MemoryLog2 > MaxMemoryLog2 || header.Lanes < MinLanes || header.Lanes > MaxLanes)
    return TStrongFailure::BeyondBounds;
  return TStrongFailure::None;
}

TSecretBytes EncodePayload(std::u16string_view text, bool& utf16) {
  TSecretBytes bytes;
  utf16 = HasLoneSurrogate(text);
  if (utf16) {
    bytes.reserve(2 * text.size());
    for (const char16_t unit : text) {
      bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
  }
  // Three bytes per unit is the worst case: a surrogate pair needs four bytes for its two units.
  bytes.reserve(3 * text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Reading the next unit unchecked relies on HasLoneSurrogate having returned false: every high
    // surrogate here has its low one behind it.
    if (IsHighSurrogate(text[i])) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    AppendUtf8(bytes, c);
  }
  return bytes;
}

std::optional<TSecretText> DecodePayload(const std::uint8_t* bytes, std::size_t size, bool utf16) {
  if (!utf16) return DecodeUtf8(bytes, size);
  // Lone surrogates pass in this form, which exists to carry them; only a half unit is refused.
  if (size % 2 != 0) return std::nullopt;
  TSecretText text(size / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return text;
}

std::size_t DigitCountFor(std::size_t size) {
  // For 37 bytes: four full blocks give 84 digits and the last five bytes 13, so 97.
  return size / BlockBytes * BlockDigits + DigitsForBytes[size % BlockBytes];
}

std::string BytesToDigits(const std::uint8_t* bytes, std::size_t size) {
  std::string digits(DigitCountFor(size), '1');
  char* out = digits.data();
  for (std::size_t at = 0; at < size; at += BlockBytes) {
    const std::size_t k = std::min(BlockBytes, size - at);
    std::uint64_t value = 0;
    // The first byte is the most significant; DigitsToBytes relies on this order.
    for (std::size_t i = 0; i < k; ++i) value = value << 8 | bytes[at + i];
    WriteBlock(value, DigitsForBytes[k], out);
    out += DigitsForBytes[k];
  }
  return digits;
}

bool DigitsToBytes(std::string_view digits, TSecretBytes& bytes) {
  // The leftover digits tell the last block's length: 97 digits leave 13, which means five bytes.
  // A remainder such as 1 or 4 matches no entry and is refused.
  const std::size_t rest = digits.size() % BlockDigits;
  std::size_t lastBytes = 0;
  while (lastBytes < BlockBytes && DigitsForBytes[lastBytes] != rest) ++lastBytes;
  if (lastBytes == BlockBytes) return false;
  bytes.clear();
  bytes.reserve(digits.size() / BlockDigits * BlockBytes + lastBytes);
  for (std::size_t at = 0; at < digits.size();) {
    const bool full = digits.size() - at >= BlockDigits;
    const std::size_t count = full ? BlockDigits : rest, k = full ? BlockBytes : lastBytes;
    const auto value = ReadBlock(digits.data() + at, count, k);
    // Blocks already decoded stay in the output, so its content means nothing after a false.
    if (!value) return false;
    for (std::size_t i = k; i-- > 0;) bytes.push_back(static_cast<std::uint8_t>(*value >> (8 * i)));
    at += count;
  }
  return true;
}

TStrongParts SplitDigits(std::string_view digits) {
  TStrongParts parts;
  if (digits.substr(0, Marker.size()) != Marker) {
    parts.Failure = TStrongFailure::NoMarker;
    return parts;
  }
  TSecretBytes bytes;
  // The minimum length covers ParseHeader's reads and leaves at least a whole tag in Sealed, on
  // which OpenDigits's subtraction depends. An empty payload is allowed.
  if (!DigitsToBytes(digits.substr(Marker.size()), bytes) || bytes.size() < Overhead) {
    parts.Failure = TStrongFailure::Damaged;
    return parts;
  }
  for (std::size_t i = 0; i < HeaderSize; ++i) parts.HeaderRaw[i] = bytes[i];
  parts.Failure = ParseHeader(bytes.data(), parts.Header);
  if (parts.Failure != TStrongFailure::None) return parts;
  parts.Sealed.assign(bytes.begin() + HeaderSize, bytes.end());
  return parts;
}

std::string JoinDigits(const THeader& header, const std::uint8_t* sealed, std::size_t size) {
  TSecretBytes bytes;
  bytes.reserve(HeaderSize + size);
  const THeaderBytes head = HeaderBytes(header);
  bytes.assign(head.begin(), head.end());
  // Header and sealed bytes form one run before coding: the header's 21 bytes end inside the third
  // block, so the two cannot be coded apart.
  bytes.insert(bytes.end(), sealed, sealed + size);
  return std::string(Marker) + BytesToDigits(bytes.data(), bytes.size());
}

namespace {

TStrongFailure FromStatus(TStrongCrypto::TStatus status) {
  return status == TStrongCrypto::TStatus::Done       ? TStrongFailure::None
         : status == TStrongCrypto::TStatus::NoMemory ? TStrongFailure::NoMemory
                                                      : TStrongFailure::CryptoFailed;
}

}  // namespace

TStrongSealed SealText(std::u16string_view text, const TSecretBytes& password, TStrongCrypto& crypto) {
  TStrongSealed sealed;
  THeader header;
  bool utf16 = false;
  const TSecretBytes payload = EncodePayload(text, utf16);
  // The flag and the salt must both be set before the header is serialised as associated data, or
  // the reader's tag check would fail.
  header.Flags = utf16 ? FlagUtf16 : 0;
  // The nonce is derived along with the key, so the fresh salt is what keeps two texts under one
  // password from sharing both, which GCM does not tolerate.
  if (!crypto.RandomBytes(header.Salt.data(), header.Salt.size())) {
    sealed.Failure = TStrongFailure::CryptoFailed;
    return sealed;
  }
  TSecretBytes derived(DerivedSize);
  sealed.Failure = FromStatus(crypto.DeriveKey(password.data(), password.size(), header, derived.data()));
  if (sealed.Failure != TStrongFailure::None) return sealed;
  const THeaderBytes aad = HeaderBytes(header);
  TSecretBytes out(payload.size() + TagSize);
  sealed.Failure = FromStatus(crypto.Seal(derived.data(), derived.data() + KeySize, aad.data(), aad.size(),
                                          payload.data(), payload.size(), out.data()));
  if (sealed.Failure == TStrongFailure::None) sealed.Digits = JoinDigits(header, out.data(), out.size());
  return sealed;
}

TStrongOpened OpenDigits(std::string_view digits, const TSecretBytes& password, TStrongCrypto& crypto) {
  TStrongOpened opened;
  TStrongParts parts = SplitDigits(digits);
  opened.Failure = parts.Failure;
  if (opened.Failure != TStrongFailure::None) return opened;
  TSecretBytes derived(DerivedSize);
  opened.Failure = FromStatus(crypto.DeriveKey(password.data(), password.size(), parts.Header, derived.data()));
  if (opened.Failure != TStrongFailure::None) return opened;
  TSecretBytes payload(parts.Sealed.size() - TagSize);
  const auto status = crypto.Open(derived.data(), derived.data() + KeySize, parts.HeaderRaw.data(),
                                  parts.HeaderRaw.size(), parts.Sealed.data(), parts.Sealed.size(), payload.data());
  if (status != TStrongCrypto::TStatus::Done) {
    // A failed tag looks the same for a wrong password and for altered digits, so one failure
    // stands for both.
    opened.Failure = status == TStrongCrypto::TStatus::Failed ? TStrongFailure::WrongOrDamaged : FromStatus(status);
    return opened;
  }
  auto text = DecodePayload(payload.data(), payload.size(), parts.Header.Utf16());
  if (!text) {
    opened.Failure = TStrongFailure::WrongOrDamaged;
    return opened;
  }
  opened.Text = std::move(*text);
  return opened;
}

}  // namespace lumetra::strong
