// Writing files the program's way: the steps (unnamed or hidden until whole,
// never replacing unless asked, one rename for a replacement) are the
// system's (core/system.h); here are the messages that go with them.
#include <QDir>
#include <QFile>
#include <filesystem>

#include "core/file_messages.h"
#include "textfile/textfile.h"
#include "textfile/write_switch.h"
#include "unix/posix.h"

namespace lumetra::textfile {
namespace {

TWriteResult Failed(const QString& message) { return {TStatus::Failed, message}; }

// The system's outcome in words (core/file_messages.h).
TWriteResult Said(const QString& path, const sys::TFileOutcome& outcome) {
  if (outcome) return {TStatus::Ok, {}};
  if (outcome.error == sys::TFileError::Exists) return {TStatus::Exists, {}};
  return Failed(FromCore(core::WriteFailure(AsView(QDir::toNativeSeparators(path)), outcome)));
}

std::filesystem::path SystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

TContentWriter AllOf(QByteArrayView bytes) {
  return [bytes](int fd) { return WriteAll(fd, bytes); };
}

}  // namespace

void RemoveUnfinishedFile() noexcept { sys::RemoveUnfinishedFile(); }

int WriteAll(int fd, QByteArrayView bytes) {
  return sys::posix::WriteAll(fd, bytes.data(), static_cast<std::size_t>(bytes.size()));
}

TWriteResult WriteNewTextFile(const QString& path, const QString& text) { return WriteNewFile(path, EncodeText(text)); }

TWriteResult WriteNewFile(const QString& path, QByteArrayView bytes) { return WriteNewFile(path, AllOf(bytes)); }

TWriteResult WriteNewFile(const QString& path, const TContentWriter& content) {
  return Said(path, sys::posix::WriteNewFileThrough(SystemPath(path), content));
}

TWriteResult ReplaceFile(const QString& path, QByteArrayView bytes) { return ReplaceFile(path, AllOf(bytes)); }

TWriteResult ReplaceFile(const QString& path, const TContentWriter& content) {
  return Said(path, sys::posix::ReplaceFileThrough(SystemPath(path), content));
}

}  // namespace lumetra::textfile
