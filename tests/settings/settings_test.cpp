/*
 * Checks, on real files in a temporary folder, how TSettingsFile reads ini text and writes keys
 * back into it. The tests put bytes down through the fixture, open a settings object on the path,
 * and compare the values read, the status and error of a write, or the file's bytes and mode.
 * After a successful write the values are read through a new object, so they come from the file
 * and not from anything the writing object may hold. The file types and modes are set and checked
 * with POSIX calls.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "tests/support/fifo_watch.h"
#include "tests/support/temp_folder.h"

namespace lumetra::settings {
namespace {

// GoogleTest builds a new fixture for each test, so each has a folder of its own and file names
// can repeat between tests.
class Settings : public ::testing::Test {
 protected:
  test::TTempFolder folder;
  QString Path(const QString& name) const { return folder.Path(name); }
  QString Put(const QString& name, const QByteArray& bytes) const { return folder.Put(name, bytes); }
  static QByteArray Contents(const QString& path) { return test::Contents(path); }
  // Uses lstat, so a link is described itself and not its target. The result holds the file type
  // along with the permissions, and comparing it also notices a link replaced by a regular file. A
  // missing name gives 0.
  static mode_t ModeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
  }
};

TEST_F(Settings, ReadsUtf8WithOrWithoutMarkAndWindows1251) {
  // In the third file D8 starts a two-byte UTF-8 sequence, but F0 cannot continue it; the bytes
  // are not UTF-8 and must be read as windows-1251, where D8 is "Ш".
  const struct {
    QByteArray bytes;
    QString face;
  } files[] = {
      {"[fon1]\nab3=Шрифт\n", u"Шрифт"_qs},
      {"\xEF\xBB\xBF[fon1]\r\nab3=Шрифт\r\n", u"Шрифт"_qs},
      {"[fon1]\nab3=\xD8\xF0\xE8\xF4\xF2\n", u"Шрифт"_qs},
  };
  for (const auto& file : files) {
    const TSettingsFile settings(Put(u"s.ini"_qs, file.bytes));
    // The key is asked for as "AB3" while the files say "ab3", so this also checks that case does
    // not matter.
    EXPECT_EQ(settings.ReadString(u"fon1"_qs, u"AB3"_qs, {}), file.face) << file.bytes.toHex().toStdString();
  }
}

// A symbolic link or a read-only file is never written through or changed:
// the write is refused and everything stays as it was.
TEST_F(Settings, WritesOnlyAWritableRegularFile) {
  const QString outside = Put(u"outside.ini"_qs, "[fon1]\r\nab1=1\r\n");
  struct Case {
    const char* name;
    // Called when the case's turn comes: it creates the file and returns the path to write to.
    std::function<QString()> make;
    bool written;
  };
  const Case cases[] = {
      {"missing", [&] { return Path(u"new.ini"_qs); }, true},
      {"regular",
       [&] {
         // Mode 0600 differs from the 0644 a new file gets under the common umask 022, so falling
         // back to that default would show. The comment line and CR LF breaks are looked for again
         // after the loop.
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
         // The target is never created. Following the link on a write would make nowhere.ini,
         // which is checked for after the loop.
         QFile::link(Path(u"nowhere.ini"_qs), Path(u"dangling.ini"_qs));
         return Path(u"dangling.ini"_qs);
       },
       false},
      {"readOnly",
       [&] {
         // Replacing a file by renaming another over it needs permission on the folder only, so
         // mode 0444 would not by itself stop a writer that works that way.
         const QString path = Put(u"readonly.ini"_qs, "[fon1]\nab1=1\n");
         ::chmod(QFile::encodeName(path).constData(), 0444);
         return path;
       },
       false},
  };
  for (const auto& c : cases) {
    const QString path = c.make();
    // Both are taken before the write. For a missing file the mode is 0, and for a dangling link
    // the contents are the unreadable marker before and after.
    const QByteArray before = Contents(path);
    const mode_t mode = ModeOf(path);
    const textfile::TWriteResult result = TSettingsFile(path).WriteValues(u"fon1"_qs, {{u"ab6"_qs, u"0"_qs}});
    EXPECT_EQ(result.status == textfile::TStatus::Ok, c.written) << c.name << ": " << result.error.toStdString();
    if (c.written) {
      EXPECT_EQ(TSettingsFile(path).ReadInteger(u"fon1"_qs, u"ab6"_qs, -1), 0) << c.name;
      // Mode 0 means there was no file before, hence no permissions to keep.
      if (mode) {
        EXPECT_EQ(ModeOf(path), mode) << c.name << ": permissions kept";
      }
      continue;
    }
    EXPECT_TRUE(result.error.contains(QFileInfo(path).fileName())) << c.name << ": " << result.error.toStdString();
    EXPECT_EQ(ModeOf(path), mode) << c.name;
    EXPECT_EQ(Contents(path), before) << c.name;
  }
  EXPECT_EQ(Contents(outside), QByteArray("[fon1]\r\nab1=1\r\n"));
  EXPECT_FALSE(QFile::exists(Path(u"nowhere.ini"_qs)));
  EXPECT_TRUE(Contents(Path(u"regular.ini"_qs)).startsWith("; mine\r\n[fon1]\r\n"));
  // No temporary file is left beside them.
  const QStringList left = QDir(folder.FolderPath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  // The names made by the cases all end in ".ini", so another ending means a leftover. The Hidden
  // filter brings in names starting with a dot, and System brings in broken links.
  for (const QString& name : left) EXPECT_TRUE(name.endsWith(u".ini"_qs)) << name.toStdString();
}

// A FIFO under the settings file's name is read by the window at start and
// before every write: it is neither waited on, nor read, nor replaced.
TEST_F(Settings, AFifoIsNeitherReadNorWritten) {
  const QString path = Path(u"fifo.ini"_qs);
  // Declared before the settings object because its constructor creates the FIFO; it is also
  // destroyed after it.
  const test::TFifoWatch fifo(path);
  TSettingsFile settings(path);
  EXPECT_FALSE(settings.Exists());
  EXPECT_EQ(settings.ReadInteger(u"fon1"_qs, u"ab6"_qs, -1), -1);
  const textfile::TWriteResult result = settings.WriteValues(u"fon1"_qs, {{u"ab6"_qs, u"0"_qs}});
  EXPECT_EQ(result.status, textfile::TStatus::Failed);
  EXPECT_TRUE(result.error.contains(u"fifo.ini"_qs)) << result.error.toStdString();
  // Asked after the existence check, the read and the write, so a wait in one of them that
  // outlasts the limit is noticed here.
  EXPECT_FALSE(fifo.Released()) << "waited on the FIFO";
  EXPECT_TRUE(fifo.StillAFifo());
}

// Writing a key keeps what every other line says when it is read back: a
// text starting with U+FEFF (after its byte-order mark) must not lose it
// and turn a line that was no section into one.
TEST_F(Settings, WritingAKeyChangesNoOtherKey) {
  // In the first file the second mark is content, so its line is not the section "[fon1]" and ab1
  // reads as "-"; were that mark lost in writing, ab1 would read 5. The second has a section after
  // the one written to and no final break. The third is windows-1251, and its text must read the
  // same after the write.
  const QByteArray files[] = {
      "\xEF\xBB\xBF\xEF\xBB\xBF[fon1]\nab1=5\n",
      "; mine\r\n[fon1]\r\nab1=5\r\n[fon2]\r\nab1=7",
      "[fon1]\nab1=\xD8\xF0\n",
  };
  for (const QByteArray& bytes : files) {
    const QString path = Put(u"s.ini"_qs, bytes);
    // The value before the write is the expectation, with "-" for a missing key, so a key that
    // appears is caught as well as one that vanishes.
    const QString before = TSettingsFile(path).ReadString(u"fon1"_qs, u"ab1"_qs, u"-"_qs);
    const QString other = TSettingsFile(path).ReadString(u"fon2"_qs, u"ab1"_qs, u"-"_qs);
    ASSERT_EQ(TSettingsFile(path).WriteValues(u"fon1"_qs, {{u"ab6"_qs, u"1"_qs}}).status, textfile::TStatus::Ok);
    const TSettingsFile after(path);
    EXPECT_EQ(after.ReadString(u"fon1"_qs, u"ab1"_qs, u"-"_qs), before) << bytes.toHex().toStdString();
    EXPECT_EQ(after.ReadString(u"fon2"_qs, u"ab1"_qs, u"-"_qs), other) << bytes.toHex().toStdString();
    EXPECT_EQ(after.ReadInteger(u"fon1"_qs, u"ab6"_qs, -1), 1) << bytes.toHex().toStdString();
    // The next round then creates the file anew instead of truncating the one this write left.
    QFile::remove(path);
  }
}

}  // namespace
}  // namespace lumetra::settings
