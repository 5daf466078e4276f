// Any settings file must read without a crash, and a key written into it must
// read back as written, whatever else the file holds.
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("settings.ini"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  const QString section = QStringLiteral("fon1");
  {
    const lumetra::settings::TSettingsFile settings(path);
    for (const char* key : {"ab1", "ab3", "kab5", "kab6"}) settings.ReadInteger(section, QString::fromLatin1(key), 0);
  }
  const auto written = lumetra::settings::TSettingsFile(path).WriteValues(
      section, {{QStringLiteral("ab6"), QStringLiteral("1")}, {QStringLiteral("kab3"), QStringLiteral("DejaVu Sans")}});
  if (written.status != lumetra::textfile::TStatus::Ok) std::abort();
  const lumetra::settings::TSettingsFile reread(path);
  if (reread.ReadInteger(section, QStringLiteral("AB6"), -1) != 1) std::abort();
  if (reread.ReadString(section, QStringLiteral("kab3"), QString()) != QStringLiteral("DejaVu Sans")) std::abort();
  return 0;
}
