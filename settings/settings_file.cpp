#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace lumetra::settings {
namespace {

bool IsSectionLine(const QString& trimmed) { return trimmed.startsWith(u'[') && trimmed.endsWith(u']'); }

QString SectionName(const QString& trimmed) { return trimmed.mid(1, trimmed.size() - 2).trimmed(); }

// The key of a "key=value" line, or an empty string.
QString KeyOf(const QString& line) {
  const qsizetype eq = line.indexOf(u'=');
  return eq <= 0 ? QString() : line.left(eq).trimmed();
}

QString ValueOf(const QString& line) {
  QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
  if (value.size() >= 2 &&
      ((value.startsWith(u'"') && value.endsWith(u'"')) || (value.startsWith(u'\'') && value.endsWith(u'\''))))
    value = value.mid(1, value.size() - 2);
  return value;
}

}  // namespace

TSettingsText::TSettingsText(QByteArrayView bytes) {
  // UTF-8 as we write it; a file that is not valid UTF-8 is an older one in windows-1251.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
  QString text = textfile::DecodeUtf8Else1251(bytes);
  if (text.contains(u"\r\n"_qs)) lineBreak_ = u"\r\n"_qs;
  text.replace(u"\r\n"_qs, u"\n"_qs);
  lines_ = text.split(u'\n');
  if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
}

std::optional<qsizetype> TSettingsText::FindKey(const QStringList& lines, const QString& section, const QString& key,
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

QString TSettingsText::ReadString(const QString& section, const QString& key, const QString& fallback) const {
  const auto at = FindKey(lines_, section, key, nullptr);
  return at ? ValueOf(lines_[*at]) : fallback;
}

std::optional<int> TSettingsText::ParseInteger(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  if (t.startsWith(u'$') || t.startsWith(u"0x"_qs, Qt::CaseInsensitive)) {
    const QString digits = t.mid(t.startsWith(u'$') ? 1 : 2);
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) return std::nullopt;
    const uint value = digits.toUInt(&ok, 16);
    return ok ? std::optional<int>(static_cast<int>(value)) : std::nullopt;
  }
  const int value = t.toInt(&ok, 10);
  return ok ? std::optional<int>(value) : std::nullopt;
}

int TSettingsText::ReadInteger(const QString& section, const QString& key, int fallback) const {
  return ParseInteger(ReadString(section, key, QString())).value_or(fallback);
}

void TSettingsText::SetValues(const QString& section, const std::vector<std::pair<QString, QString>>& values) {
  for (const auto& [key, value] : values) {
    qsizetype sectionEnd = -1;
    const auto at = FindKey(lines_, section, key, &sectionEnd);
    const QString line = key + u'=' + value;
    if (at) {
      lines_[*at] = line;
    } else if (sectionEnd >= 0) {
      lines_.insert(sectionEnd, line);
    } else {
      lines_ << u'[' + section + u']' << line;
    }
  }
}

QByteArray TSettingsText::Bytes() const {
  QByteArray bytes = (lines_.join(lineBreak_) + lineBreak_).toUtf8();
  // A text that starts with U+FEFF keeps it: the reader takes a first
  // EF BB BF for a byte-order mark, so one goes in front.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.prepend("\xEF\xBB\xBF");
  return bytes;
}

TSettingsFile::TSettingsFile(QString path) : path_(std::move(path)) {}

bool TSettingsFile::Exists() const { return QFileInfo(path_).isFile(); }

TSettingsText TSettingsFile::Load() const {
  // Read at start on the interface thread: a FIFO or a device standing under
  // the name would block it, so only a regular file is read (O_NONBLOCK lets
  // the open of a FIFO return at once).
  const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat info {};
  QFile file;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return {};
  }
  return TSettingsText(file.read(MaxBytes));
}

const TSettingsText& TSettingsFile::Text() const {
  if (!text_) text_ = Load();
  return *text_;
}

QString TSettingsFile::ReadString(const QString& section, const QString& key, const QString& fallback) const {
  return Text().ReadString(section, key, fallback);
}

int TSettingsFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
  return Text().ReadInteger(section, key, fallback);
}

textfile::TWriteResult TSettingsFile::WriteValues(const QString& section,
                                                 const std::vector<std::pair<QString, QString>>& values) {
  if (QFileInfo(path_).size() > MaxBytes)
    return {textfile::TStatus::Failed,
            u"Файл настроек %1 слишком большой, он не будет перезаписан."_qs.arg(textfile::Quoted(path_))};
  TSettingsText text = Load();
  text.SetValues(section, values);
  const textfile::TWriteResult written = textfile::ReplaceFile(path_, text.Bytes());
  if (written.status == textfile::TStatus::Ok) text_ = std::move(text);
  return written;
}

}  // namespace lumetra::settings
