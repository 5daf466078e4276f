// Where lumetra-cli's result goes, and what is left when a run fails, is
// interrupted or runs out of memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <csignal>

#include "tests/cli/cli_fixture.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/qt_text.h"

namespace lumetra::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Runs lumetra-cli as a child process and judges it from outside, by its exit code, its message
// and what lies in the folder afterwards. The tests share the fixture's helpers: a test puts its
// files in place, runs the program, then compares contents or lists of names. The list taken
// before a run is what exposes a stray temporary file or a lost one. Cases are tables walked by a
// loop in one folder, so what one case leaves behind is there for the next, and several loops
// delete the output for that reason. This constant lets the memory test step aside.
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test of __has_feature(...) is nested instead of joined with &&, because a preprocessor that
// lacks __has_feature could not parse the call even when defined() is false.
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
// Reached when neither macro is defined, as with a compiler that has no __has_feature and builds
// without the sanitizer.
constexpr bool UnderAddressSanitizer = false;
#endif

using Output = CliFixture;

// Every 71st byte is a newline, so lines hold 70 letters: for size 150 the newlines fall at 70 and
// 141, and 8 letters follow. It is pure ASCII, one byte per character, which lets the tests work
// out the size of the digit text from `size` alone.
QByteArray Text(qsizetype size) {
  QByteArray text(size, 'a');
  for (qsizetype i = 70; i < size; i += 71) text[i] = '\n';
  return text;
}

// Uses lstat, so a symlink reports its own type and not its target's. The value carries the type
// bits as well as the permissions, and 0 stands for a path that cannot be examined, which no
// existing file yields.
mode_t ModeOf(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Each refused case must leave the folder and the mode of the output as they were and name the
// file in the message. The mode includes the file type, so a symlink or folder turned into a
// regular file would show up here too.
TEST_F(Output, ForceReplacesOnlyAWritableRegularFile) {
  struct Case {
    const char* name;
    // Called inside the loop, not while the table is built, so a case's files appear only at its
    // turn, before the list of names is taken.
    std::function<QString()> make;  // the -o path
    const char* refusal;            // a word of the message, or nullptr when replaced
  };
  const Case cases[] = {
      {"regular",
       [&] {
         const QString path = Put(u"regular.txt"_qs, "old");
         ::chmod(QFile::encodeName(path).constData(), 0640);
         return path;
       },
       nullptr},
      {"readOnly",
       [&] {
         const QString path = Put(u"readonly.txt"_qs, "old");
         ::chmod(QFile::encodeName(path).constData(), 0444);
         return path;
       },
       "только для чтения"},
      {"symlink",
       [&] {
         Put(u"target.txt"_qs, "old");
         QFile::link(Path(u"target.txt"_qs), Path(u"link.txt"_qs));
         return Path(u"link.txt"_qs);
       },
       "символьная ссылка"},
      {"danglingSymlink",
       [&] {
         QFile::link(Path(u"nowhere.txt"_qs), Path(u"dangling.txt"_qs));
         return Path(u"dangling.txt"_qs);
       },
       "символьная ссылка"},
      {"folder",
       [&] {
         QDir(folder.FolderPath()).mkdir(u"folder"_qs);
         return Path(u"folder"_qs);
       },
       "папка"},
  };
  // Created ahead of the loop so that the code file is already in every `before` list and does not
  // count as something a run added.
  const QString code = Code();
  for (const auto& c : cases) {
    const QString out = c.make();
    const QStringList before = Names();
    const mode_t mode = ModeOf(out);
    const TCliRun run = Run({u"encrypt"_qs, u"--code-file"_qs, code, u"-o"_qs, out, u"--force"_qs}, "text");
    EXPECT_EQ(Names(), before) << c.name << ": nothing added, nothing removed";
    // For the regular file this means the replacement takes over the old permissions: 0640 set by
    // the case must still be 0640 on the new content.
    EXPECT_EQ(ModeOf(out), mode) << c.name;
    if (!c.refusal) {
      EXPECT_EQ(run.exit, 0) << c.name << ": " << run.err.toStdString();
      // A digit text begins with a line break and the old content does not, so this tells a
      // replaced file from an untouched one.
      EXPECT_TRUE(Contents(out).startsWith("\r\n")) << c.name;
      continue;
    }
    EXPECT_EQ(run.exit, 2) << c.name;
    EXPECT_TRUE(run.err.contains(c.refusal)) << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QFileInfo(out).fileName().toUtf8())) << c.name << ": names the file";
  }
  // The loop looks at the link itself; these lines look behind it. Writing through link.txt would
  // have changed target.txt, and writing through dangling.txt would have created nowhere.txt.
  EXPECT_EQ(Contents(Path(u"target.txt"_qs)), QByteArray("old"));
  EXPECT_EQ(Contents(Path(u"readonly.txt"_qs)), QByteArray("old"));
  EXPECT_FALSE(QFile::exists(Path(u"nowhere.txt"_qs)));
}

