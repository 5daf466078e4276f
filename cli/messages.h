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
// the terminate handler (cli/signals.cpp), where no string can be built; it
// writes the same text.
#pragma once

#include <QString>
#include <cstddef>
#include <string_view>
#include <vector>

#include "cipher/check_letters.h"

namespace lumetra::cli {

enum TExit { ExitDone = 0, ExitRefused = 1, ExitUsage = 2 };

struct TMessage {
  QString text;
  QString hint;  // empty: none
};

// Writes the message to standard error and returns `status`, for `return Fail(...)`.
int Fail(TExit status, const TMessage& message);

namespace msg {

// The command line.
TMessage NoCommand();
TMessage UnknownCommand(const QString& command);
TMessage UnknownOption(const QString& option, const QString& helpCommand);
TMessage OptionNotForCommand(const QString& option, const QString& command, const QString& owner);
TMessage MissingValue(const QString& option, const QString& valueName);
TMessage UnexpectedValue(const QString& option);
TMessage CodeOnCommandLine();
TMessage TooManyInputs(const QString& extra);
TMessage TwoCodeSources();
TMessage NotADescriptor(const QString& value);
TMessage EmptyOutputName();

// Reading the code and the input.
TMessage CodeAndTextBothOnStandardInput();
TMessage DescriptorUnreadable(int fd);
QString DescriptorName(int fd);
TMessage NoCodeWithoutTerminal();
TMessage CodeNotTyped();
TMessage CodesDiffer();
TMessage NotText(const QString& name, qint64 zeroAt);
TMessage TextTooLong(const QString& name, qsizetype units, qsizetype limit);
TMessage NothingToEncrypt();

// Writing the result.
TMessage OutputExists();
// An existing name that is a symbolic link, which not even --force replaces.
TMessage OutputIsSymbolicLink(const QString& quotedPath);
TMessage OutputIsInputOrCode(const QString& quotedPath);
TMessage LoneSurrogate();

// Messages made elsewhere, passed on as they are.
TMessage FileError(const QString& message);
TMessage CipherRefusal(std::string_view message);
// Decryption refused a text whose digits look damaged: their count cannot
// come from encryption, or they do not decrypt. `check`: what its check
// letters said (all matched, if it is a checked text).
TMessage DamagedDigitsRefusal(std::string_view message, const TCheckReport& check);
// The digits decrypted although their count cannot come from encryption.
TMessage DigitCountWarning(std::size_t digitCount, const TCheckReport& check);
// Lines whose digits do not match their check letters, or lack them, one line each.
TMessage DamagedLines(const TCheckReport& check);
TMessage OutOfMemory();

// The label of the progress line.
QString ProgressLabel(bool encrypting);

}  // namespace msg
}  // namespace lumetra::cli
