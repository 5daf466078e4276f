// How lumetra-cli speaks to its user. The rule, kept here and nowhere else:
//
//  - Russian, like the window. The window's own messages and those of the
//    file layer are passed on word for word, so a refusal reads the same in
//    both programs; our own are sentences in the same manner (capital letter,
//    full stop).
//  - Everything goes to standard error, and every line starts with
//    "lumetra-cli: ", so a line in a script's log still says who wrote it.
//  - The first line says what went wrong. A hint, when there is one, follows
//    on its own line as "lumetra-cli: подсказка: …" (lower case, full stop).
//  - Latin letters only in what the user types or reads elsewhere: commands,
//    options, encodings, file names. No English word.
//
// Every message text is made by a function below, and Fail() is the one way
// out to the user. The one exception is the out-of-memory line written from
// the terminate handler (cli/unix/platform.cpp), where no string can be
// built; it writes the same text.
//
// Texts are UTF-8. Names the user gave are shown as given: their bytes on
// Linux, with U+FFFD where they are not UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/check_letters.h"
#include "cipher/cipher.h"

namespace lumetra::cli {

enum TExit { ExitDone = 0, ExitRefused = 1, ExitUsage = 2 };

inline constexpr std::string_view OutOfMemoryMessage = "Не хватает памяти, ничего не записано.";

struct TMessage {
  std::string text;
  std::string hint;  // empty: none
};

// `pattern` with %1…%9 replaced by `values`, in one pass: a value that
// holds "%2" itself stays as it is.
std::string Arg(std::string_view pattern, std::initializer_list<std::string_view> values);
// «name», a file name the user gave, as messages show it.
std::string Quoted(const std::string& name);
// A core sentence (UTF-16) as a message text.
std::string Utf8(const std::u16string& text);

// Writes the message to standard error and returns `status`, for `return Fail(...)`.
int Fail(TExit status, const TMessage& message);

namespace msg {

// The command line.
TMessage NoCommand();
TMessage UnknownCommand(const std::string& command);
TMessage UnknownOption(const std::string& option, const std::string& helpCommand);
// A word that starts with '-' and a non-ASCII letter: a file name, not an option.
TMessage DashedName(const std::string& word, const std::string& command);
TMessage OptionNotForCommand(const std::string& option, const std::string& command, const std::string& owner);
TMessage MissingValue(const std::string& option, const std::string& valueName);
TMessage UnexpectedValue(const std::string& option);
TMessage CodeOnCommandLine();
TMessage TooManyInputs(const std::string& extra);
// `code` reads nothing: a word after it is a slip, not a file to read.
TMessage CodeTakesNoInput(const std::string& word);
// `code`: the new code's strength, said on standard error beside it.
TMessage CodeStrength(int bits);
TMessage NoRandomBytes();
TMessage TwoCodeSources();
TMessage NotADescriptor(const std::string& value);
TMessage EmptyOutputName();
// --code-fd where the system passes no descriptors to a program.
TMessage NoDescriptorsHere();

// Reading the code and the input.
TMessage CodeAndTextBothOnStandardInput();
TMessage DescriptorUnreadable(int fd);
std::string DescriptorName(int fd);
TMessage NoCodeWithoutTerminal();
TMessage CodeNotTyped();
TMessage CodesDiffer();
TMessage NotText(const std::string& name, std::int64_t zeroAt);
// A UTF-16 file (or input) whose last byte is half a code unit, at `byteAt`.
TMessage HalfUnit(const std::string& name, std::int64_t byteAt);
TMessage TextTooLong(const std::string& name, std::int64_t units, std::int64_t limit);
TMessage NothingToEncrypt();

// Writing the result.
TMessage OutputExists();
// An existing name that is a symbolic link, which not even --force replaces.
TMessage OutputIsSymbolicLink(const std::string& quotedPath);
TMessage OutputIsInputOrCode(const std::string& quotedPath);
TMessage LoneSurrogate();
// Standard output, or a FIFO or device given with -o, failed; `name` as the
// sentence has it ("стандартный вывод" or «a name»), `reason` from the core's table.
TMessage CannotWriteTo(const std::string& name, const std::string& reason);
TMessage CannotOpen(const std::string& quotedPath, const std::string& reason);

// Messages made elsewhere, passed on as they are, and the engine's refusals.
TMessage FileError(const std::string& message);
TMessage CipherRefusal(TRefusal refusal);
// Decryption refused a text whose digits look damaged: their count cannot
// come from encryption, or they do not decrypt. `check`: what its check
// letters said (all matched, if it is a checked text).
TMessage DamagedDigitsRefusal(TRefusal refusal, const TCheckReport& check);
// The digits decrypted although their count cannot come from encryption.
TMessage DigitCountWarning(std::size_t digitCount, const TCheckReport& check);
// Lines whose digits do not match their check letters, or lack them, one line each.
TMessage DamagedLines(const TCheckReport& check);
TMessage OutOfMemory();

// The label of the progress line.
std::string ProgressLabel(bool encrypting);

}  // namespace msg
}  // namespace lumetra::cli
