// The operating-system side of the program on Windows (core/system.h).
// Unicode Win32 calls only; names reach them as the UTF-16 they came in as.
#include "windows/win32.h"

#include <ntsecapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <new>
#include <stdexcept>
#include <string>

#include "core/system.h"

namespace lumetra::sys {
namespace {

TFileOutcome Failed(DWORD code) {
  TFileError error = TFileError::Other;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      error = TFileError::NotFound;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
      error = TFileError::NoPermission;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      error = TFileError::Exists;
      break;
    case ERROR_WRITE_PROTECT:
      error = TFileError::ReadOnly;
      break;
    case ERROR_CANT_RESOLVE_FILENAME:
      error = TFileError::LinkLoop;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      error = TFileError::NoSpace;
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      error = TFileError::OutOfMemory;
      break;
    default:
      break;
  }
  return {error, static_cast<int>(code)};
}

TFileOutcome LastError() { return Failed(GetLastError()); }

class THandle {
 public:
  explicit THandle(HANDLE handle) : handle_(handle) {}
  ~THandle() { Close(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  bool Close() {
    const bool closed = !valid() || CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// Appends to a buffer that may hold a secret: when it must grow, the bytes
// are copied to a larger buffer and the old one is wiped before it is freed,
// so no copy of them is left behind in the heap.
bool AppendWiping(std::string& to, const char* data, std::size_t size) {
  if (to.capacity() - to.size() < size) {
    std::string larger;
    try {
      larger.reserve(std::max(to.size() + size, 2 * to.capacity()));
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
    larger.assign(to);
    WipeMemory(to.data(), to.size());
    to.swap(larger);
  }
  to.append(data, size);
  return true;
}

// Reads `handle` to its end into `bytes`, refusing more than `limit` bytes.
// Both pipes (whose writer's end shows as ERROR_BROKEN_PIPE) and files.
TFileOutcome ReadAll(HANDLE handle, std::uint64_t limit, std::string& bytes) {
  char chunk[64 * 1024];
  TFileOutcome outcome;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) {
      const DWORD code = GetLastError();
      if (code != ERROR_BROKEN_PIPE && code != ERROR_HANDLE_EOF) outcome = Failed(code);
      break;
    }
    if (got == 0) break;
    if (bytes.size() + got > limit) {
      outcome = {TFileError::TooLarge, 0};
      break;
    }
    if (!AppendWiping(bytes, chunk, got)) {
      outcome = {TFileError::OutOfMemory, ERROR_NOT_ENOUGH_MEMORY};
      break;
    }
  }
  WipeMemory(chunk, sizeof chunk);
  if (!outcome) {
    WipeMemory(bytes.data(), bytes.size());
    bytes.clear();
  }
  return outcome;
}

// ---------------------------------------------------------------------------
// Ctrl+C, Ctrl+Break and closing the console end the process from a thread of
// their own. While a prompt or a write is under way a handler puts the
// console back and removes the unfinished file first, then lets the default
// handler end the process.

BOOL WINAPI OnConsoleControl(DWORD) {
  RestoreTerminal();
  RemoveUnfinishedFile();
  return FALSE;
}

class TConsoleControlGuard {
 public:
  TConsoleControlGuard() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }
  ~TConsoleControlGuard() { SetConsoleCtrlHandler(OnConsoleControl, FALSE); }
  TConsoleControlGuard(const TConsoleControlGuard&) = delete;
  TConsoleControlGuard& operator=(const TConsoleControlGuard&) = delete;
};

// ---------------------------------------------------------------------------
// The name of the write in progress, kept in static storage so that the
// control handler can remove it without allocating.

constexpr std::size_t kNameCapacity = 32768;  // the longest name Windows accepts
wchar_t Unfinished[kNameCapacity];
std::atomic<bool> HasUnfinished{false};

void RememberUnfinished(const std::wstring& name) {
  if (name.size() >= kNameCapacity) return;
  std::wmemcpy(Unfinished, name.c_str(), name.size() + 1);
  HasUnfinished.store(true);
}

void ForgetUnfinished() { HasUnfinished.store(false); }

// A name next to the target for the content while it is written: hidden (a
// leading dot and the hidden attribute, so that Explorer does not show a
// half-written file), and different for every try.
std::wstring TemporaryName(const std::filesystem::path& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  LARGE_INTEGER ticks{};
  QueryPerformanceCounter(&ticks);
  const unsigned long long mixed = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                                   static_cast<unsigned long long>(ticks.QuadPart) ^
                                   (static_cast<unsigned long long>(counter.fetch_add(1) + attempt) * 2654435761u);
  wchar_t suffix[24];
  std::swprintf(suffix, 24, L".%08llx.tmp", mixed & 0xffffffffull);
  std::filesystem::path name = target.parent_path();
  name /= L"." + target.filename().wstring() + suffix;
  return name.wstring();
}

// An open temporary file that removes itself unless it was put in place.
class TTemporaryFile {
 public:
  explicit TTemporaryFile(const std::filesystem::path& target) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      name_ = TemporaryName(target, attempt);
      // FILE_SHARE_DELETE lets the control handler remove the name while
      // this handle is still open.
      HANDLE handle = CreateFileW(name_.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        handle_ = handle;
        RememberUnfinished(name_);
        return;
      }
      const DWORD code = GetLastError();
      if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
        error_ = Failed(code);
        return;
      }
    }
    error_ = Failed(ERROR_FILE_EXISTS);
  }
  ~TTemporaryFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!placed_) {
      DeleteFileW(name_.c_str());
      ForgetUnfinished();
    }
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  const TFileOutcome& error() const { return error_; }
  const std::wstring& name() const { return name_; }

  // Writes the content, puts it on disk, gives the file `attributes` and
  // closes it.
  TFileOutcome Write(const TContentWriter& content, DWORD attributes) {
    TFileOutcome failure;
    const TSink sink = [&](const char* data, std::size_t size) {
      while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 24));
        DWORD written = 0;
        if (!WriteFile(handle_, data, piece, &written, nullptr)) {
          failure = LastError();
          return false;
        }
        if (written == 0) {
          failure = Failed(ERROR_WRITE_FAULT);
          return false;
        }
        data += written;
        size -= written;
      }
      return true;
    };
    bool wrote = false;
    try {
      wrote = content(sink);
    } catch (const std::bad_alloc&) {
      return {TFileError::OutOfMemory, ERROR_NOT_ENOUGH_MEMORY};
    }
    if (!wrote) {
      // The writer stopped on its own (no error of the sink's): nothing to
      // say beyond "not written"; the caller knows why it stopped.
      return failure ? TFileOutcome{TFileError::Other, 0} : failure;
    }
    if (!FlushFileBuffers(handle_)) return LastError();
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    if (!SetFileInformationByHandle(handle_, FileBasicInfo, &basic, sizeof basic)) return LastError();
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) return LastError();
    return {};
  }

  void Placed() {
    placed_ = true;
    ForgetUnfinished();
  }
  // Leaves the file where it is: it holds content that has no other copy.
  void Keep() { Placed(); }

 private:
  std::wstring name_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  TFileOutcome error_;
  bool placed_ = false;
};

