// The Qt edge of the core's decoding: QString and QByteArray in, the same
// rules out, so the window and lumetra-cli read files as the web page does.
#include "core/text_codec.h"
#include "textfile/secrets.h"
#include "textfile/textfile.h"

namespace lumetra::textfile {
namespace {

std::string_view View(QByteArrayView bytes) { return {bytes.data(), static_cast<std::size_t>(bytes.size())}; }

}  // namespace

QString DecodeUtf8Else1251(QByteArrayView bytes) {
  std::u16string text = core::DecodeUtf8ElseLegacy(View(bytes));
  // Not QString::fromUtf16, which would take a leading U+FEFF for a mark and drop it.
  QString result(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
  Wipe(text);
  return result;
}

qint64 CutOffset(QByteArrayView bytes) { return core::CutOffset(View(bytes)); }

qsizetype DecodeTextInto(QByteArrayView bytes, const TUnitRoom& room) {
  return static_cast<qsizetype>(
      core::DecodeTextInto(View(bytes), [&room](std::size_t units) { return room(static_cast<qsizetype>(units)); }));
}

QString DecodeText(QByteArrayView bytes) {
  QString text;
  const qsizetype size = DecodeTextInto(bytes, [&text](qsizetype units) {
    text = QString(units, Qt::Uninitialized);
    return reinterpret_cast<char16_t*>(text.data());
  });
  text.truncate(size);
  return text;
}

std::string DigitsOf(std::string bytes) { return core::DigitsOf(std::move(bytes)); }

bool MayHoldLetters(const char* bytes, std::size_t size) { return core::MayHoldLetters(bytes, size); }

std::size_t GatherDigits(char* bytes, std::size_t size) { return core::GatherDigits(bytes, size); }

QByteArray EncodeText(const QString& text) {
  // Written straight into the QByteArray: a long text is not copied twice.
  QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
  core::EncodeTextInto(AsView(text), bytes.data());
  return bytes;
}

}  // namespace lumetra::textfile
