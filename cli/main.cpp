// lumetra-cli: the window's two cipher commands for scripts and servers.
// Everything here is the same on every system; what differs is behind
// cli/platform.h (cli/unix/, cli/windows/) and core/system.h. On Linux,
// cli/unix/large_pages.cpp replaces operator new for the whole program, so
// that the big buffers come in huge pages (why, and the measured gain: there).
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/threads.h"
#include "cli/digit_file.h"
#include "cli/messages.h"
#include "cli/new_code.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "cli/progress.h"
#include "cli/terminal.h"
#include "crypto/gcrypt_crypto.h"
#include "core/file_messages.h"
#include "core/system.h"
#include "core/text_codec.h"
#include "core/utf8.h"

namespace {

using namespace lumetra;
using cli::ExitDone;
using cli::ExitRefused;
using cli::ExitUsage;
using cli::Fail;
using cli::TExit;
namespace msg = cli::msg;

using cli::Quoted;
using cli::Utf8;

bool IsStandardStream(const std::string& name) { return name.empty() || name == "-"; }

constexpr std::u16string_view StandardInputName = u"стандартный ввод";

std::string InputName(const std::string& input) {
  return IsStandardStream(input) ? Utf8(std::u16string(StandardInputName)) : cli::Quoted(input);
}

// A long buffer is wiped on every core. A wipe never fails: where threads
// cannot be had, this thread wipes it all.
void WipeMemory(void* data, std::size_t size) noexcept {
  constexpr std::size_t LeastBytesPerThread = std::size_t{4} << 20;
  const int threads = detail::ThreadsFor(size, LeastBytesPerThread);
  if (threads > 1) {
    try {
      auto* const bytes = static_cast<char*>(data);
      const std::size_t pieces = 4 * static_cast<std::size_t>(threads);
      detail::RunPieces(pieces, threads, [&](std::size_t piece, bool) {
        const std::size_t from = detail::PartBegin(size, pieces, piece);
        sys::WipeMemory(bytes + from, detail::PartBegin(size, pieces, piece + 1) - from);
      });
      return;
    } catch (...) {
    }
  }
  sys::WipeMemory(data, size);
}

void Wipe(std::string& bytes) noexcept {
  WipeMemory(bytes.data(), bytes.capacity());
  bytes.clear();
}

void Wipe(std::u16string& text) noexcept {
  WipeMemory(text.data(), text.capacity() * sizeof(char16_t));
  text.clear();
}

// The bytes read, or the core's sentence for what went wrong.
struct TInput {
  bool ok = false;
  std::string bytes;
  cli::TMessage error;
};

// `opened` false: opening the file failed (or, on Windows, opening and
// reading, which are one step there), which has sentences of its own.
TInput Said(sys::TReadOutcome read, std::u16string_view name, bool isFile, bool opened) {
  if (read.outcome) return {true, std::move(read.bytes), {}};
  if (!opened) return {false, {}, {Utf8(core::FileReadFailure(name, read.outcome)), {}}};
  return {false, {}, {Utf8(core::ReadFailure({name, isFile}, read.outcome)), {}}};
}

TInput ReadFileInput(const std::string& path) {
  cli::os::TRead read = cli::os::ReadFile(cli::os::PathOf(path), core::MaxFileBytes);
  return Said(std::move(read.read), core::Utf8ToUtf16(path), true, read.opened);
}

// The window reads a file up to its first U+0000; here a zero that hides
// text after it means a file that is not text, and saying so beats a cut.
// A UTF-16 file that ends in half a unit has lost a byte: decoding would
// drop the other half without a word.
std::optional<cli::TMessage> CheckNoZero(const std::string& bytes, const std::string& name) {
  if (const std::int64_t half = core::HalfUnitOffset(bytes); half >= 0) return msg::HalfUnit(name, half);
  const std::int64_t at = core::CutOffset(bytes);
  if (at < 0) return std::nullopt;
  return msg::NotText(name, at);
}

TInput ReadInput(const std::string& input) {
  if (IsStandardStream(input)) return Said(sys::ReadStandardInput(core::MaxFileBytes), StandardInputName, false, true);
  return ReadFileInput(input);
}

// The code's bytes, read the way a code file is read. `name` is for messages.
std::optional<std::u16string> DecodeCode(TInput read, const std::string& name, cli::TMessage& error) {
  if (!read.ok) {
    error = std::move(read.error);
    return std::nullopt;
  }
  if (auto zero = CheckNoZero(read.bytes, name)) {
    Wipe(read.bytes);
    error = std::move(*zero);
    return std::nullopt;
  }
  std::u16string code = core::DecodeText(read.bytes, sys::LegacyCodePage());
  Wipe(read.bytes);
  return code;
}

// A descriptor the caller opened for us (--code-fd 3 3<code.txt, or a pipe):
// the code need not lie in a file at all.
std::optional<std::u16string> ReadCodeFromDescriptor(int fd, cli::TMessage& error) {
  if (!cli::os::IsReadableDescriptor(fd)) {
    error = msg::DescriptorUnreadable(fd);
    return std::nullopt;
  }
  const std::string name = msg::DescriptorName(fd);
  return DecodeCode(Said(cli::os::ReadDescriptor(fd, core::MaxFileBytes), core::Utf8ToUtf16(name), false, true), name,
                    error);
}

std::optional<std::u16string> ReadCode(const cli::TOptions& options, cli::TMessage& error) {
  if (!options.codeFile.empty()) return DecodeCode(ReadFileInput(options.codeFile), Quoted(options.codeFile), error);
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
std::vector<sys::TFileIdentity> KeptFiles(const cli::TOptions& options) {
  std::vector<sys::TFileIdentity> kept;
  auto keep = [&](std::optional<sys::TFileIdentity> identity) {
    if (identity) kept.push_back(*identity);
  };
  keep(IsStandardStream(options.input) ? cli::os::IdentityOfDescriptor(cli::os::StandardInput)
                                       : sys::IdentityOf(cli::os::PathOf(options.input)));
  if (!options.codeFile.empty()) keep(sys::IdentityOf(cli::os::PathOf(options.codeFile)));
  if (options.codeFd >= 0) keep(cli::os::IdentityOfDescriptor(options.codeFd));
  return kept;
}

template <class TContent>
int WriteOutput(const cli::TOptions& options, const TContent& content, bool text = true) {
  const auto error = cli::WriteOutput(options.output, options.force, KeptFiles(options), content, text);
  return error ? Fail(ExitUsage, *error) : ExitDone;
}

// The digit text is laid out piece by piece as it is written: its characters
// would take twice the memory of the packed digits.
int WriteDigitText(const cli::TOptions& options, const TPackedDigits& body) {
  const TLayoutOptions layout{options.lines, options.groups, options.check};
  return WriteOutput(options, sys::TContentWriter([&](const sys::TSink& sink) {
                       bool written = true;
                       LayOutInPieces(body, layout, [&](std::string_view piece) {
                         if (written) written = sink(piece.data(), piece.size());
                       });
                       return written;
                     }));
}

// A text to encrypt, in one buffer of exactly its size, never copied.
class TPlainText {
 public:
  explicit TPlainText(std::string_view bytes) {
    // A long UTF-8 text is decoded in pieces on every core.
    constexpr std::size_t LeastBytesPerThread = std::size_t{1} << 20;
    const int threads = detail::ThreadsFor(bytes.size(), LeastBytesPerThread);
    const core::TRunPieces run = [threads](std::size_t pieces, const std::function<void(std::size_t)>& work) {
      detail::RunPieces(pieces, threads, [&work](std::size_t piece, bool) { work(piece); });
    };
    size_ = core::DecodeTextInto(
        bytes,
        // Decoded in pieces, the text's fresh pages are first written, and so cleared, on every core.
        [this](std::size_t units) {
          units_ = std::make_unique_for_overwrite<char16_t[]>(static_cast<std::size_t>(units));
          return units_.get();
        },
        sys::LegacyCodePage(), run, threads == 1 ? 1 : 4 * static_cast<std::size_t>(threads));
  }
  ~TPlainText() { Release(); }
  TPlainText(const TPlainText&) = delete;
  TPlainText& operator=(const TPlainText&) = delete;

  std::u16string_view View() const { return {units_.get(), size_}; }
  // Wipes the text and gives its memory back.
  void Release() {
    if (units_) WipeMemory(units_.get(), size_ * sizeof(char16_t));
    units_.reset();
    size_ = 0;
  }

 private:
  std::unique_ptr<char16_t[]> units_;
  std::size_t size_ = 0;
};

// The cipher's refusals are status 1; memory that ran out (a code whose key
// does not fit included), or a cryptographic library or random generator
// that failed, are not about the input: status 2, as every other memory or
// system error.
cli::TExit RefusalStatus(TRefusal refusal) {
  return refusal == TRefusal::CodeTooLong || refusal == TRefusal::StrongNoMemory || refusal == TRefusal::StrongFailed
             ? ExitUsage
             : ExitRefused;
}

int Encrypt(const cli::TOptions& options, std::string& input, const std::u16string& code) {
  TPlainText text(input);
  Wipe(input);
  std::string().swap(input);
  // The file's bytes and the decoder's buffers are not reused by the digit
  // string, which is larger than all of them: they go back now.
  cli::os::GiveBackFreedMemory();
  const auto units = static_cast<std::int64_t>(text.View().size());
  if (units == 0) return Fail(ExitRefused, msg::NothingToEncrypt());
  TCodeKey key;
  TCommandHooks hooks;
  TCommandOutcome<TPackedDigits> outcome;
  {
    cli::TProgressLine progress(msg::ProgressLabel(true));
    hooks.Progress = [&](double done) { progress.Show(done); };
    TCipherRequest request{text.View(), code, true};
    request.Strong = options.strong;
    request.Crypto = &crypto::SystemCrypto();
    outcome = EncryptPackedCommand(request, key, hooks);
  }
  text.Release();
  // The engine refuses a text whose digit text could not be read back; the
  // command line names the input it came from.
  if (outcome.Refusal == TRefusal::TextTooLong)
    return Fail(ExitUsage,
                msg::TextTooLong(IsStandardStream(options.input) ? "со стандартного ввода" : Quoted(options.input),
                                 units, LongestText));
  if (!outcome.Text) return Fail(RefusalStatus(outcome.Refusal), msg::CipherRefusal(outcome.Refusal));
  return WriteDigitText(options, *outcome.Text);
}

// Linux text files end their lines with LF alone; the program's own texts
// use CR LF, as the window does. Nothing is added: a file that ended without
// a line break was encrypted so, and comes back so, byte for byte. Done
// where the text lies, which only gets shorter.
std::u16string_view WithLinuxLineBreaks(std::u16string_view plain, char* buffer) {
  auto* units = reinterpret_cast<char16_t*>(buffer);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const char16_t unit = units[i];
    if (unit == u'\r' && i + 1 < plain.size() && units[i + 1] == u'\n') continue;
    units[kept++] = unit;
  }
  return {units, kept};
}

// A long text is checked and encoded on every core: cut into pieces that
// split no surrogate pair, each piece's length worked out first, then each
// piece written where it belongs.
struct TTextPieces {
  std::vector<std::size_t> cuts;  // units; one more than the pieces
  int threads = 1;
  std::size_t Count() const { return cuts.size() - 1; }
  std::u16string_view Of(std::u16string_view text, std::size_t piece) const {
    return text.substr(cuts[piece], cuts[piece + 1] - cuts[piece]);
  }
};
TTextPieces PiecesOf(std::u16string_view text) {
  constexpr std::size_t LeastUnitsPerThread = std::size_t{1} << 18;
  TTextPieces pieces;
  pieces.threads = detail::ThreadsFor(text.size(), LeastUnitsPerThread);
  const auto count = static_cast<std::size_t>(pieces.threads);
  for (std::size_t piece = 0; piece <= count; ++piece) {
    std::size_t cut = detail::PartBegin(text.size(), count, piece);
    if (cut > 0 && cut < text.size() && text[cut] >= 0xDC00 && text[cut] < 0xE000 && text[cut - 1] >= 0xD800 &&
        text[cut - 1] < 0xDC00)
      ++cut;
    pieces.cuts.push_back(cut);
  }
  return pieces;
}
bool HasLoneSurrogateOnThreads(std::u16string_view text, const TTextPieces& pieces) {
  std::vector<char> lone(pieces.Count(), 0);
  detail::RunPieces(pieces.Count(), pieces.threads,
                    [&](std::size_t piece, bool) { lone[piece] = core::HasLoneSurrogate(pieces.Of(text, piece)); });
  return std::find(lone.begin(), lone.end(), 1) != lone.end();
}
char* EncodeUtf8OnThreads(std::u16string_view text, const TTextPieces& pieces, char* out) {
  if (pieces.Count() == 1) return core::EncodeUtf8Into(text, out);
  std::vector<std::size_t> at(pieces.Count() + 1, 0);
  detail::RunPieces(pieces.Count(), pieces.threads,
                    [&](std::size_t piece, bool) { at[piece + 1] = core::Utf8Length(pieces.Of(text, piece)); });
  for (std::size_t piece = 0; piece < pieces.Count(); ++piece) at[piece + 1] += at[piece];
  detail::RunPieces(pieces.Count(), pieces.threads, [&](std::size_t piece, bool) {
    (void)core::EncodeUtf8Into(pieces.Of(text, piece), out + at[piece]);
  });
  return out + at.back();
}

// The text lies at the front of `buffer`; its bytes in the output encoding go
// after it, in the same buffer (the text's digits took at least eight bytes
// per unit of it, room enough for UTF-8's three per unit), so no buffer of
// the text's size is added. `used` grows to cover what was written.
int WritePlainText(const cli::TOptions& options, std::u16string_view plain, char* buffer, std::size_t& used) {
  const std::size_t units = plain.size();
  const TTextPieces pieces = PiecesOf(plain);
  if (!options.utf16 && HasLoneSurrogateOnThreads(plain, pieces)) return Fail(ExitUsage, msg::LoneSurrogate());
  char* const start = buffer + 2 * units;
  char* end = start;
  if (options.utf16) {
    core::EncodeTextInto(plain, start);
    end += 2 + 2 * units;
  } else {
    end = EncodeUtf8OnThreads(plain, pieces, start);
  }
  used = std::max(used, static_cast<std::size_t>(end - buffer));
  return WriteOutput(options, std::string_view(start, static_cast<std::size_t>(end - start)), !options.utf16);
}

// Check letters need the lines of the text; input without letters holds none
// and keeps the fast path that never decodes it.
TCheckReport CheckLines(const std::string& input) {
  if (!core::MayHoldLetters(input.data(), input.size())) return {};
  std::u16string text = core::DecodeText(input, sys::LegacyCodePage());
  TCheckReport report = CheckDigitLines(text);
  Wipe(text);
  return report;
}

// Encryption writes eight digits per UTF-16 unit: any other count is damage.
bool CountIsWhole(std::size_t digits) { return digits % 8 == 0; }

// The bytes a text of `count` digits and its encoding take at most in their
// buffer (see WritePlainText): five bytes a unit, and a unit to spare.
std::size_t TextRoom(std::size_t count) { return 5 * (count / 8 + 1) + 2; }

// A strong digit text's text lies apart from the digits, which take fewer
// bytes than it: it gets a buffer of its own, with room for its encoding.
int WriteHeldText(const cli::TOptions& options, std::u16string_view plain) {
  const std::size_t room = 5 * (plain.size() + 1) + 2;
  std::unique_ptr<char[]> buffer(new char[room]);
  std::copy_n(plain.data(), plain.size(), reinterpret_cast<char16_t*>(buffer.get()));
  std::size_t used = 2 * plain.size();
  const std::u16string_view text(reinterpret_cast<const char16_t*>(buffer.get()), plain.size());
  const int status =
      WritePlainText(options, options.lf ? WithLinuxLineBreaks(text, buffer.get()) : text, buffer.get(), used);
  sys::WipeMemory(buffer.get(), std::min(room, used + sizeof(char16_t)));
  return status;
}

// The decrypt command on `count` packed digits at the front of `buffer`,
// which has TextRoom(count) bytes or more; the text and its encoding take
// their place, and are wiped once written.
// `withoutNote`: the digits without a short last line that may be a note
// (DigitsWithoutNote), read when the text does not open with it.
int DecryptPacked(const cli::TOptions& options, char* buffer, std::size_t count, const TCheckReport& check,
                  const std::u16string& code, std::optional<std::string> withoutNote = std::nullopt) {
  TCodeKey key;
  TCommandHooks hooks;
  TCommandOutcome<std::u16string_view> outcome;
  std::optional<TDecryptOutcome> opened;
  {
    cli::TProgressLine progress(msg::ProgressLabel(false));
    hooks.Progress = [&](double done) { progress.Show(done); };
    TCipherRequest request{{}, code, true};
    request.Crypto = &crypto::SystemCrypto();
    outcome = DecryptPackedCommandInPlace(buffer, count, request, key, hooks);
    if (!outcome.Text && withoutNote && outcome.Refusal == TRefusal::StrongWrongOrDamaged)
      opened = OpenWithoutNote(std::move(*withoutNote), request, !outcome.KeyDerived, key, hooks);
  }
  if (opened && opened->Text) {
    const int status = WriteHeldText(options, *opened->Text);
    Wipe(*opened->Text);
    return status;
  }
  if (!outcome.Text) {
    // Too few digits, or digits that do not decrypt, may be damaged ones;
    // no digits at all, or no code, is another matter.
    const bool damaged = outcome.Refusal == TRefusal::TooFewDigits || outcome.Refusal == TRefusal::WrongCode ||
                         outcome.Refusal == TRefusal::StrongWrongOrDamaged;
    return Fail(RefusalStatus(outcome.Refusal),
                damaged ? msg::DamagedDigitsRefusal(outcome.Refusal, check) : msg::CipherRefusal(outcome.Refusal));
  }
  if (outcome.Held) return WriteHeldText(options, *outcome.Text);
  if (!CountIsWhole(count)) Fail(ExitDone, msg::DigitCountWarning(count, check));  // a warning: the text follows
  std::size_t used = 2 * outcome.Text->size();
  const int status = WritePlainText(options, options.lf ? WithLinuxLineBreaks(*outcome.Text, buffer) : *outcome.Text,
                                    buffer, used);
  WipeMemory(buffer, used + sizeof(char16_t));
  return status;
}

int Decrypt(const cli::TOptions& options, std::string& input, const std::u16string& code) {
  TCheckReport check = CheckLines(input);
  // A short last line of a strong digit text may be a note ("4 AM") after a
  // text that fills its last line: only the text, authenticated, can tell.
  std::optional<std::string> withoutNote = DigitsWithoutNote(check);
  if (!check.Named.empty()) {
    if (withoutNote) {
      TCodeKey key;
      TCipherRequest request{{}, code, true};
      request.Crypto = &crypto::SystemCrypto();
      std::optional<TDecryptOutcome> opened;
      {
        cli::TProgressLine progress(msg::ProgressLabel(false));
        TCommandHooks hooks;
        hooks.Progress = [&](double done) { progress.Show(done); };
        opened = OpenWithoutNote(std::move(*withoutNote), request, true, key, hooks);
      }
      if (opened && opened->Text) {
        const int status = WriteHeldText(options, *opened->Text);
        Wipe(*opened->Text);
        return status;
      }
    }
    return Fail(ExitRefused, msg::DamagedLines(check));
  }
  // A checked text counts its lines of digits alone, not a date or a phone number beside them.
  std::string digits = check.Checked ? std::move(check.Digits) : core::DigitsOf(std::move(input));
  const std::size_t count = digits.size();
  PackDigits(digits.data(), count, digits.data());
  if (digits.size() < TextRoom(count)) digits.resize(TextRoom(count));
  const int status = DecryptPacked(options, digits.data(), count, check, code, std::move(withoutNote));
  Wipe(digits);
  return status;
}

// A digit text in a file of digits alone is read straight into packed
// digits, half the memory of its characters.
int DecryptPlainDigitFile(const cli::TOptions& options, cli::TPackedInput& input) {
  cli::TMessage error;
  auto code = ReadCode(options, error);
  if (!code) return Fail(ExitUsage, error);
  const int status = DecryptPacked(options, input.buffer.get(), input.count, {}, *code);
  Wipe(*code);
  return status;
}

int Run(const cli::TOptions& options) {
  if (options.command == cli::TCommand::Code) return cli::WriteNewCode(options);
  if (options.codeFd >= 0 && !cli::os::HasDescriptors) return Fail(ExitUsage, msg::NoDescriptorsHere());
  if (options.codeFd == cli::os::StandardInput && IsStandardStream(options.input))
    return Fail(ExitUsage, msg::CodeAndTextBothOnStandardInput());
  // Where the result cannot go is said first, before the code is asked for
  // or the key derived: that work would be in vain.
  if (const auto error = cli::CheckOutput(options.output, options.force, KeptFiles(options)))
    return Fail(ExitUsage, *error);
  if (options.command == cli::TCommand::Decrypt && !IsStandardStream(options.input))
    if (auto digits = cli::ReadPlainDigitFile(cli::os::PathOf(options.input)))
      return DecryptPlainDigitFile(options, *digits);
  TInput input = ReadInput(options.input);
  if (!input.ok) return Fail(ExitUsage, input.error);
  if (auto zero = CheckNoZero(input.bytes, InputName(options.input))) {
    Wipe(input.bytes);
    return Fail(ExitUsage, *zero);
  }
  cli::TMessage error;
  auto code = ReadCode(options, error);
  if (!code) {
    Wipe(input.bytes);
    return Fail(ExitUsage, error);
  }
  const int status = options.command == cli::TCommand::Encrypt ? Encrypt(options, input.bytes, *code)
                                                               : Decrypt(options, input.bytes, *code);
  Wipe(*code);
  Wipe(input.bytes);
  return status;
}

// Help and version go where a digit text would, and a lost one is reported
// the same way: a script that asked for them must not take nothing for them.
int PrintText(const std::string& text) {
  const auto error = cli::WriteOutput({}, false, {}, text, true);
  return error ? Fail(ExitUsage, *error) : ExitDone;
}

int PrintVersion() {
  return PrintText(std::string("lumetra-cli ") + LUMETRA_VERSION + " (cipher constants " + ConstantsFingerprint() +
                   ")\n");
}

int PrintUsage(cli::TCommand command) { return PrintText(cli::UsageText(command)); }

}  // namespace

int lumetra::cli::RunCommandLine(const std::vector<std::string>& arguments) {
  try {
    const auto parsed = ParseOptions(arguments);
    if (!parsed.options) return Fail(ExitUsage, parsed.error);
    const TOptions& options = *parsed.options;
    if (options.version) return PrintVersion();
    if (options.help) return PrintUsage(options.command);
    return Run(options);
  } catch (const std::bad_alloc&) {
    // Whatever was being written has gone with its unfinished file.
    return Fail(ExitUsage, msg::OutOfMemory());
  }
}
