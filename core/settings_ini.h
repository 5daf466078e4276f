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

class TIniText {
 public:
  // A file's bytes: UTF-8 as the program writes it (a mark is dropped), or,
  // when they are not valid UTF-8, an older file in the code page.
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
  // The text in UTF-8, with the line break the file had (CR LF if any line
  // ended so, else LF), a break after the last line.
  [[nodiscard]] std::string Bytes() const;

  [[nodiscard]] const std::vector<std::u16string>& Lines() const { return lines_; }

 private:
  std::optional<std::size_t> Find(std::string_view section, std::string_view key, std::size_t* sectionEnd) const;

  std::vector<std::u16string> lines_;
  bool crlf_ = false;
};

// The integer rule of ReadInteger on a value's text.
[[nodiscard]] std::optional<int> ParseIniInteger(std::u16string_view text);

}  // namespace lumetra::core
