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
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "textfile/textfile.h"
#include "textfile/write_switch.h"

namespace lumetra::textfile {

namespace detail {
// Lets tests run the hidden-name path that file systems without O_TMPFILE take.
std::atomic<bool> UseUnnamedFiles{true};
}  // namespace detail

namespace {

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

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The file being written: unnamed where the file system allows it, else under
// a hidden name. Every name is relative to the target's folder, opened once,
// so neither the length nor the text of the folder's path plays a part.
// Whatever has not been given its final name when this object ends is gone.
class TPendingFile {
 public:
  explicit TPendingFile(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    folderPath_ = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    name_ = path.mid(slash + 1);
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
    folder_ = ::open(folderPath_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return errno;
    if (detail::UseUnnamedFiles) {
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

  int Write(const TContentWriter& content) {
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
    if (!named_) return LinkUnnamed(name_.constData());
    const TSignalsHeld held;
    if (::linkat(folder_, hidden_.data(), folder_, name_.constData(), 0) == 0) {
      ::unlinkat(folder_, hidden_.data(), 0);  // the file now has its final name alone
    } else {
      if (errno == EEXIST || !NoHardLinks(errno)) return errno;
      // No hard links here (FAT, say): a rename that refuses to replace.
      if (::renameat2(folder_, hidden_.data(), folder_, name_.constData(), RENAME_NOREPLACE) != 0) return errno;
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
    if (::renameat(folder_, hidden_.data(), folder_, name_.constData()) != 0) return errno;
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

  QByteArray folderPath_;
  QByteArray name_;  // the final name, within the folder
  int folder_ = -1;
  int fd_ = -1;
  THiddenName hidden_{};
  bool named_ = false;
};

TWriteResult Failed(const QString& message) { return {TStatus::Failed, message}; }

QString CannotWrite(const QString& path, int error) {
  return u"Не удаётся записать файл %1: %2."_qs.arg(Quoted(path), ReasonOf(error));
}

// Writes and names the file; `replaced` is the file it takes the place of, if any.
TWriteResult WriteAndName(const QString& path, const TContentWriter& content, const struct stat* replaced) {
  TPendingFile file(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
  if (const int error = file.Open(NewFileMode())) return Failed(CannotWrite(path, error));
  if (const int error = file.Write(content)) return Failed(CannotWrite(path, error));
  if (replaced) {
    file.KeepOwner(*replaced);
    if (const int error = file.RenameOverFinal()) return Failed(CannotWrite(path, error));
    return {TStatus::Ok, {}};
  }
  const int error = file.LinkAsFinal();
  if (error == EEXIST) return {TStatus::Exists, {}};
  if (error) return Failed(CannotWrite(path, error));
  return {TStatus::Ok, {}};
}

bool IsReadOnly(const QByteArray& path, const struct stat& info) {
  // Root may write any file; a file without a single write permission is still read-only for it.
  return (info.st_mode & 0222) == 0 || ::access(path.constData(), W_OK) != 0;
}

}  // namespace

void RemoveUnfinishedFile() noexcept {
  if (HasUnfinished) ::unlinkat(UnfinishedFolder, UnfinishedName.data(), 0);
}

int WriteAll(int fd, QByteArrayView bytes) {
  const char* data = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t done = ::write(fd, data, static_cast<std::size_t>(std::min<qsizetype>(left, 1 << 30)));
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += done;
    left -= done;
  }
  return 0;
}

TWriteResult WriteNewTextFile(const QString& path, const QString& text) { return WriteNewFile(path, EncodeText(text)); }

namespace {
TContentWriter AllOf(QByteArrayView bytes) {
  return [bytes](int fd) { return WriteAll(fd, bytes); };
}
}  // namespace

TWriteResult WriteNewFile(const QString& path, QByteArrayView bytes) { return WriteNewFile(path, AllOf(bytes)); }

TWriteResult WriteNewFile(const QString& path, const TContentWriter& content) {
  // Taken names are refused before the work; the final link refuses a name
  // that appears meanwhile.
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) == 0) return {TStatus::Exists, {}};
  return WriteAndName(path, content, nullptr);
}

TWriteResult ReplaceFile(const QString& path, QByteArrayView bytes) { return ReplaceFile(path, AllOf(bytes)); }

TWriteResult ReplaceFile(const QString& path, const TContentWriter& content) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(name.constData(), &info) != 0) {
    if (errno == ENOENT) return WriteAndName(path, content, nullptr);
    return Failed(CannotWrite(path, errno));
  }
  if (S_ISLNK(info.st_mode))
    return Failed(u"Файл %1 — символьная ссылка: ни она, ни файл, на который она указывает, не заменяются."_qs.arg(
        Quoted(path)));
  if (S_ISDIR(info.st_mode)) return Failed(CannotWrite(path, EISDIR));
  if (!S_ISREG(info.st_mode)) return Failed(u"%1 — не обычный файл, он не заменяется."_qs.arg(Quoted(path)));
  if (IsReadOnly(name, info)) return Failed(u"Файл %1 только для чтения, он не изменяется."_qs.arg(Quoted(path)));
  return WriteAndName(path, content, &info);
}

}  // namespace lumetra::textfile
