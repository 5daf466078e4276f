// A fresh folder for files a test or benchmark writes, removed with its
// contents when the object goes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace lumetra::test {

class TTempFolder {
 public:
  TTempFolder() {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
  }

  QString Path(const QString& name) const { return dir_.filePath(name); }
  QString FolderPath() const { return dir_.path(); }

  // Writes `bytes` to the file `name` in the folder, replacing it; returns its path.
  QString Put(const QString& name, QByteArrayView bytes) const {
    QFile file(Path(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), bytes.size()) != bytes.size())
      throw std::runtime_error("cannot write " + file.fileName().toStdString());
    return file.fileName();
  }

 private:
  QTemporaryDir dir_;
};

// A file's bytes; a file that cannot be read gives a marker no test expects.
inline QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace lumetra::test
