// The Qt-based text decoding the core's decoding must equal, byte for byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>

namespace lumetra::qt_reference {

using TUnitRoom = std::function<char16_t*(qsizetype units)>;
[[nodiscard]] QString DecodeText(QByteArrayView bytes);
[[nodiscard]] qsizetype DecodeTextInto(QByteArrayView bytes, const TUnitRoom& room);
[[nodiscard]] QString DecodeUtf8Else1251(QByteArrayView bytes);
[[nodiscard]] qint64 CutOffset(QByteArrayView bytes);
[[nodiscard]] std::string DigitsOf(std::string bytes);
[[nodiscard]] QByteArray EncodeText(const QString& text);

}  // namespace lumetra::qt_reference

#include <random>

namespace lumetra::qt_reference {

// Empty when the core reads `bytes` as this reference does (the text, the
// cut offset, the digits, the unmarked reading and the saved bytes); else
// what differs first.
[[nodiscard]] std::string DifferenceFromCore(QByteArrayView bytes);

// Bytes a file could hold, weighted toward what decoding can get wrong:
// byte-order marks, every mix of CR and LF, zeros, valid and cut-short UTF-8,
// overlong forms, surrogates and code points past U+10FFFF in UTF-8, and
// windows-1251 letters.
[[nodiscard]] QByteArray RandomFileBytes(std::mt19937& random);

}  // namespace lumetra::qt_reference
