// The code typed at lumetra-cli's prompt, on a pseudo-terminal.
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <csignal>

#include "tests/cli/child_fixture.h"

namespace lumetra::test {
namespace {

// lumetra-cli with a pseudo-terminal as its controlling terminal. As a job
// (`asJob`), it runs in its own foreground process group under a parent that
// waits like a shell, so that Ctrl-Z stops it (the kernel does not stop a
// group without a parent in the session).
class TTerminalRun {
 public:
  explicit TTerminalRun(const QStringList& args, bool asJob = false) {
    QList<QByteArray> bytes;
    for (const QString& arg : args) bytes << QFile::encodeName(arg);
    std::vector<char*> argv{const_cast<char*>(LUMETRA_CLI)};
    for (QByteArray& arg : bytes) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (asJob) RunAsJob();
      ::execv(LUMETRA_CLI, argv.data());
      ::_exit(127);
    }
  }
  ~TTerminalRun() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (master_ >= 0) ::close(master_);
  }

  pid_t Pid() const { return pid_; }

  // The job's lumetra-cli, the one child of the waiting parent; -1 until it is there.
  pid_t JobPid() const {
    QFile children(u"/proc/%1/task/%1/children"_qs.arg(pid_));
    if (!children.open(QIODevice::ReadOnly)) return -1;
    bool ok = false;
    const pid_t job = children.readAll().trimmed().toInt(&ok);
    return ok ? job : -1;
  }

  // Whether the job has stopped, within a few seconds.
  bool WaitStopped(pid_t job) {
    for (int i = 0; i < 100; ++i) {
      QFile stat(u"/proc/%1/stat"_qs.arg(job));
      if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        if (end > 0 && line.mid(end + 2, 1) == "T") return true;
      }
      Drain();
    }
    return false;
  }

  // The bytes `pid` has read so far, by its own count; -1 when unknown.
  static qint64 BytesRead(pid_t pid) {
    QFile io(u"/proc/%1/io"_qs.arg(pid));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
      if (line.startsWith("rchar: ")) return line.mid(7).toLongLong();
    return -1;
  }

  // Until `pid` has read `count` bytes more than `before`; false after a few seconds.
  static bool WaitRead(pid_t pid, qint64 before, qint64 count) {
    for (int i = 0; i < 1000; ++i) {
      if (BytesRead(pid) >= before + count) return true;
      ::usleep(10000);
    }
    return false;
  }

  // Everything the program has written to the terminal so far.
  const QByteArray& Screen() const { return screen_; }

  // Reads until `text` has appeared; false after a few seconds without it.
  bool WaitFor(const QByteArray& text) {
    QElapsedTimer timer;
    timer.start();
    while (!seen_.contains(text) && timer.elapsed() < 10000)
      if (!Drain()) break;
    const bool found = seen_.contains(text);
    if (found) seen_.remove(0, seen_.indexOf(text) + text.size());
    return found;
  }

  void Type(const QByteArray& keys) {
    for (qsizetype at = 0; at < keys.size();) {
      const ssize_t done = ::write(master_, keys.constData() + at, static_cast<std::size_t>(keys.size() - at));
      if (done <= 0) return;
      at += done;
    }
  }

  // The exit status, -1 when killed by a signal or still running after a minute.
  int Wait() {
    for (int i = 0; i < 600 && !exited_; ++i) {
      // A full terminal would block the program; a closed one means it has ended.
      const bool open = Drain();
      int status = 0;
      if (::waitpid(pid_, &status, open ? WNOHANG : 0) == pid_) {
        exited_ = true;
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return exit_;
  }

  // Takes what the program wrote in the next 100 ms; false once the terminal is gone.
  bool Drain() {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) return true;
    char chunk[4096];
    const ssize_t got = ::read(master_, chunk, sizeof chunk);
    if (got <= 0) return false;
    seen_.append(chunk, got);
    screen_.append(chunk, got);
    return true;
  }

  void SetSettings(const termios& settings) { ::tcsetattr(master_, TCSANOW, &settings); }

  termios Settings() const {
    termios now{};
    ::tcgetattr(master_, &now);
    return now;
  }

 private:
  // In the forked child: lumetra-cli goes on in a grandchild, its own
  // foreground group; the child waits for it and ends as it ends.
  static void RunAsJob() {
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      std::signal(SIGTTOU, SIG_IGN);
      ::tcsetpgrp(STDIN_FILENO, ::getpid());
      std::signal(SIGTTOU, SIG_DFL);
      return;
    }
    int status = 0;
    while (::waitpid(job, &status, 0) != job) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_ = -1;
  QByteArray seen_, screen_;
};

using Prompt = CliFixture;