// --force compares files, not names: the input and the code are kept however
// they were handed over.
TEST_F(Output, ForceNeverReplacesTheInputOrTheCodeHoweverTheyCame) {
  const QByteArray text = "the only copy of the text", code = "the only copy of the code";
  const QString in = Put(u"in.txt"_qs, text);
  const QString codeFile = Put(u"code.txt"_qs, code);
  // A second name for the same inode: comparing paths would find two different files, comparing
  // device and inode finds one.
  ASSERT_EQ(::link(QFile::encodeName(in).constData(), QFile::encodeName(Path(u"in-link.txt"_qs)).constData()), 0);
  const QString q = u"'"_qs;
  // Single quotes keep the shell from splitting or expanding the paths; this holds as long as the
  // folder's path has no single quote in it.
  const QString inArg = q + in + q, codeArg = q + codeFile + q, link = q + Path(u"in-link.txt"_qs) + q;
  struct Case {
    const char* name;
    QString script;  // "$0" is lumetra-cli
  };
  // In each script the -o file is also the code or the input. In the first, %1 is the code file:
  // it is opened as descriptor 3 and named again after -o, so the program gets no path for the
  // code, only an open file to compare with the output.
  const Case cases[] = {
      {"code through a descriptor", u"\"$0\" encrypt --code-fd 3 --force -o %1 %2 3<%1"_qs.arg(codeArg, inArg)},
      {"input on standard input", u"\"$0\" encrypt --code-file %1 --force -o %2 <%2"_qs.arg(codeArg, inArg)},
      {"input through /dev/fd", u"\"$0\" encrypt --code-file %1 --force -o %2 /dev/fd/4 4<%2"_qs.arg(codeArg, inArg)},
      {"hard link of the input", u"\"$0\" encrypt --code-file %1 --force -o %2 %3"_qs.arg(codeArg, link, inArg)},
      {"code file through /dev/fd",
       u"\"$0\" encrypt --code-file /dev/fd/3 --force -o %1 %2 3<%1"_qs.arg(codeArg, inArg)},
  };
  for (const auto& c : cases) {
    const QStringList before = Names();
    const TCliRun run = RunShell(c.script);
    EXPECT_EQ(run.exit, 2) << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("входной файл или файл кода")) << c.name << ": " << run.err.toStdString();
    // The exit code alone would not do: a run could empty the file and then report the error, so
    // both contents are compared after each script.
    EXPECT_EQ(Contents(in), text) << c.name;
    EXPECT_EQ(Contents(codeFile), code) << c.name;
    EXPECT_EQ(Names(), before) << c.name;
  }
}