// What stands at `path`, looked at through a handle that does not follow a
// link there and opens a folder or a device as readily as a file.
struct TTarget {
  bool exists = false;
  bool disk = false;  // a file or folder on a disk; not the console, NUL, COM1 or a pipe
  DWORD attributes = 0;
  TFileOutcome outcome;
};

TTarget LookAt(const std::filesystem::path& path) {
  TTarget target;
  THandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    const DWORD code = GetLastError();
    // A missing folder is left for the write itself to report.
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) target.outcome = Failed(code);
    return target;
  }
  target.exists = true;
  target.disk = GetFileType(file.get()) == FILE_TYPE_DISK;
  if (!target.disk) return target;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) {
    target.outcome = LastError();
    return target;
  }
  target.attributes = info.dwFileAttributes;
  return target;
}

// ---------------------------------------------------------------------------
// The console prompt.

HANDLE PromptIn = INVALID_HANDLE_VALUE;
HANDLE PromptOut = INVALID_HANDLE_VALUE;
DWORD SavedMode = 0;
std::atomic<bool> Quiet{false};

void Say(HANDLE out, const std::u16string& text) {
  DWORD written = 0;
  WriteConsoleW(out, reinterpret_cast<const wchar_t*>(text.data()), static_cast<DWORD>(text.size()), &written,
                nullptr);
}

