// Text and code files as the program reads and writes them. The window and
// lumetra-cli both go through here, so a file means the same to both.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "core/text_codec.h"

namespace lumetra::textfile {

// The size limits are the core's (core/text_codec.h), in Qt's types.
inline constexpr qint64 MaxFileBytes = core::MaxFileBytes;
inline constexpr qsizetype MaxTextUnits = core::MaxTextUnits;
inline constexpr qint64 LongestDigitText = core::LongestDigitText;

// The decoding below is the core's, with Qt's types at the edge.
// Bytes → text: by byte-order mark (FF FE, FE FF, EF BB BF, in that order), or
// without one as UTF-8 when valid and as windows-1251 otherwise; every line
// break made CR LF; cut at the first U+0000.
[[nodiscard]] QString DecodeText(QByteArrayView bytes);
// Gives memory for `units` code units.
using TUnitRoom = std::function<char16_t*(qsizetype units)>;
// DecodeText into memory the caller gives, so that a long text lies where
// the caller wants it, in one buffer; returns the units of the text.
[[nodiscard]] qsizetype DecodeTextInto(QByteArrayView bytes, const TUnitRoom& room);
// Bytes without a mark: UTF-8 when they are valid UTF-8 (ASCII included),
// else windows-1251, the code page a Russian user's older files are in.
[[nodiscard]] QString DecodeUtf8Else1251(QByteArrayView bytes);
// The byte offset of the first U+0000 that DecodeText would cut more text
// off at, or -1. Zeros that only pad the end cut nothing off.
[[nodiscard]] qint64 CutOffset(QByteArrayView bytes);
// The digits 1..9 of DecodeText(bytes), in order. A file without a mark is
// scanned as bytes (its digits are the same in UTF-8 and windows-1251), which
// spares a digit text of many megabytes its decoding; the bytes' own buffer
// then holds the result.
[[nodiscard]] std::string DigitsOf(std::string bytes);
// Whether any byte could belong to a letter: ASCII letters, every byte of a
// Cyrillic letter in UTF-8 or windows-1251, and every byte of a byte-order
// mark lie at 'A' or above. Digit texts without check letters have none.
[[nodiscard]] bool MayHoldLetters(const char* bytes, std::size_t size);
// Moves the bytes '1'..'9' among `size` bytes to their front, in order, and
// returns how many there are.
[[nodiscard]] std::size_t GatherDigits(char* bytes, std::size_t size);
// Text → bytes in the program's format: FF FE, then the UTF-16LE code units as they are.
[[nodiscard]] QByteArray EncodeText(const QString& text);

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

// The window's reader: a regular file only. A FIFO, a device or a socket is
// refused at once, never waited on, since the reader runs on the interface thread.
[[nodiscard]] TReadResult ReadTextFile(const QString& path);
[[nodiscard]] TBytesResult ReadRegularFileBytes(const QString& path);
// The raw bytes of a file, or of an open descriptor such as standard input
// (`name`, what messages call it: "стандартный ввод", never a file). Buffers
// the bytes passed through are wiped.
[[nodiscard]] TBytesResult ReadFileBytes(const QString& path);
[[nodiscard]] TBytesResult ReadDescriptorBytes(int fd, const QString& name);

// Writes `text` in the program's format to a new file `path`. The name
// appears only once the content is complete and on disk, and only if no file
// of that name exists then: "never replace" and "never partial" are one
// step. Nothing is left behind when the write fails or the process dies.
[[nodiscard]] TWriteResult WriteNewTextFile(const QString& path, const QString& text);
// The same for bytes already in their final form.
[[nodiscard]] TWriteResult WriteNewFile(const QString& path, QByteArrayView bytes);
// Writes a file's content to a descriptor, in as many pieces as it likes;
// 0, or the errno that stopped it.
using TContentWriter = std::function<int(int fd)>;
// The same for content written piece by piece, so that a long content need
// not lie whole in memory.
[[nodiscard]] TWriteResult WriteNewFile(const QString& path, const TContentWriter& content);
// Puts `bytes` in place of the regular file `path` (or creates it) in one
// rename, keeping its permissions: readers see the old or the new content,
// never a mix. Refuses a symbolic link (it is neither followed nor replaced),
// a read-only file and anything that is not a regular file.
[[nodiscard]] TWriteResult ReplaceFile(const QString& path, QByteArrayView bytes);
[[nodiscard]] TWriteResult ReplaceFile(const QString& path, const TContentWriter& content);
// Removes the temporary name of a write in progress, if there is one. Safe
// to call from a signal handler, which is where it is meant to be called.
void RemoveUnfinishedFile() noexcept;

// A QString's code units as the cipher engine takes them, without copying.
inline std::u16string_view AsView(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// What the window and lumetra-cli say when a name is taken.
[[nodiscard]] QString ExistsMessage();
// «path», as every message names a file.
[[nodiscard]] QString Quoted(const QString& path);
// The core's sentences (core/file_messages.h) in Qt's type, and names the other way.
[[nodiscard]] QString FromCore(const std::u16string& text);
[[nodiscard]] std::u16string ToCore(const QString& text);
// What went wrong, in a few Russian words, for an errno value.
[[nodiscard]] QString ReasonOf(int error);
// Writes all of `bytes` to a descriptor, through short writes and interruptions;
// 0, or the errno that stopped it.
[[nodiscard]] int WriteAll(int fd, QByteArrayView bytes);

}  // namespace lumetra::textfile
