// The operating-system side of the program on Linux (core/system.h), on
// POSIX and Linux calls alone.
//
// A file is written without a name (O_TMPFILE) in the folder it is meant for,
// flushed to disk, and only then given its name. A process killed half-way
// therefore leaves nothing, and a name that appears is a complete file.
//
// Two cases need a name of their own for a moment, always a short hidden one
// of the form ".lumetra-XXXXXX" in the target's folder, whatever the target
// is called: a replacement (an unnamed file cannot be renamed over another,
// so it is linked to the hidden name and at once renamed over the target),
// and file systems without unnamed files (the hidden name then stands from
// the start of the write). Catchable signals cannot strike in between: they
// are held until the name is gone, and a signal handler can still remove a
// name that is left (RemoveUnfinishedFile). Only SIGKILL or a crash can leave
// one behind.
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "core/system.h"
#include "unix/posix.h"

namespace lumetra::sys {

namespace posix::detail {
std::atomic<bool> UseUnnamedFiles{true};
}  // namespace posix::detail

namespace posix {

TFileOutcome FromErrno(int error) {
  TFileError kind = TFileError::Other;
  switch (error) {
    case 0:
      return {};
    case ENOENT:
    case ENOTDIR:
      kind = TFileError::NotFound;
      break;
    case EACCES:
    case EPERM:
      kind = TFileError::NoPermission;
      break;
    case EISDIR:
      kind = TFileError::IsFolder;
      break;
    case EEXIST:
      kind = TFileError::Exists;
      break;
    case EROFS:
      kind = TFileError::ReadOnly;
      break;
    case ELOOP:
      kind = TFileError::LinkLoop;
      break;
    case ENOSPC:
    case EDQUOT:
      kind = TFileError::NoSpace;
      break;
    case ENOMEM:
      kind = TFileError::OutOfMemory;
      break;
    default:
      break;
  }
  return {kind, error};
}

TDescriptor::~TDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace posix

namespace {

using posix::FromErrno;
using posix::TDescriptorWriter;

// A bigger buffer with the bytes so far; the old one is wiped, since what
// was read may be a secret.
void Grow(std::string& buffer, std::size_t used, std::size_t limit) {
  std::string bigger(std::min(limit, std::max<std::size_t>(buffer.size() * 2, std::size_t{1} << 16)), '\0');
  std::copy_n(buffer.data(), used, bigger.data());
  WipeMemory(buffer.data(), buffer.capacity());
  buffer.swap(bigger);
}

void WipeAndEmpty(std::string& bytes) {
  WipeMemory(bytes.data(), bytes.capacity());
  bytes.clear();
}

// ---------------------------------------------------------------------------
// Writing.

// ".lumetra-" and six letters or digits, with its terminating zero.
constexpr std::size_t HiddenNameSize = 16;
using THiddenName = std::array<char, HiddenNameSize>;

// The one hidden name in use, for the signal handler: its folder's descriptor
// and the name in it. Writes happen one at a time: the window has one thread
// and lumetra-cli writes one file.
int UnfinishedFolder = -1;
THiddenName UnfinishedName{};
volatile std::sig_atomic_t HasUnfinished = 0;

void SetUnfinished(int folder, const THiddenName& name) {
  HasUnfinished = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  UnfinishedFolder = folder;
  UnfinishedName = name;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  HasUnfinished = 1;
}

void ClearUnfinished() { HasUnfinished = 0; }

// A fresh hidden name; random, so that two writers in one folder rarely meet
// (and when they do, O_EXCL or the link's EEXIST sends one to try again).
THiddenName NewHiddenName() {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static unsigned counter = 0;
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter * 40503u;
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (4 * i));
  }
  THiddenName name{};
  std::memcpy(name.data(), ".lumetra-", 9);
  for (std::size_t i = 0; i < sizeof random; ++i) name[9 + i] = Letters[random[i] % (sizeof Letters - 1)];
  return name;
}

// Holds back the signals that end a program while a hidden name stands: one
// arriving in between would leave the name behind.
class TSignalsHeld {
 public:
  TSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  ~TSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

mode_t NewFileMode(TNewFileAccess access) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A stricter umask still has its way with a code file.
  return (access == TNewFileAccess::OwnerOnly ? 0600 : 0666) & ~mask;
}

// The writer stopped on its own, without an errno of its own: the caller
// knows why.
constexpr int StoppedByWriter = -1;

// The file being written: unnamed where the file system allows it, else under
// a hidden name. Every name is relative to the target's folder, opened once,
// so neither the length nor the text of the folder's path plays a part.
// Whatever has not been given its final name when this object ends is gone.
class TPendingFile {
 public:
  explicit TPendingFile(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    folderPath_ = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  }
  ~TPendingFile() {
    if (named_) {
      ::unlinkat(folder_, hidden_.data(), 0);
      ClearUnfinished();
    }
    if (fd_ >= 0) ::close(fd_);
    if (folder_ >= 0) ::close(folder_);
  }
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  // 0 or an errno value, as all the steps below.
  int Open(mode_t mode) {
    folder_ = ::open(folderPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return errno;
    if (posix::detail::UseUnnamedFiles) {
      fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      if (fd_ >= 0) return 0;
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    const TSignalsHeld held;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const THiddenName name = NewHiddenName();
      fd_ = ::openat(folder_, name.data(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ < 0 && errno == EEXIST) continue;
      if (fd_ < 0) return errno;
      Named(name);
      return ::fchmod(fd_, mode) == 0 ? 0 : errno;
    }
    return EEXIST;
  }

  int Write(const TDescriptorWriter& content) {
    if (const int error = content(fd_)) return error;
    // On disk before the name appears: after a crash the name never stands
    // for a file whose content was still in memory.
    return ::fdatasync(fd_) == 0 ? 0 : errno;
  }

  void KeepOwner(const struct stat& old) {
    ::fchmod(fd_, old.st_mode & 0777);
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away; the file stays ours.
    }
  }

  // Gives the file its final name unless that name is taken (EEXIST).
  int LinkAsFinal() {
    if (!named_) return LinkUnnamed(name_.c_str());
    const TSignalsHeld held;
    if (::linkat(folder_, hidden_.data(), folder_, name_.c_str(), 0) == 0) {
      ::unlinkat(folder_, hidden_.data(), 0);  // the file now has its final name alone
    } else {
      if (errno == EEXIST || !NoHardLinks(errno)) return errno;
      // No hard links here (FAT, say): a rename that refuses to replace.
      if (::renameat2(folder_, hidden_.data(), folder_, name_.c_str(), RENAME_NOREPLACE) != 0) return errno;
    }
    Forget();
    return 0;
  }

  // Puts the file in place of whatever has the final name, in one rename.
  // An unnamed file gets its hidden name only now, once it is whole, and
  // loses it in the next step.
  int RenameOverFinal() {
    const TSignalsHeld held;
    for (int attempt = 0; !named_ && attempt < 100; ++attempt) {
      const THiddenName name = NewHiddenName();
      const int linked = LinkUnnamed(name.data());
      if (linked == 0) Named(name);
      else if (linked != EEXIST) return linked;
    }
    if (!named_) return EEXIST;
    if (::renameat(folder_, hidden_.data(), folder_, name_.c_str()) != 0) return errno;
    Forget();
    return 0;
  }

 private:
  static bool NoHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

  int LinkUnnamed(const char* name) const {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    if (::linkat(AT_FDCWD, self, folder_, name, AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return errno;
    // No /proc: the descriptor itself, which needs more privilege.
    return ::linkat(fd_, "", folder_, name, AT_EMPTY_PATH) == 0 ? 0 : errno;
  }

  void Named(const THiddenName& name) {
    hidden_ = name;
    named_ = true;
    SetUnfinished(folder_, hidden_);
  }

  void Forget() {
    named_ = false;
    ClearUnfinished();
  }

  std::string folderPath_;
  std::string name_;  // the final name, within the folder
  int folder_ = -1;
  int fd_ = -1;
  THiddenName hidden_{};
  bool named_ = false;
};

// A failed step: its errno, or the writer's own stop. Only the final name
// being taken says Exists (a hidden name that never came free does not).
TFileOutcome StepFailed(int error) {
  if (error == StoppedByWriter) return {TFileError::Other, 0};
  TFileOutcome outcome = FromErrno(error);
  if (outcome.error == TFileError::Exists) outcome.error = TFileError::Other;
  return outcome;
}

// Writes and names the file; `replaced` is the file it takes the place of, if any.
// The folder and the name are split from the path as given, never cleaned up:
// "link/../x" lies in the parent of the link's target, where lstat found (or
// did not find) the file looked at before, not beside the link. A trailing
// slash stays: "name/" names a folder, which is never written as a file.
TFileOutcome WriteAndName(const std::filesystem::path& path, const TDescriptorWriter& content,
                          const struct stat* replaced, TNewFileAccess access) {
  TPendingFile file(path.native());
  if (const int error = file.Open(NewFileMode(access))) return StepFailed(error);
  if (const int error = file.Write(content)) return StepFailed(error);
  if (replaced) {
    file.KeepOwner(*replaced);
    if (const int error = file.RenameOverFinal()) return StepFailed(error);
    return {};
  }
  const int error = file.LinkAsFinal();
  if (error == EEXIST) return {TFileError::Exists, EEXIST};
  if (error) return StepFailed(error);
  return {};
}

bool IsReadOnly(const char* path, const struct stat& info) {
  // Root may write any file; a file without a single write permission is still read-only for it.
  return (info.st_mode & 0222) == 0 || ::access(path, W_OK) != 0;
}

// The content through a sink on the descriptor, for the portable interface.
TDescriptorWriter ThroughSink(const TContentWriter& content) {
  return [&content](int fd) {
    int error = 0;
    const TSink sink = [fd, &error](const char* data, std::size_t size) {
      error = posix::WriteAll(fd, data, size);
      return error == 0;
    };
    if (content(sink)) return 0;
    return error != 0 ? error : StoppedByWriter;
  };
}

}  // namespace

namespace posix {

TOpened OpenToRead(const std::filesystem::path& path, TOpenFor what) {
  TOpened opened;
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  if (what == TOpenFor::RegularOnly) flags |= O_NONBLOCK;
  TDescriptor file(::open(path.c_str(), flags));
  if (file.get() < 0) {
    opened.outcome = FromErrno(errno);
    return opened;
  }
  if (what == TOpenFor::RegularOnly) {
    struct stat info {};
    if (::fstat(file.get(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      opened.outcome = {TFileError::NotRegular, 0};
      return opened;
    }
  }
  opened.file = std::move(file);
  return opened;
}

TReadOutcome ReadDescriptor(int fd, std::uint64_t limit) {
  TReadOutcome read;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    read.outcome = FromErrno(errno);
    return read;
  }
  if (S_ISDIR(info.st_mode)) {
    read.outcome = {TFileError::IsFolder, EISDIR};
    return read;
  }
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > limit) {
    read.outcome = {TFileError::TooLarge, 0};
    return read;
  }
  const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(limit, SIZE_MAX - 1));
  // A regular file is read into a buffer of its size plus one byte, which
  // shows the end without a second buffer; a pipe grows its buffer as it goes.
  std::string& bytes = read.bytes;
  bytes.assign(S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) + 1 : 0, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > most) {
        WipeAndEmpty(bytes);
        read.outcome = {TFileError::TooLarge, 0};
        return read;
      }
      Grow(bytes, used, most + 1);
    }
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      read.outcome = FromErrno(errno);
      WipeAndEmpty(bytes);
      return read;
    }
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return read;
}

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd, data, std::min<std::size_t>(size, std::size_t{1} << 30));
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return 0;
}

