// lumetra-cli: the window's two cipher commands for scripts and servers.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

#include "cipher/cipher.h"
#include "cli/options.h"
#include "cli/terminal.h"
#include "textfile/textfile.h"

namespace {

using namespace lumetra;

enum TExit { ExitDone = 0, ExitRefused = 1, ExitUsage = 2 };

int Fail(TExit status, const QString& message) {
  std::fprintf(stderr, "%s\n", message.toUtf8().constData());
  return status;
}

int FailWith(TExit status, std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  return status;
}

textfile::TBytesResult ReadInput(const QString& input) {
  if (!input.isEmpty() && input != u"-") return textfile::ReadFileBytes(input);
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly)) return {textfile::TStatus::Failed, {}, u"cannot read standard input"_qs};
  return textfile::ReadDeviceBytes(in, u"stdin"_qs);
}

std::optional<QString> ReadCode(const cli::TOptions& options, QString& error) {
  if (!options.codeFile.isEmpty()) {
    auto read = textfile::ReadTextFile(options.codeFile);
    if (read.status != textfile::TStatus::Ok) {
      error = read.error;
      return std::nullopt;
    }
    return read.text;
  }
  auto typed = cli::AskCodeOnTerminal();
  if (!typed) error = u"no code: give --code-file CODE, or run on a terminal to type it"_qs;
  return typed;
}

bool SamePath(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty() || a == u"-" || b == u"-") return false;
  const QFileInfo x(a), y(b);
  return x.exists() && y.exists() && x.canonicalFilePath() == y.canonicalFilePath();
}

int WriteOutput(const cli::TOptions& options, QByteArrayView bytes) {
  if (options.output.isEmpty() || options.output == u"-") {
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
            static_cast<std::size_t>(bytes.size()) ||
        std::fflush(stdout) != 0)
      return Fail(ExitUsage, u"cannot write to standard output"_qs);
    return ExitDone;
  }
  if (!options.force) {
    const auto written = textfile::WriteNewFile(options.output, bytes);
    if (written.status == textfile::TStatus::Exists)
      return Fail(ExitUsage, textfile::ExistsMessage() + u" (or add --force)"_qs);
    if (written.status == textfile::TStatus::Failed) return Fail(ExitUsage, written.error);
    return ExitDone;
  }
  if (SamePath(options.output, options.input) || SamePath(options.output, options.codeFile))
    return Fail(ExitUsage, u"refusing to write over the input or the code file: choose another -o"_qs);
  // Replaced in one step, so a failed write leaves the old file as it was.
  QSaveFile file(options.output);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit())
    return Fail(ExitUsage, u"cannot write %1: %2"_qs.arg(options.output, file.errorString()));
  return ExitDone;
}

int Encrypt(const cli::TOptions& options, std::string input, const QString& code) {
  const QString text = textfile::DecodeText(input);
  std::string().swap(input);  // give the memory back for the next large buffer
  if (text.isEmpty()) return Fail(ExitRefused, u"nothing to encrypt: the text is empty"_qs);
  TCodeKey key;
  TCommandHooks hooks;
  hooks.LinesOption = [&] { return options.lines; };
  const auto outcome = EncryptCommand({textfile::AsView(text), textfile::AsView(code), true}, key, hooks);
  if (!outcome.Text) return FailWith(ExitRefused, outcome.Message);
  return WriteOutput(options, QByteArrayView(outcome.Text->data(), static_cast<qsizetype>(outcome.Text->size())));
}

int Decrypt(const cli::TOptions& options, std::string input, const QString& code) {
  std::string digits = textfile::DigitsOf(std::move(input));
  TCodeKey key;
  const auto outcome = DecryptDigitsCommand(std::move(digits), {{}, textfile::AsView(code), true}, key, {});
  if (!outcome.Text) return FailWith(ExitRefused, outcome.Message);
  const QStringView plain(*outcome.Text);
  if (options.utf16) return WriteOutput(options, textfile::EncodeText(plain.toString()));
  if (!plain.isValidUtf16())
    return Fail(
        ExitUsage,
        u"the decrypted text holds a lone surrogate that UTF-8 cannot carry; add --utf16 to keep every code unit"_qs);
  return WriteOutput(options, plain.toUtf8());
}

}  // namespace

int main(int argc, char** argv) {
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
  auto input = ReadInput(options.input);
  if (input.status != textfile::TStatus::Ok) return Fail(ExitUsage, input.error);
  QString error;
  const auto code = ReadCode(options, error);
  if (!code) return Fail(ExitUsage, error);
  return options.command == cli::TCommand::Encrypt ? Encrypt(options, std::move(input.bytes), *code)
                                                   : Decrypt(options, std::move(input.bytes), *code);
}
