// The Linux side of the operating-system interface, on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "core/system.h"
#include "unix/posix.h"

namespace lumetra::sys {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed with everything left in it.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "lumetra-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  fs::path In(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

  // Every name in the folder, the hidden ones included, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TContentWriter Writing(const std::string& bytes) {
  return [bytes](const TSink& sink) { return sink(bytes.data(), bytes.size()); };
}

// Half the content, then a stop of the writer's own (a cancelled cipher).
TContentWriter FailingHalfWay(const std::string& bytes) {
  return [bytes](const TSink& sink) {
    (void)sink(bytes.data(), bytes.size() / 2);
    return false;
  };
}

const std::string kContent = std::string("\xff\xfe", 2) + std::string("A\0\r\0\n\0", 6) + std::string(100000, 'x');

// Runs `child` in a fork and gives its exit status (as waitpid says it).
template <class TChild>
int InChild(TChild child) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(child());
  int status = -1;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(Reading, GivesTheBytesAsTheyStand) {
  const Folder dir;
  Put(dir.In("text.txt"), kContent);
  Put(dir.In("empty.txt"), "");
  const TReadOutcome read = ReadFileBytes(dir.In("text.txt"), 1 << 20);
  ASSERT_TRUE(read.outcome) << static_cast<int>(read.outcome.error);
  EXPECT_TRUE(read.bytes == kContent) << read.bytes.size() << " bytes";
  const TReadOutcome empty = ReadFileBytes(dir.In("empty.txt"), 1 << 20);
  EXPECT_TRUE(empty.outcome);
  EXPECT_EQ(empty.bytes, "");
  EXPECT_EQ(ReadFileBytes(dir.In("text.txt"), kContent.size()).bytes.size(), kContent.size());
}

// A FIFO without a writer would hold a plain open(2) for ever: refused at once.
TEST(Reading, RefusesWhatIsNotARegularFileAndWhatIsTooLarge) {
  const Folder dir;
  Put(dir.In("five.txt"), "12345");
  ASSERT_EQ(::mkfifo(dir.In("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.In("five.txt").c_str(), dir.In("link.txt").c_str()), 0);
  struct TCase {
    fs::path path;
    std::uint64_t limit;
    TFileError error;
  };
  const TCase cases[] = {
      {dir.In("missing.txt"), 100, TFileError::NotFound},
      {dir.In("no folder") / "x.txt", 100, TFileError::NotFound},
      {dir.In("five.txt") / "x.txt", 100, TFileError::NotFound},
      {dir.path(), 100, TFileError::IsFolder},
      {dir.In("fifo"), 100, TFileError::NotRegular},
      {"/dev/null", 100, TFileError::NotRegular},
      {dir.In("five.txt"), 4, TFileError::TooLarge},
      {dir.In("link.txt"), 4, TFileError::TooLarge},  // a link is read as what it points to
  };
  for (const TCase& c : cases) {
    const TReadOutcome read = ReadFileBytes(c.path, c.limit);
    EXPECT_EQ(read.outcome.error, c.error) << c.path;
    EXPECT_TRUE(read.bytes.empty()) << c.path;
  }
  EXPECT_EQ(ReadFileBytes(dir.In("five.txt"), 5).bytes, "12345");
  EXPECT_EQ(ReadFileBytes(dir.In("missing.txt"), 5).outcome.system_code, ENOENT);
}

// Standard input, pipe or file, read to its end with the same limit; a
// child's standard input is a pipe fed from here.
TEST(Reading, StandardInputToItsEnd) {
  struct TCase {
    std::string input;
    std::uint64_t limit;
    TFileError error;
  };
  const TCase cases[] = {
      {kContent, 1 << 20, TFileError::None},
      {"", 10, TFileError::None},
      {kContent, kContent.size() - 1, TFileError::TooLarge},
      {kContent, kContent.size(), TFileError::None},
  };
  for (const TCase& c : cases) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(pipe[0], STDIN_FILENO);
      ::close(pipe[0]);
      ::close(pipe[1]);
      const TReadOutcome read = ReadStandardInput(c.limit);
      if (read.outcome.error != c.error) ::_exit(1);
      ::_exit(read.bytes == (c.error == TFileError::None ? c.input : std::string()) ? 0 : 2);
    }
    ::close(pipe[0]);
    std::signal(SIGPIPE, SIG_IGN);  // a child that stops reading early
    (void)posix::WriteAll(pipe[1], c.input.data(), c.input.size());
    ::close(pipe[1]);
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << c.input.size() << " bytes, limit " << c.limit << ": " << status;
  }
}

// Every write runs both ways: unnamed until complete (O_TMPFILE), and under a
// hidden temporary name as on file systems without unnamed files.
class Writes : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { posix::detail::UseUnnamedFiles = GetParam(); }
  void TearDown() override { posix::detail::UseUnnamedFiles = true; }
  Folder dir;
};

