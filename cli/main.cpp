// lumetra-cli: the window's two cipher commands for scripts and servers.
// Memory: large_pages.cpp replaces operator new for the whole program, so
// that the big buffers come in huge pages (why, and the measured gain: there).
#include <fcntl.h>
#include <unistd.h>

#include <QStringEncoder>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "cipher/cipher.h"
#include "cli/digit_file.h"
#include "cli/large_pages.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/signals.h"
#include "cli/terminal.h"
#include "textfile/secrets.h"
#include "textfile/textfile.h"

namespace {

using namespace lumetra;
using cli::ExitDone;
using cli::ExitRefused;
using cli::ExitUsage;
using cli::Fail;
namespace msg = cli::msg;

bool IsStandardStream(const QString& name) { return name.isEmpty() || name == u"-"; }

QString InputName(const QString& input) {
  return IsStandardStream(input) ? u"стандартный ввод"_qs : textfile::Quoted(input);
}

// The window reads a file up to its first U+0000; here a zero that hides
// text after it means a file that is not text, and saying so beats a cut.
std::optional<cli::TMessage> CheckNoZero(const std::string& bytes, const QString& name) {
  const qint64 at = textfile::CutOffset(bytes);
  if (at < 0) return std::nullopt;
  return msg::NotText(name, at);
}

textfile::TBytesResult ReadInput(const QString& input) {
  if (IsStandardStream(input)) return textfile::ReadDescriptorBytes(STDIN_FILENO, InputName(input));
  return textfile::ReadFileBytes(input);
}

// The code's bytes, read the way a code file is read. `name` is for messages.
std::optional<QString> DecodeCode(textfile::TBytesResult read, const QString& name, cli::TMessage& error) {
  if (read.status != textfile::TStatus::Ok) {
    error = msg::FileError(read.error);
    return std::nullopt;
  }
  if (auto zero = CheckNoZero(read.bytes, name)) {
    textfile::Wipe(read.bytes);
    error = std::move(*zero);
    return std::nullopt;
  }
  QString code = textfile::DecodeText(read.bytes);
  textfile::Wipe(read.bytes);
  return code;
}

// A descriptor the caller opened for us (--code-fd 3 3<code.txt, or a pipe):
// the code need not lie in a file at all.
std::optional<QString> ReadCodeFromDescriptor(int fd, cli::TMessage& error) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY) {
    error = msg::DescriptorUnreadable(fd);
    return std::nullopt;
  }
  const QString name = msg::DescriptorName(fd);
  return DecodeCode(textfile::ReadDescriptorBytes(fd, name), name, error);
}

std::optional<QString> ReadCode(const cli::TOptions& options, cli::TMessage& error) {
  if (!options.codeFile.isEmpty())
    return DecodeCode(textfile::ReadFileBytes(options.codeFile), textfile::Quoted(options.codeFile), error);
  if (options.codeFd >= 0) return ReadCodeFromDescriptor(options.codeFd, error);
  cli::TTypedCode typed = cli::AskCodeOnTerminal(options.command == cli::TCommand::Encrypt);
  switch (typed.status) {
    case cli::TAskStatus::Typed:
      return std::move(typed.code);
    case cli::TAskStatus::NoTerminal:
      error = msg::NoCodeWithoutTerminal();
      break;
    case cli::TAskStatus::Cancelled:
      error = msg::CodeNotTyped();
      break;
    case cli::TAskStatus::Mismatch:
      error = msg::CodesDiffer();
      break;
  }
  return std::nullopt;
}

// The files --force must never replace: the input and the code, by whatever
// way they came in. Descriptors are still open, so they name the very files read.
std::vector<cli::TFileIdentity> KeptFiles(const cli::TOptions& options) {
  std::vector<cli::TFileIdentity> kept;
  auto keep = [&](std::optional<cli::TFileIdentity> identity) {
    if (identity) kept.push_back(*identity);
  };
  keep(IsStandardStream(options.input) ? cli::IdentityOf(STDIN_FILENO) : cli::IdentityOf(options.input));
  if (!options.codeFile.isEmpty()) keep(cli::IdentityOf(options.codeFile));
  if (options.codeFd >= 0) keep(cli::IdentityOf(options.codeFd));
  return kept;
}

template <class TContent>
int WriteOutput(const cli::TOptions& options, const TContent& content) {
  const auto error = cli::WriteOutput(options.output, options.force, KeptFiles(options), content);
  return error ? Fail(ExitUsage, *error) : ExitDone;
}

