// Any settings file must parse without a crash; a key written into it must
// read back as written, and writing must change what no other line says. All
// in memory: the file layer (TSettingsFile, textfile's writes) only moves
// these bytes, and is tested apart.
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "settings/settings_file.h"
#include "textfile/textfile.h"

using lumetra::settings::TSettingsText;

namespace {

// The section and key names the bytes seem to hold, wherever they stand
// (a line the parser does not take for a section counts too), so that a line
// whose meaning the writing changes shows up. A few of each keep runs fast.
void GatherNames(QByteArrayView bytes, QStringList& sections, QStringList& keys) {
  constexpr qsizetype Most = 8;
  QString text = lumetra::textfile::DecodeUtf8Else1251(bytes);
  text.replace(u'\r', u'\n');
  for (const QString& line : text.split(u'\n')) {
    const qsizetype open = line.indexOf(u'['), close = line.lastIndexOf(u']');
    if (open >= 0 && close > open && sections.size() < Most) sections << line.mid(open + 1, close - open - 1).trimmed();
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0 && keys.size() < Most) keys << line.left(eq).trimmed();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(data, static_cast<qsizetype>(size));
  const TSettingsText original(bytes);
  const QString section = QStringLiteral("fon1");
  QStringList sections{section, QStringLiteral("fon2")};
  QStringList keys{QStringLiteral("ab1"), QStringLiteral("ab3"), QStringLiteral("kab5")};
  GatherNames(bytes, sections, keys);
  for (const QString& key : keys) original.ReadInteger(section, key, 0);

  TSettingsText written = original;
  written.SetValues(section, {{QStringLiteral("ab6"), QStringLiteral("1")}, {QStringLiteral("kab3"), QStringLiteral("DejaVu Sans")}});
  // What the file would hold, read back as the next start reads it.
  const TSettingsText reread(written.Bytes());
  if (reread.ReadInteger(section, QStringLiteral("AB6"), -1) != 1) std::abort();
  if (reread.ReadString(section, QStringLiteral("kab3"), QString()) != QStringLiteral("DejaVu Sans")) std::abort();
  for (const QString& where : sections)
    for (const QString& key : keys) {
      const bool set = where.compare(section, Qt::CaseInsensitive) == 0 &&
                       (key.compare(u"ab6", Qt::CaseInsensitive) == 0 || key.compare(u"kab3", Qt::CaseInsensitive) == 0);
      if (!set && reread.ReadString(where, key, QStringLiteral("-")) != original.ReadString(where, key, QStringLiteral("-")))
        std::abort();
    }
  return 0;
}
