// UTF-8 and UTF-16 for names and messages, in standard C++ alone. File
// contents go through text_codec.h, which has the file format's own rules.
#pragma once

#include <string>
#include <string_view>

namespace lumetra::core {

// Every byte that does not start a well-formed sequence becomes U+FFFD, so a
// name in another encoding still shows, only with marks where it cannot.
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view text);
// Whether a surrogate stands without its pair: such a unit has no UTF-8.
[[nodiscard]] bool HasLoneSurrogate(std::u16string_view text) noexcept;
// Text without lone surrogates as UTF-8 into `out`, which has room for three
// bytes a unit; returns the end of what was written.
char* EncodeUtf8Into(std::u16string_view text, char* out) noexcept;
// The bytes EncodeUtf8Into writes for the same text, so that pieces of a long
// text can be written apart, each where it belongs.
[[nodiscard]] std::size_t Utf8Length(std::u16string_view text) noexcept;
// Characters, not bytes, for lining up columns.
[[nodiscard]] std::size_t CharactersIn(std::string_view utf8) noexcept;

}  // namespace lumetra::core
