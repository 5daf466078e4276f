// The Windows side of the operating-system interface, on real files: run
// under wine on the build machine and natively on Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/system.h"
#include "tests/windows/folder_test.h"
#include "windows/win32.h"

namespace lumetra::sys {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test (TFolderTest).
class SystemTest : public test::TFolderTest {
 protected:
  fs::path In(const wchar_t* name) const { return folder_ / name; }

  // Every name in the folder, the hidden ones included.
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().wstring());
    return names;
  }

  static void Put(const fs::path& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
  }

  static std::string Bytes(const fs::path& path) {
    const TReadOutcome read = ReadFileBytes(path, 1 << 20);
    EXPECT_TRUE(read.outcome) << static_cast<int>(read.outcome.error);
    return read.bytes;
  }

};

TContentWriter Writing(const std::string& bytes) {
  return [bytes](const TSink& sink) { return sink(bytes.data(), bytes.size()); };
}

// Half the content, then a failure of the writer's own (a cancelled cipher,
// a full disk seen by the caller).
TContentWriter FailingHalfWay(const std::string& bytes) {
  return [bytes](const TSink& sink) {
    if (!sink(bytes.data(), bytes.size() / 2)) return false;
    return false;
  };
}

const std::string kContent = std::string("\xff\xfe", 2) + std::string("A\0\r\0\n\0", 6) + std::string(100000, 'x');

TEST_F(SystemTest, ReadingGivesTheBytesAsTheyStand) {
  Put(In(L"text.txt"), kContent);
  EXPECT_TRUE(Bytes(In(L"text.txt")) == kContent);
  Put(In(L"empty.txt"), "");
  EXPECT_EQ(Bytes(In(L"empty.txt")), "");
}

TEST_F(SystemTest, ReadingRefusesWhatIsNotARegularFile) {
  Put(In(L"big.txt"), "12345");
  struct TCase {
    fs::path path;
    std::uint64_t limit;
    TFileError error;
  };
  const TCase cases[] = {
      {In(L"missing.txt"), 100, TFileError::NotFound},
      {In(L"no folder") / L"x.txt", 100, TFileError::NotFound},
      {folder_, 100, TFileError::IsFolder},
      {L"NUL", 100, TFileError::NotRegular},
      {L"\\\\.\\NUL", 100, TFileError::NotRegular},
      {In(L"big.txt"), 4, TFileError::TooLarge},
  };
  for (const TCase& c : cases) {
    const TReadOutcome read = ReadFileBytes(c.path, c.limit);
    EXPECT_EQ(read.outcome.error, c.error) << c.path.string();
    EXPECT_TRUE(read.bytes.empty()) << c.path.string();
  }
  EXPECT_EQ(ReadFileBytes(In(L"big.txt"), 5).bytes, "12345");
}