using TSecretWide = std::wstring;

void Wipe(TSecretWide& text) {
  WipeMemory(text.data(), text.size() * sizeof(wchar_t));
  text.clear();
}

// One line from the console. In line mode without echo the console still
// edits the line (Backspace, Esc) and hands it over with its CR LF; a line
// longer than the buffer comes in several reads. False when the input ends
// (Ctrl+Z, or a read that fails) before a line was typed.
bool ReadLine(TSecretWide& line) {
  wchar_t chunk[512];
  bool ended = false;
  for (;;) {
    DWORD got = 0;
    if (!ReadConsoleW(PromptIn, chunk, 512, &got, nullptr) || got == 0) {
      ended = true;
      break;
    }
    // Growing the line wipes nothing by itself: reserve once, generously.
    if (line.capacity() - line.size() < got) {
      TSecretWide larger;
      larger.reserve(2 * (line.size() + got));
      larger.assign(line);
      Wipe(line);
      line.swap(larger);
    }
    line.append(chunk, got);
    if (!line.empty() && line.back() == L'\n') break;
  }
  WipeMemory(chunk, sizeof chunk);
  while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
  // Ctrl+Z typed at the start of the line is the console's end of input.
  if (!line.empty() && line.front() == L'\x1a') return false;
  return !ended || !line.empty();
}

std::string Utf8(const TSecretWide& text) {
  std::string utf8;
  if (text.empty()) return utf8;
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  if (size <= 0) return utf8;
  utf8.resize(static_cast<std::size_t>(size));
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace

TFileReason ReasonOf(int system_code) noexcept {
  switch (static_cast<DWORD>(system_code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return TFileReason::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return TFileReason::NoPermission;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return TFileReason::Busy;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return TFileReason::NoSpace;
    case 1295:  // ERROR_DISK_QUOTA_EXCEEDED, which mingw's headers lack
      return TFileReason::QuotaExceeded;
    case ERROR_FILE_TOO_LARGE:
      return TFileReason::FileTooBig;
    case ERROR_DIRECTORY:
      return TFileReason::NotFolder;
    case ERROR_CANT_RESOLVE_FILENAME:
      return TFileReason::LinkLoop;
    case ERROR_FILENAME_EXCED_RANGE:
      return TFileReason::NameTooLong;
    case ERROR_INVALID_NAME:
      return TFileReason::BadName;
    case ERROR_WRITE_PROTECT:
      return TFileReason::ReadOnlyFileSystem;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return TFileReason::Exists;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
      return TFileReason::InputOutput;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return TFileReason::OutOfMemory;
    case ERROR_TOO_MANY_OPEN_FILES:
      return TFileReason::TooManyOpen;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return TFileReason::BrokenPipe;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return TFileReason::NoDevice;
    case ERROR_NOT_SUPPORTED:
    case ERROR_NOT_SAME_DEVICE:
      return TFileReason::NotSupported;
    case ERROR_INVALID_HANDLE:
      return TFileReason::BadDescriptor;
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_PARAMETER:
      return TFileReason::NotThisWay;
    case ERROR_SEM_TIMEOUT:
      return TFileReason::TimedOut;
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
      return TFileReason::ConnectionLost;
    default:
      return TFileReason::Unknown;
  }
}

TReadOutcome ReadFileBytes(const std::filesystem::path& path, std::uint64_t limit) {
  TReadOutcome read;
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it can be named as
  // one instead of as "access denied"; opening a device or a pipe does not
  // wait, and it is refused before a single byte is read.
  THandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) {
    read.outcome = LastError();
    return read;
  }
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    read.outcome = {TFileError::NotRegular, 0};
    return read;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) {
    read.outcome = LastError();
    return read;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    read.outcome = {TFileError::IsFolder, 0};
    return read;
  }
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) {
    read.outcome = {TFileError::TooLarge, 0};
    return read;
  }
  try {
    read.bytes.reserve(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    read.outcome = {TFileError::OutOfMemory, ERROR_NOT_ENOUGH_MEMORY};
    return read;
  }
  read.outcome = ReadAll(file.get(), limit, read.bytes);
  return read;
}

