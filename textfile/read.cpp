#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

#include "textfile/secrets.h"
#include "textfile/textfile.h"

namespace lumetra::textfile {
namespace {

TBytesResult Failure(const QString& message) { return {TStatus::Failed, {}, message}; }

QString TooBig(const QString& name) {
  return u"Файл %1 слишком большой: больше %2 МБ."_qs.arg(Quoted(name)).arg(MaxFileBytes >> 20);
}

QString OpenFailure(const QString& path, int error) {
  if (error == ENOENT) return u"Файл %1 не найден."_qs.arg(Quoted(path));
  return u"Не удаётся открыть файл %1: %2."_qs.arg(Quoted(path), ReasonOf(error));
}

// A bigger buffer with the bytes so far; the old one is wiped, since what
// was read may be a secret.
void Grow(std::string& buffer, std::size_t used) {
  const std::size_t limit = static_cast<std::size_t>(MaxFileBytes) + 1;
  std::string bigger(std::min(limit, std::max<std::size_t>(buffer.size() * 2, std::size_t{1} << 16)), '\0');
  std::copy_n(buffer.data(), used, bigger.data());
  Wipe(buffer);
  buffer.swap(bigger);
}

}  // namespace

TBytesResult ReadDescriptorBytes(int fd, const QString& name) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Failure(u"Не удаётся прочитать %1: %2."_qs.arg(Quoted(name), ReasonOf(errno)));
  if (S_ISDIR(info.st_mode)) return Failure(u"%1 — это папка, а не файл."_qs.arg(Quoted(name)));
  if (S_ISREG(info.st_mode) && info.st_size > MaxFileBytes) return Failure(TooBig(name));
  // A regular file is read into a buffer of its size plus one byte, which
  // shows the end without a second buffer; a pipe grows its buffer as it goes.
  std::string bytes(S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) + 1 : 0, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > static_cast<std::size_t>(MaxFileBytes)) {
        Wipe(bytes);
        return Failure(TooBig(name));
      }
      Grow(bytes, used);
    }
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      Wipe(bytes);
      return Failure(u"Не удаётся прочитать файл %1: %2."_qs.arg(Quoted(name), ReasonOf(error)));
    }
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return {TStatus::Ok, std::move(bytes), {}};
}

TBytesResult ReadFileBytes(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Failure(OpenFailure(path, errno));
  TBytesResult result = ReadDescriptorBytes(fd, path);
  ::close(fd);
  return result;
}

TBytesResult ReadRegularFileBytes(const QString& path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Failure(OpenFailure(path, errno));
  struct stat info {};
  const bool other = ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
  TBytesResult result =
      other ? Failure(u"Не удаётся открыть файл %1: это не обычный файл, а канал, устройство или сокет."_qs.arg(
                  Quoted(path)))
            : ReadDescriptorBytes(fd, path);
  ::close(fd);
  return result;
}

TReadResult ReadTextFile(const QString& path) {
  TBytesResult read = ReadRegularFileBytes(path);
  if (read.status != TStatus::Ok) return {read.status, {}, read.error};
  TReadResult result{TStatus::Ok, DecodeText(read.bytes), {}};
  Wipe(read.bytes);
  return result;
}

}  // namespace lumetra::textfile
