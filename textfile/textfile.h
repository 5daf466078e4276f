// Text and code files as the program reads and writes them. The window and
// lumetra-cli both go through here, so a file means the same to both.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string>
#include <string_view>

class QIODevice;

namespace lumetra::textfile {

// Files above this size are refused instead of filling memory: their digit
// text alone would take eight bytes per character.
inline constexpr qint64 MaxFileBytes = 256LL * 1024 * 1024;

// Bytes → text: by byte-order mark (FF FE, FE FF, EF BB BF, in that order), or
// without one as UTF-8 when valid and as windows-1251 otherwise; every line
// break made CR LF; cut at the first U+0000.
QString DecodeText(QByteArrayView bytes);
// The digits 1..9 of DecodeText(bytes), in order. A file without a mark is
// scanned as bytes (its digits are the same in UTF-8 and windows-1251), which
// spares a digit text of many megabytes its decoding; the bytes' own buffer
// then holds the result.
std::string DigitsOf(std::string bytes);
// Text → bytes in the program's format: FF FE, then the UTF-16LE code units as they are.
QByteArray EncodeText(const QString& text);

enum class TStatus { Ok, Exists, Failed };

struct TReadResult {
  TStatus status = TStatus::Failed;
  QString text;
  QString error;  // names the file
};

struct TBytesResult {
  TStatus status = TStatus::Failed;
  std::string bytes;  // plain memory of the final size, with no second copy
  QString error;      // names the file
};

struct TWriteResult {
  TStatus status = TStatus::Failed;
  QString error;  // names the file; empty unless Failed
};

[[nodiscard]] TReadResult ReadTextFile(const QString& path);
// The raw bytes of a file, or of a device such as standard input (`name` is for messages).
[[nodiscard]] TBytesResult ReadFileBytes(const QString& path);
[[nodiscard]] TBytesResult ReadDeviceBytes(QIODevice& device, const QString& name);

// Creates `path` and writes `text` in the program's format. Never replaces a
// file: the existence check and the creation are one step. A write that fails
// half-way removes the file it created.
[[nodiscard]] TWriteResult WriteNewTextFile(const QString& path, const QString& text);
// The same for bytes already in their final form.
[[nodiscard]] TWriteResult WriteNewFile(const QString& path, QByteArrayView bytes);

// A QString's code units as the cipher engine takes them, without copying.
inline std::u16string_view AsView(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// What the window and lumetra-cli say when a name is taken.
QString ExistsMessage();

}  // namespace lumetra::textfile
