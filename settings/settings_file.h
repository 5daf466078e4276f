// The display settings file: a small INI file whose other lines are kept as
// they are when a key is written. Keys and sections are found regardless of
// letter case. The text rules are the core's (core/settings_ini.h); this is
// the file around them, in QtCore.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "core/settings_ini.h"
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
  core::TIniText Load() const;
  const core::TIniText& Text() const;  // read once per object

  QString path_;
  mutable std::optional<core::TIniText> text_;
};

}  // namespace lumetra::settings
