// A file is written without a name (O_TMPFILE) in the folder it is meant for,
// flushed to disk, and only then given its name. A process killed half-way
// therefore leaves nothing, and a name that appears is a complete file. File
// systems without unnamed files get a hidden temporary name instead, which a
// signal handler can still remove (RemoveUnfinishedFile).
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <climits>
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

// The one temporary name in use, for the signal handler. Writes happen one at
// a time: the window has one thread and lumetra-cli writes one file.
char UnfinishedPath[PATH_MAX];
volatile std::sig_atomic_t HasUnfinished = 0;

void SetUnfinished(const QByteArray& path) {
  HasUnfinished = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::snprintf(UnfinishedPath, sizeof UnfinishedPath, "%s", path.constData());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  HasUnfinished = 1;
}

void ClearUnfinished() { HasUnfinished = 0; }

// Holds back the signals that end a program while a temporary name is made
// and recorded: one arriving in between would leave the name behind.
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

// A hidden name beside `path` that no file has yet, as a template for mkostemp.
QByteArray TemporaryTemplate(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return path.left(slash + 1) + '.' + path.mid(slash + 1) + ".XXXXXX";
}

QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return ".";
  return slash == 0 ? QByteArray("/") : path.left(slash);
}

// The file being written: unnamed where the file system allows it, else under
// a hidden temporary name. Whatever has not been given its final name when
// this object ends is gone.
class TPendingFile {
 public:
  explicit TPendingFile(QByteArray path) : path_(std::move(path)) {}
  ~TPendingFile() {
    if (!temporary_.isEmpty()) {
      ::unlink(temporary_.constData());
      ClearUnfinished();
    }
    if (fd_ >= 0) ::close(fd_);
  }
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  // 0 or an errno value, as all the steps below.
  int Open(mode_t mode) {
    if (detail::UseUnnamedFiles) {
      fd_ = ::open(FolderOf(path_).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      if (fd_ >= 0) return 0;
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    QByteArray name = TemporaryTemplate(path_);
    const TSignalsHeld held;
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return errno;
    SetUnfinished(name);
    temporary_ = name;
    return ::fchmod(fd_, mode) == 0 ? 0 : errno;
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
    if (temporary_.isEmpty()) return LinkUnnamed(path_);
    if (::link(temporary_.constData(), path_.constData()) == 0) {
      ::unlink(temporary_.constData());  // the file now has its final name alone
    } else {
      if (errno == EEXIST || !NoHardLinks(errno)) return errno;
      // No hard links here (FAT, say): a rename that refuses to replace.
      if (::renameat2(AT_FDCWD, temporary_.constData(), AT_FDCWD, path_.constData(), RENAME_NOREPLACE) != 0)
        return errno;
    }
    Forget();
    return 0;
  }

  // Puts the file in place of whatever has the final name, in one rename.
  int RenameOverFinal() {
    if (temporary_.isEmpty()) {
      // An unnamed file cannot be renamed: it gets a hidden name first.
      QByteArray name;
      for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryTemplate(path_);
        name.replace("XXXXXX", QByteArray::number(::getpid() * 100 + attempt, 36).right(6));
        const TSignalsHeld held;
        const int linked = LinkUnnamed(name);
        if (linked == 0) {
          SetUnfinished(name);
          temporary_ = name;
          break;
        }
        if (linked != EEXIST) return linked;
      }
      if (temporary_.isEmpty()) return EEXIST;
    }
    if (::rename(temporary_.constData(), path_.constData()) != 0) return errno;
    Forget();
    return 0;
  }

 private:
  static bool NoHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

  int LinkUnnamed(const QByteArray& name) const {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return errno;
    // No /proc: the descriptor itself, which needs more privilege.
    return ::linkat(fd_, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0 ? 0 : errno;
  }

  void Forget() {
    temporary_.clear();
    ClearUnfinished();
  }

  QByteArray path_;
  QByteArray temporary_;
  int fd_ = -1;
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
  if (HasUnfinished) ::unlink(UnfinishedPath);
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
