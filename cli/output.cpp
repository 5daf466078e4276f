#include "cli/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "textfile/textfile.h"

namespace lumetra::cli {
namespace {

const QString StandardOutputName = u"стандартный вывод"_qs;

std::optional<TOutputError> WriteToDescriptor(int fd, QByteArrayView bytes, const QString& name) {
  if (const int error = textfile::WriteAll(fd, bytes))
    return TOutputError{u"Не удаётся записать в %1: %2."_qs.arg(name, textfile::ReasonOf(error)), {}};
  return std::nullopt;
}

// Names that stand for the program's own standard output, whatever it is.
bool IsStandardOutputName(const QString& path) {
  return path == u"/dev/stdout" || path == u"/dev/fd/1" || path == u"/proc/self/fd/1";
}

// A FIFO or a character device (terminal, /dev/null) is not a file to
// replace: what is written goes through to its reader.
bool IsStream(const QByteArray& path) {
  struct stat info {};
  return ::stat(path.constData(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode));
}

std::optional<TOutputError> WriteToStream(const QString& path, QByteArrayView bytes) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return TOutputError{u"Не удаётся открыть %1: %2."_qs.arg(textfile::Quoted(path), textfile::ReasonOf(errno)), {}};
  auto error = WriteToDescriptor(fd, bytes, textfile::Quoted(path));
  if (::close(fd) != 0 && !error)
    error = TOutputError{u"Не удаётся записать в %1: %2."_qs.arg(textfile::Quoted(path), textfile::ReasonOf(errno)), {}};
  return error;
}

bool SameFile(const QString& a, const QString& b) {
  struct stat x {}, y {};
  return !b.isEmpty() && b != u"-" && ::stat(QFile::encodeName(a).constData(), &x) == 0 &&
         ::stat(QFile::encodeName(b).constData(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::optional<TOutputError> Reported(const textfile::TWriteResult& written) {
  switch (written.status) {
    case textfile::TStatus::Ok:
      return std::nullopt;
    case textfile::TStatus::Exists:
      return msg::OutputExists();
    case textfile::TStatus::Failed:
      break;
  }
  return TOutputError{written.error, {}};
}

}  // namespace

std::optional<TOutputError> WriteOutput(const QString& path, bool force, const QStringList& keep,
                                        QByteArrayView bytes) {
  if (path.isEmpty() || path == u"-" || IsStandardOutputName(path))
    return WriteToDescriptor(STDOUT_FILENO, bytes, StandardOutputName);
  if (IsStream(QFile::encodeName(path))) return WriteToStream(path, bytes);
  if (!force) return Reported(textfile::WriteNewFile(path, bytes));
  for (const QString& kept : keep)
    if (SameFile(path, kept))
      return msg::OutputIsInputOrCode(textfile::Quoted(path));
  return Reported(textfile::ReplaceFile(path, bytes));
}

}  // namespace lumetra::cli
