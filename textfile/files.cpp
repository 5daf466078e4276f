/*
 * Reads whole files into memory and writes new ones through Qt's file classes, wording failures as
 * Russian sentences. Reading by path checks the path, opens it and hands the open device to the
 * device reader, which applies the MaxFileBytes limit; the text reader decodes what comes back.
 * Writing encodes the text first, then creates a file that must not exist yet.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "textfile/textfile.h"

namespace lumetra::textfile {
namespace {

QString Quoted(const QString& path) { return u"«"_qs + QDir::toNativeSeparators(path) + u"»"_qs; }

QString ReasonOf(const QFileDevice& file) {
  switch (file.error()) {
    case QFileDevice::PermissionsError:
      return u"нет доступа"_qs;
    case QFileDevice::ResourceError:
      return u"не хватает места на диске"_qs;
    default:
      return file.errorString();
  }
}

TBytesResult Failure(const QString& message) { return {TStatus::Failed, {}, message}; }

}  // namespace

QString ExistsMessage() { return u"Файл с таким именем  уже существует. Замените имя файла"_qs; }

TBytesResult ReadFileBytes(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return Failure(u"Файл %1 не найден."_qs.arg(Quoted(path)));
  if (info.isDir()) return Failure(u"%1 — это папка, а не файл."_qs.arg(Quoted(path)));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return Failure(u"Не удаётся открыть файл %1: %2."_qs.arg(Quoted(path), ReasonOf(file)));
  return ReadDeviceBytes(file, path);
}

TBytesResult ReadDeviceBytes(QIODevice& device, const QString& name) {
  const QString tooBig = u"Файл %1 слишком большой: больше %2 МБ."_qs.arg(Quoted(name)).arg(MaxFileBytes >> 20);
  std::string bytes;
  if (!device.isSequential()) {
    if (device.size() > MaxFileBytes) return Failure(tooBig);
    bytes.resize(static_cast<std::size_t>(device.size()));
    const qint64 got = device.read(bytes.data(), device.size());
    // A short read trims the buffer: 10 bytes expected and 7 got leaves 7. A failed read gives -1,
    // which becomes 0 here, and for a file the error check below reports it.
    bytes.resize(static_cast<std::size_t>(std::max<qint64>(got, 0)));
  } else {
    char part[1 << 16];
    qint64 got = 0;
    while ((got = device.read(part, sizeof part)) > 0) {
      // Tested before appending, so the buffer never outgrows the limit; input of exactly
      // MaxFileBytes still passes.
      if (static_cast<qint64>(bytes.size()) + got > MaxFileBytes) return Failure(tooBig);
      bytes.append(part, static_cast<std::size_t>(got));
    }
  }
  auto* file = qobject_cast<QFileDevice*>(&device);
  if (file && file->error() != QFileDevice::NoError)
    return Failure(u"Не удаётся прочитать файл %1: %2."_qs.arg(Quoted(name), ReasonOf(*file)));
  return {TStatus::Ok, std::move(bytes), {}};
}

TReadResult ReadTextFile(const QString& path) {
  TBytesResult read = ReadFileBytes(path);
  if (read.status != TStatus::Ok) return {read.status, {}, read.error};
  return {TStatus::Ok, DecodeText(read.bytes), {}};
}

TWriteResult WriteNewTextFile(const QString& path, const QString& text) { return WriteNewFile(path, EncodeText(text)); }

TWriteResult WriteNewFile(const QString& path, QByteArrayView bytes) {
  QFile file(path);
  // NewOnly creates with O_EXCL: a file that appears after any earlier check is still not replaced.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    // Looked up only after the open has failed, to tell a taken name from other causes; this
    // status carries no message.
    if (QFileInfo::exists(path)) return {TStatus::Exists, {}};
    return {TStatus::Failed, u"Не удаётся создать файл %1: %2."_qs.arg(Quoted(path), ReasonOf(file))};
  }
  // QFile buffers what is written, so a full disk may show only at flush().
  const bool written = file.write(bytes.data(), bytes.size()) == bytes.size() && file.flush();
  // Taken before close(), which can reset the error this is worded from.
  const QString reason = ReasonOf(file);
  file.close();
  if (!written || file.error() != QFileDevice::NoError) {
    file.remove();  // only the file this call created
    return {TStatus::Failed, u"Не удаётся записать файл %1: %2."_qs.arg(Quoted(path), reason)};
  }
  return {TStatus::Ok, {}};
}

}  // namespace lumetra::textfile