// "link/.." is the parent of the folder the link points to, as for every other
// program: the file is written there, and the file beside the link, which
// was never looked at, is never replaced.
TEST_F(Output, NameThroughALinkAndTwoDotsIsTheFileTheSystemFinds) {
  // The link leads to real/sub, so the system resolves link/../new.txt to real/new.txt. Shortening
  // the path as text, by dropping "link/..", would give new.txt beside the link instead.
  QDir(folder.FolderPath()).mkpath(u"real/sub"_qs);
  ASSERT_TRUE(QFile::link(Path(u"real/sub"_qs), Path(u"link"_qs)));
  const QString code = Code();
  struct Case {
    const char* name;
    QString outName;  // the same name beside the link and in real/
    bool besideIsInput, besideIsReadOnly, inRealExists;
    QStringList flags;
  };
  const Case cases[] = {
      {"new name", u"new.txt"_qs, false, false, false, {}},
      {"the input beside the link", u"in.txt"_qs, true, false, true, {u"--force"_qs}},
      {"a read-only file beside the link", u"ro.txt"_qs, false, true, true, {u"--force"_qs}},
  };
  for (const auto& c : cases) {
    const QString beside = Path(c.outName), inReal = Path(u"real/"_qs + c.outName);
    const QByteArray besideText = "the file beside the link";
    // The file beside the link is one that --force would refuse, as the input or as read-only. A
    // program that checked the shortened path would therefore fail with exit 2, and one that wrote
    // there would change its content.
    if (c.besideIsInput || c.besideIsReadOnly) Put(c.outName, besideText);
    if (c.besideIsReadOnly) ::chmod(QFile::encodeName(beside).constData(), 0444);
    // With an old file already in real/, success needs --force, and the check for the leading line
    // break below proves that this file was the one replaced.
    if (c.inRealExists) Put(u"real/"_qs + c.outName, "old");
    const QString input = c.besideIsInput ? beside : Put(u"text.txt"_qs, "text");
    const TCliRun run =
        Run(QStringList{u"encrypt"_qs, u"--code-file"_qs, code, u"-o"_qs, Path(u"link/../"_qs + c.outName), input} +
            c.flags);
    EXPECT_EQ(run.exit, 0) << c.name << ": " << run.err.toStdString();
    EXPECT_TRUE(Contents(inReal).startsWith("\r\n")) << c.name;
    if (c.besideIsInput || c.besideIsReadOnly)
      EXPECT_EQ(Contents(beside), besideText) << c.name;
    else
      EXPECT_FALSE(QFile::exists(beside)) << c.name;
  }
}

// A device, a FIFO and an appended log must receive the digits in place. Renaming a finished file
// over them would pass the exit code check, so the file type is checked afterwards, and for the
// log its earlier line.
TEST_F(Output, StreamsAreWrittenThroughNeverReplaced) {
  const QString code = Code();
  // The reference for the FIFO and the log below; it relies on the same text and code giving the
  // same digits in every run.
  const QByteArray digits = Run({u"encrypt"_qs, u"--code-file"_qs, code}, "text").out;
  ASSERT_TRUE(digits.startsWith("\r\n"));

  for (const bool force : {false, true}) {
    const QStringList flag = force ? QStringList{u"--force"_qs} : QStringList{};
    // /dev/null and a private copy of it. The system's own is tried without
    // --force only: a regression must not replace the node every process uses.
    QStringList nulls;
    if (!force) nulls << u"/dev/null"_qs;
    // Creating a device node needs privileges. Where they are missing, the node is left out, and
    // the pass with --force then tries no null device at all. EEXIST is the normal answer on the
    // second pass, which finds the node of the first.
    if (::mknod(QFile::encodeName(Path(u"mynull"_qs)).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 ||
        errno == EEXIST)
      nulls << Path(u"mynull"_qs);
    for (const QString& null : nulls) {
      const TCliRun run = Run(QStringList{u"encrypt"_qs, u"--code-file"_qs, code, u"-o"_qs, null} + flag, "text");
      EXPECT_EQ(run.exit, 0) << null.toStdString() << force << run.err.toStdString();
      EXPECT_TRUE(S_ISCHR(ModeOf(null))) << null.toStdString();
    }

    // A FIFO with a reader on the other end.
    const QString fifo = Path(u"fifo"_qs);
    ASSERT_TRUE(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 || errno == EEXIST);
    // The reader has to be started first: opening a FIFO for writing blocks until someone opens it
    // for reading. cat ends by itself when the writer closes its end, and the timeout keeps a run
    // that never opened the FIFO from hanging the test.
    QProcess reader;
    reader.start(u"cat"_qs, {fifo});
    ASSERT_TRUE(reader.waitForStarted());
    const TCliRun run = Run(QStringList{u"encrypt"_qs, u"--code-file"_qs, code, u"-o"_qs, fifo} + flag, "text");
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    if (!reader.waitForFinished(10000)) reader.kill();
    EXPECT_EQ(reader.readAllStandardOutput(), digits);
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));

    // /dev/stdout opened for appending by the shell: appended to, not wiped.
    const QString log = Put(u"log.txt"_qs, "log line\n");
    // Started directly, because the child's standard output has to be the log file opened for
    // appending. Opening /dev/stdout with truncation, or replacing it, would lose the first line.
    QProcess process;
    process.setStandardOutputFile(log, QIODevice::Append);
    process.start(QStringLiteral(LUMETRA_CLI),
                  QStringList{u"encrypt"_qs, u"--code-file"_qs, code, u"-o"_qs, u"/dev/stdout"_qs} + flag);
    process.write("text");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(Contents(log), "log line\n" + digits);
  }
}

