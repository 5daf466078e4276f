// The display settings file as text: an INI file whose other lines are kept
// as they are when a key is written. Keys and sections are found in any
// letter case. The bytes come from the system layer and go back to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_codec.h"

namespace lumetra::core {

// How a settings file's bytes stand for its text: the form it is written
// back in, so a file another program saved keeps its encoding.
enum class TIniForm {
  Utf8,        // no mark, valid UTF-8 (ASCII included): what a new file is
  Utf8Marked,  // EF BB BF, then UTF-8
  Utf16LE,     // FF FE, then UTF-16LE units (Notepad's "Unicode")
  Utf16BE,     // FE FF, then UTF-16BE units
  Legacy,      // no mark and not UTF-8: an older file in the 8-bit code page
};

class TIniText {
 public:
  // A file's bytes, read as text files are: by byte-order mark (UTF-16LE,
  // UTF-16BE, UTF-8), else as UTF-8 when valid and in the code page when
  // not. Nothing when the bytes cannot be written back as they came: a
  // UTF-16 file ending in half a unit, bytes after a UTF-8 mark that are
  // not UTF-8.
  static std::optional<TIniText> Read(std::string_view bytes, const TCodePage& legacy = Windows1251());
  // Read, or an empty text where Read gives nothing.
  static TIniText Parse(std::string_view bytes, const TCodePage& legacy = Windows1251());

  // Section and key names are ASCII; they match in any letter case.
  [[nodiscard]] std::optional<std::u16string> Value(std::string_view section, std::string_view key) const;
  [[nodiscard]] std::u16string ReadString(std::string_view section, std::string_view key,
                                          std::u16string_view fallback) const;
  // Decimal with a sign, or hexadecimal after "$" or "0x"; anything else gives `fallback`.
  [[nodiscard]] int ReadInteger(std::string_view section, std::string_view key, int fallback) const;

  // Writes `key=value` over the key's first line in the section, else after
  // the section's last non-empty line, else in a new section at the end.
  void Set(std::string_view section, std::string_view key, std::u16string_view value);
  // The text in the form it was read in (a new text: UTF-8), with the line
  // break the file had (CR LF if any line ended so, else LF), a break after
  // the last line. Nothing when those bytes would not read back as these
  // lines: a character the code page lacks, a lone surrogate in UTF-8.
  [[nodiscard]] std::optional<std::string> Bytes() const;

  [[nodiscard]] const std::vector<std::u16string>& Lines() const { return lines_; }
  [[nodiscard]] TIniForm Form() const { return form_; }
  [[nodiscard]] bool CrLf() const { return crlf_; }

 private:
  std::optional<std::size_t> Find(std::string_view section, std::string_view key, std::size_t* sectionEnd) const;
  std::optional<std::string> Encode() const;

  std::vector<std::u16string> lines_;
  bool crlf_ = false;
  TIniForm form_ = TIniForm::Utf8;
  const TCodePage* legacy_ = &Windows1251();
};

// The integer rule of ReadInteger on a value's text.
[[nodiscard]] std::optional<int> ParseIniInteger(std::u16string_view text);

}  // namespace lumetra::core
