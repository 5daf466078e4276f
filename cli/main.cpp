// lumetra-cli: the window's two cipher commands for scripts and servers.
// Memory: large_pages.cpp replaces operator new for the whole program, so
// that the big buffers come in huge pages (why, and the measured gain: there).
#include <unistd.h>

#include <QStringEncoder>
#include <QStringList>
#include <QtEndian>
#include <cstdio>
#include <new>

#include "cipher/cipher.h"
#include "cli/large_pages.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/signals.h"
#include "cli/terminal.h"
#include "textfile/secrets.h"
#include "textfile/textfile.h"

namespace {

using namespace lumetra;

enum TExit { ExitDone = 0, ExitRefused = 1, ExitUsage = 2 };

int Fail(TExit status, const QString& message, const QString& hint = {}) {
  std::fprintf(stderr, "%s\n", message.toUtf8().constData());
  if (!hint.isEmpty()) std::fprintf(stderr, "%s\n", hint.toUtf8().constData());
  return status;
}

int FailWith(TExit status, std::string_view message) {
  // The window keeps the previous code after a too long one; here there is none.
  if (message == MsgCodeTooLong) return Fail(status, u"Код слишком длинный: для него не хватает памяти."_qs);
  return Fail(status, QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
}

QString InputName(const QString& input) {
  return input.isEmpty() || input == u"-" ? u"стандартный ввод"_qs : textfile::Quoted(input);
}

// The window reads a file up to its first U+0000; here a zero that hides
// text after it means a file that is not text, and saying so beats a cut.
std::optional<QString> CheckNoZero(const std::string& bytes, const QString& name) {
  const qint64 at = textfile::CutOffset(bytes);
  if (at < 0) return std::nullopt;
  return u"%1 — не текст: в нём символ U+0000 (байт %2), а после него ещё текст."_qs.arg(name).arg(at);
}

textfile::TBytesResult ReadInput(const QString& input) {
  if (input.isEmpty() || input == u"-") return textfile::ReadDescriptorBytes(STDIN_FILENO, InputName(input));
  return textfile::ReadFileBytes(input);
}

std::optional<QString> ReadCodeFile(const QString& path, QString& error) {
  auto read = textfile::ReadFileBytes(path);
  if (read.status != textfile::TStatus::Ok) {
    error = read.error;
    return std::nullopt;
  }
  if (const auto zero = CheckNoZero(read.bytes, textfile::Quoted(path))) {
    textfile::Wipe(read.bytes);
    error = *zero;
    return std::nullopt;
  }
  QString code = textfile::DecodeText(read.bytes);
  textfile::Wipe(read.bytes);
  return code;
}

std::optional<QString> ReadCode(const cli::TOptions& options, QString& error) {
  if (!options.codeFile.isEmpty()) return ReadCodeFile(options.codeFile, error);
  cli::TTypedCode typed = cli::AskCodeOnTerminal(options.command == cli::TCommand::Encrypt);
  switch (typed.status) {
    case cli::TAskStatus::Typed:
      return std::move(typed.code);
    case cli::TAskStatus::NoTerminal:
      error = u"no code: give --code-file CODE, or run on a terminal to type it"_qs;
      break;
    case cli::TAskStatus::Cancelled:
      error = u"Код не введён."_qs;
      break;
    case cli::TAskStatus::Mismatch:
      error = u"Коды не совпадают: ничего не зашифровано."_qs;
      break;
  }
  return std::nullopt;
}

int WriteOutput(const cli::TOptions& options, QByteArrayView bytes) {
  const auto error = cli::WriteOutput(options.output, options.force, {options.input, options.codeFile}, bytes);
  return error ? Fail(ExitUsage, error->message, error->hint) : ExitDone;
}

int Encrypt(const cli::TOptions& options, std::string& input, const QString& code) {
  QString text = textfile::DecodeText(input);
  textfile::Wipe(input);
  std::string().swap(input);
  // The file's bytes and the decoder's buffers are not reused by the digit
  // string, which is larger than all of them: they go back now.
  cli::GiveBackFreedMemory();
  if (text.size() > textfile::MaxTextUnits) {
    const qsizetype units = text.size();
    textfile::Wipe(text);
    return Fail(ExitUsage, u"Текст %1 слишком длинный: %2 знаков UTF-16, а шифруется не больше %3."_qs
                               .arg(InputName(options.input))
                               .arg(units)
                               .arg(textfile::MaxTextUnits));
  }
  if (text.isEmpty()) return Fail(ExitRefused, u"nothing to encrypt: the text is empty"_qs);
  TCodeKey key;
  TCommandHooks hooks;
  hooks.LinesOption = [&] { return options.lines; };
  const auto outcome = EncryptCommand({textfile::AsView(text), textfile::AsView(code), true}, key, hooks);
  textfile::Wipe(text);
  if (!outcome.Text) return FailWith(ExitRefused, outcome.Message);
  return WriteOutput(options, QByteArrayView(outcome.Text->data(), static_cast<qsizetype>(outcome.Text->size())));
}

// The text's bytes in the output encoding go after the text, in the same
// buffer: its digits took four bytes per byte of text, and UTF-8 needs at
// most three per two bytes, so no buffer of the text's size is added.
int WritePlainText(const cli::TOptions& options, std::u16string_view plain, std::string& buffer) {
  const QStringView view(plain.data(), static_cast<qsizetype>(plain.size()));
  if (!options.utf16 && !view.isValidUtf16())
    return Fail(
        ExitUsage,
        u"the decrypted text holds a lone surrogate that UTF-8 cannot carry; add --utf16 to keep every code unit"_qs);
  char* const start = buffer.data() + 2 * plain.size();
  char* end = start;
  if (options.utf16) {
    *end++ = '\xFF';
    *end++ = '\xFE';
    qToLittleEndian<char16_t>(plain.data(), view.size(), end);
    end += 2 * plain.size();
  } else {
    QStringEncoder utf8(QStringConverter::Utf8);
    end = utf8.appendToBuffer(start, view);
  }
  return WriteOutput(options, QByteArrayView(start, end - start));
}

int Decrypt(const cli::TOptions& options, std::string& input, const QString& code) {
  std::string digits = textfile::DigitsOf(std::move(input));
  TCodeKey key;
  const auto outcome = DecryptDigitsCommandInPlace(digits, {{}, textfile::AsView(code), true}, key, {});
  const int status = outcome.Text ? WritePlainText(options, *outcome.Text, digits) : FailWith(ExitRefused, outcome.Message);
  textfile::Wipe(digits);
  return status;
}

int Run(const cli::TOptions& options) {
  auto input = ReadInput(options.input);
  if (input.status != textfile::TStatus::Ok) return Fail(ExitUsage, input.error);
  if (const auto zero = CheckNoZero(input.bytes, InputName(options.input))) {
    textfile::Wipe(input.bytes);
    return Fail(ExitUsage, *zero);
  }
  QString error;
  auto code = ReadCode(options, error);
  if (!code) {
    textfile::Wipe(input.bytes);
    return Fail(ExitUsage, error);
  }
  const int status = options.command == cli::TCommand::Encrypt ? Encrypt(options, input.bytes, *code)
                                                               : Decrypt(options, input.bytes, *code);
  textfile::Wipe(*code);
  textfile::Wipe(input.bytes);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any secret is read: no core file may hold it.
  textfile::ForbidCoreDumps();
  cli::InstallExitHandlers();
  try {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const auto parsed = cli::ParseOptions(arguments);
    if (!parsed.options) return Fail(ExitUsage, u"lumetra-cli: "_qs + parsed.error);
    const cli::TOptions& options = *parsed.options;
    if (options.command == cli::TCommand::Help) {
      std::fputs(cli::UsageText().toUtf8().constData(), stdout);
      return ExitDone;
    }
    if (options.command == cli::TCommand::Version) {
      std::printf("lumetra-cli %s (cipher constants %s)\n", LUMETRA_VERSION, ConstantsFingerprint().c_str());
      return ExitDone;
    }
    return Run(options);
  } catch (const std::bad_alloc&) {
    // Whatever was being written has gone with its unnamed file.
    return Fail(ExitUsage, u"lumetra-cli: "_qs + QString::fromUtf8(cli::OutOfMemoryMessage.data(),
                                                                    static_cast<qsizetype>(cli::OutOfMemoryMessage.size())));
  }
}
