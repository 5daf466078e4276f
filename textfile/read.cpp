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

// What is read, as messages name it: a file by its quoted path; standard
// input or a descriptor by what it is ("стандартный ввод"), never as a file.
struct TSource {
  const QString& name;
  bool isFile;
};

QString TooBig(const TSource& source) {
  if (source.isFile) return u"Файл %1 слишком большой: больше %2 МБ."_qs.arg(Quoted(source.name)).arg(MaxFileBytes >> 20);
  return u"Слишком много данных: %1 даёт больше %2 МБ."_qs.arg(source.name).arg(MaxFileBytes >> 20);
}

QString ReadFailure(const TSource& source, int error) {
  if (source.isFile) return u"Не удаётся прочитать файл %1: %2."_qs.arg(Quoted(source.name), ReasonOf(error));
  return u"Не удаётся прочитать %1: %2."_qs.arg(source.name, ReasonOf(error));
}

QString IsFolder(const TSource& source) {
  QString name = source.isFile ? Quoted(source.name) : source.name;
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return u"%1 — это папка, а не файл."_qs.arg(name);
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

TBytesResult ReadOpenDescriptor(int fd, const TSource& source) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Failure(ReadFailure(source, errno));
  if (S_ISDIR(info.st_mode)) return Failure(IsFolder(source));
  if (S_ISREG(info.st_mode) && info.st_size > MaxFileBytes) return Failure(TooBig(source));
  // A regular file is read into a buffer of its size plus one byte, which
  // shows the end without a second buffer; a pipe grows its buffer as it goes.
  std::string bytes(S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) + 1 : 0, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > static_cast<std::size_t>(MaxFileBytes)) {
        Wipe(bytes);
        return Failure(TooBig(source));
      }
      Grow(bytes, used);
    }
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      Wipe(bytes);
      return Failure(ReadFailure(source, error));
    }
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return {TStatus::Ok, std::move(bytes), {}};
}

}  // namespace

TBytesResult ReadDescriptorBytes(int fd, const QString& name) { return ReadOpenDescriptor(fd, {name, false}); }

TBytesResult ReadFileBytes(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Failure(OpenFailure(path, errno));
  TBytesResult result = ReadOpenDescriptor(fd, {path, true});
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