TEST_F(SystemTest, ANewFileAppearsWholeUnderItsName) {
  const fs::path target = In(L"новый файл.txt");
  bool seenWhileWriting = true;
  std::vector<std::wstring> namesWhileWriting;
  const TFileOutcome outcome = WriteNewFile(target, [&](const TSink& sink) {
    if (!sink(kContent.data(), 1000)) return false;
    // Half written: the name does not exist yet; only a hidden file does.
    seenWhileWriting = fs::exists(target);
    namesWhileWriting = Names();
    return sink(kContent.data() + 1000, kContent.size() - 1000);
  });
  ASSERT_TRUE(outcome) << outcome.system_code;
  EXPECT_FALSE(seenWhileWriting);
  ASSERT_EQ(namesWhileWriting.size(), 1u);
  const fs::path temporary = In(namesWhileWriting[0].c_str());
  EXPECT_EQ(namesWhileWriting[0].front(), L'.');
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_TRUE(Bytes(target) == kContent) << "the file has " << Bytes(target).size() << " bytes";
  EXPECT_EQ(Names(), std::vector<std::wstring>{L"новый файл.txt"});
  // The final file is not left hidden like its temporary name was.
  EXPECT_FALSE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(SystemTest, ANewFileNeverReplacesOne) {
  const fs::path target = In(L"kept.txt");
  Put(target, "what the user saved");
  bool asked = false;
  const TFileOutcome outcome = WriteNewFile(target, [&](const TSink& sink) {
    asked = true;
    return sink("new", 3);
  });
  EXPECT_EQ(outcome.error, TFileError::Exists);
  EXPECT_FALSE(asked);  // refused before any work is done
  EXPECT_EQ(Bytes(target), "what the user saved");
  EXPECT_EQ(Names(), std::vector<std::wstring>{L"kept.txt"});
}

TEST_F(SystemTest, ANameTakenWhileWritingIsStillNotReplaced) {
  const fs::path target = In(L"raced.txt");
  const TFileOutcome outcome = WriteNewFile(target, [&](const TSink& sink) {
    Put(target, "another program was quicker");
    return sink("new", 3);
  });
  EXPECT_EQ(outcome.error, TFileError::Exists);
  EXPECT_EQ(Bytes(target), "another program was quicker");
  EXPECT_EQ(Names(), std::vector<std::wstring>{L"raced.txt"});
}

TEST_F(SystemTest, AWriteThatFailsHalfWayLeavesNothing) {
  EXPECT_FALSE(WriteNewFile(In(L"new.txt"), FailingHalfWay(kContent)));
  EXPECT_TRUE(Names().empty());

  Put(In(L"old.txt"), "old content");
  EXPECT_FALSE(ReplaceFile(In(L"old.txt"), FailingHalfWay(kContent)));
  EXPECT_EQ(Bytes(In(L"old.txt")), "old content");
  EXPECT_EQ(Names(), std::vector<std::wstring>{L"old.txt"});
}

TEST_F(SystemTest, AWriteIntoAMissingFolderFailsCleanly) {
  const TFileOutcome outcome = WriteNewFile(In(L"no folder") / L"new.txt", Writing("x"));
  EXPECT_EQ(outcome.error, TFileError::NotFound);
  EXPECT_TRUE(Names().empty());
}

TEST_F(SystemTest, ReplacingPutsTheNewContentInPlaceAndKeepsTheAttributes) {
  const fs::path target = In(L"old.txt");
  Put(target, "old content that is longer than the new one");
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  const TFileOutcome outcome = ReplaceFile(target, Writing("new"));
  ASSERT_TRUE(outcome) << outcome.system_code;
  EXPECT_EQ(Bytes(target), "new");
  EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(Names(), std::vector<std::wstring>{L"old.txt"});

  // A name that does not exist yet is simply written.
  ASSERT_TRUE(ReplaceFile(In(L"fresh.txt"), Writing("fresh")));
  EXPECT_EQ(Bytes(In(L"fresh.txt")), "fresh");
}

TEST_F(SystemTest, ReplacingRefusesAReadOnlyFileAFolderAndADevice) {
  const fs::path locked = In(L"locked.txt");
  Put(locked, "keep me");
  ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(fs::create_directory(In(L"folder")));
  struct TCase {
    fs::path path;
    TFileError error;
  };
  const TCase cases[] = {
      {locked, TFileError::ReadOnly},
      {In(L"folder"), TFileError::IsFolder},
      {L"NUL", TFileError::NotRegular},
  };
  for (const TCase& c : cases) {
    bool asked = false;
    const TFileOutcome outcome = ReplaceFile(c.path, [&](const TSink& sink) {
      asked = true;
      return sink("x", 1);
    });
    EXPECT_EQ(outcome.error, c.error) << c.path.string();
    EXPECT_FALSE(asked) << c.path.string();
  }
  EXPECT_EQ(Bytes(locked), "keep me");
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"folder", L"locked.txt"}));
}

TEST_F(SystemTest, ReplacingRefusesASymbolicLinkAndLeavesItsTargetAlone) {
  Put(In(L"target.txt"), "the target");
  if (!CreateSymbolicLinkW(In(L"link.txt").c_str(), In(L"target.txt").c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    GTEST_SKIP() << "no symbolic links here (error " << GetLastError() << ")";
  // wine 8 reports success but shows no link afterwards.
  const DWORD attributes = GetFileAttributesW(In(L"link.txt").c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "symbolic links are not shown as such here";
  EXPECT_EQ(ReplaceFile(In(L"link.txt"), Writing("x")).error, TFileError::SymbolicLink);
  EXPECT_EQ(Bytes(In(L"target.txt")), "the target");
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"link.txt", L"target.txt"}));
}