TEST_F(Output, FileErrorsSayWhatWentWrong) {
  QDir(folder.FolderPath()).mkdir(u"folder"_qs);
  // Each link points to the other, so resolving either name never reaches a file and the system
  // gives up with ELOOP. The first link dangles until the second is made, which is allowed.
  QFile::link(Path(u"loop1"_qs), Path(u"loop2"_qs));
  QFile::link(Path(u"loop2"_qs), Path(u"loop1"_qs));
  const QString in = Put(u"in.txt"_qs, "text");
  struct Case {
    const char* name;
    QString input, output;
    const char* reason;
  };
  // An empty output means no -o, so the fault lies with the input and the message must name that;
  // otherwise it must name the output. /dev/full opens normally and fails each write with "no
  // space left", so that case exercises the error of a write, not of an open.
  const Case cases[] = {
      {"missingInput", Path(u"missing.txt"_qs), {}, "не найден"},
      {"folderAsInput", Path(u"folder"_qs), {}, "папка"},
      {"symlinkLoop", Path(u"loop1"_qs), {}, "петлю"},
      {"missingFolder", in, Path(u"nowhere/out.txt"_qs), "нет такого файла или папки"},
      {"fullDisk", in, u"/dev/full"_qs, "нет места"},
  };
  for (const auto& c : cases) {
    QStringList args{u"encrypt"_qs, u"--code-file"_qs, Code(), c.input};
    if (!c.output.isEmpty()) args << u"-o"_qs << c.output;
    const TCliRun run = Run(args);
    EXPECT_EQ(run.exit, 2) << c.name;
    EXPECT_TRUE(run.err.contains(c.reason)) << c.name << ": " << run.err.toStdString();
    const QString named = QFileInfo(c.output.isEmpty() ? c.input : c.output).fileName();
    EXPECT_TRUE(run.err.contains(named.toUtf8())) << c.name << ": " << run.err.toStdString();
    // One newline means one message: a failure must not be reported a second time further up.
    EXPECT_EQ(run.err.count('\n'), 1) << c.name << ": " << run.err.toStdString();
  }
}

// Whether `pid` has a file open in `folder`: the output, named or not yet.
bool WritesInto(qint64 pid, const QString& folder) {
  const QByteArray fds = "/proc/" + QByteArray::number(pid) + "/fd";
  const QByteArray prefix = QFile::encodeName(folder) + '/';
  // QDir::System is needed because Qt counts links whose target does not exist as system entries,
  // and descriptors of pipes, sockets and unnamed files look like that. If the process is gone the
  // list is empty and the answer is false.
  QDir list(QString::fromLatin1(fds));
  for (const QString& fd : list.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    char target[4096];
    // readlink adds no terminating zero, hence the view of exactly n bytes. A descriptor closed
    // since the listing gives -1 and is skipped. The kernel reports resolved paths, so `folder`
    // must not itself lead through a symlink.
    const ssize_t n = ::readlink((fds + '/' + fd.toLatin1()).constData(), target, sizeof target);
    if (n > 0 && QByteArrayView(target, n).startsWith(prefix)) return true;
  }
  return false;
}

