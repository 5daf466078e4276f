// lumetra-cli's side of Windows: the console, standard handles, Ctrl+C.
// Files themselves are read and written through the shared seam.
//
// What differs from Linux, and why:
// - Arguments come as UTF-16 (wmain) and travel as UTF-8 inside the
//   program; names reach the system as the UTF-16 they came in as.
// - Text goes to a console as characters (WriteConsoleW), whatever its code
//   page; to a file or a pipe it goes as the same UTF-8 bytes as on Linux.
// - No --code-fd: Windows hands a started program no numbered descriptors
//   besides the standard three, so there is nothing for the number to name.
// - Ctrl+C, Ctrl+Break and closing the console end the program with status
//   130, as Ctrl+C does on Linux, after the console is put back and an
//   unfinished file removed.
#include "windows/win32.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/messages.h"
#include "cli/platform.h"
#include "core/utf8.h"

namespace lumetra::cli::os {

const bool HasDescriptors = false;

namespace {

std::wstring Wide(std::string_view utf8) {
  const std::u16string units = core::Utf8ToUtf16(utf8);
  return {units.begin(), units.end()};
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// Writes all the bytes, through short writes; 0 or the system's code.
DWORD WriteBytes(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD done = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
    if (!WriteFile(handle, data, piece, &done, nullptr)) return GetLastError();
    data += done;
    size -= done;
  }
  return 0;
}

DWORD WriteUnits(HANDLE handle, const wchar_t* units, std::size_t size) {
  while (size > 0) {
    DWORD done = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 16 * 1024));
    if (!WriteConsoleW(handle, units, piece, &done, nullptr)) return GetLastError();
    units += done;
    size -= done;
  }
  return 0;
}

// UTF-8 text to a console as characters. A sequence cut between two pieces
// waits for the rest of it in `pending`.
class TConsoleText {
 public:
  explicit TConsoleText(HANDLE handle) : handle_(handle) {}
  DWORD Write(const char* data, std::size_t size) {
    pending_.append(data, size);
    std::size_t whole = pending_.size();
    // Back to the start of a sequence that may still be incomplete.
    std::size_t back = 0;
    while (back < 3 && back < whole && (static_cast<unsigned char>(pending_[whole - 1 - back]) & 0xC0) == 0x80) ++back;
    if (back < whole) {
      const auto lead = static_cast<unsigned char>(pending_[whole - 1 - back]);
      const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (length > back + 1) whole -= back + 1;
    }
    const std::wstring units = Wide(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    return WriteUnits(handle_, units.data(), units.size());
  }
  DWORD Finish() {
    if (pending_.empty()) return 0;
    const std::wstring units = Wide(pending_);
    pending_.clear();
    return WriteUnits(handle_, units.data(), units.size());
  }

 private:
  HANDLE handle_;
  std::string pending_;
};

DWORD WriteContent(HANDLE handle, const sys::TContentWriter& content, bool text) {
  DWORD error = 0;
  if (text && IsConsole(handle)) {
    TConsoleText console(handle);
    const bool written = content([&](const char* data, std::size_t size) {
      error = console.Write(data, size);
      return error == 0;
    });
    if (written && error == 0) error = console.Finish();
    return written || error != 0 ? error : ERROR_WRITE_FAULT;
  }
  const bool written = content([&](const char* data, std::size_t size) {
    error = WriteBytes(handle, data, size);
    return error == 0;
  });
  return written || error != 0 ? error : ERROR_WRITE_FAULT;
}

void WriteText(DWORD which, std::string_view utf8) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  if (IsConsole(handle)) {
    const std::wstring units = Wide(utf8);
    (void)WriteUnits(handle, units.data(), units.size());
  } else {
    (void)WriteBytes(handle, utf8.data(), utf8.size());
  }
}

