// The file and settings layer both windows share (core/files.h), on the
// Windows system layer: run under wine, as Lumetra.exe meets its files.
#include "core/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/windows/folder_test.h"
#include "windows/win32.h"

namespace lumetra::core {
namespace {

using namespace std::string_literals;

class WindowsFiles : public test::TFolderTest {
 protected:
  std::u16string Put(const wchar_t* name, const std::string& bytes) const {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    const std::wstring wide = path.wstring();
    return {wide.begin(), wide.end()};
  }
  static std::string Contents(const std::u16string& path) {
    std::ifstream file(SystemPath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }
};

std::string Utf16Le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Notepad's "Unicode" and UTF-8 with a mark go back as they came; a file
// without a mark that is not UTF-8 is in the ANSI code page and stays in it.
TEST_F(WindowsFiles, SettingsGoBackInTheFormTheyCameIn) {
  const struct {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"Notepad's UTF-16LE", Utf16Le(u"; мои\r\n[fon1]\r\nab1=14\r\n"),
       Utf16Le(u"; мои\r\n[fon1]\r\nab1=14\r\nab6=0\r\n")},
      {"UTF-8 with a mark", "\xEF\xBB\xBF[fon1]\r\nab1=14\r\n", "\xEF\xBB\xBF[fon1]\r\nab1=14\r\nab6=0\r\n"},
      {"ANSI", "; \xEC\xEE\xE8\r\n[fon1]\r\nab1=14\r\n", "; \xEC\xEE\xE8\r\n[fon1]\r\nab1=14\r\nab6=0\r\n"},
  };
  for (const auto& c : cases) {
    const std::u16string path = Put(L"Lumetra шрифт.ini", c.before);
    TSettingsFile settings(path);
    EXPECT_TRUE(settings.Exists()) << c.name;
    EXPECT_EQ(settings.ReadInteger(u"ab1", -1), 14) << c.name;
    EXPECT_FALSE(settings.Write({{u"ab6", u"0"}})) << c.name;
    EXPECT_EQ(Contents(path), c.after) << c.name;
  }
}

// What cannot be read as a settings file is read as none and never written.
TEST_F(WindowsFiles, ASettingsFileThatCannotBeReadIsLeftAsItIs) {
  for (const std::string& bytes : {Utf16Le(u"[fon1]\r\nab1=14\r\n") + 'x', std::string(MaxSettingsBytes + 1, ';')}) {
    const std::u16string path = Put(L"Lumetra шрифт.ini", bytes);
    TSettingsFile settings(path);
    EXPECT_FALSE(settings.Exists());
    const auto error = settings.Write({{u"ab6", u"0"}});
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(path), std::u16string::npos);
    EXPECT_TRUE(Contents(path) == bytes);
  }
}

TEST_F(WindowsFiles, HalfAUtf16UnitIsRefusedNamingTheByte) {
  const std::u16string path = Put(L"odd.txt", "\xFF\xFEh\0i"s);
  const TFileText read = TTextFileStore().Read(path);
  EXPECT_FALSE(read.Text);
  EXPECT_NE(read.Error.find(path), std::u16string::npos);
  EXPECT_NE(read.Error.find(u"(байт 4)"), std::u16string::npos);
  EXPECT_EQ(TTextFileStore().Read(Put(L"even.txt", "\xFF\xFEh\0i\0"s)).Text, u"hi");
}

}  // namespace
}  // namespace lumetra::core
