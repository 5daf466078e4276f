// Any bytes must read the same through the core's decoding as through the
// Qt decoding it replaced: the text, the cut offset, the digits, the
// unmarked reading and the saved bytes.
#include <cstdio>
#include <cstdlib>

#include "tests/textfile/qt_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::string difference = lumetra::qt_reference::DifferenceFromCore(bytes);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
