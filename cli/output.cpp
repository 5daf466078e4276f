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

std::optional<TOutputError> WriteToDescriptor(int fd, const textfile::TContentWriter& content, const QString& name) {
  if (const int error = content(fd))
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

std::optional<TOutputError> WriteToStream(const QString& path, const textfile::TContentWriter& content) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return TOutputError{u"Не удаётся открыть %1: %2."_qs.arg(textfile::Quoted(path), textfile::ReasonOf(errno)), {}};
  auto error = WriteToDescriptor(fd, content, textfile::Quoted(path));
  if (::close(fd) != 0 && !error)
    error = TOutputError{u"Не удаётся записать в %1: %2."_qs.arg(textfile::Quoted(path), textfile::ReasonOf(errno)), {}};
  return error;
}

// "Add --force" would only lead to another refusal when the name is a folder
// or a symbolic link, which --force never replaces: say so at once.
TOutputError ExistsError(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
    if (S_ISDIR(info.st_mode))
      return {u"Не удаётся записать файл %1: %2."_qs.arg(textfile::Quoted(path), textfile::ReasonOf(EISDIR)), {}};
    if (S_ISLNK(info.st_mode)) return msg::OutputIsSymbolicLink(textfile::Quoted(path));
  }
  return msg::OutputExists();
}

std::optional<TOutputError> Reported(const QString& path, const textfile::TWriteResult& written) {
  switch (written.status) {
    case textfile::TStatus::Ok:
      return std::nullopt;
    case textfile::TStatus::Exists:
      return ExistsError(path);
    case textfile::TStatus::Failed:
      break;
  }
  return TOutputError{written.error, {}};
}

}  // namespace

std::optional<TFileIdentity> IdentityOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return TFileIdentity{info.st_dev, info.st_ino};
}

std::optional<TFileIdentity> IdentityOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  return TFileIdentity{info.st_dev, info.st_ino};
}

std::optional<TOutputError> WriteOutput(const QString& path, bool force, const std::vector<TFileIdentity>& keep,
                                        QByteArrayView bytes) {
  return WriteOutput(path, force, keep, [bytes](int fd) { return textfile::WriteAll(fd, bytes); });
}

std::optional<TOutputError> WriteOutput(const QString& path, bool force, const std::vector<TFileIdentity>& keep,
                                        const textfile::TContentWriter& content) {
  if (path.isEmpty() || path == u"-" || IsStandardOutputName(path))
    return WriteToDescriptor(STDOUT_FILENO, content, StandardOutputName);
  if (IsStream(QFile::encodeName(path))) return WriteToStream(path, content);
  if (!force) return Reported(path, textfile::WriteNewFile(path, content));
  // The file itself is compared, not its name: the input or the code may
  // have come through a descriptor, standard input or another hard link.
  if (const auto target = IdentityOf(path))
    for (const TFileIdentity& kept : keep)
      if (kept.device == target->device && kept.inode == target->inode)
        return msg::OutputIsInputOrCode(textfile::Quoted(path));
  return Reported(path, textfile::ReplaceFile(path, content));
}

}  // namespace lumetra::cli
