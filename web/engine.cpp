// The page's narrow door into the cipher engine and the core: the window's two
// commands, its one key and its reading of files, behind plain C functions
// that JavaScript calls with buffers in the module's memory. The page's
// workers are the only callers.
//
// The strong format's cryptography is the browser's (WebCrypto) and an
// Argon2id module's, and both answer only asynchronously, while the engine
// asks for it in the middle of a synchronous command. So a command runs
// against answers given beforehand: the first question without an answer is
// kept and refused, the worker computes its answer and runs the command
// again with the same request, until no question is left. The engine is
// deterministic given the same answers (the salt is an answer too), so the
// last run is the command as it would have run with a synchronous library.
#include <emscripten.h>

#include <cstring>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/digit_layout.h"
#include "core/code_generator.h"
#include "core/file_messages.h"
#include "core/system.h"
#include "core/text_codec.h"
#include "core/utf8.h"
#include "core/window_model.h"

namespace {

using namespace lumetra;

// Like the window, the page keeps one key from one derivation to the next.
TCodeKey CurrentKey;

// The outcome of the last command, read by the worker before the next one.
struct TLastOutcome {
  std::string Digits;   // an encryption's field text (ASCII)
  std::u16string Text;  // a decryption's text
  std::string Message;  // UTF-8; empty when there is none
  bool KeyDerived = false;
  // The first field line the message names (check letters), in units of the
  // field text the command was given; Length 0 when it names none.
  TTextLine Named;
};
TLastOutcome Last;

// What the engine asks for; Random is answered at once, never by the worker.
enum class TAsk { None = 0, DeriveKey = 1, Seal = 2, Open = 3, Random = 4 };

// One cryptographic call of a command: what it was asked (kept to check that
// a later run asks the same) and, once the worker has computed it, the answer.
struct TCryptoCall {
  TAsk Kind = TAsk::None;
  strong::TSecretBytes Asked;  // the inputs, one part after the other
  int Status = 0;              // TStrongCrypto::TStatus
  strong::TSecretBytes Answer;
};

// The question the worker is to answer: its parts as separate buffers.
struct TQuestion {
  TAsk Kind = TAsk::None;
  std::vector<strong::TSecretBytes> Parts;
};

class TAnsweredCrypto final : public strong::TStrongCrypto {
 public:
  std::vector<TCryptoCall> Calls;
  TQuestion Question;

  void StartRun() {
    next_ = 0;
    Question = {};
  }
  void Forget() {
    Calls.clear();
    Question = {};
    next_ = 0;
  }

  TStatus DeriveKey(const std::uint8_t* password, std::size_t passwordSize, const strong::THeader& header,
                    std::uint8_t* out) override {
    const strong::THeaderBytes raw = strong::HeaderBytes(header);
    return Call(TAsk::DeriveKey, {{password, passwordSize}, {raw.data(), raw.size()}}, out, strong::DerivedSize);
  }
  TStatus Seal(const std::uint8_t* key, const std::uint8_t* nonce, const std::uint8_t* aad, std::size_t aadSize,
               const std::uint8_t* plain, std::size_t size, std::uint8_t* out) override {
    return Call(TAsk::Seal,
                {{key, strong::KeySize}, {nonce, strong::NonceSize}, {aad, aadSize}, {plain, size}}, out,
                size + strong::TagSize);
  }
  TStatus Open(const std::uint8_t* key, const std::uint8_t* nonce, const std::uint8_t* aad, std::size_t aadSize,
               const std::uint8_t* sealed, std::size_t size, std::uint8_t* out) override {
    return Call(TAsk::Open,
                {{key, strong::KeySize}, {nonce, strong::NonceSize}, {aad, aadSize}, {sealed, size}}, out,
                size - strong::TagSize);
  }
  // The salt: the browser's generator answers at once, and the answer is
  // kept so that every run of the command uses the same salt.
  bool RandomBytes(std::uint8_t* out, std::size_t size) override;

 private:
  struct TPart {
    const std::uint8_t* Data;
    std::size_t Size;
  };