TFileOutcome WriteNewFileThrough(const std::filesystem::path& path, const TDescriptorWriter& content,
                                 TNewFileAccess access) {
  // Taken names are refused before the work; the final link refuses a name
  // that appears meanwhile.
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return {TFileError::Exists, EEXIST};
  return WriteAndName(path, content, nullptr, access);
}

TFileOutcome ReplaceFileThrough(const std::filesystem::path& path, const TDescriptorWriter& content,
                                TNewFileAccess access) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return WriteAndName(path, content, nullptr, access);
    return StepFailed(errno);
  }
  if (S_ISLNK(info.st_mode)) return {TFileError::SymbolicLink, 0};
  if (S_ISDIR(info.st_mode)) return {TFileError::IsFolder, EISDIR};
  if (!S_ISREG(info.st_mode)) return {TFileError::NotRegular, 0};
  if (IsReadOnly(path.c_str(), info)) return {TFileError::ReadOnly, 0};
  return WriteAndName(path, content, &info, access);
}

}  // namespace posix

TFileReason ReasonOf(int system_code) noexcept {
  switch (system_code) {
    case ENOENT:
      return TFileReason::NotFound;
    case EACCES:
    case EPERM:
      return TFileReason::NoPermission;
    case ENOSPC:
      return TFileReason::NoSpace;
    case EDQUOT:
      return TFileReason::QuotaExceeded;
    case EFBIG:
      return TFileReason::FileTooBig;
    case EISDIR:
      return TFileReason::IsFolder;
    case ENOTDIR:
      return TFileReason::NotFolder;
    case ELOOP:
      return TFileReason::LinkLoop;
    case ENAMETOOLONG:
      return TFileReason::NameTooLong;
    case EROFS:
      return TFileReason::ReadOnlyFileSystem;
    case EEXIST:
      return TFileReason::Exists;
    case EIO:
      return TFileReason::InputOutput;
    case ENOMEM:
      return TFileReason::OutOfMemory;
    case EMFILE:
    case ENFILE:
      return TFileReason::TooManyOpen;
    case EBUSY:
    case ETXTBSY:
      return TFileReason::Busy;
    case EPIPE:
      return TFileReason::BrokenPipe;
    case ENXIO:
    case ENODEV:
      return TFileReason::NoDevice;
    case EOPNOTSUPP:
    case EXDEV:
      return TFileReason::NotSupported;
    case EBADF:
      return TFileReason::BadDescriptor;
    case EAGAIN:
      return TFileReason::WouldBlock;
    case EINVAL:
      return TFileReason::NotThisWay;
    case EMLINK:
      return TFileReason::TooManyLinks;
    case EOVERFLOW:
      return TFileReason::Overflow;
    case ESTALE:
      return TFileReason::Stale;
    case ETIMEDOUT:
      return TFileReason::TimedOut;
    case ECONNRESET:
    case ENOTCONN:
      return TFileReason::ConnectionLost;
    default:
      return TFileReason::Unknown;
  }
}

