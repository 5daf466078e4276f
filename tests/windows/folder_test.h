// A test fixture with a folder of its own in the temporary folder, removed
// with everything left in it, read-only files included.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "windows/win32.h"

namespace lumetra::test {

class TFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, base), 0u);
    folder_ = std::filesystem::path(base) / (L"lumetra-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                             std::to_wstring(GetTickCount64()));
    std::filesystem::remove_all(folder_);
    ASSERT_TRUE(std::filesystem::create_directories(folder_));
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_, ignored))
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(folder_, ignored);
  }

  std::filesystem::path folder_;
};

}  // namespace lumetra::test
