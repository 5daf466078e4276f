// lumetra-cli's side of Linux: descriptors, FIFOs and devices, the terminal,
// signals. Files themselves are written through the shared seam.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

#include "cli/messages.h"
#include "cli/platform.h"
#include "unix/posix.h"

namespace lumetra::cli::os {

const bool HasDescriptors = true;

std::filesystem::path PathOf(const std::string& argument) { return argument; }

// The `opened` flag is what lets a caller tell a name that could not be opened from a file that
// opened and then failed partway. In the first case no bytes were read and the outcome is the one
// from opening.
TRead ReadFile(const std::filesystem::path& path, std::uint64_t limit) {
  const sys::posix::TOpened opened = sys::posix::OpenToRead(path, sys::posix::TOpenFor::Anything);
  if (!opened.outcome) return {{opened.outcome, {}}, false};
  return {sys::posix::ReadDescriptor(opened.file.get(), limit), true};
}

// F_GETFL fails on a closed descriptor. The access mode is a small number, not a set of bits:
// O_RDONLY is 0, so it cannot be tested with `&`. Ruling out O_WRONLY leaves read-only and
// read-write.
bool IsReadableDescriptor(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

sys::TReadOutcome ReadDescriptor(int fd, std::uint64_t limit) { return sys::posix::ReadDescriptor(fd, limit); }

// Device and inode together name the file itself, so the input is recognised under another name or
// through a link. A closed descriptor has no identity.
std::optional<sys::TFileIdentity> IdentityOfDescriptor(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return sys::TFileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

namespace {

// Owns the descriptor. The size is the one seen at opening; Read does not stop at it, so a file
// that grows meanwhile can give more bytes than Size says.
class TUnixRegularFile final : public TRegularFile {
 public:
  TUnixRegularFile(sys::posix::TDescriptor file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::int64_t Read(char* into, std::size_t most) override {
    // Only a read broken off by a signal is repeated. A short count goes back as it is, so the
    // caller reads on until 0.
    for (;;) {
      const ssize_t got = ::read(file_.get(), into, most);
      if (got < 0 && errno == EINTR) continue;
      return got;
    }
  }

 private:
  sys::posix::TDescriptor file_;
  std::uint64_t size_;
};

// A file of exactly `limit` bytes still passes.
bool IsRegularWithin(const struct stat& info, std::uint64_t limit) {
  return S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= limit;
}

}  // namespace

std::unique_ptr<TRegularFile> TRegularFile::Open(const std::filesystem::path& path, std::uint64_t limit) {
  // Only a regular file is opened here: opening and closing a FIFO that the
  // general reader then opens again would lose what its writer has written.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !IsRegularWithin(info, limit)) return nullptr;
  // Without waiting, should the name stand for something else by now.
  sys::posix::TDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  // The second check asks the open descriptor, not the name, which may have been given to another
  // file since the first. The size handed on comes from here too.
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !IsRegularWithin(info, limit)) return nullptr;
  return std::make_unique<TUnixRegularFile>(std::move(file), static_cast<std::uint64_t>(info.st_size));
}

TNameCheck CheckFileName(const std::string&) { return {}; }

bool IsStandardOutputName(const std::string& argument) {
  return argument == "/dev/stdout" || argument == "/dev/fd/1" || argument == "/proc/self/fd/1";
}

// stat follows links, so a link to a terminal counts as a stream. A missing name does not.
bool IsStream(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode));
}

namespace {

// The callback keeps the system's code and returns false to ask the content to stop.
int WriteThrough(int fd, const sys::TContentWriter& content) {
  int error = 0;
  const bool written = content([fd, &error](const char* data, std::size_t size) {
    error = sys::posix::WriteAll(fd, data, size);
    return error == 0;
  });
  // When the content fails though every write succeeded, there is no code to report, and 0 would
  // pass for success; EIO stands in. A full disk, by contrast, comes back as ENOSPC.
  return written || error != 0 ? error : EIO;
}

}  // namespace

int WriteStandardOutput(const sys::TContentWriter& content, bool) { return WriteThrough(STDOUT_FILENO, content); }

TStreamWrite WriteStream(const std::filesystem::path& path, const sys::TContentWriter& content) {
  // Without O_CREAT a name that has vanished since the check is an error, not a new file. Opening
  // a FIFO waits here for its reader.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {false, errno};
  const int error = WriteThrough(fd, content);
  // Some write errors show only at closing. An earlier error is kept, being nearer the cause.
  if (::close(fd) != 0 && error == 0) return {true, errno};
  return {true, error};
}

// lstat does not follow the last name, so a link to a folder is reported as a link.
TTaken WhatIsAt(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return TTaken::Folder;
    if (S_ISLNK(info.st_mode)) return TTaken::SymbolicLink;
  }
  return TTaken::Other;
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void WriteStandardError(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

namespace {

// Runs inside a signal handler, so whatever it calls must be async-signal-safe. `_exit` skips
// destructors and stdio buffers, which is why the cleanup is called by name. SIGTERM, 15, gives
// status 143.
void Leave(int signal) {
  sys::RestoreTerminal();
  sys::RemoveUnfinishedFile();
  ::_exit(128 + signal);
}

[[noreturn]] void OnTerminate() {
  sys::RemoveUnfinishedFile();
  sys::RestoreTerminal();
  try {
    // Rethrowing is how the handler learns the exception's type. With no exception in flight, or
    // one of another type, control falls through to abort.
    if (const auto current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    constexpr std::string_view prefix = "lumetra-cli: ";
    (void)!::write(STDERR_FILENO, prefix.data(), prefix.size());
    (void)!::write(STDERR_FILENO, OutOfMemoryMessage.data(), OutOfMemoryMessage.size());
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::_exit(2);
  } catch (...) {
  }
  std::abort();
}

}  // namespace

void InstallExitHandlers() {
  struct sigaction action {};
  action.sa_handler = Leave;
  sigemptyset(&action.sa_mask);
  // All four are blocked while Leave runs, so a second Ctrl+C cannot break into the cleanup. The
  // mask must be complete before sigaction copies it, hence two loops.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &action, nullptr);
  // A file-size limit makes the write fail with a message instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::set_terminate(OnTerminate);
}

}  // namespace lumetra::cli::os

int main(int argc, char** argv) {
  // Before any secret is read: no core file may hold it.
  lumetra::sys::ForbidCoreDumps();
  lumetra::cli::os::InstallExitHandlers();
  // Arguments are bytes: a name in any encoding still opens.
  return lumetra::cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
