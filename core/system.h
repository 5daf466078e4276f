// What the program asks of the operating system, in one small interface:
// unix/system.cpp implements it on Linux, windows/system.cpp on Windows.
// Everything above this line (the core, the window model, the front-ends)
// is the same on both; everything below it is one file per system.
//
// Paths are std::filesystem::path, which is bytes on Linux and UTF-16 on
// Windows, so a name travels unchanged from a dialog or the command line to
// the system call. Failures are typed (TFileError); the surfaces turn them
// into their own sentences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/text_codec.h"

namespace lumetra::sys {

enum class TFileError {
  None,
  NotFound,
  NoPermission,
  IsFolder,
  NotRegular,    // a FIFO, a device, a socket: refused instead of waited on
  TooLarge,      // above the limit the caller gave
  Exists,        // a new file's name is taken
  SymbolicLink,  // a link that is neither followed nor replaced
  ReadOnly,
  LinkLoop,
  NoSpace,
  OutOfMemory,
  Other,  // see TFileOutcome::system_code
};

// What went wrong, finer than TFileError, for the sentence a surface shows
// (core/file_messages.h). Each system maps its own codes onto it.
enum class TFileReason {
  Unknown,  // a code no entry fits: the sentence gives the number
  NotFound,
  NoPermission,
  NoSpace,
  QuotaExceeded,
  FileTooBig,  // above the size the system allows this process
  IsFolder,
  NotFolder,  // a part of the path
  LinkLoop,
  NameTooLong,
  BadName,  // characters the file system does not allow in a name
  ReadOnlyFileSystem,
  Exists,
  InputOutput,
  OutOfMemory,
  TooManyOpen,
  Busy,
  BrokenPipe,
  NoDevice,
  NotSupported,
  BadDescriptor,
  WouldBlock,
  NotThisWay,  // a file that cannot be read or written like this
  TooManyLinks,
  Overflow,
  Stale,
  TimedOut,
  ConnectionLost,
};

struct TFileOutcome {
  TFileError error = TFileError::None;
  int system_code = 0;  // errno or GetLastError(), for the message when nothing above fits
  explicit operator bool() const { return error == TFileError::None; }
};

// The reason behind an errno (Linux) or GetLastError() (Windows) value.
[[nodiscard]] TFileReason ReasonOf(int system_code) noexcept;

struct TReadOutcome {
  TFileOutcome outcome;
  std::string bytes;  // the file's bytes; the caller wipes them when they held a secret
};

// Reads a regular file whole. Anything else (a FIFO, a device, a folder) is
// refused at once, never waited on. Buffers the bytes passed through are
// wiped. `limit`: a larger file is refused with TooLarge.
[[nodiscard]] TReadOutcome ReadFileBytes(const std::filesystem::path& path, std::uint64_t limit);
// Standard input to its end, pipe or file alike, with the same limit.
[[nodiscard]] TReadOutcome ReadStandardInput(std::uint64_t limit);

// Takes the next piece of a file's content; false when it could not be
// written (the error is then in the outcome of the write).
using TSink = std::function<bool(const char* data, std::size_t size)>;
// Writes a file's content through the sink, in as many pieces as it likes,
// so that a long content need not lie whole in memory.
using TContentWriter = std::function<bool(const TSink& sink)>;

// Writes a new file: the name appears only once the content is complete and
// on disk, and only if no file of that name exists then ("never replace" and
// "never partial" are one step). Nothing is left when the write fails.
// Who may read a file that a write creates: whoever the umask (on Windows,
// the folder) lets read it, or its owner alone, for a file that holds a code.
enum class TNewFileAccess { Default, OwnerOnly };
[[nodiscard]] TFileOutcome WriteNewFile(const std::filesystem::path& path, const TContentWriter& content,
                                        TNewFileAccess access = TNewFileAccess::Default);
// Puts new content in place of the regular file `path` (or creates it) in one
// step, keeping its permissions. Refuses a symbolic link, a read-only file and
// anything that is not a regular file.
[[nodiscard]] TFileOutcome ReplaceFile(const std::filesystem::path& path, const TContentWriter& content,
                                       TNewFileAccess access = TNewFileAccess::Default);
// Removes the temporary name of a write in progress, if there is one. Safe
// in a signal or console-control handler.
void RemoveUnfinishedFile() noexcept;

// Which file a name or an open stream is (device and inode, or volume and
// file index), to refuse writing over the input or the code however they
// were named.
struct TFileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};
[[nodiscard]] std::optional<TFileIdentity> IdentityOf(const std::filesystem::path& path);

// The 8-bit code page that text files without a mark are read in when they
// are not UTF-8: windows-1251 on Linux; on Windows the system's ANSI code
// page when it is an 8-bit one, and windows-1251 in place of a multi-byte one.
[[nodiscard]] const core::TCodePage& LegacyCodePage();

// Fills `data` with bytes from the system's random generator (getrandom on
// Linux, RtlGenRandom on Windows), waiting for it to be seeded; false when
// it cannot give them. The only source of salts and codes.
[[nodiscard]] bool RandomBytes(void* data, std::size_t size) noexcept;

// Overwrites memory in a way the optimiser may not drop.
void WipeMemory(void* data, std::size_t size) noexcept;
// Keeps the process's memory, which holds codes and texts, out of core files
// and crash reports as far as the system allows.
void ForbidCoreDumps() noexcept;

enum class TAskStatus { Typed, NoTerminal, Cancelled, Mismatch };
struct TTypedSecret {
  TAskStatus status = TAskStatus::NoTerminal;
  std::string utf8;  // a secret: the caller wipes it
};
// Asks for a secret on the terminal or console with echo off, and with
// `confirm` a second time. The echo comes back on every way out.
[[nodiscard]] TTypedSecret AskSecret(const std::u16string& prompt, const std::u16string& again, bool confirm);
// Puts the terminal back as the prompt found it. Safe in a signal handler.
void RestoreTerminal() noexcept;

}  // namespace lumetra::sys