INSTANTIATE_TEST_SUITE_P(Paths, Writes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "unnamed" : "hiddenName"; });

bool IsHiddenName(const std::string& name) { return std::regex_match(name, std::regex(R"(\.lumetra-[A-Za-z0-9]{6})")); }

TEST_P(Writes, ANewFileAppearsWholeUnderItsName) {
  const fs::path target = dir.In("новый файл.txt");
  bool seenWhileWriting = true;
  std::vector<std::string> namesWhileWriting;
  const TFileOutcome outcome = WriteNewFile(target, [&](const TSink& sink) {
    if (!sink(kContent.data(), 1000)) return false;
    seenWhileWriting = fs::exists(target);
    namesWhileWriting = dir.Names();
    return sink(kContent.data() + 1000, kContent.size() - 1000);
  });
  ASSERT_TRUE(outcome) << outcome.system_code;
  EXPECT_FALSE(seenWhileWriting);
  // Unnamed: no name at all until the end; else one short hidden name.
  if (GetParam()) {
    EXPECT_TRUE(namesWhileWriting.empty());
  } else {
    ASSERT_EQ(namesWhileWriting.size(), 1u);
    EXPECT_TRUE(IsHiddenName(namesWhileWriting[0])) << namesWhileWriting[0];
  }
  EXPECT_TRUE(Bytes(target) == kContent) << Bytes(target).size() << " bytes";
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"новый файл.txt"});
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(target), 0666 & ~mask);
}

// Whatever stands at the name, it stays as it was, and the content is not
// even asked for; a name taken while the content is written is kept too.
TEST_P(Writes, ANewFileNeverReplacesAnything) {
  Put(dir.In("kept.txt"), "what the user saved");
  ASSERT_EQ(::symlink(dir.In("target.txt").c_str(), dir.In("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.In("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(fs::create_directory(dir.In("folder")));
  for (const char* name : {"kept.txt", "dangling", "fifo", "folder"}) {
    bool asked = false;
    const TFileOutcome outcome = WriteNewFile(dir.In(name), [&](const TSink& sink) {
      asked = true;
      return sink("new", 3);
    });
    EXPECT_EQ(outcome.error, TFileError::Exists) << name;
    EXPECT_FALSE(asked) << name;
  }
  const TFileOutcome raced = WriteNewFile(dir.In("raced.txt"), [&](const TSink& sink) {
    Put(dir.In("raced.txt"), "another program was quicker");
    return sink("new", 3);
  });
  EXPECT_EQ(raced.error, TFileError::Exists);
  EXPECT_EQ(Bytes(dir.In("kept.txt")), "what the user saved");
  EXPECT_EQ(Bytes(dir.In("raced.txt")), "another program was quicker");
  EXPECT_FALSE(fs::exists(dir.In("target.txt")));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"dangling", "fifo", "folder", "kept.txt", "raced.txt"}));
}

// Stopped by the writer, or by the system half-way (a file-size limit, as a
// full disk would): nothing new is left, and a replaced file is as it was.
TEST_P(Writes, NeverPartial) {
  Put(dir.In("old.txt"), "old content");
  EXPECT_EQ(WriteNewFile(dir.In("new.txt"), FailingHalfWay(kContent)).error, TFileError::Other);
  EXPECT_EQ(ReplaceFile(dir.In("old.txt"), FailingHalfWay(kContent)).error, TFileError::Other);

  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const TFileOutcome tooBig = WriteNewFile(dir.In("big.txt"), Writing(kContent));
  const TFileOutcome tooBigReplacing = ReplaceFile(dir.In("old.txt"), Writing(kContent));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(tooBig.system_code, EFBIG);
  EXPECT_EQ(tooBigReplacing.system_code, EFBIG);

  EXPECT_EQ(WriteNewFile(dir.In("no folder") / "new.txt", Writing("x")).error, TFileError::NotFound);
  // A name with a trailing slash is a folder's: no file is made under it.
  EXPECT_EQ(WriteNewFile(dir.In("no folder") / "", Writing("x")).error, TFileError::NotFound);
  EXPECT_EQ(ReplaceFile(dir.In("no folder") / "", Writing("x")).error, TFileError::NotFound);
  EXPECT_EQ(Bytes(dir.In("old.txt")), "old content");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.txt"});
}

TEST_P(Writes, ReplacingPutsTheNewContentInPlaceKeepingTheMode) {
  const fs::path target = dir.In("settings.ini");
  Put(target, "old content that is longer than the new one");
  ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
  struct stat before {};
  ::stat(target.c_str(), &before);
  const TFileOutcome outcome = ReplaceFile(target, Writing("new"));
  ASSERT_TRUE(outcome) << outcome.system_code;
  EXPECT_EQ(Bytes(target), "new");
  EXPECT_EQ(ModeOf(target), mode_t{0604});
  struct stat after {};
  ::stat(target.c_str(), &after);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed over the old, not the old one rewritten
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"settings.ini"});

  // A name that does not exist yet is simply written.
  ASSERT_TRUE(ReplaceFile(dir.In("fresh.txt"), Writing("fresh")));
  EXPECT_EQ(Bytes(dir.In("fresh.txt")), "fresh");
}

