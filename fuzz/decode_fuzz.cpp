// Any bytes must decode to a field text: no U+0000, every line break CR LF;
// and the digits read straight from the bytes must be the decoded text's.
#include <cstdlib>

#include "textfile/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString text = lumetra::textfile::DecodeText(bytes);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\0') std::abort();
    if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) std::abort();
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) std::abort();
  }
  if (lumetra::textfile::DecodeText(lumetra::textfile::EncodeText(text)) != text) std::abort();
  std::string digits;
  for (QChar c : text)
    if (c >= u'1' && c <= u'9') digits.push_back(static_cast<char>(c.unicode()));
  if (lumetra::textfile::DigitsOf(bytes.toStdString()) != digits) std::abort();
  return 0;
}