TReadOutcome ReadStandardInput(std::uint64_t limit) {
  TReadOutcome read;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE || input == nullptr) {
    read.outcome = {TFileError::NotFound, ERROR_INVALID_HANDLE};
    return read;
  }
  read.outcome = ReadAll(input, limit, read.bytes);
  return read;
}

// A new file takes its folder's inherited permissions; `access` asks for no
// narrower ones here (a user's own folders are already closed to others).
TFileOutcome WriteNewFile(const std::filesystem::path& path, const TContentWriter& content, TNewFileAccess) {
  // Taken already: said before the content is written at all.
  const TTarget target = LookAt(path);
  if (!target.outcome) return target.outcome;
  if (target.exists) return {TFileError::Exists, ERROR_FILE_EXISTS};

  TConsoleControlGuard control;
  TTemporaryFile temporary(path);
  if (!temporary.error()) return temporary.error();
  if (const TFileOutcome wrote = temporary.Write(content, FILE_ATTRIBUTE_NORMAL); !wrote) return wrote;
  // Without MOVEFILE_REPLACE_EXISTING the rename fails if the name was taken
  // meanwhile: the check above and this step cannot be raced into replacing.
  if (!MoveFileExW(temporary.name().c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) return LastError();
  temporary.Placed();
  return {};
}

TFileOutcome ReplaceFile(const std::filesystem::path& path, const TContentWriter& content, TNewFileAccess access) {
  const TTarget target = LookAt(path);
  if (!target.outcome) return target.outcome;
  if (!target.exists) return WriteNewFile(path, content, access);
  if (!target.disk) return {TFileError::NotRegular, 0};
  if (target.attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {TFileError::SymbolicLink, 0};
  if (target.attributes & FILE_ATTRIBUTE_DIRECTORY) return {TFileError::IsFolder, 0};
  // Found by looking first, so with no system code, as on Linux: its own sentence.
  if (target.attributes & FILE_ATTRIBUTE_READONLY) return {TFileError::ReadOnly, 0};

  TConsoleControlGuard control;
  TTemporaryFile temporary(path);
  if (!temporary.error()) return temporary.error();
  // The file keeps what its attributes said (hidden, archive, not indexed…).
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (const TFileOutcome wrote = temporary.Write(content, target.attributes & kKept); !wrote) return wrote;
  // ReplaceFileW keeps the replaced file's security descriptor, attributes
  // and creation time. Where the volume cannot do it, a rename over the
  // file does the same in one step (the file then gets the folder's
  // inherited permissions, as any new file there would).
  if (!::ReplaceFileW(path.c_str(), temporary.name().c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                      nullptr)) {
    const DWORD code = GetLastError();
    // The old file still has its name; the new content is dropped.
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT) return Failed(code);
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      // The old file has been moved aside and the new one could not take
      // its name: it takes it now if it can, and otherwise stays where it
      // is, so that neither content is lost.
      if (MoveFileExW(temporary.name().c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        temporary.Placed();
        return {};
      }
      temporary.Keep();
      return Failed(code);
    }
    if (!MoveFileExW(temporary.name().c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return LastError();
  }
  temporary.Placed();
  return {};
}

void RemoveUnfinishedFile() noexcept {
  if (HasUnfinished.exchange(false)) DeleteFileW(Unfinished);
}

std::optional<TFileIdentity> IdentityOf(const std::filesystem::path& path) {
  // No access asked for: a file that cannot be read still has an identity.
  THandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  TFileIdentity identity;
  identity.device = info.dwVolumeSerialNumber;
  identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return identity;
}

// A multi-byte code page cannot be read a byte at a time (the digit and line
// break scans on raw bytes rely on one unit a byte).
const core::TCodePage& LegacyCodePage() {
  static const core::TCodePage page = [] {
    CPINFO info{};
    if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 1) return core::Windows1251();
    core::TCodePage made{};
    for (int byte = 0; byte < 256; ++byte) {
      const char in = static_cast<char>(byte);
      wchar_t out = 0;
      made[byte] = MultiByteToWideChar(CP_ACP, 0, &in, 1, &out, 1) == 1 ? out : u'\uFFFD';
    }
    return made;
  }();
  return page;
}

bool RandomBytes(void* data, std::size_t size) noexcept {
  // RtlGenRandom (ADVAPI32's SystemFunction036): the system's generator,
  // in a DLL every Windows has, taking at most a ULONG at a time.
  auto* out = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 20));
    if (!RtlGenRandom(out, piece)) return false;
    out += piece;
    size -= piece;
  }
  return true;
}

