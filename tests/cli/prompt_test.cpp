// The code typed at lumetra-cli's prompt, on a pseudo-terminal.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>

#include "tests/cli/child_fixture.h"

namespace lumetra::test {
namespace {

// lumetra-cli with a pseudo-terminal as its controlling terminal.
class TTerminalRun {
 public:
  explicit TTerminalRun(const QStringList& args) {
    QList<QByteArray> bytes;
    for (const QString& arg : args) bytes << QFile::encodeName(arg);
    std::vector<char*> argv{const_cast<char*>(LUMETRA_CLI)};
    for (QByteArray& arg : bytes) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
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
    return true;
  }

  termios Settings() const {
    termios now{};
    ::tcgetattr(master_, &now);
    return now;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_ = -1;
  QByteArray seen_;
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

}  // namespace
}  // namespace lumetra::test
