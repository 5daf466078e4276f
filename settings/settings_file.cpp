#include "settings/settings_file.h"

#include <QFile>
#include <QFileInfo>

#include "unix/posix.h"

namespace lumetra::settings {
namespace {

// Section and key names are ASCII (the core's table of keys holds them).
std::string Name(const QString& name) { return name.toStdString(); }

QString AsQString(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

TSettingsFile::TSettingsFile(QString path) : path_(std::move(path)) {}

bool TSettingsFile::Exists() const { return QFileInfo(path_).isFile(); }

// The file's text rules are the core's; this class reads and replaces the file.
core::TIniText TSettingsFile::Load() const {
  // Read at start on the interface thread: a FIFO or a device standing under
  // the name is refused at once instead of blocking it.
  const sys::posix::TOpened opened =
      sys::posix::OpenToRead(QFile::encodeName(path_).toStdString(), sys::posix::TOpenFor::RegularOnly);
  if (!opened.outcome) return {};
  QFile file;
  if (!file.open(opened.file.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return {};
  const QByteArray bytes = file.read(MaxBytes);
  return core::TIniText::Parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

const core::TIniText& TSettingsFile::Text() const {
  if (!text_) text_ = Load();
  return *text_;
}

QString TSettingsFile::ReadString(const QString& section, const QString& key, const QString& fallback) const {
  const auto value = Text().Value(Name(section), Name(key));
  return value ? AsQString(*value) : fallback;
}

std::optional<int> TSettingsFile::ParseInteger(const QString& text) {
  return core::ParseIniInteger(textfile::AsView(text));
}

int TSettingsFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
  return Text().ReadInteger(Name(section), Name(key), fallback);
}

textfile::TWriteResult TSettingsFile::WriteValues(const QString& section,
                                                  const std::vector<std::pair<QString, QString>>& values) {
  if (QFileInfo(path_).size() > MaxBytes)
    return {textfile::TStatus::Failed,
            u"Файл настроек %1 слишком большой, он не будет перезаписан."_qs.arg(textfile::Quoted(path_))};
  core::TIniText text = Load();
  for (const auto& [key, value] : values) text.Set(Name(section), Name(key), textfile::AsView(value));
  const std::string bytes = text.Bytes();
  const textfile::TWriteResult written =
      textfile::ReplaceFile(path_, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (written.status == textfile::TStatus::Ok) text_ = std::move(text);
  return written;
}

}  // namespace lumetra::settings