// Sends each signal while the output is open, with and without --force, and then accepts only two
// states: the folder as before, or a complete result. The exception for SIGKILL with --force is
// handled on its own.
TEST_F(Output, InterruptedWriteLeavesNothing) {
  // Input and code live in a separate folder, so that an open file under out/ can only be the
  // output and the list of out/ holds nothing else.
  QDir(folder.FolderPath()).mkdir(u"in"_qs);
  QDir(folder.FolderPath()).mkdir(u"out"_qs);
  const QString in = Put(u"in/text.txt"_qs, Text(2'000'000));  // 16 MB of digits
  const QString code = Put(u"in/code.txt"_qs, "код");
  const QString out = Path(u"out/digits.txt"_qs);
  struct Case {
    int signal;
    int exit;  // -1: killed
  };
  // A handled signal ends the run with 128 plus its number: 128 + 2 for SIGINT, 128 + 15 for
  // SIGTERM. SIGKILL cannot be handled, so no exit code is expected of it.
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGKILL, -1}}) {
    for (const bool force : {false, true}) {
      QFile::remove(out);
      if (force) Put(u"out/digits.txt"_qs, "old digits");
      const QStringList before = Names(Path(u"out"_qs));
      QProcess process;
      // Without --force a closing "--" takes its place: it ends the options and changes nothing,
      // so both passes have the same shape of command.
      process.start(QStringLiteral(LUMETRA_CLI), {u"encrypt"_qs, u"--code-file"_qs, code, u"-o"_qs, out, in,
                                                  force ? u"--force"_qs : u"--"_qs});
      ASSERT_TRUE(process.waitForStarted());
      QElapsedTimer waited;
      waited.start();
      bool caught = false;
      // Polls without sleeping, since the span in which the output is open is short. It stops when
      // the file is seen, the run ends or a minute passes; in the last two cases the assertion
      // fails, so the test cannot pass without having interrupted a write.
      while (!caught && !process.waitForFinished(0) && waited.elapsed() < 60000)
        caught = WritesInto(process.processId(), Path(u"out"_qs));
      ASSERT_TRUE(caught) << "signal " << c.signal << ", force " << force << ": ended before it was seen writing";
      ::kill(static_cast<pid_t>(process.processId()), c.signal);
      ASSERT_TRUE(process.waitForFinished(60000));
      const QString name = u"signal %1, force %2"_qs.arg(c.signal).arg(force);
      // On a loaded machine the signal may come only after the run has
      // finished its work: then it ended as a complete run does.
      const bool finishedFirst = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
      if (c.exit >= 0 && !finishedFirst) {
        EXPECT_EQ(process.exitCode(), c.exit) << name.toStdString();
      }
      if (force && c.signal == SIGKILL) {
        // The one trace the manual allows a killed --force run: a hidden,
        // whole copy of the new content, when the kill falls between its
        // link and its rename.
        for (const QString& left : Names(Path(u"out"_qs)))
          if (QRegularExpression(u"^\\.lumetra-[A-Za-z0-9]{6}$"_qs).match(left).hasMatch()) {
            // The size of a whole result: 2 bytes of leading line break and 8 digits for each of
            // the 2,000,000 characters, 16,000,002 in all. The copy is then removed so that the
            // comparison with `before` below still holds.
            EXPECT_EQ(QFileInfo(Path(u"out/"_qs + left)).size(), 2 + 8 * 2'000'000) << name.toStdString();
            QFile::remove(Path(u"out/"_qs + left));
          }
      }
      // Without --force the folder started empty, so the name can only come from this run. With
      // --force the name was there all along and proves nothing, hence the demand that the run
      // finished first.
      if (Names(Path(u"out"_qs)) == QStringList{u"digits.txt"_qs} && (!force || finishedFirst)) {
        // Killed after the name was given: then the file must be whole.
        EXPECT_EQ(QFileInfo(out).size(), 2 + 8 * 2'000'000) << name.toStdString();
        QFile::remove(out);
        continue;
      }
      EXPECT_EQ(Names(Path(u"out"_qs)), before) << name.toStdString();
      // With --force the list of names is the same before and after the rename, so only the
      // content tells which side of it the signal fell on.
      if (force && Contents(out) != "old digits") {
        EXPECT_EQ(QFileInfo(out).size(), 2 + 8 * 2'000'000) << name.toStdString() << ": old or whole, not a mix";
      }
    }
  }
}