  TStatus Call(TAsk kind, std::initializer_list<TPart> parts, std::uint8_t* out, std::size_t outSize) {
    strong::TSecretBytes asked;
    for (const TPart& part : parts) asked.insert(asked.end(), part.Data, part.Data + part.Size);
    if (next_ < Calls.size()) {
      TCryptoCall& call = Calls[next_];
      if (call.Kind == kind && call.Asked == asked && (call.Status != 0 || call.Answer.size() == outSize)) {
        ++next_;
        if (call.Status == 0) std::memcpy(out, call.Answer.data(), outSize);
        return static_cast<TStatus>(call.Status);
      }
      // Asked something else than last time: what was answered after this no longer holds.
      Calls.resize(next_);
    }
    if (Question.Kind == TAsk::None) {
      Question.Kind = kind;
      for (const TPart& part : parts) Question.Parts.emplace_back(part.Data, part.Data + part.Size);
      Calls.push_back({kind, std::move(asked), 0, {}});
    }
    // Unanswered yet: this run is only for finding the question.
    return TStatus::NoMemory;
  }

  std::size_t next_ = 0;
};

bool TAnsweredCrypto::RandomBytes(std::uint8_t* out, std::size_t size) {
  if (next_ < Calls.size() && Calls[next_].Kind == TAsk::Random && Calls[next_].Answer.size() == size) {
    std::memcpy(out, Calls[next_].Answer.data(), size);
    ++next_;
    return true;
  }
  Calls.resize(next_);
  if (!sys::RandomBytes(out, size)) return false;
  Calls.push_back({TAsk::Random, {}, 0, strong::TSecretBytes(out, out + size)});
  ++next_;
  return true;
}

TAnsweredCrypto Crypto;

// Lets the worker show how far a run has come (a share from 0 to 1).
EM_JS(void, ReportProgress, (double share), {
  if (Module.onProgress) Module.onProgress(share);
});

TCommandHooks Hooks() {
  TCommandHooks hooks;
  hooks.Progress = [](double share) { ReportProgress(share); };
  return hooks;
}

TCipherRequest Request(const char16_t* text, int textLength, const char16_t* code, int codeLength, int codeModified,
                       bool strongFormat = false) {
  TCipherRequest request{std::u16string_view(text, static_cast<std::size_t>(textLength)),
                         std::u16string_view(code, static_cast<std::size_t>(codeLength)), codeModified != 0};
  request.Strong = strongFormat;
  request.Crypto = &Crypto;
  Crypto.StartRun();
  return request;
}

// 1 when the command gave a new field text, 0 when it stopped, 2 when it
// needs an answer first (LumetraQuestion…): the worker answers it and runs
// the same command again, the code then unmodified if this run derived the key.
// The page says what the window says: the core's table words the engine's refusal.
template <class TOutcome>
int Keep(TOutcome& outcome, int textLength) {
  if (outcome.Refusal != TRefusal::None)
    Last.Message = core::Utf16ToUtf8(core::WindowSentence(core::NoticeOf(outcome.Refusal, outcome.Check, textLength)));
  Last.KeyDerived = outcome.KeyDerived;
  if (Crypto.Question.Kind != TAsk::None) return 2;
  Crypto.Forget();
  if (!outcome.Check.Named.empty()) Last.Named = outcome.Check.Named.front();
  return outcome.Text ? 1 : 0;
}

}  // namespace

