// Any settings file must parse without a crash; a key written into it must
// read back as written, and writing must disturb no other key. All in memory:
// the file layer (settings_file.cpp's TSettingsFile, textfile's writes) only
// moves these bytes and is tested apart.
#include <cstdint>
#include <cstdlib>

#include "settings/settings_file.h"

using lumetra::settings::TSettingsText;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TSettingsText original(QByteArrayView(data, static_cast<qsizetype>(size)));
  const QString section = QStringLiteral("fon1"), other = QStringLiteral("fon2");
  const QString keys[] = {QStringLiteral("ab1"), QStringLiteral("ab3"), QStringLiteral("kab5"), QStringLiteral("kab6")};
  for (const QString& key : keys) original.ReadInteger(section, key, 0);

  TSettingsText written = original;
  written.SetValues(section, {{QStringLiteral("ab6"), QStringLiteral("1")}, {QStringLiteral("kab3"), QStringLiteral("DejaVu Sans")}});
  // What the file would hold, read back as the next start reads it.
  const TSettingsText reread(written.Bytes());
  if (reread.ReadInteger(section, QStringLiteral("AB6"), -1) != 1) std::abort();
  if (reread.ReadString(section, QStringLiteral("kab3"), QString()) != QStringLiteral("DejaVu Sans")) std::abort();
  for (const QString& key : keys)
    for (const QString& where : {section, other})
      if (reread.ReadString(where, key, QStringLiteral("-")) != original.ReadString(where, key, QStringLiteral("-")))
        std::abort();
  return 0;
}