// The one trace a killed --force run may leave, as the manual's FILES section
// says: a hidden ".lumetra-XXXXXX" beside the target, holding the whole new
// content, while the target keeps its old one. The run is killed exactly at
// its rename (kill_at_rename.cpp, preloaded).
TEST_F(Output, KilledAtTheRenameLeavesOnlyAHiddenWholeCopy) {
  QDir(folder.FolderPath()).mkdir(u"out"_qs);
  const QString code = Code();
  const QString in = Put(u"text.txt"_qs, "text");
  // Written to standard output, so no file is renamed and nothing is added to the folder; the
  // hidden copy is compared with it byte by byte.
  const QByteArray digits = Run({u"encrypt"_qs, u"--code-file"_qs, code, in}).out;
  ASSERT_TRUE(digits.startsWith("\r\n"));
  const QString out = Put(u"out/digits.txt"_qs, "old digits");
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(u"LD_PRELOAD"_qs, QStringLiteral(LUMETRA_KILL_AT_RENAME));
  // The preloaded library comes before a sanitizer's runtime, which would refuse to start.
  environment.insert(u"ASAN_OPTIONS"_qs,
                     environment.value(u"ASAN_OPTIONS"_qs) + u":verify_asan_link_order=0"_qs);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(LUMETRA_CLI), {u"encrypt"_qs, u"--code-file"_qs, code, u"-o"_qs, out, u"--force"_qs, in});
  ASSERT_TRUE(process.waitForFinished(60000));
  // Qt reports death by a signal as CrashExit. A normal exit would mean that the preloaded rename
  // was never reached and that the checks below had tested nothing.
  EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << process.readAllStandardError().toStdString();
  EXPECT_EQ(Contents(out), QByteArray("old digits"));
  const QStringList left = Names(Path(u"out"_qs));
  ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString();
  // The names come sorted and '.' sorts before letters, so the hidden copy is at index 0 and the
  // target at index 1.
  EXPECT_EQ(left[1], u"digits.txt"_qs);
  EXPECT_TRUE(QRegularExpression(u"^\\.lumetra-[A-Za-z0-9]{6}$"_qs).match(left[0]).hasMatch())
      << left[0].toStdString();
  EXPECT_EQ(Contents(Path(u"out/"_qs + left[0])), digits);
  EXPECT_EQ(Names(), (QStringList{code.section(u'/', -1), u"out"_qs, u"text.txt"_qs})) << "nothing elsewhere";
}

// Without a terminal the same holds for the code and the input: neither is
// read (nor a key derived from a long code) for a result that cannot be written.
TEST_F(Output, AnOutputThatCannotBeWrittenIsRefusedBeforeAnythingIsRead) {
  // The output exists and --force is absent, so the refusal is certain whatever the code and the
  // input hold.
  const QString taken = Put(u"taken.txt"_qs, "keep");
  const QString in = Put(u"in.txt"_qs, "text");
  for (const bool fifoIsTheCode : {true, false}) {
    for (const char* command : {"encrypt", "decrypt"}) {
      const QString fifoPath = Path(u"fifo"_qs);
      // The FIFO stands in for the code in one pass and for the input in the other, so a read of
      // either is noticed. It goes through both commands, four runs in all.
      TFifoWatch fifo(fifoPath);
      const QString code = fifoIsTheCode ? fifoPath : Code();
      const QString input = fifoIsTheCode ? in : fifoPath;
      const TCliRun run = Run({QString::fromLatin1(command), u"--code-file"_qs, code, u"-o"_qs, taken, input});
      EXPECT_EQ(run.exit, 2) << command << fifoIsTheCode << ": " << run.err.toStdString();
      EXPECT_TRUE(run.err.startsWith("lumetra-cli: " + ExistsMessage().toUtf8())) << run.err.toStdString();
      EXPECT_FALSE(fifo.Released()) << command << (fifoIsTheCode ? ": the code was read" : ": the input was read");
      // The next pass sets up its FIFO under the same name, so the name must be free again.
      QFile::remove(fifoPath);
    }
  }
  EXPECT_EQ(Contents(taken), QByteArray("keep"));
}

