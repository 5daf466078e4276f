// The file sentences are the core's (core/file_messages.h), shared with
// lumetra-cli and the Windows window; here they only cross into Qt's types.
#include <QDir>

#include "core/file_messages.h"
#include "textfile/textfile.h"

namespace lumetra::textfile {

QString FromCore(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string ToCore(const QString& text) { return std::u16string(AsView(text)); }

QString ExistsMessage() { return FromCore(core::ExistsMessage()); }

QString Quoted(const QString& path) { return FromCore(core::Quoted(AsView(QDir::toNativeSeparators(path)))); }

QString ReasonOf(int error) { return FromCore(core::ReasonSentence(error)); }

}  // namespace lumetra::textfile