TReadOutcome ReadFileBytes(const std::filesystem::path& path, std::uint64_t limit) {
  posix::TOpened opened = posix::OpenToRead(path, posix::TOpenFor::RegularOnly);
  if (!opened.outcome) return {opened.outcome, {}};
  return posix::ReadDescriptor(opened.file.get(), limit);
}

TReadOutcome ReadStandardInput(std::uint64_t limit) { return posix::ReadDescriptor(STDIN_FILENO, limit); }

TFileOutcome WriteNewFile(const std::filesystem::path& path, const TContentWriter& content, TNewFileAccess access) {
  return posix::WriteNewFileThrough(path, ThroughSink(content), access);
}

TFileOutcome ReplaceFile(const std::filesystem::path& path, const TContentWriter& content, TNewFileAccess access) {
  return posix::ReplaceFileThrough(path, ThroughSink(content), access);
}

void RemoveUnfinishedFile() noexcept {
  if (HasUnfinished) ::unlinkat(UnfinishedFolder, UnfinishedName.data(), 0);
}

std::optional<TFileIdentity> IdentityOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return TFileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

const core::TCodePage& LegacyCodePage() { return core::Windows1251(); }

bool RandomBytes(void* data, std::size_t size) noexcept {
  auto* out = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t got = ::getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

void WipeMemory(void* data, std::size_t size) noexcept {
  if (data != nullptr && size > 0) explicit_bzero(data, size);
}

void ForbidCoreDumps() noexcept {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

}  // namespace lumetra::sys