std::optional<sys::TFileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
    return std::nullopt;
  return sys::TFileIdentity{info.dwVolumeSerialNumber,
                            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

class THandle {
 public:
  explicit THandle(HANDLE handle) : handle_(handle) {}
  ~THandle() {
    if (valid()) CloseHandle(handle_);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

}  // namespace

std::filesystem::path PathOf(const std::string& argument) { return Wide(argument); }

TRead ReadFile(const std::filesystem::path& path, std::uint64_t limit) {
  // The seam's reader: a regular file only. A device or a pipe by name is
  // refused with its own sentence rather than waited on.
  sys::TReadOutcome read = sys::ReadFileBytes(path, limit);
  const bool failed = !read.outcome;
  return {std::move(read), !failed};
}

bool IsReadableDescriptor(int fd) { return fd == StandardInput; }

sys::TReadOutcome ReadDescriptor(int, std::uint64_t limit) { return sys::ReadStandardInput(limit); }

std::optional<sys::TFileIdentity> IdentityOfDescriptor(int fd) {
  if (fd != StandardInput) return std::nullopt;
  return IdentityOfHandle(GetStdHandle(STD_INPUT_HANDLE));
}

namespace {

class TWindowsRegularFile final : public TRegularFile {
 public:
  TWindowsRegularFile(HANDLE file, std::uint64_t size) : file_(file), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::int64_t Read(char* into, std::size_t most) override {
    DWORD got = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(most, DWORD{1} << 30));
    if (!::ReadFile(file_.get(), into, piece, &got, nullptr)) return -1;
    return got;
  }

 private:
  THandle file_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<TRegularFile> TRegularFile::Open(const std::filesystem::path& path, std::uint64_t limit) {
  THandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return nullptr;
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) return nullptr;
  return std::make_unique<TWindowsRegularFile>(file.release(), size);
}

namespace {

bool IsSeparator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

// Whether Windows takes a name for a device: CON, PRN, AUX, NUL, COM1–9 and
// LPT1–9 (also with the superscript digits ¹ ² ³), CONIN$ and CONOUT$, in any
// letter case, whatever follows a dot or a colon, and with spaces before it.
bool IsDeviceName(std::u16string_view name) {
  name = name.substr(0, std::min(name.find(u'.'), name.find(u':')));
  while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
  std::u16string upper(name);
  for (char16_t& unit : upper)
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - 0x20);
  for (const std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
    if (upper == device) return true;
  if (upper.size() != 4 || (upper.compare(0, 3, u"COM") != 0 && upper.compare(0, 3, u"LPT") != 0)) return false;
  const char16_t digit = upper[3];
  return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

std::string Utf8Of(std::u16string_view units) { return core::Utf16ToUtf8(std::u16string(units)); }

}  // namespace

TNameCheck CheckFileName(const std::string& argument) {
  const std::u16string name = core::Utf8ToUtf16(argument);
  std::u16string_view rest(name);
  // \\.\NUL names the device itself, on purpose: written straight through.
  if (rest.size() >= 4 && IsSeparator(rest[0]) && IsSeparator(rest[1]) && rest[2] == u'.' && IsSeparator(rest[3]))
    return {};
  // A drive, as in C:NUL or C:\NUL, is no part of a name.
  if (rest.size() >= 2 && rest[1] == u':' &&
      ((rest[0] >= u'A' && rest[0] <= u'Z') || (rest[0] >= u'a' && rest[0] <= u'z')))
    rest.remove_prefix(2);
  // Every part of the path, folders included: NUL\a.txt fails as NUL.txt does.
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::u16string_view part = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (part.empty() || part == u"." || part == u".." || part == u"?") continue;
    if (IsDeviceName(part)) return {TNameTrouble::DeviceName, Utf8Of(part)};
    if (part.back() == u'.' || part.back() == u' ') return {TNameTrouble::TrailingDotOrSpace, Utf8Of(part)};
  }
  return {};
}

bool IsStandardOutputName(const std::string&) { return false; }

bool IsStream(const std::filesystem::path& path) {
  // No access asked for: only what the name stands for.
  THandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return false;
  const DWORD type = GetFileType(file.get());
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

int WriteStandardOutput(const sys::TContentWriter& content, bool text) {
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return static_cast<int>(WriteContent(handle, content, text));
}

TStreamWrite WriteStream(const std::filesystem::path& path, const sys::TContentWriter& content) {
  THandle stream(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             0, nullptr));
  if (!stream.valid()) return {false, static_cast<int>(GetLastError())};
  return {true, static_cast<int>(WriteContent(stream.get(), content, true))};
}

TTaken WhatIsAt(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return TTaken::Other;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return TTaken::SymbolicLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return TTaken::Folder;
  return TTaken::Other;
}

bool StandardErrorIsTerminal() { return IsConsole(GetStdHandle(STD_ERROR_HANDLE)); }

void WriteStandardError(std::string_view utf8) { WriteText(STD_ERROR_HANDLE, utf8); }

namespace {

constexpr UINT InterruptedStatus = 130;

// Runs on a thread of its own, after the seam's handler for a prompt or a
// write in progress (which returns FALSE to pass it on).
BOOL WINAPI OnConsoleControl(DWORD) {
  sys::RestoreTerminal();
  sys::RemoveUnfinishedFile();
  ExitProcess(InterruptedStatus);
}

// Nothing is allocated here: memory has just run out.
[[noreturn]] void OnTerminate() {
  sys::RemoveUnfinishedFile();
  sys::RestoreTerminal();
  try {
    if (const auto current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    constexpr wchar_t line[] = L"lumetra-cli: Не хватает памяти, ничего не записано.\r\n";
    static_assert(sizeof(line) > 1);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (IsConsole(error)) {
      DWORD done = 0;
      WriteConsoleW(error, line, static_cast<DWORD>(std::size(line) - 1), &done, nullptr);
    } else {
      constexpr std::string_view prefix = "lumetra-cli: ";
      DWORD done = 0;
      WriteFile(error, prefix.data(), static_cast<DWORD>(prefix.size()), &done, nullptr);
      WriteFile(error, OutOfMemoryMessage.data(), static_cast<DWORD>(OutOfMemoryMessage.size()), &done, nullptr);
      WriteFile(error, "\n", 1, &done, nullptr);
    }
    ExitProcess(2);
  } catch (...) {
  }
  std::abort();
}

}  // namespace

void InstallExitHandlers() {
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  std::set_terminate(OnTerminate);
}

// Windows' heap gives large blocks back to the system itself when they are
// freed: there is nothing to return.
void GiveBackFreedMemory() {}

}  // namespace lumetra::cli::os

int wmain(int argc, wchar_t** argv) {
  // Before any secret is read: no crash report may hold it.
  lumetra::sys::ForbidCoreDumps();
  lumetra::cli::os::InstallExitHandlers();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view argument(argv[i]);
    arguments.push_back(lumetra::core::Utf16ToUtf8(std::u16string(argument.begin(), argument.end())));
  }
  return lumetra::cli::RunCommandLine(arguments);
}
