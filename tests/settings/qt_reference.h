// The QString settings rules the core's settings text must equal.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace lumetra::qt_settings_reference {

// Load fills this with the text split into lines, without their breaks, and ReadString looks
// values up in it. WriteValues takes its own copy, so the caller's lines stay unchanged and the
// result is only the returned bytes.
struct TLines {
  QStringList lines;
  QString lineBreak = u"\n"_qs;
};
[[nodiscard]] TLines Load(QByteArray bytes);
[[nodiscard]] QString ReadString(const TLines& loaded, const QString& section, const QString& key,
                                 const QString& fallback);
[[nodiscard]] std::optional<int> ParseInteger(const QString& text);
[[nodiscard]] QByteArray WriteValues(TLines loaded, const QString& section,
                                     const std::vector<std::pair<QString, QString>>& values);

}  // namespace lumetra::qt_settings_reference
