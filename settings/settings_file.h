// The display settings file: a small INI file whose other lines are kept as
// they are when a key is written. Keys and sections are found regardless of
// letter case. Only QtCore: the window applies what is read.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "textfile/textfile.h"

namespace lumetra::settings {

// A settings file's content in memory: what is parsed, looked up and written
// works on bytes alone, so that it can be tried on any bytes without a disk.
class TSettingsText {
 public:
  TSettingsText() = default;
  explicit TSettingsText(QByteArrayView bytes);

  QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
  // Decimal with a sign, or hexadecimal after "$" or "0x"; anything else gives `fallback`.
  int ReadInteger(const QString& section, const QString& key, int fallback) const;
  // Sets the keys, each in place where it stands, else at the end of its
  // section, else in a new section at the end; every other line is kept.
  void SetValues(const QString& section, const std::vector<std::pair<QString, QString>>& values);
  // UTF-8, with the line breaks the file had.
  QByteArray Bytes() const;

  static std::optional<int> ParseInteger(const QString& text);

 private:
  static std::optional<qsizetype> FindKey(const QStringList& lines, const QString& section, const QString& key,
                                          qsizetype* sectionEnd);

  QStringList lines_;
  QString lineBreak_ = u"\n"_qs;
};

// The file itself: read once per object, written in one replacement.
class TSettingsFile {
 public:
  // A file larger than this is not read whole at start; it is not rewritten either.
  static constexpr qint64 MaxBytes = 1 << 20;

  explicit TSettingsFile(QString path);
  bool Exists() const;

  QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
  int ReadInteger(const QString& section, const QString& key, int fallback) const;

  // Writes the keys in one replacement of the file (never half-written). A
  // symbolic link or a read-only file is left as it is, and so reported.
  [[nodiscard]] textfile::TWriteResult WriteValues(const QString& section,
                                                   const std::vector<std::pair<QString, QString>>& values);

  static std::optional<int> ParseInteger(const QString& text) { return TSettingsText::ParseInteger(text); }

 private:
  TSettingsText Load() const;
  const TSettingsText& Text() const;  // read once per object

  QString path_;
  mutable std::optional<TSettingsText> text_;
};

}  // namespace lumetra::settings
