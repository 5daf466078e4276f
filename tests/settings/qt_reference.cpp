// The settings file's text rules as they were written on QString before the
// core had its own (core/settings_ini.cpp), in memory: kept, unchanged, as
// the reference the core is compared with.
#include "tests/settings/qt_reference.h"

#include "core/text_codec.h"

namespace lumetra::qt_settings_reference {
namespace {

// Turns a settings file's bytes into lines, looks keys up in them and writes changed values back
// as UTF-8. Load comes first, and the line break it records is the one WriteValues joins with.
// ReadString and WriteValues both find their line through FindKey, so they agree on which
// duplicate counts. No state is kept between calls, and WriteValues edits its own copy of the
// lines.
bool IsSectionLine(const QString& trimmed) { return trimmed.startsWith(u'[') && trimmed.endsWith(u']'); }

QString SectionName(const QString& trimmed) { return trimmed.mid(1, trimmed.size() - 2).trimmed(); }

QString KeyOf(const QString& line) {
  const qsizetype eq = line.indexOf(u'=');
  // Covers a line without '=' and one that starts with it: "=5" has an empty key.
  return eq <= 0 ? QString() : line.left(eq).trimmed();
}

QString ValueOf(const QString& line) {
  QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
  // Without the length check a lone quote would be both opening and closing and read as empty. One
  // matching pair is removed, and spaces inside it stay.
  if (value.size() >= 2 &&
      ((value.startsWith(u'"') && value.endsWith(u'"')) || (value.startsWith(u'\'') && value.endsWith(u'\''))))
    value = value.mid(1, value.size() - 2);
  return value;
}

// The first match wins, even when the section's header appears more than once. The scan still runs
// to the last line, because sectionEnd has to end up after the last non-blank line of the last
// such section, or at -1 if there is none. For "[fon1]", "ab1=1", "", "[other]" it is 2, so a new
// key goes above the blank line.
std::optional<qsizetype> FindKey(const QStringList& lines, const QString& section, const QString& key,
                                 qsizetype* sectionEnd) {
  bool inSection = false;
  std::optional<qsizetype> found;
  if (sectionEnd) *sectionEnd = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString trimmed = lines[i].trimmed();
    if (IsSectionLine(trimmed)) {
      inSection = SectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0;
      if (inSection && sectionEnd) *sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (!trimmed.isEmpty() && sectionEnd) *sectionEnd = i + 1;
    if (!found && KeyOf(trimmed).compare(key, Qt::CaseInsensitive) == 0) found = i;
  }
  return found;
}

}  // namespace

TLines Load(QByteArray bytes) {
  TLines loaded;
  // Left in place, the mark would join the first line and keep "[fon1]" from being seen as a
  // section.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  const std::u16string decoded =
      core::DecodeUtf8ElseLegacy(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  QString text(reinterpret_cast<const QChar*>(decoded.data()), static_cast<qsizetype>(decoded.size()));
  // One CR LF anywhere decides for the whole file, so mixed breaks are all written back as CR LF.
  if (text.contains(u"\r\n"_qs)) loaded.lineBreak = u"\r\n"_qs;
  text.replace(u"\r\n"_qs, u"\n"_qs);
  loaded.lines = text.split(u'\n');
  // WriteValues ends the text with a break of its own; keeping this empty piece would add a blank
  // line on each write.
  if (!loaded.lines.isEmpty() && loaded.lines.last().isEmpty()) loaded.lines.removeLast();
  return loaded;
}

QString ReadString(const TLines& loaded, const QString& section, const QString& key, const QString& fallback) {
  const auto at = FindKey(loaded.lines, section, key, nullptr);
  return at ? ValueOf(loaded.lines[*at]) : fallback;
}

std::optional<int> ParseInteger(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  if (t.startsWith(u'$') || t.startsWith(u"0x"_qs, Qt::CaseInsensitive)) {
    const QString digits = t.mid(t.startsWith(u'$') ? 1 : 2);
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) return std::nullopt;
    // Read as unsigned, so all 32 bits are usable: "$FFFFFFFF" gives -1, while decimal 4294967295
    // overflows int and gives no number.
    const uint value = digits.toUInt(&ok, 16);
    return ok ? std::optional<int>(static_cast<int>(value)) : std::nullopt;
  }
  const int value = t.toInt(&ok, 10);
  return ok ? std::optional<int>(value) : std::nullopt;
}

QByteArray WriteValues(TLines loaded, const QString& section, const std::vector<std::pair<QString, QString>>& values) {
  QStringList& lines = loaded.lines;
  for (const auto& [key, value] : values) {
    qsizetype sectionEnd = -1;
    // Searched again for each value, since an earlier insert shifts the lines or adds the section:
    // two new keys share one new header.
    const auto at = FindKey(lines, section, key, &sectionEnd);
    const QString line = key + u'=' + value;
    if (at) {
      // The whole line is replaced, so "AB1 = $FF" set to 5 under the key ab1 becomes "ab1=5".
      lines[*at] = line;
    } else if (sectionEnd >= 0) {
      lines.insert(sectionEnd, line);
    } else {
      lines << u'[' + section + u']' << line;
    }
  }
  QByteArray bytes = (lines.join(loaded.lineBreak) + loaded.lineBreak).toUtf8();
  // The one fault found since: a text starting with U+FEFF lost it, since the
  // reader takes a first EF BB BF for a byte-order mark.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.prepend("\xEF\xBB\xBF");
  return bytes;
}

}  // namespace lumetra::qt_settings_reference