TEST_F(SystemTest, TwoNamesOfOneFileHaveOneIdentity) {
  Put(In(L"a.txt"), "a");
  Put(In(L"b.txt"), "b");
  ASSERT_TRUE(CreateHardLinkW(In(L"link to a.txt").c_str(), In(L"a.txt").c_str(), nullptr));
  const auto a = IdentityOf(In(L"a.txt"));
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(IdentityOf(In(L"link to a.txt")), a);
  EXPECT_EQ(IdentityOf(folder_ / L"." / L"a.txt"), a);
  EXPECT_NE(IdentityOf(In(L"b.txt")), a);
  EXPECT_FALSE(IdentityOf(In(L"missing.txt")).has_value());
  // An unreadable file has an identity all the same.
  ASSERT_TRUE(SetFileAttributesW(In(L"b.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(IdentityOf(In(L"b.txt")).has_value());
}

// The child's side of the test below: a write interrupted as Ctrl+C would
// interrupt it (the control handler removes the unfinished file, then the
// process ends without unwinding).
int InterruptedWrite(const fs::path& target) {
  (void)!WriteNewFile(target, [](const TSink& sink) {
    (void)!sink("half of it", 10);
    RemoveUnfinishedFile();
    TerminateProcess(GetCurrentProcess(), 7);
    return false;
  });
  return 1;
}

// The child's side of the crash test: a fault after ForbidCoreDumps.
int Crash() {
  ForbidCoreDumps();
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 1;
}

// The child's side of the standard-input test: what ReadStandardInput gives,
// written to `copy`; exit code 0, or 10 + the error.
int CopyStandardInput(const fs::path& copy, std::uint64_t limit) {
  const TReadOutcome read = ReadStandardInput(limit);
  if (!read.outcome) return 10 + static_cast<int>(read.outcome.error);
  return WriteNewFile(copy, Writing(read.bytes)) ? 0 : 1;
}

struct TChild {
  DWORD exitCode = 0;
  DWORD processes = 0;  // the child and every process it started
};

// Runs this program again with `arguments`, in a job that counts the
// processes started on its behalf; `input`, when given, is its standard
// input through a pipe.
TChild RunChild(const std::wstring& arguments, const std::string* input = nullptr) {
  TChild child;
  wchar_t self[MAX_PATH + 1];
  GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  std::wstring command = L"\"" + std::wstring(self) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE pipeRead = nullptr, pipeWrite = nullptr;
  if (input != nullptr) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    EXPECT_TRUE(CreatePipe(&pipeRead, &pipeWrite, &inherited, 0));
    SetHandleInformation(pipeWrite, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = pipeRead;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION process{};
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  EXPECT_TRUE(job != nullptr);
  if (!CreateProcessW(self, command.data(), nullptr, nullptr, input != nullptr, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start " << GetLastError();
    return child;
  }
  EXPECT_TRUE(AssignProcessToJobObject(job, process.hProcess));
  ResumeThread(process.hThread);
  if (input != nullptr) {
    CloseHandle(pipeRead);
    // In pieces, as a pipe from another program would bring it; a child
    // that stops reading makes a write fail, which the exit code shows.
    for (std::size_t at = 0; at < input->size(); at += 4096) {
      DWORD written = 0;
      if (!WriteFile(pipeWrite, input->data() + at, static_cast<DWORD>(std::min<std::size_t>(4096, input->size() - at)),
                     &written, nullptr))
        break;
    }
    CloseHandle(pipeWrite);
  }
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  GetExitCodeProcess(process.hProcess, &child.exitCode);
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  EXPECT_TRUE(QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                        nullptr));
  child.processes = accounting.TotalProcesses;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(job);
  return child;
}

TEST_F(SystemTest, AnInterruptedWriteLeavesNoHiddenFileBehind) {
  const fs::path target = In(L"interrupted.txt");
  ASSERT_EQ(RunChild(L"--interrupted-write \"" + target.wstring() + L"\"").exitCode, 7u);
  EXPECT_TRUE(Names().empty());
}

TEST_F(SystemTest, StandardInputIsReadToTheEndOfThePipe) {
  const fs::path copy = In(L"copy.bin");
  EXPECT_EQ(RunChild(L"--copy-input \"" + copy.wstring() + L"\" 1000000", &kContent).exitCode, 0u);
  EXPECT_TRUE(Bytes(copy) == kContent) << "the copy has " << Bytes(copy).size() << " bytes";

  const std::string empty;
  EXPECT_EQ(RunChild(L"--copy-input \"" + In(L"empty.bin").wstring() + L"\" 10", &empty).exitCode, 0u);
  EXPECT_EQ(Bytes(In(L"empty.bin")), "");

  EXPECT_EQ(RunChild(L"--copy-input \"" + In(L"large.bin").wstring() + L"\" 1000", &kContent).exitCode,
            10u + static_cast<DWORD>(TFileError::TooLarge));
  EXPECT_FALSE(fs::exists(In(L"large.bin")));
}

// A fault ends the process at once with the fault's code: no error report
// and no debugger (under wine: winedbg) is started to read its memory.
TEST_F(SystemTest, ACrashEndsTheProcessWithoutAReport) {
  const TChild child = RunChild(L"--crash");
  EXPECT_EQ(child.exitCode, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  EXPECT_EQ(child.processes, 1u);
}

}  // namespace
}  // namespace lumetra::sys

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--interrupted-write") return lumetra::sys::InterruptedWrite(argv[2]);
  if (argc == 4 && std::wstring(argv[1]) == L"--copy-input")
    return lumetra::sys::CopyStandardInput(argv[2], std::stoull(argv[3]));
  if (argc == 2 && std::wstring(argv[1]) == L"--crash") return lumetra::sys::Crash();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
