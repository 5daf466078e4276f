// lumetra-cli: the window's two cipher commands for scripts and servers.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "cipher/cipher.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/terminal.h"
#include "textfile/textfile.h"

namespace {

using namespace lumetra;
using cli::ExitDone;
using cli::ExitRefused;
using cli::ExitUsage;
using cli::Fail;
namespace msg = cli::msg;

bool IsStandardStream(const QString& name) { return name.isEmpty() || name == u"-"; }

textfile::TBytesResult ReadInput(const QString& input) {
  if (!IsStandardStream(input)) return textfile::ReadFileBytes(input);
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly)) return {textfile::TStatus::Failed, {}, msg::StandardInputUnreadable().text};
  return textfile::ReadDeviceBytes(in, u"stdin"_qs);
}

// A descriptor the caller opened for us (--code-fd 3 3<code.txt): the code
// reaches the program without a file name anyone else could open.
std::optional<QString> ReadCodeFromDescriptor(int fd, cli::TMessage& error) {
  const int flags = ::fcntl(fd, F_GETFL);
  QFile device;
  if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY ||
      !device.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
    error = msg::DescriptorUnreadable(fd);
    return std::nullopt;
  }
  const auto read = textfile::ReadDeviceBytes(device, u"дескриптор %1"_qs.arg(fd));
  if (read.status != textfile::TStatus::Ok) {
    error = msg::FileError(read.error);
    return std::nullopt;
  }
  return textfile::DecodeText(read.bytes);
}

std::optional<QString> ReadCode(const cli::TOptions& options, cli::TMessage& error) {
  if (!options.codeFile.isEmpty()) {
    auto read = textfile::ReadTextFile(options.codeFile);
    if (read.status != textfile::TStatus::Ok) {
      error = msg::FileError(read.error);
      return std::nullopt;
    }
    return read.text;
  }
  if (options.codeFd >= 0) return ReadCodeFromDescriptor(options.codeFd, error);
  auto typed = cli::AskCodeOnTerminal();
  if (!typed) error = msg::NoCodeWithoutTerminal();
  return typed;
}

bool SamePath(const QString& a, const QString& b) {
  if (IsStandardStream(a) || IsStandardStream(b)) return false;
  const QFileInfo x(a), y(b);
  return x.exists() && y.exists() && x.canonicalFilePath() == y.canonicalFilePath();
}

int WriteOutput(const cli::TOptions& options, QByteArrayView bytes) {
  if (IsStandardStream(options.output)) {
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
            static_cast<std::size_t>(bytes.size()) ||
        std::fflush(stdout) != 0)
      return Fail(ExitUsage, msg::StandardOutputUnwritable());
    return ExitDone;
  }
  if (!options.force) {
    const auto written = textfile::WriteNewFile(options.output, bytes);
    if (written.status == textfile::TStatus::Exists) return Fail(ExitUsage, msg::OutputExists());
    if (written.status == textfile::TStatus::Failed) return Fail(ExitUsage, msg::FileError(written.error));
    return ExitDone;
  }
  if (SamePath(options.output, options.input) || SamePath(options.output, options.codeFile))
    return Fail(ExitUsage, msg::OutputIsInputOrCode());
  // Replaced in one step, so a failed write leaves the old file as it was.
  QSaveFile file(options.output);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit())
    return Fail(ExitUsage, msg::FileError(u"Не удаётся записать файл «%1»."_qs.arg(options.output)));
  return ExitDone;
}

int Encrypt(const cli::TOptions& options, std::string input, const QString& code) {
  const QString text = textfile::DecodeText(input);
  std::string().swap(input);  // give the memory back for the next large buffer
  if (text.isEmpty()) return Fail(ExitRefused, msg::NothingToEncrypt());
  TCodeKey key;
  TCommandHooks hooks;
  hooks.LinesOption = [&] { return options.lines; };
  TEncryptOutcome outcome;
  {
    cli::TProgressLine progress(msg::ProgressLabel(true));
    hooks.Progress = [&](double done) { progress.Show(done); };
    outcome = EncryptCommand({textfile::AsView(text), textfile::AsView(code), true}, key, hooks);
  }
  if (!outcome.Text) return Fail(ExitRefused, msg::CipherRefusal(outcome.Message));
  return WriteOutput(options, QByteArrayView(outcome.Text->data(), static_cast<qsizetype>(outcome.Text->size())));
}

// Linux text files end their lines with LF alone and end with one; the
// program's own texts use CR LF, as the window does.
QString WithLinuxLineBreaks(QStringView plain) {
  QString text = plain.toString();
  text.replace(u"\r\n"_qs, u"\n"_qs);
  if (!text.endsWith(u'\n')) text += u'\n';
  return text;
}

int WriteText(const cli::TOptions& options, QStringView plain) {
  if (options.utf16) return WriteOutput(options, textfile::EncodeText(plain.toString()));
  if (!plain.isValidUtf16()) return Fail(ExitUsage, msg::LoneSurrogate());
  return WriteOutput(options, plain.toUtf8());
}

int Decrypt(const cli::TOptions& options, std::string input, const QString& code) {
  std::string digits = textfile::DigitsOf(std::move(input));
  TCodeKey key;
  TCommandHooks hooks;
  TDecryptOutcome outcome;
  {
    cli::TProgressLine progress(msg::ProgressLabel(false));
    hooks.Progress = [&](double done) { progress.Show(done); };
    outcome = DecryptDigitsCommand(std::move(digits), {{}, textfile::AsView(code), true}, key, hooks);
  }
  if (!outcome.Text) return Fail(ExitRefused, msg::CipherRefusal(outcome.Message));
  const QStringView plain(*outcome.Text);
  return options.lf ? WriteText(options, WithLinuxLineBreaks(plain)) : WriteText(options, plain);
}

int PrintVersion() {
  std::printf("lumetra-cli %s (cipher constants %s)\n", LUMETRA_VERSION, ConstantsFingerprint().c_str());
  return ExitDone;
}

int PrintUsage(cli::TCommand command) {
  std::fputs(cli::UsageText(command).toUtf8().constData(), stdout);
  return ExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const auto parsed = cli::ParseOptions(arguments);
  if (!parsed.options) return Fail(ExitUsage, parsed.error);
  const cli::TOptions& options = *parsed.options;
  if (options.version) return PrintVersion();
  if (options.help) return PrintUsage(options.command);
  if (options.codeFd == STDIN_FILENO && IsStandardStream(options.input))
    return Fail(ExitUsage, msg::CodeAndTextBothOnStandardInput());
  auto input = ReadInput(options.input);
  if (input.status != textfile::TStatus::Ok) return Fail(ExitUsage, msg::FileError(input.error));
  cli::TMessage error;
  const auto code = ReadCode(options, error);
  if (!code) return Fail(ExitUsage, error);
  return options.command == cli::TCommand::Encrypt ? Encrypt(options, std::move(input.bytes), *code)
                                                   : Decrypt(options, std::move(input.bytes), *code);
}
