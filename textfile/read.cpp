#include <QFile>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "textfile/secrets.h"
#include "textfile/textfile.h"
#include "unix/posix.h"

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

// The system's outcome in the words of the messages above.
TBytesResult Said(sys::TReadOutcome read, const TSource& source) {
  switch (read.outcome.error) {
    case sys::TFileError::None:
      return {TStatus::Ok, std::move(read.bytes), {}};
    case sys::TFileError::IsFolder:
      return Failure(IsFolder(source));
    case sys::TFileError::TooLarge:
      return Failure(TooBig(source));
    default:
      return Failure(ReadFailure(source, read.outcome.system_code));
  }
}

std::filesystem::path SystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

TBytesResult ReadDescriptorBytes(int fd, const QString& name) {
  return Said(sys::posix::ReadDescriptor(fd, MaxFileBytes), {name, false});
}

TBytesResult ReadFileBytes(const QString& path) {
  const sys::posix::TOpened opened = sys::posix::OpenToRead(SystemPath(path), sys::posix::TOpenFor::Anything);
  if (!opened.outcome) return Failure(OpenFailure(path, opened.outcome.system_code));
  return Said(sys::posix::ReadDescriptor(opened.file.get(), MaxFileBytes), {path, true});
}

TBytesResult ReadRegularFileBytes(const QString& path) {
  const sys::posix::TOpened opened = sys::posix::OpenToRead(SystemPath(path), sys::posix::TOpenFor::RegularOnly);
  if (opened.outcome.error == sys::TFileError::NotRegular)
    return Failure(u"Не удаётся открыть файл %1: это не обычный файл, а канал, устройство или сокет."_qs.arg(
        Quoted(path)));
  if (!opened.outcome) return Failure(OpenFailure(path, opened.outcome.system_code));
  return Said(sys::posix::ReadDescriptor(opened.file.get(), MaxFileBytes), {path, true});
}

TReadResult ReadTextFile(const QString& path) {
  TBytesResult read = ReadRegularFileBytes(path);
  if (read.status != TStatus::Ok) return {read.status, {}, read.error};
  TReadResult result{TStatus::Ok, DecodeText(read.bytes), {}};
  Wipe(read.bytes);
  return result;
}

}  // namespace lumetra::textfile