extern "C" {

// `layout`: 1 lines of 70, 2 groups of five, 4 check letters, 8 the strong format.
EMSCRIPTEN_KEEPALIVE int LumetraEncrypt(const char16_t* text, int textLength, const char16_t* code, int codeLength,
                                        int codeModified, int layout) {
  Last = {};
  TCommandHooks hooks = Hooks();
  hooks.LayoutOptions = [layout] { return TLayoutOptions{(layout & 1) != 0, (layout & 2) != 0, (layout & 4) != 0}; };
  auto outcome =
      EncryptCommand(Request(text, textLength, code, codeLength, codeModified, (layout & 8) != 0), CurrentKey, hooks);
  if (outcome.Text) Last.Digits = std::move(*outcome.Text);
  return Keep(outcome, textLength);
}

EMSCRIPTEN_KEEPALIVE int LumetraDecrypt(const char16_t* text, int textLength, const char16_t* code, int codeLength,
                                        int codeModified) {
  Last = {};
  auto outcome = DecryptCommand(Request(text, textLength, code, codeLength, codeModified), CurrentKey, Hooks());
  if (outcome.Text) Last.Text = std::move(*outcome.Text);
  return Keep(outcome, textLength);
}

// A file's bytes as the field text, read as the window and lumetra-cli read
// them; the text is then LumetraText's, or the refusal LumetraMessage's.
// `size` is the file's size: a file above the limit every program keeps to
// is refused without its bytes (`length` is then 0). Returns 1 for a text.
EMSCRIPTEN_KEEPALIVE int LumetraReadFile(const char16_t* name, int nameLength, const char* bytes, int length,
                                         double size) {
  Last = {};
  const std::u16string_view fileName(name, static_cast<std::size_t>(nameLength));
  if (size > static_cast<double>(core::MaxFileBytes)) {
    Last.Message = core::Utf16ToUtf8(core::ReadFailure({fileName, true}, {sys::TFileError::TooLarge, 0}));
    return 0;
  }
  const std::string_view content(bytes, static_cast<std::size_t>(length));
  if (const std::int64_t half = core::HalfUnitOffset(content); half >= 0) {
    Last.Message = core::Utf16ToUtf8(core::HalfUnitText(fileName, half));
    return 0;
  }
  Last.Text = core::DecodeText(content);
  return 1;
}

// The question the last run left: 0 none, 1 Argon2id (password, header), 2
// seal and 3 open with AES-256-GCM (key, nonce, header, data).
EMSCRIPTEN_KEEPALIVE int LumetraQuestionKind() { return static_cast<int>(Crypto.Question.Kind); }
EMSCRIPTEN_KEEPALIVE int LumetraQuestionParts() { return static_cast<int>(Crypto.Question.Parts.size()); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* LumetraQuestionPart(int i) { return Crypto.Question.Parts[i].data(); }
EMSCRIPTEN_KEEPALIVE int LumetraQuestionPartLength(int i) {
  return static_cast<int>(Crypto.Question.Parts[i].size());
}
// The answer to that question: `status` 0 done (the bytes), 1 no memory, 2
// failed (for opening: the tag did not verify).
EMSCRIPTEN_KEEPALIVE void LumetraAnswer(int status, const std::uint8_t* bytes, int length) {
  TCryptoCall& call = Crypto.Calls.back();
  call.Status = status;
  if (status == 0) call.Answer.assign(bytes, bytes + length);
  Crypto.Question = {};
}
// Drops every answer: a command the worker gives up on starts afresh next time.
EMSCRIPTEN_KEEPALIVE void LumetraForgetAnswers() { Crypto.Forget(); }

// "Новый код": a code from the browser's random generator by the core's rule,
// then LumetraText's; returns its strength in bits, or 0 when the browser
// gave no random bytes.
EMSCRIPTEN_KEEPALIVE int LumetraNewCode() {
  Last = {};
  std::optional<std::u16string> code = core::NewCode();
  if (!code) return 0;
  Last.Text = std::move(*code);
  return core::CodeStrengthBits;
}

// The fingerprint of the cipher's constants, as lumetra-cli --version gives it.
EMSCRIPTEN_KEEPALIVE const char* LumetraConstants() {
  static const std::string constants = ConstantsFingerprint();
  return constants.c_str();
}
EMSCRIPTEN_KEEPALIVE int LumetraConstantsLength() { return static_cast<int>(std::strlen(LumetraConstants())); }

EMSCRIPTEN_KEEPALIVE const char* LumetraDigits() { return Last.Digits.data(); }
EMSCRIPTEN_KEEPALIVE int LumetraDigitsLength() { return static_cast<int>(Last.Digits.size()); }
EMSCRIPTEN_KEEPALIVE const char16_t* LumetraText() { return Last.Text.data(); }
EMSCRIPTEN_KEEPALIVE int LumetraTextLength() { return static_cast<int>(Last.Text.size()); }
EMSCRIPTEN_KEEPALIVE const char* LumetraMessage() { return Last.Message.data(); }
EMSCRIPTEN_KEEPALIVE int LumetraMessageLength() { return static_cast<int>(Last.Message.size()); }
EMSCRIPTEN_KEEPALIVE int LumetraKeyDerived() { return Last.KeyDerived ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int LumetraNamedLineStart() { return static_cast<int>(Last.Named.Start); }
EMSCRIPTEN_KEEPALIVE int LumetraNamedLineLength() { return static_cast<int>(Last.Named.Length); }

// Frees the last result once the worker has copied it, wiped first: freed
// memory of the module may be handed out again but is never cleared.
EMSCRIPTEN_KEEPALIVE void LumetraForgetResult() {
  SecureWipe(Last.Digits.data(), Last.Digits.size());
  SecureWipe(Last.Text.data(), Last.Text.size() * sizeof(char16_t));
  Last = {};
}

}  // extern "C"