void WipeMemory(void* data, std::size_t size) noexcept {
  if (data != nullptr && size > 0) SecureZeroMemory(data, size);
}

namespace {

// Ends the process at once with the fault's code, before Windows Error
// Reporting or a just-in-time debugger gets to copy its memory.
LONG WINAPI EndWithoutReport(EXCEPTION_POINTERS* exception) {
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// Windows has no core files; a crashed program's memory goes into Windows
// Error Reporting's dumps (to Microsoft, or kept locally where an
// administrator set LocalDumps) and to a registered debugger. What a program
// may decide for itself, without writing persistent state:
// - an unhandled-exception filter that ends the process itself, so neither
//   the error report nor the debugger is started for ordinary faults;
// - for the faults that bypass that filter (a fail-fast, a corrupted heap),
//   WerSetFlags(NOHEAP): a report, if one is made, leaves out the heap,
//   where the codes and texts live; and no report dialog that waits;
// - no critical-error or fault message box either (SetErrorMode).
// WerAddExcludedApplication would exclude the program wholly, but it writes
// to the user's registry, and the program keeps no state besides its
// settings file. WerSetFlags is looked up at run time, so the program still
// starts where kernel32 lacks it.
void ForbidCoreDumps() noexcept {
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(EndWithoutReport);
  using TWerSetFlags = HRESULT(WINAPI*)(DWORD);
  if (const HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    constexpr DWORD kNoHeap = 0x00000001;  // WER_FAULT_REPORTING_FLAG_NOHEAP
    constexpr DWORD kNoUi = 0x00000020;    // WER_FAULT_REPORTING_NO_UI
    if (const auto set = reinterpret_cast<TWerSetFlags>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "WerSetFlags"))))
      set(kNoHeap | kNoUi);
  }
}

TTypedSecret AskSecret(const std::u16string& prompt, const std::u16string& again, bool confirm) {
  // The console itself, like /dev/tty: standard input may be the text.
  THandle in(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr));
  THandle out(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr));
  DWORD mode = 0;
  if (!in.valid() || !out.valid() || !GetConsoleMode(in.get(), &mode)) return {TAskStatus::NoTerminal, {}};

  TConsoleControlGuard control;
  PromptIn = in.get();
  PromptOut = out.get();
  SavedMode = mode;
  Quiet.store(true);
  // Line input (so the console edits the line) and Ctrl+C processed, no echo.
  SetConsoleMode(in.get(), (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));

  TTypedSecret result;
  TSecretWide first, second;
  Say(out.get(), prompt);
  const bool typed = ReadLine(first);
  Say(out.get(), u"\r\n");  // the Enter the user typed was not echoed
  if (!typed) {
    result.status = TAskStatus::Cancelled;
  } else if (confirm) {
    Say(out.get(), again);
    const bool repeated = ReadLine(second);
    Say(out.get(), u"\r\n");
    if (!repeated)
      result.status = TAskStatus::Cancelled;
    else
      result.status = first == second ? TAskStatus::Typed : TAskStatus::Mismatch;
  } else {
    result.status = TAskStatus::Typed;
  }
  if (result.status == TAskStatus::Typed) result.utf8 = Utf8(first);
  Wipe(first);
  Wipe(second);
  if (Quiet.exchange(false)) SetConsoleMode(in.get(), SavedMode);
  return result;
}

void RestoreTerminal() noexcept {
  if (!Quiet.exchange(false)) return;
  SetConsoleMode(PromptIn, SavedMode);
  DWORD written = 0;
  WriteConsoleW(PromptOut, L"\r\n", 2, &written, nullptr);
}

}  // namespace lumetra::sys