TEST_P(Writes, ReplacingRefusesALinkAReadOnlyFileAFifoAndAFolder) {
  Put(dir.In("target.txt"), "the target");
  ASSERT_EQ(::symlink(dir.In("target.txt").c_str(), dir.In("link.txt").c_str()), 0);
  Put(dir.In("locked.txt"), "keep me");
  ASSERT_EQ(::chmod(dir.In("locked.txt").c_str(), 0444), 0);
  ASSERT_EQ(::mkfifo(dir.In("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(fs::create_directory(dir.In("folder")));
  struct TCase {
    const char* name;
    TFileError error;
  };
  const TCase cases[] = {
      {"link.txt", TFileError::SymbolicLink},
      {"locked.txt", TFileError::ReadOnly},  // even for root, who could write it
      {"fifo", TFileError::NotRegular},
      {"folder", TFileError::IsFolder},
  };
  for (const TCase& c : cases) {
    bool asked = false;
    const TFileOutcome outcome = ReplaceFile(dir.In(c.name), [&](const TSink& sink) {
      asked = true;
      return sink("x", 1);
    });
    EXPECT_EQ(outcome.error, c.error) << c.name;
    EXPECT_FALSE(asked) << c.name;
  }
  EXPECT_EQ(Bytes(dir.In("target.txt")), "the target");
  EXPECT_EQ(Bytes(dir.In("locked.txt")), "keep me");
  EXPECT_TRUE(fs::is_symlink(dir.In("link.txt")));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"fifo", "folder", "link.txt", "locked.txt", "target.txt"}));
}

// A signal handler's RemoveUnfinishedFile in the middle of a write leaves
// nothing, whichever way the file was being written.
TEST_P(Writes, AnInterruptedWriteLeavesNothing) {
  const fs::path target = dir.In("interrupted.txt");
  const int status = InChild([&] {
    (void)WriteNewFile(target, [](const TSink& sink) {
      (void)sink("half of it", 10);
      RemoveUnfinishedFile();
      ::_exit(7);
      return false;
    });
    return 1;
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  EXPECT_TRUE(dir.Names().empty());

  // Replacing: the old content stays, and nothing beside it.
  Put(dir.In("old.txt"), "old");
  const int replacing = InChild([&] {
    (void)ReplaceFile(dir.In("old.txt"), [](const TSink& sink) {
      (void)sink("half of it", 10);
      RemoveUnfinishedFile();
      ::_exit(7);
      return false;
    });
    return 1;
  });
  ASSERT_TRUE(WIFEXITED(replacing) && WEXITSTATUS(replacing) == 7) << replacing;
  EXPECT_EQ(Bytes(dir.In("old.txt")), "old");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.txt"});
}

TEST(Identity, TwoNamesOfOneFileHaveOneIdentity) {
  const Folder dir;
  Put(dir.In("a.txt"), "a");
  Put(dir.In("b.txt"), "b");
  ASSERT_EQ(::link(dir.In("a.txt").c_str(), dir.In("hard link to a").c_str()), 0);
  ASSERT_EQ(::symlink("a.txt", dir.In("symbolic link to a").c_str()), 0);
  const auto a = IdentityOf(dir.In("a.txt"));
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(IdentityOf(dir.In("hard link to a")), a);
  EXPECT_EQ(IdentityOf(dir.In("symbolic link to a")), a);
  EXPECT_EQ(IdentityOf(dir.path() / "." / "a.txt"), a);
  EXPECT_NE(IdentityOf(dir.In("b.txt")), a);
  EXPECT_FALSE(IdentityOf(dir.In("missing.txt")).has_value());
  // A file that cannot be read has an identity all the same.
  ASSERT_EQ(::chmod(dir.In("b.txt").c_str(), 0), 0);
  EXPECT_TRUE(IdentityOf(dir.In("b.txt")).has_value());
}

TEST(Secrets, CoreDumpsAreForbidden) {
  const int status = InChild([] {
    ForbidCoreDumps();
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    return ::prctl(PR_GET_DUMPABLE) == 0 && core.rlim_cur == 0 && core.rlim_max == 0 ? 0 : 1;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A process without a controlling terminal (a service, a cron job) is told
// so at once instead of being asked on whatever its standard input is. The
// prompt itself is tested through a real terminal with lumetra-cli.
TEST(Terminal, WithoutATerminalNothingIsAsked) {
  const int status = InChild([] {
    if (::setsid() < 0) return 3;
    const TTypedSecret typed = AskSecret(u"Код: ", u"Повторите код: ", true);
    RestoreTerminal();  // nothing to restore: does nothing
    return typed.status == TAskStatus::NoTerminal && typed.utf8.empty() ? 0 : 1;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace lumetra::sys

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