const QByteArray Asked = "Код: ";
const QByteArray AskedAgain = "Повторите код: ";

TEST_F(Prompt, TypedCodes) {
  const QString in = Put(u"in.txt"_qs, "письмо");
  const QByteArray longCode(10000, 'L');  // beyond a terminal's 4095-byte line
  struct Case {
    const char* name;
    QByteArray first, second;  // second empty: not asked again
    int exit;
    QByteArray code;  // what a code file must hold to decrypt the result; empty: no result
  };
  const Case cases[] = {
      {"same twice", "тайна\n", "тайна\n", 0, "тайна"},
      {"long code read whole", longCode + "\n", longCode + "\n", 0, longCode},
      {"erase key edits", "тайнx\x7f" "а\n", "тайна\n", 0, "тайна"},
      {"mismatch", "тайна\n", "тайне\n", 2, {}},
      // Typed bytes decode as a code file's do: UTF-8, else windows-1251.
      {"windows-1251 typed", "\xF2\xE0\xE9\xED\xE0\n", "\xF2\xE0\xE9\xED\xE0\n", 0, "тайна"},
      {"beyond the 16-bit plane", "ключ \xF0\x9F\x94\x91\n", "ключ \xF0\x9F\x94\x91\n", 0, "ключ \xF0\x9F\x94\x91"},
  };
  for (const auto& c : cases) {
    const QString out = Path(u"out.txt"_qs);
    TTerminalRun run({u"encrypt"_qs, u"-o"_qs, out, in});
    ASSERT_TRUE(run.WaitFor(Asked)) << c.name;
    run.Type(c.first);
    ASSERT_TRUE(run.WaitFor(AskedAgain)) << c.name << ": encryption asks twice";
    run.Type(c.second);
    EXPECT_EQ(run.Wait(), c.exit) << c.name;
    EXPECT_EQ(QFile::exists(out), !c.code.isEmpty()) << c.name;
    if (c.code.isEmpty()) continue;
    const TCliRun back = Run({u"decrypt"_qs, u"--code-file"_qs, Put(u"code.txt"_qs, c.code), out});
    EXPECT_EQ(back.out, QByteArray("письмо")) << c.name << ": " << back.err.toStdString();
    QFile::remove(out);
  }
}

// A result that cannot be written is refused before the code is asked for:
// typing a code twice only to hear that the name is taken wastes it.
TEST_F(Prompt, AnOutputThatCannotBeWrittenIsRefusedBeforeTheCodeIsAsked) {
  const QString in = Put(u"in.txt"_qs, "письмо");
  const QString digits = Put(u"digits.txt"_qs, Run({u"encrypt"_qs, u"--code-file"_qs, Code()}, "письмо").out);
  const QString taken = Put(u"taken.txt"_qs, "keep");
  const QString readOnly = Put(u"read-only.txt"_qs, "keep");
  ::chmod(QFile::encodeName(readOnly).constData(), 0444);
  QFile::link(taken, Path(u"link.txt"_qs));
  QFile::link(Path(u"nothing.txt"_qs), Path(u"dangling.txt"_qs));
  struct Case {
    const char* name;
    QString output;
    bool force;
    const char* said;  // a part of the one message line
  };
  const Case cases[] = {
      {"taken", taken, false, "уже существует"},
      {"linkToAFile", Path(u"link.txt"_qs), false, "символьная ссылка"},
      {"danglingLink", Path(u"dangling.txt"_qs), false, "символьная ссылка"},
      {"linkWithForce", Path(u"link.txt"_qs), true, "символьная ссылка"},
      {"readOnlyWithForce", readOnly, true, "только для чтения"},
      {"missingFolder", Path(u"nowhere/out.txt"_qs), false, "нет такого файла или папки"},
      {"missingFolderWithForce", Path(u"nowhere/out.txt"_qs), true, "нет такого файла или папки"},
      {"fileAsFolder", taken + u"/out.txt"_qs, false, "часть пути — не папка"},
      {"folder", folder.FolderPath(), true, "это папка"},
      {"theInputWithForce", in, true, "in.txt"},
  };
  for (const bool encrypting : {true, false}) {
    for (const auto& c : cases) {
      const QString input = encrypting || c.output == in ? in : digits;
      QStringList args{encrypting ? u"encrypt"_qs : u"decrypt"_qs, u"-o"_qs, c.output, input};
      if (c.force) args << u"--force"_qs;
      TTerminalRun run(args);
      // A run that asks is not answered; it is killed when `run` goes.
      if (run.WaitFor(Asked)) {
        ADD_FAILURE() << c.name << encrypting << ": asked for the code";
        continue;
      }
      EXPECT_EQ(run.Wait(), 2) << c.name << encrypting << ": " << run.Screen().toStdString();
      EXPECT_TRUE(run.Screen().contains(c.said)) << c.name << encrypting << ": " << run.Screen().toStdString();
    }
  }
  EXPECT_EQ(Contents(taken), QByteArray("keep"));
  EXPECT_EQ(Contents(readOnly), QByteArray("keep"));
  EXPECT_EQ(Contents(in), QByteArray("письмо"));
  EXPECT_FALSE(QFile::exists(Path(u"nothing.txt"_qs))) << "nothing is made through a dangling link";
  EXPECT_EQ(Names().size(), 7) << Names().join(u' ').toStdString();
}

