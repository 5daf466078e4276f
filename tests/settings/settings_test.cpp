// The settings file on disk as both windows keep it (core/files.h).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "core/files.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/qt_text.h"
#include "tests/support/temp_folder.h"

namespace lumetra::core {
namespace {

using test::FromU16;

class Settings : public ::testing::Test {
 protected:
  test::TTempFolder folder;
  QString Path(const QString& name) const { return folder.Path(name); }
  QString Put(const QString& name, const QByteArray& bytes) const { return folder.Put(name, bytes); }
  static QByteArray Contents(const QString& path) { return test::Contents(path); }
  static mode_t ModeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
  }
  static TSettingsFile Open(const QString& path) { return TSettingsFile(path.toStdU16String()); }
  static std::optional<std::u16string> WriteAb6(const QString& path, std::u16string value = u"0") {
    return Open(path).Write({{u"ab6", std::move(value)}});
  }
};

QByteArray Utf16Le(const QString& text) { return test::EncodeText(text); }

TEST_F(Settings, ReadsUtf8WithOrWithoutMarkUtf16AndWindows1251) {
  const QByteArray files[] = {
      "[fon1]\nab3=Шрифт\n",
      "\xEF\xBB\xBF[fon1]\r\nab3=Шрифт\r\n",
      "[fon1]\nab3=\xD8\xF0\xE8\xF4\xF2\n",
      Utf16Le(u"[fon1]\r\nab3=Шрифт\r\n"_qs),
  };
  for (const auto& bytes : files) {
    const TSettingsFile settings = Open(Put(u"s.ini"_qs, bytes));
    EXPECT_TRUE(settings.Exists());
    EXPECT_EQ(FromU16(settings.ReadString(u"AB3")), u"Шрифт"_qs) << bytes.toHex().toStdString();
  }
}

// A symbolic link or a read-only file is never written through or changed:
// the write is refused and everything stays as it was.
TEST_F(Settings, WritesOnlyAWritableRegularFile) {
  const QString outside = Put(u"outside.ini"_qs, "[fon1]\r\nab1=1\r\n");
  struct Case {
    const char* name;
    std::function<QString()> make;
    bool written;
  };
  const Case cases[] = {
      {"missing", [&] { return Path(u"new.ini"_qs); }, true},
      {"regular",
       [&] {
         const QString path = Put(u"regular.ini"_qs, "; mine\r\n[fon1]\r\nab1=1\r\n");
         ::chmod(QFile::encodeName(path).constData(), 0600);
         return path;
       },
       true},
      {"symlink",
       [&] {
         QFile::link(outside, Path(u"link.ini"_qs));
         return Path(u"link.ini"_qs);
       },
       false},
      {"danglingSymlink",
       [&] {
         QFile::link(Path(u"nowhere.ini"_qs), Path(u"dangling.ini"_qs));
         return Path(u"dangling.ini"_qs);
       },
       false},
      {"readOnly",
       [&] {
         const QString path = Put(u"readonly.ini"_qs, "[fon1]\nab1=1\n");
         ::chmod(QFile::encodeName(path).constData(), 0444);
         return path;
       },
       false},
  };
  for (const auto& c : cases) {
    const QString path = c.make();
    const QByteArray before = Contents(path);
    const mode_t mode = ModeOf(path);
    const std::optional<std::u16string> error = WriteAb6(path);
    EXPECT_EQ(!error, c.written) << c.name << ": " << FromU16(error.value_or(u"")).toStdString();
    if (c.written) {
      EXPECT_EQ(Open(path).ReadInteger(u"ab6", -1), 0) << c.name;
      if (mode) {
        EXPECT_EQ(ModeOf(path), mode) << c.name << ": permissions kept";
      }
      continue;
    }
    EXPECT_TRUE(FromU16(*error).contains(QFileInfo(path).fileName())) << c.name << ": " << FromU16(*error).toStdString();
    EXPECT_EQ(ModeOf(path), mode) << c.name;
    EXPECT_EQ(Contents(path), before) << c.name;
  }
  EXPECT_EQ(Contents(outside), QByteArray("[fon1]\r\nab1=1\r\n"));
  EXPECT_FALSE(QFile::exists(Path(u"nowhere.ini"_qs)));
  EXPECT_TRUE(Contents(Path(u"regular.ini"_qs)).startsWith("; mine\r\n[fon1]\r\n"));
  // No temporary file is left beside them.
  const QStringList left = QDir(folder.FolderPath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : left) EXPECT_TRUE(name.endsWith(u".ini"_qs)) << name.toStdString();
}

// A FIFO under the settings file's name is read by the window at start and
// before every write: it is neither waited on, nor read, nor replaced.
TEST_F(Settings, AFifoIsNeitherReadNorWritten) {
  const QString path = Path(u"fifo.ini"_qs);
  const test::TFifoWatch fifo(path);
  TSettingsFile settings = Open(path);
  EXPECT_FALSE(settings.Exists());
  EXPECT_EQ(settings.ReadInteger(u"ab6", -1), -1);
  const std::optional<std::u16string> error = settings.Write({{u"ab6", u"0"}});
  ASSERT_TRUE(error);
  EXPECT_TRUE(FromU16(*error).contains(u"fifo.ini"_qs)) << FromU16(*error).toStdString();
  EXPECT_FALSE(fifo.Released()) << "waited on the FIFO";
  EXPECT_TRUE(fifo.StillAFifo());
}

// Writing a key keeps what every other line says when it is read back: a
// text starting with U+FEFF (after its byte-order mark) must not lose it
// and turn a line that was no section into one.
TEST_F(Settings, WritingAKeyChangesNoOtherKey) {
  const QByteArray files[] = {
      "\xEF\xBB\xBF\xEF\xBB\xBF[fon1]\nab1=5\n",
      "; mine\r\n[fon1]\r\nab1=5\r\n[fon2]\r\nab1=7",
      "[fon1]\nab1=\xD8\xF0\n",
      Utf16Le(u"[fon1]\r\nab1=5\r\n"_qs),
  };
  for (const QByteArray& bytes : files) {
    const QString path = Put(u"s.ini"_qs, bytes);
    const std::u16string before = Open(path).ReadString(u"ab1");
    ASSERT_FALSE(WriteAb6(path, u"1")) << bytes.toHex().toStdString();
    const TSettingsFile after = Open(path);
    EXPECT_EQ(after.ReadString(u"ab1"), before) << bytes.toHex().toStdString();
    EXPECT_EQ(after.ReadInteger(u"ab6", -1), 1) << bytes.toHex().toStdString();
    EXPECT_TRUE(TIniText::Parse(test::Contents(path).toStdString()).Value("fon2", "ab1") ==
                TIniText::Parse(bytes.toStdString()).Value("fon2", "ab1"))
        << bytes.toHex().toStdString();
    QFile::remove(path);
  }
}

// Notepad's "Unicode" (UTF-16LE with a mark and CR LF), UTF-8 with a mark
// and an older windows-1251 file: a choice writes the key into the file in
// the file's own encoding, mark and line breaks.
TEST_F(Settings, AChoiceWritesTheFileBackInItsOwnForm) {
  const struct {
    const char* name;
    QByteArray before;
    std::u16string face;
    QByteArray after;
  } cases[] = {
      {"Notepad's UTF-16LE", Utf16Le(u"[fon1]\r\nab1=14\r\nab3=Arial\r\n"_qs), u"Шрифт",
       Utf16Le(u"[fon1]\r\nab1=14\r\nab3=Шрифт\r\nab6=0\r\n"_qs)},
      {"UTF-8 with a mark", "\xEF\xBB\xBF[fon1]\r\nab1=14\r\n", u"Шрифт",
       "\xEF\xBB\xBF[fon1]\r\nab1=14\r\nab3=Шрифт\r\nab6=0\r\n"},
      {"windows-1251", "; \xEC\xEE\xE9\n[fon1]\n", u"Шрифт", "; \xEC\xEE\xE9\n[fon1]\nab3=\xD8\xF0\xE8\xF4\xF2\nab6=0\n"},
  };
  for (const auto& c : cases) {
    const QString path = Put(u"Lumetra шрифт.ini"_qs, c.before);
    const std::optional<std::u16string> error = Open(path).Write({{u"ab3", c.face}, {u"ab6", u"0"}});
    EXPECT_FALSE(error) << c.name << ": " << FromU16(error.value_or(u"")).toStdString();
    EXPECT_EQ(Contents(path).toHex(' ').toStdString(), c.after.toHex(' ').toStdString()) << c.name;
    EXPECT_EQ(Open(path).ReadString(u"ab3"), c.face) << c.name;
  }
}

// What cannot be read as a settings file is read as no file (the designed
// look), and every choice answers with a sentence naming it while the file
// stays byte for byte as it was.
TEST_F(Settings, AFileThatCannotBeReadIsLeftAsItIsAndNamed) {
  const QByteArray big(MaxSettingsBytes + 1, ';');
  const struct {
    const char* name;
    QByteArray bytes;
    const char* says;
    bool locked;
  } cases[] = {
      {"UTF-16 with an odd number of bytes", Utf16Le(u"[fon1]\r\nab1=14\r\n"_qs) + 'x', "UTF-16", false},
      {"bytes after a UTF-8 mark that are not UTF-8", "\xEF\xBB\xBF[fon1]\nab3=\xD8\n", "UTF-8", false},
      {"larger than the limit", big, "слишком большой", false},
      {"no permission to read", "[fon1]\nab1=14\n", "нет доступа", true},
  };
  for (const auto& c : cases) {
    const QString path = Put(u"Lumetra шрифт.ini"_qs, c.bytes);
    if (c.locked) {
      if (::geteuid() == 0) continue;  // root reads regardless of permissions
      ::chmod(QFile::encodeName(path).constData(), 0200);
    }
    TSettingsFile settings = Open(path);
    EXPECT_FALSE(settings.Exists()) << c.name;
    EXPECT_EQ(settings.ReadInteger(u"ab1", -1), -1) << c.name;
    const std::optional<std::u16string> error = settings.Write({{u"ab6", u"0"}});
    ASSERT_TRUE(error) << c.name;
    const QString said = FromU16(*error);
    EXPECT_TRUE(said.contains(u"«"_qs + path + u"»"_qs)) << c.name << ": " << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << c.name << ": " << said.toStdString();
    ::chmod(QFile::encodeName(path).constData(), 0600);
    EXPECT_TRUE(Contents(path) == c.bytes) << c.name;
    QFile::remove(path);
  }
}

// A value the file's encoding cannot hold is not written in another one.
TEST_F(Settings, AValueTheFilesEncodingLacksLeavesTheFile) {
  const QByteArray before = "[fon1]\nab3=\xD8\xF0\n";
  const QString path = Put(u"Lumetra шрифт.ini"_qs, before);
  const std::optional<std::u16string> error = Open(path).Write({{u"ab3", u"宋体"}});
  ASSERT_TRUE(error);
  EXPECT_TRUE(FromU16(*error).contains(path)) << FromU16(*error).toStdString();
  EXPECT_EQ(Contents(path), before);
}

}  // namespace
}  // namespace lumetra::core