// The digit text is laid out piece by piece as it is written: its characters
// would take twice the memory of the packed digits.
int WriteDigitText(const cli::TOptions& options, const TPackedDigits& body) {
  const TLayoutOptions layout{options.lines, options.groups, options.check};
  return WriteOutput(options, textfile::TContentWriter([&](int fd) {
                       int error = 0;
                       LayOutInPieces(body, layout, [&](std::string_view piece) {
                         if (error == 0)
                           error = textfile::WriteAll(fd, QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
                       });
                       return error;
                     }));
}

// A text to encrypt, in memory from operator new (see large_pages.cpp):
// QString's own memory would be faulted in page by page.
class TPlainText {
 public:
  explicit TPlainText(QByteArrayView bytes) {
    size_ = textfile::DecodeTextInto(bytes, [this](qsizetype units) {
      units_ = std::make_unique_for_overwrite<char16_t[]>(static_cast<std::size_t>(units));
      return units_.get();
    });
  }
  ~TPlainText() { Release(); }
  TPlainText(const TPlainText&) = delete;
  TPlainText& operator=(const TPlainText&) = delete;

  std::u16string_view View() const { return {units_.get(), static_cast<std::size_t>(size_)}; }
  // Wipes the text and gives its memory back.
  void Release() {
    if (units_) textfile::WipeMemory(units_.get(), static_cast<std::size_t>(size_) * sizeof(char16_t));
    units_.reset();
    size_ = 0;
  }

 private:
  std::unique_ptr<char16_t[]> units_;
  qsizetype size_ = 0;
};

int Encrypt(const cli::TOptions& options, std::string& input, const QString& code) {
  TPlainText text(QByteArrayView(input.data(), static_cast<qsizetype>(input.size())));
  textfile::Wipe(input);
  std::string().swap(input);
  // The file's bytes and the decoder's buffers are not reused by the digit
  // string, which is larger than all of them: they go back now.
  cli::GiveBackFreedMemory();
  const auto units = static_cast<qsizetype>(text.View().size());
  if (units > textfile::MaxTextUnits) {
    text.Release();
    return Fail(ExitUsage, msg::TextTooLong(IsStandardStream(options.input) ? u"со стандартного ввода"_qs
                                                                            : textfile::Quoted(options.input),
                                            units, textfile::MaxTextUnits));
  }
  if (units == 0) return Fail(ExitRefused, msg::NothingToEncrypt());
  TCodeKey key;
  TCommandHooks hooks;
  TCommandOutcome<TPackedDigits> outcome;
  {
    cli::TProgressLine progress(msg::ProgressLabel(true));
    hooks.Progress = [&](double done) { progress.Show(done); };
    outcome = EncryptPackedCommand({text.View(), textfile::AsView(code), true}, key, hooks);
  }
  text.Release();
  if (!outcome.Text) return Fail(ExitRefused, msg::CipherRefusal(outcome.Message));
  return WriteDigitText(options, *outcome.Text);
}

// Linux text files end their lines with LF alone and end with one; the
// program's own texts use CR LF, as the window does. Done where the text lies:
// it only gets shorter, but for the one final LF (the buffer's digits took
// far more room than that).
std::u16string_view WithLinuxLineBreaks(std::u16string_view plain, char* buffer) {
  auto* units = reinterpret_cast<char16_t*>(buffer);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const char16_t unit = units[i];
    if (unit == u'\r' && i + 1 < plain.size() && units[i + 1] == u'\n') continue;
    units[kept++] = unit;
  }
  if (kept == 0 || units[kept - 1] != u'\n') units[kept++] = u'\n';
  return {units, kept};
}

// The text lies at the front of `buffer`; its bytes in the output encoding go
// after it, in the same buffer (the text's digits took at least eight bytes
// per unit of it, room enough for UTF-8's three per unit), so no buffer of
// the text's size is added. `used` grows to cover what was written.
int WritePlainText(const cli::TOptions& options, std::u16string_view plain, char* buffer, std::size_t& used) {
  const std::size_t units = plain.size();
  const QStringView view(reinterpret_cast<const char16_t*>(buffer), static_cast<qsizetype>(units));
  if (!options.utf16 && !view.isValidUtf16()) return Fail(ExitUsage, msg::LoneSurrogate());
  char* const start = buffer + 2 * units;
  char* end = start;
  if (options.utf16) {
    *end++ = '\xFF';
    *end++ = '\xFE';
    qToLittleEndian<char16_t>(view.utf16(), view.size(), end);
    end += 2 * units;
  } else {
    QStringEncoder utf8(QStringConverter::Utf8);
    end = utf8.appendToBuffer(start, view);
  }
  used = std::max(used, static_cast<std::size_t>(end - buffer));
  return WriteOutput(options, QByteArrayView(start, end - start));
}