TEST_F(Prompt, DecryptionAsksOnce) {
  const QString digits = Put(u"digits.txt"_qs, Run({u"encrypt"_qs, u"--code-file"_qs, Code("abc")}, "text").out);
  TTerminalRun run({u"decrypt"_qs, digits});
  ASSERT_TRUE(run.WaitFor(Asked));
  run.Type("abc\n");
  ASSERT_TRUE(run.WaitFor("text"));
  EXPECT_EQ(run.Wait(), 0);
}

TEST_F(Prompt, InterruptRestoresTheTerminal) {
  const QString out = Path(u"out.txt"_qs);
  TTerminalRun run({u"encrypt"_qs, u"-o"_qs, out, Put(u"in.txt"_qs, "text")});
  ASSERT_TRUE(run.WaitFor(Asked));
  EXPECT_FALSE(run.Settings().c_lflag & ECHO) << "the code is typed without echo";
  // Nothing the program holds may end up in a core file.
  QFile limits(u"/proc/%1/limits"_qs.arg(run.Pid()));
  ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
  QByteArray core;
  for (const QByteArray& line : limits.readAll().split('\n'))
    if (line.startsWith("Max core file size")) core = line.simplified();
  EXPECT_EQ(core, QByteArray("Max core file size 0 0 bytes"));

  run.Type("half a co\x03");
  EXPECT_EQ(run.Wait(), 130);
  EXPECT_EQ(run.Settings().c_lflag & (ECHO | ICANON), tcflag_t{ECHO | ICANON}) << "echo and line editing are back";
  EXPECT_FALSE(QFile::exists(out));
}

// Ctrl-Z at the prompt gives the terminal back as it was, so that the shell
// echoes again; fg hides the typing again and asks anew, and not one typed
// character ever shows.
TEST_F(Prompt, StopAndContinueKeepTheCodeHidden) {
  const QString in = Put(u"in.txt"_qs, "письмо");
  const QString out = Path(u"out.txt"_qs);
  TTerminalRun run({u"encrypt"_qs, u"-o"_qs, out, in}, true);
  ASSERT_TRUE(run.WaitFor(Asked));
  const pid_t job = run.JobPid();
  ASSERT_GT(job, 0);
  const qint64 before = TTerminalRun::BytesRead(job);
  run.Type("zq");
  // Read before Ctrl-Z, as a person types: the terminal throws away what is not.
  ASSERT_TRUE(TTerminalRun::WaitRead(job, before, 2));
  run.Type("\x1a");  // Ctrl-Z: the terminal sends SIGTSTP
  ASSERT_TRUE(run.WaitStopped(job)) << "Ctrl-Z stops the run";
  EXPECT_EQ(run.Settings().c_lflag & (ECHO | ICANON), tcflag_t{ECHO | ICANON}) << "echo is back while stopped";
  // The shell has the terminal meanwhile, and echoes what is typed to it.
  termios shell = run.Settings();
  shell.c_lflag |= ECHO | ICANON;
  run.SetSettings(shell);
  ::kill(job, SIGCONT);  // fg
  ASSERT_TRUE(run.WaitFor(Asked)) << "the question is asked anew";
  EXPECT_FALSE(run.Settings().c_lflag & ECHO) << "the typing is hidden again";
  run.Type("xw7\n");
  ASSERT_TRUE(run.WaitFor(AskedAgain));
  run.Type("zqxw7\n");
  EXPECT_EQ(run.Wait(), 0);
  for (const char* typed : {"zq", "xw7"})
    EXPECT_FALSE(run.Screen().contains(typed)) << typed << " shown in: " << run.Screen().toStdString();
  const TCliRun back = Run({u"decrypt"_qs, u"--code-file"_qs, Put(u"code.txt"_qs, "zqxw7"), out});
  EXPECT_EQ(back.out, QByteArray("письмо")) << "the code typed before the stop is kept: " << back.err.toStdString();
}

}  // namespace
}  // namespace lumetra::test
