// Writing files the program's way: the steps (unnamed or hidden until whole,
// never replacing unless asked, one rename for a replacement) are the
// system's (core/system.h); here are the messages that go with them.
#include <QFile>
#include <filesystem>

#include "textfile/textfile.h"
#include "textfile/write_switch.h"
#include "unix/posix.h"

namespace lumetra::textfile {
namespace {

TWriteResult Failed(const QString& message) { return {TStatus::Failed, message}; }

QString CannotWrite(const QString& path, int error) {
  return u"Не удаётся записать файл %1: %2."_qs.arg(Quoted(path), ReasonOf(error));
}

// The system's outcome in words. A refusal found by looking first carries no
// errno and has a sentence of its own; a failure is said by its errno.
TWriteResult Said(const QString& path, const sys::TFileOutcome& outcome) {
  if (outcome) return {TStatus::Ok, {}};
  if (outcome.error == sys::TFileError::Exists) return {TStatus::Exists, {}};
  if (outcome.system_code == 0) {
    switch (outcome.error) {
      case sys::TFileError::SymbolicLink:
        return Failed(
            u"Файл %1 — символьная ссылка: ни она, ни файл, на который она указывает, не заменяются."_qs.arg(
                Quoted(path)));
      case sys::TFileError::NotRegular:
        return Failed(u"%1 — не обычный файл, он не заменяется."_qs.arg(Quoted(path)));
      case sys::TFileError::ReadOnly:
        return Failed(u"Файл %1 только для чтения, он не изменяется."_qs.arg(Quoted(path)));
      default:
        break;
    }
  }
  return Failed(CannotWrite(path, outcome.system_code));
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