// 100,000 characters make 800,002 bytes of digits against a limit of 100,000 bytes, so the write
// fails after part of the output is already on disk.
TEST_F(Output, FileSizeLimitLeavesNothing) {
  const QString in = Put(u"in.txt"_qs, Text(100'000));
  const QString code = Code();
  for (const bool force : {false, true}) {
    if (force) Put(u"out.txt"_qs, "old digits");
    const QStringList before = Names();
    const TCliRun run = Run(
        {u"encrypt"_qs, u"--code-file"_qs, code, u"-o"_qs, Path(u"out.txt"_qs), in, force ? u"--force"_qs : u"--"_qs},
        {}, [] {
          const rlimit small{100'000, 100'000};
          ::setrlimit(RLIMIT_FSIZE, &small);
        });
    // Passing the limit raises SIGXFSZ, which kills a process by default. The program has to
    // outlive it and see the failed write, or it could neither clean up nor print a message.
    EXPECT_FALSE(run.crashed) << force;
    EXPECT_EQ(run.exit, 2) << force;
    EXPECT_TRUE(run.err.contains("out.txt")) << run.err.toStdString();
    EXPECT_EQ(Names(), before) << force;
    if (force) {
      EXPECT_EQ(Contents(Path(u"out.txt"_qs)), QByteArray("old digits"));
    }
  }
}

// All inputs, including both kinds of digit text, are prepared by runs without a limit; only the
// runs in the loop are held to 48 MB. The small text must succeed under the same limit, which
// shows that the failures come from the size of the data and not from starting the program.
TEST_F(Output, RunningOutOfMemoryEndsWithAMessage) {
  if (UnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
  // Large enough that its digit string alone, 64 MB, leaves too little of the 48 MB below
  // (the program needs about 30 MB for a small text, so the margin is wide either way).
  const QString big = Put(u"big.txt"_qs, Text(8'000'000));
  const QString small = Put(u"small.txt"_qs, "text");
  const TCliRun digits = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), big});
  ASSERT_EQ(digits.exit, 0);
  const QString bigDigits = Put(u"big.digits"_qs, digits.out);
  const QString longCode = Put(u"long-code.txt"_qs, QByteArray(5'000'000, 'k'));
  const QString smallDigits = Put(u"small.digits"_qs, Run({u"encrypt"_qs, u"--code-file"_qs, Code(), small}).out);
  // The strong format's key derivation takes 64 MiB, more than the limit.
  const TCliRun strong = Run({u"encrypt"_qs, u"--strong"_qs, u"--code-file"_qs, Code(), small});
  ASSERT_EQ(strong.exit, 0) << strong.err.toStdString();
  const QString strongDigits = Put(u"strong.digits"_qs, strong.out);
  struct Case {
    const char* name;
    QStringList args;
    int exit;
    const char* message;  // nullptr: succeeds
  };
  const Case cases[] = {
      {"smallTextFits", {u"encrypt"_qs, u"--code-file"_qs, Code(), small}, 0, nullptr},
      {"encrypt", {u"encrypt"_qs, u"--code-file"_qs, Code(), big}, 2, "Не хватает памяти"},
      {"decrypt", {u"decrypt"_qs, u"--code-file"_qs, Code(), bigDigits}, 2, "Не хватает памяти"},
      {"longCode", {u"encrypt"_qs, u"--code-file"_qs, longCode, small}, 2, "Код слишком длинный"},
      {"longCodeDecrypt", {u"decrypt"_qs, u"--code-file"_qs, longCode, smallDigits}, 2, "Код слишком длинный"},
      {"strongEncrypt", {u"encrypt"_qs, u"--strong"_qs, u"--code-file"_qs, Code(), small}, 2,
       "Не хватает памяти для ключа стойкого шифра"},
      {"strongDecrypt", {u"decrypt"_qs, u"--code-file"_qs, Code(), strongDigits}, 2,
       "Не хватает памяти для ключа стойкого шифра"},
  };
  for (const auto& c : cases) {
    const TCliRun run = Run(c.args + QStringList{u"-o"_qs, Path(u"out.txt"_qs)}, {}, [] {
      // 48 << 20 is 50,331,648 bytes. RLIMIT_AS counts address space, so a large allocation is
      // refused when it is requested, not when its pages are touched.
      const rlimit limit{48 << 20, 48 << 20};
      ::setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_FALSE(run.crashed) << c.name;
    EXPECT_EQ(run.exit, c.exit) << c.name << ": " << run.err.toStdString();
    // The output must exist exactly when success is expected. It is removed after each case,
    // because these runs have no --force and a leftover would make the next one fail for another
    // reason.
    EXPECT_EQ(QFile::exists(Path(u"out.txt"_qs)), c.message == nullptr) << c.name;
    QFile::remove(Path(u"out.txt"_qs));
    if (!c.message) continue;
    EXPECT_TRUE(run.err.contains(c.message)) << c.name << ": " << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Прежний")) << c.name << ": the command line has no previous code";
    EXPECT_EQ(run.err.count('\n'), 1) << c.name << ": " << run.err.toStdString();
  }
}

// A zero in the middle of a text or code is refused with its place and byte offset, while zeros at
// the very end are accepted.
TEST_F(Output, ZeroInsideAnInputOrCodeFileIsRefused) {
  struct Case {
    const char* name;
    QByteArray text, code;
    bool fromStdin;
    const char* where;  // what the message names, nullptr: accepted
    const char* offset;
  };
  // The lengths are given because a QByteArray built from a plain literal stops at the first zero.
  // In the UTF-16 case the zero at byte 3 is the upper half of 'a'; the first zero unit starts at
  // byte 4, after the two-byte mark and one letter. In the code case two Cyrillic letters of two
  // bytes each put the zero at byte 4.
  const Case cases[] = {
      {"text", QByteArray("abc\0def", 7), "код", false, "text.txt", "байт 3"},
      {"utf16Text", QByteArray("\xFF\xFE" "a\0\0\0b\0", 8), "код", false, "text.txt", "байт 4"},
      {"stdin", QByteArray("abc\0def", 7), "код", true, "стандартный ввод", "байт 3"},
      {"code", "text", QByteArray("ко\0д", 6), false, "code.txt", "байт 4"},
      {"zerosOnlyAtTheEnd", QByteArray("abc\0\0", 5), QByteArray("код\0", 7), false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const QString text = Put(u"text.txt"_qs, c.text);
    const QString code = Put(u"code.txt"_qs, c.code);
    QStringList args{u"encrypt"_qs, u"--code-file"_qs, code, u"-o"_qs, Path(u"out.txt"_qs)};
    if (!c.fromStdin) args << text;
    const TCliRun run = Run(args, c.fromStdin ? c.text : QByteArray());
    if (!c.where) {
      EXPECT_EQ(run.exit, 0) << c.name << ": " << run.err.toStdString();
    } else {
      EXPECT_EQ(run.exit, 2) << c.name;
      EXPECT_TRUE(run.err.contains(c.where) && run.err.contains(c.offset)) << c.name << ": " << run.err.toStdString();
      EXPECT_FALSE(QFile::exists(Path(u"out.txt"_qs))) << c.name;
    }
    QFile::remove(Path(u"out.txt"_qs));
  }
}

TEST_F(Output, TextOverTheLimitIsRefusedBeforeAnyWork) {
  // One character over the limit, the smallest text that must be refused; the message has to state
  // the limit itself.
  const QString in = Put(u"long.txt"_qs, QByteArray(LongestText + 1, 'a'));
  const TCliRun run = Run({u"encrypt"_qs, u"--code-file"_qs, Code(), u"-o"_qs, Path(u"out.txt"_qs), in});
  EXPECT_EQ(run.exit, 2);
  EXPECT_TRUE(run.err.contains(QByteArray::number(LongestText))) << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(Path(u"out.txt"_qs)));
}

}  // namespace
}  // namespace lumetra::test
