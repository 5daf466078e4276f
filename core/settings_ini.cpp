#include "core/settings_ini.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <limits>

namespace lumetra::core {
namespace {

// White space as the toolkit's trimming has always taken it: ASCII tab to CR
// and space, NEL, no-break space, and Unicode's space and line separators.
bool IsSpace(char16_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u16string_view Trimmed(std::u16string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Case folding as far as it can make a character equal to an ASCII one:
// ASCII capitals, and the Kelvin sign and the long s, which fold to k and s.
char16_t FoldToAscii(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
  if (c == 0x212A) return u'k';
  if (c == 0x017F) return u's';
  return c;
}

bool EqualIgnoringCase(std::u16string_view text, std::string_view ascii) {
  if (text.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (FoldToAscii(text[i]) != FoldToAscii(static_cast<unsigned char>(ascii[i]))) return false;
  return true;
}

bool IsSectionLine(std::u16string_view trimmed) {
  return !trimmed.empty() && trimmed.front() == u'[' && trimmed.back() == u']';
}

std::u16string_view SectionName(std::u16string_view trimmed) {
  return Trimmed(trimmed.size() >= 2 ? trimmed.substr(1, trimmed.size() - 2) : std::u16string_view());
}

// The key of a "key=value" line, or an empty string.
std::u16string_view KeyOf(std::u16string_view line) {
  const std::size_t eq = line.find(u'=');
  return eq == std::u16string_view::npos || eq == 0 ? std::u16string_view() : Trimmed(line.substr(0, eq));
}

std::u16string ValueOf(std::u16string_view line) {
  std::u16string_view value = Trimmed(line.substr(line.find(u'=') + 1));
  if (value.size() >= 2 &&
      ((value.front() == u'"' && value.back() == u'"') || (value.front() == u'\'' && value.back() == u'\'')))
    value = value.substr(1, value.size() - 2);
  return std::u16string(value);
}

std::u16string Widen(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// UTF-16 → UTF-8; a lone surrogate, which has no UTF-8 form, becomes '?'.
void AppendUtf8(std::string& out, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      } else {
        out += '?';
        continue;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

// Digits of `base` alone, with the sign and prefix rules of each caller
// already applied; nothing when empty or larger than `most`.
std::optional<std::uint64_t> Magnitude(std::u16string_view digits, int base, std::uint64_t most) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char16_t c : digits) {
    const int digit = DigitValue(c);
    if (digit >= base) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > most) return std::nullopt;
  }
  return value;
}

}  // namespace

// What the toolkit's number reading took as a number's text, kept so that
// every file reads as it always did: the text ends at a U+0000, and ASCII
// white space around it is allowed.
std::u16string_view NumberPart(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  auto asciiSpace = [](char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); };
  while (!text.empty() && asciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && asciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWithZeroX(std::u16string_view t) { return t.size() >= 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X'); }

std::optional<int> ParseIniInteger(std::u16string_view text) {
  const std::u16string_view t = Trimmed(text);
  if (t.starts_with(u'$') || StartsWithZeroX(t)) {
    std::u16string_view digits = t.substr(t.starts_with(u'$') ? 1 : 2);
    // A sign is no part of a colour or a size written in hexadecimal.
    if (digits.starts_with(u'-') || digits.starts_with(u'+')) return std::nullopt;
    digits = NumberPart(digits);
    if (digits.starts_with(u'+')) digits.remove_prefix(1);  // after white space, as it always was
    if (StartsWithZeroX(digits)) digits.remove_prefix(2);
    const auto value = Magnitude(digits, 16, std::numeric_limits<std::uint32_t>::max());
    if (!value) return std::nullopt;
    return static_cast<int>(static_cast<std::uint32_t>(*value));  // $FFFFFFFF is -1
  }
  std::u16string_view digits = NumberPart(t);
  bool negative = false;
  if (digits.starts_with(u'-') || digits.starts_with(u'+')) {
    negative = digits.front() == u'-';
    digits.remove_prefix(1);
  }
  const auto value = Magnitude(digits, 10, negative ? 2147483648ULL : 2147483647ULL);
  if (!value) return std::nullopt;
  return negative ? static_cast<int>(-static_cast<std::int64_t>(*value)) : static_cast<int>(*value);
}

std::optional<TIniText> TIniText::Read(std::string_view bytes, const TCodePage& legacy) {
  TIniText ini;
  ini.legacy_ = &legacy;
  std::u16string text;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    // The units as they are, lone surrogates included, so they go back unchanged.
    ini.form_ = bytes[0] == '\xFF' ? TIniForm::Utf16LE : TIniForm::Utf16BE;
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) return std::nullopt;  // half a unit: what it began is lost
    const bool little = ini.form_ == TIniForm::Utf16LE;
    text.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto lo = static_cast<unsigned char>(bytes[2 * i + (little ? 0 : 1)]);
      const auto hi = static_cast<unsigned char>(bytes[2 * i + (little ? 1 : 0)]);
      text[i] = static_cast<char16_t>(lo | hi << 8);
    }
  } else if (bytes.starts_with("\xEF\xBB\xBF")) {
    ini.form_ = TIniForm::Utf8Marked;
    bytes.remove_prefix(3);
    // A bad byte would come back as U+FFFD: the file could not be written as it was.
    if (!IsUtf8(bytes)) return std::nullopt;
    text = DecodeUtf8ElseLegacy(bytes, legacy);
  } else {
    ini.form_ = IsUtf8(bytes) ? TIniForm::Utf8 : TIniForm::Legacy;
    text = DecodeUtf8ElseLegacy(bytes, legacy);
  }
  ini.crlf_ = text.find(u"\r\n") != std::u16string::npos;
  // Lines end at LF, or at CR LF, which counts as one break.
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = text.find(u'\n', start);
    std::size_t end = lf == std::u16string::npos ? text.size() : lf;
    if (ini.crlf_ && lf != std::u16string::npos && end > start && text[end - 1] == u'\r') --end;
    ini.lines_.emplace_back(text, start, end - start);
    if (lf == std::u16string::npos) break;
    start = lf + 1;
  }
  if (ini.lines_.back().empty()) ini.lines_.pop_back();
  return ini;
}

TIniText TIniText::Parse(std::string_view bytes, const TCodePage& legacy) {
  std::optional<TIniText> ini = Read(bytes, legacy);
  if (ini) return std::move(*ini);
  TIniText empty;
  empty.legacy_ = &legacy;
  return empty;
}

std::optional<std::size_t> TIniText::Find(std::string_view section, std::string_view key,
                                          std::size_t* sectionEnd) const {
  bool inSection = false;
  std::optional<std::size_t> found;
  bool sectionSeen = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::u16string_view trimmed = Trimmed(lines_[i]);
    if (IsSectionLine(trimmed)) {
      inSection = EqualIgnoringCase(SectionName(trimmed), section);
      if (inSection && sectionEnd) *sectionEnd = i + 1, sectionSeen = true;
      continue;
    }
    if (!inSection) continue;
    if (!trimmed.empty() && sectionEnd) *sectionEnd = i + 1;
    if (!found && !KeyOf(trimmed).empty() && EqualIgnoringCase(KeyOf(trimmed), key)) found = i;
  }
  if (sectionEnd && !sectionSeen) *sectionEnd = lines_.size() + 1;  // none: the caller adds it
  return found;
}

