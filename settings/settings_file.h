// The display settings file: a small INI file whose other lines are kept as
// they are when a key is written. Keys and sections are found regardless of
// letter case. Only QtCore: the window applies what is read.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "textfile/textfile.h"

namespace lumetra::settings {

class TSettingsFile {
 public:
  // A file larger than this is not read whole at start; it is not rewritten either.
  static constexpr qint64 MaxBytes = 1 << 20;

  explicit TSettingsFile(QString path);
  bool Exists() const;

  QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
  // Decimal with a sign, or hexadecimal after "$" or "0x"; anything else gives `fallback`.
  int ReadInteger(const QString& section, const QString& key, int fallback) const;

  // Writes the keys in one replacement of the file (never half-written). A
  // symbolic link or a read-only file is left as it is, and so reported.
  [[nodiscard]] textfile::TWriteResult WriteValues(const QString& section,
                                                   const std::vector<std::pair<QString, QString>>& values);

  static std::optional<int> ParseInteger(const QString& text);

 private:
  struct TLines {
    QStringList lines;
    QString lineBreak = u"\n"_qs;
  };
  TLines Load() const;
  const QStringList& Lines() const;  // read once per object
  static std::optional<qsizetype> FindKey(const QStringList& lines, const QString& section, const QString& key,
                                          qsizetype* sectionEnd);

  QString path_;
  mutable std::optional<QStringList> lines_;
};

}  // namespace lumetra::settings
