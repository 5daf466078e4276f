// Text and code files on disk as both windows read and write them
// (core/files.h), on the system layer's writes (unix/).
#include "core/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>

#include "core/file_messages.h"
#include "tests/support/qt_text.h"
#include "tests/support/temp_folder.h"
#include "unix/posix.h"

namespace lumetra::core {
namespace {

using test::DecodeText;
using test::EncodeText;
using test::FromU16;

// Exists is kept apart from Failed so a test can tell a refusal to overwrite from a write that
// went wrong.
enum class TStatus { Ok, Exists, Failed };
// Starts as Failed, so a result nobody filled in cannot pass for a success.
struct TResult {
  TStatus status = TStatus::Failed;
  QString error;
};

// The sentence for the user is built only for a real failure; success and Exists come back with an
// empty error.
TResult Said(const std::u16string& path, const sys::TFileOutcome& outcome) {
  if (outcome) return {TStatus::Ok, {}};
  if (outcome.error == sys::TFileError::Exists) return {TStatus::Exists, {}};
  return {TStatus::Failed, FromU16(WriteFailure(path, outcome))};
}
// The writer holds the array by reference and must not outlive it. The callers below build it
// inside the very call that uses it. All the bytes go to the sink in one piece, and the sink's
// answer is the writer's own.
sys::TContentWriter AllOf(const QByteArray& bytes) {
  return [&bytes](const sys::TSink& sink) { return sink(bytes.constData(), static_cast<std::size_t>(bytes.size())); };
}
// Raw bytes with no mark or encoding added, unlike WriteNewTextFile, so the size on disk equals
// the size of the array.
TResult WriteNewFile(const QString& path, const QByteArray& bytes) {
  return Said(path.toStdU16String(), sys::WriteNewFile(SystemPath(path.toStdU16String()), AllOf(bytes)));
}
TResult ReplaceFile(const QString& path, const QByteArray& bytes) {
  return Said(path.toStdU16String(), sys::ReplaceFile(SystemPath(path.toStdU16String()), AllOf(bytes)));
}
// Saving as the windows save: a new file in the program's format.
TResult WriteNewTextFile(const QString& path, const QString& text) {
  // Exists is taken out first, because the line after it turns every status other than Written
  // into Failed.
  const TSaveResult saved = TTextFileStore().WriteNew(path.toStdU16String(), test::AsView(text));
  if (saved.Status == TSaveStatus::Exists) return {TStatus::Exists, {}};
  return {saved.Status == TSaveStatus::Written ? TStatus::Ok : TStatus::Failed, FromU16(saved.Error)};
}
struct TRead {
  TStatus status = TStatus::Failed;
  QString text, error;
};
TRead ReadTextFile(const QString& path) {
  // Success is judged by whether Text is there, not by its length, so an empty text still counts
  // as read.
  const TFileText read = TTextFileStore().Read(path.toStdU16String());
  if (!read.Text) return {TStatus::Failed, {}, FromU16(read.Error)};
  return {TStatus::Ok, FromU16(*read.Text), {}};
}
QString ReasonOf(int error) { return FromU16(ReasonSentence(error)); }
// The core:: prefix is needed: without it the wrapper's own name would hide the function under
// test. toStdString copies by size, so zero bytes inside the array get through.
std::string DigitsOf(const QByteArray& bytes) { return core::DigitsOf(bytes.toStdString()); }
// The view is given its length, since a view made from the bare pointer would end at the first
// zero, the very byte being looked for.
qint64 CutOffset(const QByteArray& bytes) {
  return core::CutOffset(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QByteArray Bytes(const char* data, std::size_t size) { return QByteArray(data, static_cast<qsizetype>(size)); }
// N counts the zero the compiler puts after a literal, so N - 1 drops that one and keeps zeros
// written inside the text: "\0a" gives two bytes.
template <std::size_t N>
QByteArray Bytes(const char (&data)[N]) {
  return Bytes(data, N - 1);
}

// The name ends up in the test's name, so it must be unique in the list and hold only letters,
// digits and underscores.
struct TDecodeCase {
  const char* name;
  QByteArray bytes;
  QString expected;
};

// GoogleTest finds this by its name and prints the case's short name in messages instead of a dump
// of the whole struct.
void PrintTo(const TDecodeCase& c, std::ostream* os) { *os << c.name; }

class Decode : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(Decode, GivesTheFieldText) { EXPECT_EQ(DecodeText(GetParam().bytes), GetParam().expected); }

TEST(DigitsOf, EqualsTheDigitsOfTheDecodedText) {
  // The second file has the digits 9 and 1 as the bytes 39 31 right after a letter, so its answer
  // is 1291. In the fifth, the low byte of 0x0431 equals the character 1, and a scan that took
  // bytes for characters would give 112 instead of 12.
  const QByteArray files[] = {
      Bytes("\r\n1234 5678\r\n"),
      Bytes("\xCF\xF0\xE8 12 \xE2\x39\x31"),  // windows-1251 around digits
      Bytes("\xD0\x96 34 \xE2\x84\x96 5"),    // UTF-8
      Bytes("12\0"
            "34",
            5),  // cut at NUL
      Bytes("\xFF\xFE"
            "1\0"
            "\x31\x04"
            "2\0",
            8),  // UTF-16: 0x0431 is no digit
      Bytes("\xFE\xFF"
            "\x00\x37\x04\x31",
            6),
  };
  for (const QByteArray& bytes : files) {
    // The expected digits are found the long way, by decoding the whole file and keeping 1 to 9.
    // Zero does not count as a digit here.
    std::string expected;
    for (QChar c : DecodeText(bytes))
      if (c >= u'1' && c <= u'9') expected.push_back(static_cast<char>(c.unicode()));
    EXPECT_EQ(DigitsOf(bytes), expected) << bytes.toHex().toStdString();
  }
  // One answer is written out, because the loop above would also pass if decoding and digit search
  // were wrong in the same way.
  EXPECT_EQ(DigitsOf(Bytes("\xFF\xFE"
                           "1\0"
                           "\x31\x04"
                           "2\0",
                           8)),
            "12");
  // Long runs of digits, broken by other bytes at every offset of a 16-byte block.
  std::string digitRun, expectedRun;
  // Every 23rd character, from the first on, is a space, and the others cycle through 1 to 9:
  // index 1 gives 2, index 8 gives 9, index 9 gives 1. Of the 200 characters 9 are spaces, which
  // leaves 191 digits to find in order.
  for (int i = 0; i < 200; ++i) {
    const char c = i % 23 == 0 ? ' ' : static_cast<char>('1' + i % 9);
    digitRun += c;
    if (c != ' ') expectedRun += c;
  }
  EXPECT_EQ(core::DigitsOf(digitRun), expectedRun);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, Decode,
    ::testing::Values(
        TDecodeCase{"utf16le", Bytes("\xFF\xFE" "A\0\x16\x04", 6), u"AЖ"_qs},
        TDecodeCase{"utf16be", Bytes("\xFE\xFF" "\0A\x04\x16", 6), u"AЖ"_qs},
        TDecodeCase{"utf8Marked", Bytes("\xEF\xBB\xBF" "Привет"), u"Привет"_qs},
        TDecodeCase{"utf8Unmarked", Bytes("Привет, world"), u"Привет, world"_qs},
        TDecodeCase{"windows1251", Bytes("\xCF\xF0\xE8\xE2\xE5\xF2"), u"Привет"_qs},
        TDecodeCase{"lf", Bytes("a\nb\n"), u"a\r\nb\r\n"_qs},
        TDecodeCase{"cr", Bytes("a\rb"), u"a\r\nb"_qs},
        TDecodeCase{"crlfStays", Bytes("a\r\nb"), u"a\r\nb"_qs},
        TDecodeCase{"lfcrIsTwo", Bytes("a\n\rb"), u"a\r\n\r\nb"_qs},
        TDecodeCase{"crcrlf", Bytes("\r\r\n"), u"\r\n\r\n"_qs},
        TDecodeCase{"utf16Breaks", Bytes("\xFF\xFE" "a\0\n\0b\0", 8), u"a\r\nb"_qs},
        TDecodeCase{"utf16BeLoneCr", Bytes("\xFE\xFF" "\0a\0\r\0\r\0\n", 10), u"a\r\n\r\n"_qs},
        TDecodeCase{"utf16UnitWithCrByteIsNoBreak", Bytes("\xFF\xFE" "\0\x0D" "\x0A\x0D", 6), u"\u0D00\u0D0A"_qs},
        TDecodeCase{"windows1251Breaks", Bytes("\xCF\n\xF0\r"), u"П\r\nр\r\n"_qs},
        TDecodeCase{"breaksAfterTheCutAreNotKept", Bytes("a\nb\0c\n\nd", 8), u"a\r\nb"_qs},
        TDecodeCase{"cutAtNul", Bytes("ab\0cd", 5), u"ab"_qs},
        TDecodeCase{"cutAtUtf16Nul", Bytes("\xFF\xFE" "a\0\0\0b\0", 8), u"a"_qs},
        TDecodeCase{"empty", QByteArray(), QString()},
        TDecodeCase{"markOnly", Bytes("\xFF\xFE"), QString()},
        TDecodeCase{"oddTrailingByteDropped", Bytes("\xFF\xFE" "A\0B", 5), u"A"_qs},
        TDecodeCase{"loneSurrogateKept", Bytes("\xFF\xFE" "\x00\xD8" "A\0", 6), QString(QChar(0xD800)) + u"A"_qs},
        TDecodeCase{"secondMarkIsContent", Bytes("\xFF\xFE" "\xFF\xFE" "A\0", 6), u"\uFEFFA"_qs},
        TDecodeCase{"badUtf8AfterMark", Bytes("\xEF\xBB\xBF" "a\xFF"), u"a\uFFFD"_qs}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(CutOffset, FindsTheZeroThatCutsTextOff) {
  const struct {
    QByteArray bytes;
    // Counted in bytes from the start of the file, mark included, with -1 for no cut. For the
    // marked UTF-8 case that is 3 bytes of mark and one letter, so 4; for UTF-16, 2 of mark and 2
    // for the letter, also 4.
    qint64 offset;
  } cases[] = {
      {Bytes("abc"), -1},
      {Bytes("ab\0cd", 5), 2},
      {Bytes("ab\0\0", 4), -1},  // zeros that only pad the end cut nothing off
      {Bytes("\0a", 2), 0},
      {Bytes("\xEF\xBB\xBF" "a\0b", 6), 4},
      {Bytes("\xFF\xFE" "a\0\0\0b\0", 8), 4},
      {Bytes("\xFF\xFE" "\0\x04" "a\0", 6), -1},  // a zero byte inside a unit is no U+0000
      {Bytes("\xFE\xFF" "\0a\0\0\0b", 8), 4},
      {Bytes("\xFF\xFE" "a\0\0\0", 6), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CutOffset(c.bytes), c.offset) << c.bytes.toHex().toStdString();
}

TEST(Encode, MarkThenUnitsAsTheyAre) {
  // Two bytes of mark and four units of two bytes make the 10; Ж is 0x0416, stored low byte first
  // as 16 04.
  EXPECT_EQ(EncodeText(u"A\r\nЖ"_qs), Bytes("\xFF\xFE"
                                            "A\0\r\0\n\0\x16\x04",
                                            10));
  // An empty text still gets its mark, so the file is two bytes long and not empty.
  EXPECT_EQ(EncodeText(QString()), Bytes("\xFF\xFE"));
  // Half of a surrogate pair is not valid text, and a strict converter would put U+FFFD in its
  // place. It has to come back from the file as it went in.
  const QString lone = QString(QChar(0xDC00)) + u"z"_qs;
  EXPECT_EQ(DecodeText(EncodeText(lone)), lone);
}

class Files : public ::testing::Test {
 protected:
  test::TTempFolder dir;
  QString Path(const QString& name) const { return dir.Path(name); }
};

// Every write runs both ways: unnamed until complete (O_TMPFILE), and under a
// hidden temporary name as on file systems without unnamed files.
class Writes : public ::testing::TestWithParam<bool> {
 protected:
  test::TTempFolder dir;
  // The switch is global to the process, so it is set before each test and put back in TearDown;
  // otherwise the hidden-name way would carry over to whatever test runs next.
  void SetUp() override { sys::posix::detail::UseUnnamedFiles = GetParam(); }
  void TearDown() override { sys::posix::detail::UseUnnamedFiles = true; }
  QString Path(const QString& name) const { return dir.Path(name); }
  QStringList Names() const {
    // Hidden is needed to see a leftover temporary file, whose name starts with a dot, and System
    // to list a symbolic link whose target does not exist. Without them the checks on leftovers
    // would pass for the wrong reason.
    return QDir(dir.FolderPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }
};

INSTANTIATE_TEST_SUITE_P(Paths, Writes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "unnamed" : "hiddenName"; });

mode_t ModeOf(const QString& path) {
  // lstat describes the entry itself and does not follow a link. A failure gives 0, which cannot
  // be mistaken for the mode a test expects.
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST_P(Writes, WritesAndReadsBack) {
  const QString text = u"строка 1\r\nline 2"_qs;
  ASSERT_EQ(WriteNewTextFile(Path(u"a.txt"_qs), text).status, TStatus::Ok);
  EXPECT_EQ(test::Contents(Path(u"a.txt"_qs)), EncodeText(text));
  const auto read = ReadTextFile(Path(u"a.txt"_qs));
  EXPECT_EQ(read.status, TStatus::Ok);
  EXPECT_EQ(read.text, text);
  // The folder holds the target and nothing else, so no temporary name outlived the write.
  EXPECT_EQ(Names(), QStringList{u"a.txt"_qs});
}

TEST_P(Writes, NeverReplacesAFile) {
  // The file appears after the caller looked (a save dialog, say): still kept.
  const QString path = dir.Put(u"kept.txt"_qs, "precious");
  EXPECT_EQ(WriteNewTextFile(path, u"new"_qs).status, TStatus::Exists);
  EXPECT_EQ(test::Contents(path), QByteArray("precious"));
  // A dangling symbolic link is not followed to create its target.
  ASSERT_EQ(::symlink(Path(u"target.txt"_qs).toLocal8Bit().constData(), Path(u"link.txt"_qs).toLocal8Bit().constData()),
            0);
  // Either refusal will do here, Exists or Failed; what matters is that the link's target is not
  // created, which the next check looks at.
  EXPECT_NE(WriteNewTextFile(Path(u"link.txt"_qs), u"x"_qs).status, TStatus::Ok);
  EXPECT_FALSE(QFile::exists(Path(u"target.txt"_qs)));
  EXPECT_EQ(Names(), (QStringList{u"kept.txt"_qs, u"link.txt"_qs}));
}

TEST_P(Writes, ReplacesInOneStepKeepingPermissions) {
  const QString path = dir.Put(u"settings.ini"_qs, "old");
  ::chmod(QFile::encodeName(path).constData(), 0604);
  ASSERT_EQ(ReplaceFile(path, "new").status, TStatus::Ok);
  EXPECT_EQ(test::Contents(path), QByteArray("new"));
  // 0604 gives others a right the group lacks, which no usual umask produces for a new file, so
  // finding it again means the mode was carried over from the old file.
  EXPECT_EQ(ModeOf(path), mode_t{0604});
  EXPECT_EQ(Names(), QStringList{u"settings.ini"_qs});
}

// The hidden name a write may use is its own, short, and beside the target:
// neither a folder's name nor a long file name may change or break it.
TEST_P(Writes, AnyFolderAndTheLongestNameWriteAndReplace) {
  // The run of X looks like the part of a mkstemp template that gets filled in. Code that searched
  // the whole path for it would change the folder's name instead of the file's.
  ASSERT_TRUE(QDir(dir.FolderPath()).mkdir(u"XXXXXXdir"_qs));
  // At this length a temporary name made by adding anything to the target's name would fail with
  // ENAMETOOLONG.
  const QString longest = QString(251, u'n') + u".txt"_qs;  // 255 bytes, the most a name may have
  for (const QString& name : {u"XXXXXXdir/a.txt"_qs, longest, u"XXXXXXdir/"_qs + longest}) {
    const QString path = Path(name);
    ASSERT_EQ(WriteNewFile(path, "first").status, TStatus::Ok) << name.toStdString();
    const auto replaced = ReplaceFile(path, "second");
    EXPECT_EQ(replaced.status, TStatus::Ok) << name.toStdString() << ": " << replaced.error.toStdString();
    EXPECT_EQ(test::Contents(path), QByteArray("second")) << name.toStdString();
  }
  QStringList names = Names();
  // entryList sorts without regard to case by default, which would put the n's before X. The plain
  // sort goes by code, where X comes first, as the expected list has it.
  names.sort();
  EXPECT_EQ(names, (QStringList{u"XXXXXXdir"_qs, longest}));
  EXPECT_EQ(QDir(Path(u"XXXXXXdir"_qs)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{u"a.txt"_qs, longest}));
}

TEST_P(Writes, FailedWriteLeavesNoFile) {
  // A file-size limit makes the write fail half-way, like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Only the soft limit is lowered. The hard one stays as copied, because a process without
  // privileges could not raise it again afterwards.
  rlimit small = saved;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const auto result = WriteNewTextFile(Path(u"big.txt"_qs), QString(100000, u'x'));
  // Three bytes fit under the limit of 4096, so this file can be made while the limit holds; the
  // 100000 that are to replace it do not fit.
  const QString old = dir.Put(u"old.txt"_qs, "old");
  const auto replaced = ReplaceFile(old, QByteArray(100000, 'x'));
  // The limit covers the whole process, so it is lifted before any check can report, and before
  // later tests write their own files.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(result.status, TStatus::Failed);
  EXPECT_TRUE(result.error.contains(u"big.txt"_qs)) << result.error.toStdString();
  EXPECT_EQ(replaced.status, TStatus::Failed);
  // The replacement failed part of the way through, and the old content must still be whole.
  EXPECT_EQ(test::Contents(old), QByteArray("old"));
  EXPECT_EQ(Names(), QStringList{u"old.txt"_qs});
}

// Until the child has a file open in `folder`, named or not.
bool SeenWriting(pid_t child, const QString& folder) {
  // Each entry in this folder is a link to what the child has open. An unnamed file shows there
  // too, under a made-up name inside its folder, so one check serves both ways of writing.
  const QByteArray fds = "/proc/" + QByteArray::number(child) + "/fd/";
  // The closing slash keeps a neighbouring folder whose name merely begins the same from matching.
  const QByteArray prefix = QFile::encodeName(folder) + '/';
  // The number of rounds is bounded, so a child that ends early gives false instead of a test that
  // hangs. Descriptors 0 to 2 are the standard streams, hence the start at 3.
  for (int i = 0; i < 2'000'000; ++i)
    for (int fd = 3; fd < 8; ++fd) {
      char target[4096];
      // readlink puts no zero at the end and returns -1 on failure, so the target is compared by
      // the returned length, and only when that is positive.
      const ssize_t n = ::readlink((fds + QByteArray::number(fd)).constData(), target, sizeof target);
      if (n > 0 && QByteArrayView(target, n).startsWith(prefix)) return true;
    }
  return false;
}

// A signal in the middle of a write: the handler's RemoveUnfinishedFile
// leaves nothing, whichever way the file was being written.
TEST_P(Writes, SignalHandlerRemovesTheUnfinishedFile) {
  const QString path = Path(u"big.txt"_qs);
  // 64 MiB, so that the write lasts long enough to be caught. The array is filled before the fork,
  // and the child can start writing at once.
  const QByteArray bytes(64 << 20, 'x');
  const pid_t child = ::fork();
  // The child leaves through _exit on both paths, so it never returns into GoogleTest to run the
  // remaining tests a second time or flush copied output buffers.
  if (child == 0) {
    // The handler is installed after the fork, so the test process keeps its own reaction to
    // SIGTERM.
    std::signal(SIGTERM, [](int) {
      sys::RemoveUnfinishedFile();
      ::_exit(143);
    });
    (void)WriteNewFile(path, bytes);
    ::_exit(0);
  }
  const bool writing = SeenWriting(child, dir.FolderPath());
  ::kill(child, SIGTERM);
  // The folder is looked at only after the child has been waited for, when it can no longer change
  // anything there.
  int status = 0;
  ::waitpid(child, &status, 0);
  // Checked after the kill and the wait, since a failed ASSERT returns at once and would otherwise
  // leave the child running.
  ASSERT_TRUE(writing) << "the write ended before it was seen";
  // The write may have finished between being seen and the signal's arrival; then the file must be
  // there at its full size. A shorter one under the final name is a failure.
  EXPECT_TRUE(Names().isEmpty() || (Names() == QStringList{u"big.txt"_qs} && QFileInfo(path).size() == bytes.size()))
      << Names().join(u' ').toStdString();
}

// SIGKILL in the middle of a write, as the manual says: an unnamed file
// leaves nothing; a hidden name (file systems without unnamed files) may
// stay, and only as ".lumetra-XXXXXX" beside the target.
TEST_P(Writes, KilledWriteLeavesAtMostTheHiddenName) {
  const QString path = Path(u"big.txt"_qs);
  const QByteArray bytes(64 << 20, 'x');
  const pid_t child = ::fork();
  if (child == 0) {
    (void)WriteNewFile(path, bytes);
    ::_exit(0);
  }
  const bool writing = SeenWriting(child, dir.FolderPath());
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(writing) << "the write ended before it was seen";
  const QStringList left = Names();
  const bool whole = left == QStringList{u"big.txt"_qs} && QFileInfo(path).size() == bytes.size();
  // A leftover is accepted only in the hidden-name run, only when it is the single entry, and only
  // with exactly six letters or digits after the prefix.
  const bool hidden = !GetParam() && left.size() == 1 &&
                      QRegularExpression(u"^\\.lumetra-[A-Za-z0-9]{6}$"_qs).match(left[0]).hasMatch();
  EXPECT_TRUE(left.isEmpty() || whole || hidden) << left.join(u' ').toStdString();
}

// Every reason a read or a write can meet on Linux is said in words.
TEST(Reasons, EveryErrorAFileCanMeetHasItsWords) {
  // The number appearing in the sentence is taken as the sign that no words were found for it, so
  // a sentence for one of these errors must not contain its own number.
  for (const int error : {ENOENT, EACCES, EPERM, ENOSPC, EDQUOT, EFBIG, EISDIR, ENOTDIR, ELOOP, ENAMETOOLONG, EROFS,
                          EEXIST, EIO, ENOMEM, EMFILE, ENFILE, EBUSY, ETXTBSY, EPIPE, ENXIO, ENODEV, EOPNOTSUPP, EXDEV,
                          EBADF, EAGAIN, EINVAL, EMLINK, EOVERFLOW, ESTALE, ETIMEDOUT, ECONNRESET, ENOTCONN})
    EXPECT_FALSE(ReasonOf(error).contains(QString::number(error))) << error << ": " << ReasonOf(error).toStdString();
}

TEST_F(Files, UnreadableFilesAreNamedInTheError) {
  const QString missing = Path(u"missing.txt"_qs);
  QDir(dir.FolderPath()).mkdir(u"folder.txt"_qs);
  for (const QString& path : {missing, Path(u"folder.txt"_qs)}) {
    const auto read = ReadTextFile(path);
    EXPECT_EQ(read.status, TStatus::Failed);
    EXPECT_TRUE(read.error.contains(QDir::toNativeSeparators(path))) << read.error.toStdString();
  }
  if (::geteuid() != 0) {  // root reads regardless of permissions
    const QString locked = dir.Put(u"locked.txt"_qs, "x");
    // An empty set of permissions takes away the owner's right to read as well.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    EXPECT_EQ(ReadTextFile(locked).status, TStatus::Failed);
  }
}

// A UTF-16 file whose last byte is half a unit is refused with the byte's
// offset, where decoding would drop the byte and say nothing.
TEST_F(Files, HalfAUtf16UnitAtTheEndIsRefusedNamingTheByte) {
  // Offsets count from zero and include the mark: in the 5-byte file the mark is bytes 0 and 1, h
  // is 2 and 3, and the lone byte is number 4.
  const struct {
    QByteArray bytes;
    const char* offset;
  } cases[] = {
      {Bytes("\xFF\xFEh\0i", 5), "(байт 4)"},
      {Bytes("\xFE\xFF\0h\0i\0", 7), "(байт 6)"},
  };
  for (const auto& c : cases) {
    const QString path = dir.Put(u"odd.txt"_qs, c.bytes);
    const auto read = ReadTextFile(path);
    EXPECT_EQ(read.status, TStatus::Failed) << c.offset;
    EXPECT_TRUE(read.error.contains(u"«"_qs + path + u"»"_qs)) << read.error.toStdString();
    EXPECT_TRUE(read.error.contains(QString::fromUtf8(c.offset))) << read.error.toStdString();
  }
  // Whole units read as ever.
  EXPECT_EQ(ReadTextFile(dir.Put(u"even.txt"_qs, Bytes("\xFF\xFEh\0i\0", 6))).text, u"hi"_qs);
}

TEST_F(Files, HugeFileIsRefused) {
  const QString path = Path(u"huge.txt"_qs);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused. The block ends before the
    // read, so the file is closed by then.
    ASSERT_TRUE(f.resize(core::MaxFileBytes + 1));  // sparse: costs no disk
  }
  const auto read = ReadTextFile(path);
  EXPECT_EQ(read.status, TStatus::Failed);
  EXPECT_TRUE(read.error.contains(u"huge.txt"_qs));
}

}  // namespace
}  // namespace lumetra::core
