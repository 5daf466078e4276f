// What every surface says when a file cannot be read or written: the Qt
// window, the Windows window and lumetra-cli share these sentences, so a
// file error reads the same wherever it happens. The reason comes from the
// system's own code (sys::ReasonOf), one sentence per reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/system.h"

namespace lumetra::core {

// «path», as every message names a file.
[[nodiscard]] std::u16string Quoted(std::u16string_view path);
// What went wrong, in a few words, for an errno or GetLastError() value.
[[nodiscard]] std::u16string ReasonSentence(int system_code);
[[nodiscard]] std::u16string ReasonSentence(sys::TFileReason reason);
// A new file's name is taken.
[[nodiscard]] std::u16string ExistsMessage();

// What is read, as messages name it: a file by its path (quoted here);
// standard input or a descriptor by what it is ("стандартный ввод"), never as a file.
struct TReadSource {
  std::u16string_view name;
  bool is_file = true;
};

// Opening a file to read it failed.
[[nodiscard]] std::u16string OpenFailure(std::u16string_view path, const sys::TFileOutcome& outcome);
// The file is a FIFO, a device or a socket, which the window does not wait on.
[[nodiscard]] std::u16string NotRegularToRead(std::u16string_view path);
// Reading what was opened failed (a folder, too large, the system's error).
[[nodiscard]] std::u16string ReadFailure(const TReadSource& source, const sys::TFileOutcome& outcome);
// Both steps at once, for a reader that opens and reads in one call
// (sys::ReadFileBytes).
[[nodiscard]] std::u16string FileReadFailure(std::u16string_view path, const sys::TFileOutcome& outcome);
// Writing or replacing the file failed, or was refused after looking first
// (a symbolic link, not a regular file, read-only).
[[nodiscard]] std::u16string WriteFailure(std::u16string_view path, const sys::TFileOutcome& outcome);

// A text or code file whose last byte is half a UTF-16 unit, at `byteAt`.
[[nodiscard]] std::u16string HalfUnitText(std::u16string_view path, std::int64_t byteAt);

// The settings file is left as it is, and why: it could not be read (the
// read's outcome), it is larger than `limit` bytes, its bytes cannot be
// written back as they came, or the new values have no bytes in its form.
[[nodiscard]] std::u16string SettingsNotRead(std::u16string_view path, const sys::TFileOutcome& outcome,
                                             std::int64_t limit);
[[nodiscard]] std::u16string SettingsNotText(std::u16string_view path);
[[nodiscard]] std::u16string SettingsValuesNotInItsEncoding(std::u16string_view path);

}  // namespace lumetra::core
