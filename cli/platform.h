// What lumetra-cli needs of the system beyond the shared seam (core/system.h):
// standard streams and descriptors, the console or terminal, interruption,
// memory. One file per system implements it: cli/unix/, cli/windows/. The
// rest of cli/ is the same on both.
//
// Arguments arrive as std::string: the bytes they came in on Linux, UTF-8
// on Windows (where they came in as UTF-16). PathOf turns one into a name
// the system opens exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/system.h"

namespace lumetra::cli {
// The whole program after the system's entry point; `arguments` without the program name.
int RunCommandLine(const std::vector<std::string>& arguments);
}  // namespace lumetra::cli

namespace lumetra::cli::os {

// Whether a code can come through an inherited descriptor (--code-fd).
// Windows passes no numbered descriptors to a program it starts.
extern const bool HasDescriptors;

[[nodiscard]] std::filesystem::path PathOf(const std::string& argument);

// ---- reading

struct TRead {
  sys::TReadOutcome read;
  bool opened = true;  // false: the failure was opening, not reading
};
// A file to its end, whatever it is: a FIFO is read too, waiting for its writer.
[[nodiscard]] TRead ReadFile(const std::filesystem::path& path, std::uint64_t limit);
// Whether `fd` is open for reading; then its bytes to the end.
[[nodiscard]] bool IsReadableDescriptor(int fd);
[[nodiscard]] sys::TReadOutcome ReadDescriptor(int fd, std::uint64_t limit);
[[nodiscard]] std::optional<sys::TFileIdentity> IdentityOfDescriptor(int fd);
inline constexpr int StandardInput = 0;

// A regular file opened for reading piece by piece, closed when this ends.
class TRegularFile {
 public:
  // Nothing when `path` is not a regular file of at most `limit` bytes or
  // cannot be opened; a FIFO is never opened here, so never waited on.
  static std::unique_ptr<TRegularFile> Open(const std::filesystem::path& path, std::uint64_t limit);
  virtual ~TRegularFile() = default;
  [[nodiscard]] virtual std::uint64_t Size() const = 0;
  // Bytes read: 0 at the end, -1 on an error.
  [[nodiscard]] virtual std::int64_t Read(char* into, std::size_t most) = 0;
};

// ---- writing

// A name the system would not give to a file as it is written: on Windows a
// device name (NUL.txt is the device NUL) or trailing dots and spaces (which
// Windows drops, so "a. " would be written as "a"). Linux takes any name.
enum class TNameTrouble { None, DeviceName, TrailingDotOrSpace };
struct TNameCheck {
  TNameTrouble trouble = TNameTrouble::None;
  std::string part;  // the part of the path at fault, UTF-8
};
[[nodiscard]] TNameCheck CheckFileName(const std::string& argument);

// Names that stand for the program's own standard output, whatever it is.
[[nodiscard]] bool IsStandardOutputName(const std::string& argument);
// Something written straight through to a reader, never replaced: a FIFO, a
// terminal, /dev/null; on Windows a device such as NUL or CON.
[[nodiscard]] bool IsStream(const std::filesystem::path& path);
// Writes the content to standard output; 0 or the system's code. `text`:
// the content is UTF-8 text, shown as characters when the output is a console.
[[nodiscard]] int WriteStandardOutput(const sys::TContentWriter& content, bool text);
struct TStreamWrite {
  bool opened = true;
  int system_code = 0;  // 0: written
};
[[nodiscard]] TStreamWrite WriteStream(const std::filesystem::path& path, const sys::TContentWriter& content);
// What stands under a taken name, for saying why it is not replaced.
enum class TTaken { Folder, SymbolicLink, Other };
[[nodiscard]] TTaken WhatIsAt(const std::filesystem::path& path);

// ---- the person at the terminal

[[nodiscard]] bool StandardErrorIsTerminal();
// UTF-8 text to standard error, as characters on a console.
void WriteStandardError(std::string_view utf8);

// Ctrl+C (and on Linux SIGTERM, SIGHUP, SIGQUIT) ends the program with status
// 130 (128 + the signal's number on Linux), after putting the terminal back
// and removing a half-written output file. Memory that runs out where the
// exception cannot be caught still ends in the one-line message and status 2.
void InstallExitHandlers();
// Returns the memory of freed buffers to the system (see cli/unix/large_pages.cpp).
void GiveBackFreedMemory();

}  // namespace lumetra::cli::os
