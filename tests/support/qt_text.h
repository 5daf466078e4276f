// The program's file format in Qt's types, for tests and benchmarks that
// build their files and fields as QStrings: the encoding is the core's.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string_view>

#include "core/file_messages.h"
#include "core/text_codec.h"

namespace lumetra::test {

// A QString's code units as the engine takes them, without copying.
inline std::u16string_view AsView(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline QString FromU16(std::u16string_view text) {
  // Not QString::fromUtf16, which would take a leading U+FEFF for a mark and drop it.
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// FF FE, then the UTF-16LE units: a saved file's bytes.
inline QByteArray EncodeText(const QString& text) {
  QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
  core::EncodeTextInto(AsView(text), bytes.data());
  return bytes;
}

inline QString DecodeText(QByteArrayView bytes) {
  return FromU16(core::DecodeText(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size()))));
}

inline QString ExistsMessage() { return FromU16(core::ExistsMessage()); }

}  // namespace lumetra::test