std::optional<std::u16string> TIniText::Value(std::string_view section, std::string_view key) const {
  const auto at = Find(section, key, nullptr);
  if (!at) return std::nullopt;
  return ValueOf(lines_[*at]);
}

std::u16string TIniText::ReadString(std::string_view section, std::string_view key,
                                    std::u16string_view fallback) const {
  return Value(section, key).value_or(std::u16string(fallback));
}

int TIniText::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  return ParseIniInteger(ReadString(section, key, {})).value_or(fallback);
}

void TIniText::Set(std::string_view section, std::string_view key, std::u16string_view value) {
  std::size_t sectionEnd = 0;
  const auto at = Find(section, key, &sectionEnd);
  std::u16string line = Widen(key) + u'=' + std::u16string(value);
  if (at) {
    lines_[*at] = std::move(line);
  } else if (sectionEnd <= lines_.size()) {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd), std::move(line));
  } else {
    lines_.push_back(u'[' + Widen(section) + u']');
    lines_.push_back(std::move(line));
  }
}

std::optional<std::string> TIniText::Encode() const {
  std::u16string text;
  for (const std::u16string& line : lines_) text += line + (crlf_ ? u"\r\n" : u"\n");
  if (lines_.empty()) text = crlf_ ? u"\r\n" : u"\n";  // an empty line, as the file had
  std::string out;
  switch (form_) {
    case TIniForm::Utf16LE:
    case TIniForm::Utf16BE: {
      const bool little = form_ == TIniForm::Utf16LE;
      out = little ? "\xFF\xFE" : "\xFE\xFF";
      for (const char16_t unit : text) {
        const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
        out += little ? lo : hi;
        out += little ? hi : lo;
      }
      return out;
    }
    case TIniForm::Utf8Marked:
      out = "\xEF\xBB\xBF";
      [[fallthrough]];
    case TIniForm::Utf8:
      AppendUtf8(out, text);
      return out;
    case TIniForm::Legacy: {
      // The code page's table the other way round; a character it lacks has no byte.
      std::vector<std::pair<char16_t, unsigned char>> bytesOf;
      for (int b = 0; b < 256; ++b) bytesOf.emplace_back((*legacy_)[static_cast<std::size_t>(b)], static_cast<unsigned char>(b));
      std::sort(bytesOf.begin(), bytesOf.end());
      for (const char16_t unit : text) {
        const auto at = std::lower_bound(bytesOf.begin(), bytesOf.end(), std::pair<char16_t, unsigned char>(unit, 0));
        if (at == bytesOf.end() || at->first != unit) return std::nullopt;
        out += static_cast<char>(at->second);
      }
      return out;
    }
  }
  return std::nullopt;
}

std::optional<std::string> TIniText::Bytes() const {
  std::optional<std::string> out = Encode();
  // Written only when the next start reads back these very lines: a '?' for
  // a lone surrogate, or code-page bytes that happen to be valid UTF-8 (and
  // so would read as other letters), would change what the file says.
  if (!out) return std::nullopt;
  const std::optional<TIniText> reread = Read(*out, *legacy_);
  if (!reread || reread->lines_ != lines_) return std::nullopt;
  return out;
}

}  // namespace lumetra::core
