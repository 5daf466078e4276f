// lumetra-cli.exe from the outside, as a Windows user's script runs it: the
// stored vectors through it, and the refusals with the same exit codes and
// messages as on Linux. Run under wine on the build machine; every child is
// started without a console, as from a scheduled task or a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/text_codec.h"
#include "tests/support/strong_vectors.h"
#include "tests/support/vectors.h"
#include "tests/windows/folder_test.h"
#include "windows/win32.h"

namespace lumetra {
namespace {

namespace fs = std::filesystem;

struct TRun {
  DWORD exit = 0xFFFFFFFF;
  std::string out, err;
};

// A name as the build gives it ("/home/…" under wine is a path on the
// current drive, which is the one the build folder is on).
std::wstring Native(const std::string& path) {
  std::wstring wide(path.begin(), path.end());
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

// One argument as CommandLineToArgvW and the C runtime read it back.
std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::string ReadAll(HANDLE pipe) {
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Utf16File(const std::u16string& text) { return core::EncodeText(text); }

std::string ExtractDigitsOf(const std::string& text) {
  std::string digits;
  for (const char c : text)
    if (c >= '1' && c <= '9') digits += c;
  return digits;
}

class CliExe : public test::TFolderTest {
 protected:
  fs::path In(const std::wstring& name) const { return folder_ / name; }

  // lumetra-cli.exe with `arguments`, in the test's folder, `input` on standard input.
  TRun Run(const std::vector<std::wstring>& arguments, const std::string& input = {}) const {
    const std::wstring program = Native(LUMETRA_CLI_EXE);
    std::wstring command = QuotedArgument(program);
    for (const std::wstring& argument : arguments) command += L" " + QuotedArgument(argument);

    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    EXPECT_TRUE(CreatePipe(&inRead, &inWrite, &inherited, 0));
    EXPECT_TRUE(CreatePipe(&outRead, &outWrite, &inherited, 0));
    EXPECT_TRUE(CreatePipe(&errRead, &errWrite, &inherited, 0));
    for (HANDLE ours : {inWrite, outRead, errRead}) SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    TRun run;
    const bool started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                        nullptr, folder_.c_str(), &startup, &process);
    for (HANDLE theirs : {inRead, outWrite, errWrite}) CloseHandle(theirs);
    if (!started) {
      ADD_FAILURE() << "cannot start lumetra-cli.exe: " << GetLastError();
      for (HANDLE ours : {inWrite, outRead, errRead}) CloseHandle(ours);
      return run;
    }
    std::thread out([&] { run.out = ReadAll(outRead); });
    std::thread err([&] { run.err = ReadAll(errRead); });
    DWORD written = 0;
    if (!input.empty()) WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    CloseHandle(inWrite);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    out.join();
    err.join();
    GetExitCodeProcess(process.hProcess, &run.exit);
    for (HANDLE handle : {process.hThread, process.hProcess, outRead, errRead}) CloseHandle(handle);
    return run;
  }

};

// Every stored vector, in files in the program's own format (they carry
// every unit, lone surrogates included): the digit text is the one stored,
// and decrypting it, from standard input and from a file, gives the text back.
TEST_F(CliExe, EveryStoredVectorEncryptsAndDecryptsAsOnLinux) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(LUMETRA_VECTORS_DIR))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  ASSERT_GE(files.size(), 12u) << "the stored vectors were not found in " << LUMETRA_VECTORS_DIR;
  std::size_t whole = 0;
  for (const fs::path& file : files) {
    const test::TVector vector = test::ReadVector(file);
    PutFile(In(L"code.txt"), Utf16File(vector.code));
    PutFile(In(L"text.txt"), Utf16File(vector.text));
    std::vector<std::wstring> encrypt{L"encrypt", L"--code-file", L"code.txt", L"text.txt"};
    if (vector.lines) encrypt.push_back(L"--lines");
    const TRun encrypted = Run(encrypt);
    // A file with text after a U+0000 is refused, as on Linux: such a code
    // or text reaches the engine only through the window's fields.
    if (vector.code.find(u'\0') != std::u16string::npos || vector.text.find(u'\0') != std::u16string::npos) {
      EXPECT_EQ(encrypted.exit, 2u) << vector.name;
      EXPECT_NE(encrypted.err.find("содержит символ U+0000"), std::string::npos) << vector.name << ": " << encrypted.err;
      continue;
    }
    ++whole;
    EXPECT_EQ(encrypted.exit, 0u) << vector.name << ": " << encrypted.err;
    EXPECT_TRUE(encrypted.out == vector.digitText) << vector.name << ": the digit text differs";

    const TRun fromInput = Run({L"decrypt", L"--utf16", L"--code-file=code.txt"}, vector.digitText);
    EXPECT_EQ(fromInput.exit, 0u) << vector.name << ": " << fromInput.err;
    EXPECT_TRUE(fromInput.out == Utf16File(vector.text)) << vector.name << ": the text from standard input differs";

    PutFile(In(L"digits.txt"), vector.digitText);
    const TRun fromFile = Run({L"decrypt", L"--utf16", L"--code-file=code.txt", L"digits.txt"});
    EXPECT_EQ(fromFile.exit, 0u) << vector.name << ": " << fromFile.err;
    EXPECT_TRUE(fromFile.out == Utf16File(vector.text)) << vector.name << ": the text from a file differs";
  }
  EXPECT_GE(whole, 11u) << "too few vectors went through files";
}

// The strong vectors: each known answer decrypts to its text, each damaged
// one is refused with the message Linux gives; and --strong round trips
// with other digits each time, in lumetra-cli.exe alone.
TEST_F(CliExe, StrongDigitTextsDecryptOrAreRefusedAsOnLinux) {
  const std::vector<fs::path> files = test::StrongVectorFiles();
  ASSERT_GE(files.size(), 20u) << "the strong vectors were not found";
  for (const fs::path& file : files) {
    const test::TStrongVector vector = test::ReadStrongVector(file);
    PutFile(In(L"code.txt"), Utf16File(vector.code));
    PutFile(In(L"digits.txt"), vector.digitText);
    const TRun run = Run({L"decrypt", L"--utf16", L"--code-file=code.txt", L"digits.txt"});
    if (vector.refusal == TRefusal::None) {
      EXPECT_EQ(run.exit, 0u) << vector.name << ": " << run.err;
      EXPECT_TRUE(run.out == Utf16File(vector.text)) << vector.name << ": the text differs";
      continue;
    }
    EXPECT_EQ(run.exit, 1u) << vector.name;
    EXPECT_TRUE(run.out.empty()) << vector.name;
    const std::string expected = vector.refusal == TRefusal::CheckLetters
                                     ? "lumetra-cli: Строка " + std::to_string(vector.line)
                                     : test::StrongRefusalLine(vector.refusal);
    EXPECT_EQ(run.err.substr(0, expected.size()), expected) << vector.name << ": " << run.err;
  }
  PutFile(In(L"code.txt"), "тайный код");
  PutFile(In(L"text.txt"), "Встречаемся в четверг.\r\n");
  const TRun first = Run({L"encrypt", L"--strong", L"--check", L"--code-file=code.txt", L"text.txt"});
  const TRun second = Run({L"encrypt", L"--strong", L"--code-file=code.txt", L"text.txt"});
  ASSERT_EQ(first.exit, 0u) << first.err;
  ASSERT_EQ(second.exit, 0u) << second.err;
  EXPECT_NE(ExtractDigitsOf(first.out), ExtractDigitsOf(second.out));
  for (const TRun* sealed : {&first, &second}) {
    const TRun back = Run({L"decrypt", L"--code-file=code.txt"}, sealed->out);
    EXPECT_EQ(back.exit, 0u) << back.err;
    EXPECT_EQ(back.out, "Встречаемся в четверг.\r\n");
  }
}

TEST_F(CliExe, CodeWritesANewCodeEachTime) {
  const TRun first = Run({L"code"}), second = Run({L"code", L"-o", L"new.txt"});
  EXPECT_EQ(first.exit, 0u) << first.err;
  EXPECT_EQ(second.exit, 0u) << second.err;
  EXPECT_EQ(first.out.size(), 25u);
  EXPECT_NE(first.err.find("99 бит"), std::string::npos) << first.err;
  const std::string written = FileBytes(In(L"new.txt"));
  EXPECT_EQ(written.size(), 25u);
  EXPECT_NE(written, first.out);
  EXPECT_EQ(Run({L"code", L"-o", L"new.txt"}).exit, 2u);  // never replaced without --force
  EXPECT_EQ(FileBytes(In(L"new.txt")), written);
}

// The refusals a script meets most, word for word and with Linux's exit codes;
// nothing is written where a run is refused.
TEST_F(CliExe, RefusalsSayWhatLinuxSays) {
  PutFile(In(L"text.txt"), "Привет");
  PutFile(In(L"code.txt"), "код");
  PutFile(In(L"other.txt"), "другой");
  PutFile(In(L"empty.txt"), "");
  const TRun digits = Run({L"encrypt", L"--code-file", L"code.txt", L"text.txt"});
  ASSERT_EQ(digits.exit, 0u) << digits.err;
  PutFile(In(L"digits.txt"), digits.out);
  PutFile(In(L"taken.txt"), "keep me");
  PutFile(In(L"locked.txt"), "keep me too");
  ASSERT_TRUE(SetFileAttributesW(In(L"locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  fs::create_directory(In(L"folder"));

  const std::string hintForce = "lumetra-cli: подсказка: чтобы заменить файл, добавьте --force.\n";
  struct Case {
    const char* name;
    std::vector<std::wstring> arguments;
    DWORD exit;
    std::string err;
  };
  const Case cases[] = {
      {"missingInput", {L"encrypt", L"--code-file", L"code.txt", L"missing.txt"}, 2,
       "lumetra-cli: Файл «missing.txt» не найден.\n"},
      {"missingCodeFile", {L"encrypt", L"--code-file", L"missing-code.txt", L"text.txt"}, 2,
       "lumetra-cli: Файл «missing-code.txt» не найден.\n"},
      {"inputIsAFolder", {L"encrypt", L"--code-file", L"code.txt", L"folder"}, 2,
       "lumetra-cli: «folder» — это папка, а не файл.\n"},
      {"wrongCode", {L"decrypt", L"--code-file", L"other.txt", L"digits.txt"}, 1,
       "lumetra-cli: С этим кодом текст не дешифруется\n"
       "lumetra-cli: подсказка: возможно, цифра пропущена, лишняя или набрана с ошибкой, или код не тот; с --check "
       "к строкам добавятся контрольные буквы, и программа назовёт строку с ошибкой.\n"},
      {"existingOutput", {L"encrypt", L"--code-file", L"code.txt", L"text.txt", L"-o", L"taken.txt"}, 2,
       "lumetra-cli: Файл с таким именем  уже существует. Замените имя файла\n" + hintForce},
      // Names --force does not replace either.
      {"forcedOverAFolder", {L"encrypt", L"--code-file", L"code.txt", L"text.txt", L"-o", L"folder", L"--force"}, 2,
       "lumetra-cli: Не удаётся записать файл «folder»: это папка.\n"},
      {"forcedOverReadOnly", {L"encrypt", L"--code-file", L"code.txt", L"text.txt", L"-o", L"locked.txt", L"--force"},
       2, "lumetra-cli: Файл «locked.txt» только для чтения, он не изменяется.\n"},
      {"emptyText", {L"encrypt", L"--code-file", L"code.txt", L"empty.txt"}, 1,
       "lumetra-cli: Нечего шифровать: текст пуст.\n"},
      {"unknownOption", {L"encrypt", L"--bogus"}, 2,
       "lumetra-cli: Неизвестный параметр «--bogus».\n"
       "lumetra-cli: подсказка: список параметров покажет lumetra-cli encrypt --help.\n"},
      {"codeOnCommandLine", {L"encrypt", L"--code=секрет", L"text.txt"}, 2,
       "lumetra-cli: Код не принимается из командной строки: её видят другие программы, и она остаётся в истории.\n"
       "lumetra-cli: подсказка: дайте код через --code-file=ФАЙЛ или введите его по запросу в консоли.\n"},
      // Windows's own: no console to ask on, and no descriptors to take a code from.
      {"noCodeWithoutConsole", {L"encrypt", L"text.txt"}, 2,
       "lumetra-cli: Нет кода, а консоли, чтобы его спросить, нет.\n"
       "lumetra-cli: подсказка: дайте код через --code-file=ФАЙЛ.\n"},
      {"codeFromDescriptor", {L"encrypt", L"--code-fd=3", L"text.txt"}, 2,
       "lumetra-cli: --code-fd в Windows нет: запущенной программе Windows не передаёт открытые дескрипторы.\n"
       "lumetra-cli: подсказка: дайте код через --code-file=ФАЙЛ или введите его по запросу в консоли.\n"},
  };
  for (const auto& c : cases) {
    const TRun run = Run(c.arguments);
    EXPECT_EQ(run.exit, c.exit) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_TRUE(run.out.empty()) << c.name;
  }
  EXPECT_EQ(FileBytes(In(L"taken.txt")), "keep me");
  EXPECT_EQ(FileBytes(In(L"locked.txt")), "keep me too");
  SetFileAttributesW(In(L"locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  const TRun forced = Run({L"encrypt", L"--code-file", L"code.txt", L"text.txt", L"-o", L"taken.txt", L"--force"});
  EXPECT_EQ(forced.exit, 0u) << forced.err;
  EXPECT_EQ(FileBytes(In(L"taken.txt")), digits.out);
}

// Names reach the system as the UTF-16 they were typed in: spaces, Cyrillic,
// a leading dash after "--"; and a message names them as typed.
TEST_F(CliExe, NamesInAnyAlphabetOpenAndShowAsTyped) {
  PutFile(In(L"код ёж.txt"), "код");
  PutFile(In(L"-текст с пробелом.txt"), "Привет, мир");
  const TRun encrypted =
      Run({L"encrypt", L"--code-file=код ёж.txt", L"-o", L"цифры «1».txt", L"--", L"-текст с пробелом.txt"});
  EXPECT_EQ(encrypted.exit, 0u) << encrypted.err;
  const TRun decrypted = Run({L"decrypt", L"--code-file=код ёж.txt", L"цифры «1».txt"});
  EXPECT_EQ(decrypted.exit, 0u) << decrypted.err;
  EXPECT_EQ(decrypted.out, "Привет, мир");
  const TRun missing = Run({L"decrypt", L"--code-file=код ёж.txt", L"нет такого.txt"});
  EXPECT_EQ(missing.exit, 2u);
  EXPECT_EQ(missing.err, "lumetra-cli: Файл «нет такого.txt» не найден.\n");
}

// The usage offers only what works here and still fits a console 80 wide.
TEST_F(CliExe, HelpOffersWhatWindowsHasAndFitsAConsole) {
  for (const std::wstring& command : {L"", L"encrypt", L"decrypt"}) {
    std::vector<std::wstring> arguments{L"--help"};
    if (!command.empty()) arguments.insert(arguments.begin(), command);
    const TRun run = Run(arguments);
    EXPECT_EQ(run.exit, 0u) << run.err;
    EXPECT_NE(run.out.find("--code-file"), std::string::npos);
    EXPECT_EQ(run.out.find("--code-fd"), std::string::npos) << "offered, but refused on Windows";
    const std::u16string text = core::DecodeText(run.out);
    for (std::size_t start = 0, end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
      EXPECT_LT(end - start, 80u) << "a line wider than a console";
  }
}

// Ctrl+C in the console lumetra-cli.exe runs in, while it waits for its
// text on a pipe and while it waits at the code's prompt: status 130 as on
// Linux, and no output file, whole or half. Last of all: to send the event
// the test attaches to the child's console and is left without one, after
// which wine was once seen to refuse to start the next program (error 1359).
TEST_F(CliExe, CtrlCEndsWithStatus130AndLeavesNoFile) {
  PutFile(In(L"code.txt"), "код");
  const std::vector<std::wstring> waiting[] = {
      {L"encrypt", L"--code-file", L"code.txt", L"-o", L"out.txt"},  // for the rest of standard input
      {L"encrypt", L"-o", L"out.txt"},                               // at the prompt
  };
  for (const auto& arguments : waiting) {
    const std::wstring program = Native(LUMETRA_CLI_EXE);
    std::wstring command = QuotedArgument(program);
    for (const std::wstring& argument : arguments) command += L" " + QuotedArgument(argument);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE inRead, inWrite;
    ASSERT_TRUE(CreatePipe(&inRead, &inWrite, &inherited, 0));
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr,
                               folder_.c_str(), &startup, &process))
        << GetLastError();
    CloseHandle(inRead);
    DWORD written = 0;
    WriteFile(inWrite, "text", 4, &written, nullptr);  // and the pipe stays open
    Sleep(1500);
    // Into the child's console, deaf to the event ourselves, and out again.
    FreeConsole();
    EXPECT_TRUE(AttachConsole(process.dwProcessId)) << GetLastError();
    SetConsoleCtrlHandler(nullptr, TRUE);
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    const DWORD waited = WaitForSingleObject(process.hProcess, 10000);
    FreeConsole();
    SetConsoleCtrlHandler(nullptr, FALSE);
    DWORD exit = 0;
    GetExitCodeProcess(process.hProcess, &exit);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 9);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(exit, 130u) << arguments.size() << " arguments";
    for (HANDLE handle : {inWrite, process.hThread, process.hProcess}) CloseHandle(handle);
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().wstring());
    EXPECT_EQ(names, std::vector<std::wstring>{L"code.txt"});
  }
}

}  // namespace
}  // namespace lumetra
