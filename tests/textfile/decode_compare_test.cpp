// The core's decoding against the Qt decoding it replaced: every file must
// read as it did. LUMETRA_DECODE_RUNS raises the number of random files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/textfile/qt_reference.h"

namespace lumetra::qt_reference {
namespace {

TEST(CoreDecoding, EqualsTheQtDecodingOnEveryFileOfUpToTwoBytes) {
  std::string first;
  for (int size = 0; size <= 2 && first.empty(); ++size)
    for (int n = 0; n < 1 << (8 * size) && first.empty(); ++n) {
      QByteArray bytes;
      for (int i = 0; i < size; ++i) bytes.append(static_cast<char>(n >> (8 * i)));
      if (const std::string difference = DifferenceFromCore(bytes); !difference.empty())
        first = bytes.toHex(' ').toStdString() + ": " + difference;
    }
  EXPECT_EQ(first, "");
}

TEST(CoreDecoding, EqualsTheQtDecodingOnRandomFiles) {
  const char* runs = std::getenv("LUMETRA_DECODE_RUNS");
  const long count = runs ? std::atol(runs) : 100'000;
  std::mt19937 random(19);
  for (long i = 0; i < count; ++i) {
    const QByteArray bytes = RandomFileBytes(random);
    const std::string difference = DifferenceFromCore(bytes);
    ASSERT_EQ(difference, "") << "file " << i << ": " << bytes.toHex(' ').toStdString();
  }
}

}  // namespace
}  // namespace lumetra::qt_reference
