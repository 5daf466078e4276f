/*
 * Reads files and open descriptors through the POSIX layer and puts its outcomes into the core's
 * sentences as Qt strings. The path readers open first and word an open failure themselves; the
 * read that follows, like that of a bare descriptor, is limited to MaxFileBytes and ends in one
 * shared conversion. The text reader accepts regular files only and wipes the raw bytes once
 * decoded.
 */
#include <QDir>
#include <QFile>
#include <filesystem>
#include <utility>

#include "core/file_messages.h"
#include "textfile/secrets.h"
#include "textfile/textfile.h"
#include "unix/posix.h"

namespace lumetra::textfile {
namespace {

TBytesResult Failure(const std::u16string& message) { return {TStatus::Failed, {}, FromCore(message)}; }

// What is read, as messages name it: a file by its path; standard input or a
// descriptor by what it is ("стандартный ввод"), never as a file.
struct TSource {
  // A reference, so a TSource must not outlive the name it was built from; here it lasts for one
  // call.
  const QString& name;
  bool isFile;
};

// The system's outcome in the core's words.
TBytesResult Said(sys::TReadOutcome read, const TSource& source) {
  if (read.outcome) return {TStatus::Ok, std::move(read.bytes), {}};
  const QString name = source.isFile ? QDir::toNativeSeparators(source.name) : source.name;
  return Failure(core::ReadFailure({AsView(name), source.isFile}, read.outcome));
}

std::filesystem::path SystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

TBytesResult ReadDescriptorBytes(int fd, const QString& name) {
  return Said(sys::posix::ReadDescriptor(fd, MaxFileBytes), {name, false});
}

TBytesResult ReadFileBytes(const QString& path) {
  const sys::posix::TOpened opened = sys::posix::OpenToRead(SystemPath(path), sys::posix::TOpenFor::Anything);
  if (!opened.outcome) return Failure(core::OpenFailure(AsView(QDir::toNativeSeparators(path)), opened.outcome));
  return Said(sys::posix::ReadDescriptor(opened.file.get(), MaxFileBytes), {path, true});
}

TBytesResult ReadRegularFileBytes(const QString& path) {
  const sys::posix::TOpened opened = sys::posix::OpenToRead(SystemPath(path), sys::posix::TOpenFor::RegularOnly);
  // Tested ahead of the general failure below, which would otherwise catch this case too and lose
  // its own sentence.
  if (opened.outcome.error == sys::TFileError::NotRegular)
    return Failure(core::NotRegularToRead(AsView(QDir::toNativeSeparators(path))));
  if (!opened.outcome) return Failure(core::OpenFailure(AsView(QDir::toNativeSeparators(path)), opened.outcome));
  return Said(sys::posix::ReadDescriptor(opened.file.get(), MaxFileBytes), {path, true});
}

TReadResult ReadTextFile(const QString& path) {
  TBytesResult read = ReadRegularFileBytes(path);
  if (read.status != TStatus::Ok) return {read.status, {}, read.error};
  TReadResult result{TStatus::Ok, DecodeText(read.bytes), {}};
  // Wiped only after decoding has made its own copy; the decoded text stays in memory, in the
  // caller's hands.
  Wipe(read.bytes);
  return result;
}

}  // namespace lumetra::textfile
