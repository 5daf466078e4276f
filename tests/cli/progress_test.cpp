// The progress line: shown on a terminal during a long run, never in a file
// or a pipe.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "tests/cli/cli_fixture.h"

extern char** environ;

namespace lumetra {
namespace {

using Cli = test::CliFixture;

struct TTerminalRun {
  int exit = -1;
  QByteArray terminal;  // everything the program wrote to its terminal
};

// C strings for exec, prepared before the fork: the child only calls exec.
class TExecArgs {
 public:
  void Add(const QByteArray& arg) { storage_.push_back(arg); }
  char** Data() {
    pointers_.clear();
    for (QByteArray& arg : storage_) pointers_.push_back(arg.data());
    pointers_.push_back(nullptr);
    return pointers_.data();
  }

 private:
  std::vector<QByteArray> storage_;
  std::vector<char*> pointers_;
};

// Runs lumetra-cli with a new terminal as its standard input, output and
// error, as from a shell; `errFile` instead takes standard error when given.
// `delayMs` sets LUMETRA_PROGRESS_DELAY_MS, null leaves the default.
TTerminalRun RunOnTerminal(const QStringList& args, const char* delayMs, const QString& errFile = {}) {
  TExecArgs argv, env;
  argv.Add(LUMETRA_CLI);
  for (const QString& arg : args) argv.Add(arg.toLocal8Bit());
  for (char** e = environ; *e; ++e)
    if (!QByteArray(*e).startsWith("LUMETRA_PROGRESS_DELAY_MS=")) env.Add(*e);
  if (delayMs) env.Add(QByteArray("LUMETRA_PROGRESS_DELAY_MS=") + delayMs);
  const int errFd =
      errFile.isEmpty() ? -1 : ::open(errFile.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char** childArgv = argv.Data();
  char** childEnv = env.Data();

  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (errFd >= 0) ::dup2(errFd, STDERR_FILENO);
    ::execve(childArgv[0], childArgv, childEnv);
    ::_exit(127);
  }
  if (errFd >= 0) ::close(errFd);
  TTerminalRun run;
  if (pid < 0) return run;
  char buffer[4096];
  for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 60000) > 0;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has ended and closed the terminal
    run.terminal.append(buffer, n);
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The percentages of "\rLABEL: N%" in the order shown.
std::vector<int> PercentsShown(const QByteArray& terminal, const QByteArray& label) {
  std::vector<int> percents;
  const QRegularExpression shown(u"\r"_qs + QString::fromUtf8(label) + u"(\\d+)%"_qs);
  for (const auto& match : shown.globalMatch(QString::fromUtf8(terminal)))
    percents.push_back(match.captured(1).toInt());
  return percents;
}

TEST_F(Cli, ProgressShowsOnATerminalOnly) {
  // Many chunks, so the run reports its progress many times.
  QByteArray text;
  while (text.size() < 600'000) text += "Строка письма, line of a letter\n";
  const QString in = Put(u"in.txt"_qs, text);
  const QString small = Put(u"small.txt"_qs, "коротко");
  const QString code = Code();
  const auto digits = Run({u"encrypt"_qs, u"--code-file"_qs, code, in, u"-o"_qs, Path(u"digits.txt"_qs)});
  ASSERT_EQ(digits.exit, 0) << digits.err.toStdString();

  struct Case {
    const char* name;
    QStringList args;
    const char* delayMs;
    bool errToFile;
    QByteArray progress;  // the label shown, empty for none
  };
  const Case cases[] = {
      {"encrypt", {u"encrypt"_qs, in}, "0", false, "шифрование: "},
      {"decrypt", {u"decrypt"_qs, Path(u"digits.txt"_qs)}, "0", false, "дешифрование: "},
      {"errorIntoAFile", {u"encrypt"_qs, in}, "0", true, ""},
      {"shortRunDefaultDelay", {u"encrypt"_qs, small}, nullptr, false, ""},
      // Written by hand in a shell: spaces around the number and a sign.
      {"delayWithSpacesAndSign", {u"encrypt"_qs, in}, " +0 ", false, "шифрование: "},
      {"hexadecimalDelay", {u"encrypt"_qs, in}, "0x0", false, "шифрование: "},
  };
  int n = 0;
  for (const auto& c : cases) {
    const QString out = Path(u"out%1.txt"_qs.arg(++n));
    const QString err = Path(u"err%1.txt"_qs.arg(n));
    const auto run = RunOnTerminal(c.args + QStringList{u"--code-file"_qs, code, u"-o"_qs, out}, c.delayMs,
                                   c.errToFile ? err : QString());
    EXPECT_EQ(run.exit, 0) << c.name << ": " << run.terminal.toStdString();
    if (c.progress.isEmpty()) {
      EXPECT_TRUE(run.terminal.isEmpty()) << c.name << ": " << run.terminal.toStdString();
      if (c.errToFile) {
        EXPECT_TRUE(Contents(err).isEmpty()) << c.name;
      }
      continue;
    }
    EXPECT_TRUE(run.terminal.startsWith("\r" + c.progress)) << c.name << ": " << run.terminal.toStdString();
    const auto percents = PercentsShown(run.terminal, c.progress);
    ASSERT_GE(percents.size(), 10u) << c.name;
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << c.name;
    EXPECT_EQ(percents.back(), 100) << c.name;
    // The line is taken away at the end: blanks over it, the cursor back at its start.
    EXPECT_TRUE(QRegularExpression(u"\r +\r$"_qs).match(QString::fromUtf8(run.terminal)).hasMatch()) << c.name;
  }
  // The output is the same as without a terminal.
  EXPECT_EQ(Contents(Path(u"out1.txt"_qs)), Contents(Path(u"digits.txt"_qs)));
  EXPECT_EQ(Contents(Path(u"out2.txt"_qs)), text.replace("\n", "\r\n"));
}

}  // namespace
}  // namespace lumetra