// Check letters need the lines of the text; input without letters holds none
// and keeps the fast path that never decodes it.
TCheckReport CheckLines(const std::string& input) {
  if (!textfile::MayHoldLetters(input.data(), input.size())) return {};
  QString text = textfile::DecodeText(input);
  TCheckReport report = CheckDigitLines(textfile::AsView(text));
  textfile::Wipe(text);
  return report;
}

// Encryption writes eight digits per UTF-16 unit: any other count is damage.
bool CountIsWhole(std::size_t digits) { return digits % 8 == 0; }

// The bytes a text of `count` digits and its encoding take at most in their
// buffer (see WritePlainText): five bytes a unit, and one unit more for the
// final LF of --lf.
std::size_t TextRoom(std::size_t count) { return 5 * (count / 8 + 1) + 2; }

// The decrypt command on `count` packed digits at the front of `buffer`,
// which has TextRoom(count) bytes or more; the text and its encoding take
// their place, and are wiped once written.
int DecryptPacked(const cli::TOptions& options, char* buffer, std::size_t count, const TCheckReport& check,
                  const QString& code) {
  TCodeKey key;
  TCommandHooks hooks;
  TCommandOutcome<std::u16string_view> outcome;
  {
    cli::TProgressLine progress(msg::ProgressLabel(false));
    hooks.Progress = [&](double done) { progress.Show(done); };
    outcome = DecryptPackedCommandInPlace(buffer, count, {{}, textfile::AsView(code), true}, key, hooks);
  }
  if (!outcome.Text) {
    // Too few digits, or digits that do not decrypt, may be damaged ones;
    // no digits at all, or no code, is another matter.
    const bool damaged = outcome.Message == MsgTooFewDigits || outcome.Message == MsgWrongCode;
    return Fail(ExitRefused,
                damaged ? msg::DamagedDigitsRefusal(outcome.Message, check) : msg::CipherRefusal(outcome.Message));
  }
  if (!CountIsWhole(count)) Fail(ExitDone, msg::DigitCountWarning(count, check));  // a warning: the text follows
  std::size_t used = 2 * outcome.Text->size();
  const int status = WritePlainText(options, options.lf ? WithLinuxLineBreaks(*outcome.Text, buffer) : *outcome.Text,
                                    buffer, used);
  textfile::WipeMemory(buffer, used + sizeof(char16_t));
  return status;
}

int Decrypt(const cli::TOptions& options, std::string& input, const QString& code) {
  TCheckReport check = CheckLines(input);
  if (!check.Named.empty()) return Fail(ExitRefused, msg::DamagedLines(check));
  // A checked text counts its lines of digits alone, not a date or a phone number beside them.
  std::string digits = check.Checked ? std::move(check.Digits) : textfile::DigitsOf(std::move(input));
  const std::size_t count = digits.size();
  PackDigits(digits.data(), count, digits.data());
  if (digits.size() < TextRoom(count)) digits.resize(TextRoom(count));
  const int status = DecryptPacked(options, digits.data(), count, check, code);
  textfile::Wipe(digits);
  return status;
}

// A digit text in a file of digits alone is read straight into packed
// digits, half the memory of its characters.
int DecryptPlainDigitFile(const cli::TOptions& options, cli::TPackedInput& input) {
  cli::TMessage error;
  auto code = ReadCode(options, error);
  if (!code) return Fail(ExitUsage, error);
  const int status = DecryptPacked(options, input.buffer.get(), input.count, {}, *code);
  textfile::Wipe(*code);
  return status;
}

int Run(const cli::TOptions& options) {
  if (options.codeFd == STDIN_FILENO && IsStandardStream(options.input))
    return Fail(ExitUsage, msg::CodeAndTextBothOnStandardInput());
  if (options.command == cli::TCommand::Decrypt && !IsStandardStream(options.input))
    if (auto digits = cli::ReadPlainDigitFile(options.input)) return DecryptPlainDigitFile(options, *digits);
  auto input = ReadInput(options.input);
  if (input.status != textfile::TStatus::Ok) return Fail(ExitUsage, msg::FileError(input.error));
  if (auto zero = CheckNoZero(input.bytes, InputName(options.input))) {
    textfile::Wipe(input.bytes);
    return Fail(ExitUsage, *zero);
  }
  cli::TMessage error;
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
  // Before any secret is read: no core file may hold it.
  textfile::ForbidCoreDumps();
  cli::InstallExitHandlers();
  try {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const auto parsed = cli::ParseOptions(arguments);
    if (!parsed.options) return Fail(ExitUsage, parsed.error);
    const cli::TOptions& options = *parsed.options;
    if (options.version) return PrintVersion();
    if (options.help) return PrintUsage(options.command);
    return Run(options);
  } catch (const std::bad_alloc&) {
    // Whatever was being written has gone with its unnamed file.
    return Fail(ExitUsage, msg::OutOfMemory());
  }
}
