// The page's narrow door into the cipher engine and the core: the window's two
// commands, its one key and its reading of files, behind plain C functions
// that JavaScript calls with buffers in the module's memory. The page's
// workers are the only callers.
#include <emscripten.h>

#include <string>

#include "cipher/cipher.h"
#include "cipher/digit_layout.h"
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

// Lets the worker show how far a run has come (a share from 0 to 1).
EM_JS(void, ReportProgress, (double share), {
  if (Module.onProgress) Module.onProgress(share);
});

TCommandHooks Hooks() {
  TCommandHooks hooks;
  hooks.Progress = [](double share) { ReportProgress(share); };
  return hooks;
}

TCipherRequest Request(const char16_t* text, int textLength, const char16_t* code, int codeLength, int codeModified) {
  return {std::u16string_view(text, static_cast<std::size_t>(textLength)),
          std::u16string_view(code, static_cast<std::size_t>(codeLength)), codeModified != 0};
}

// 1 when the command gave a new field text, 0 when it stopped.
template <class TOutcome>
int Keep(TOutcome& outcome) {
  Last.Message = std::move(outcome.Message);
  Last.KeyDerived = outcome.KeyDerived;
  if (!outcome.Lines.empty()) Last.Named = outcome.Lines.front();
  return outcome.Text ? 1 : 0;
}

}  // namespace

extern "C" {

// `layout`: 1 lines of 70, 2 groups of five, 4 check letters.
EMSCRIPTEN_KEEPALIVE int LumetraEncrypt(const char16_t* text, int textLength, const char16_t* code, int codeLength,
                                        int codeModified, int layout) {
  Last = {};
  // As in the window: a longer text's digit text could not be opened again.
  if (textLength > LongestText) {
    Last.Message = core::Utf16ToUtf8(core::WindowSentence({core::TOutcome::TextTooLong, {}, textLength}));
    return 0;
  }
  TCommandHooks hooks = Hooks();
  hooks.LayoutOptions = [layout] { return TLayoutOptions{(layout & 1) != 0, (layout & 2) != 0, (layout & 4) != 0}; };
  auto outcome = EncryptCommand(Request(text, textLength, code, codeLength, codeModified), CurrentKey, hooks);
  if (outcome.Text) Last.Digits = std::move(*outcome.Text);
  return Keep(outcome);
}

EMSCRIPTEN_KEEPALIVE int LumetraDecrypt(const char16_t* text, int textLength, const char16_t* code, int codeLength,
                                        int codeModified) {
  Last = {};
  auto outcome = DecryptCommand(Request(text, textLength, code, codeLength, codeModified), CurrentKey, Hooks());
  if (outcome.Text) Last.Text = std::move(*outcome.Text);
  return Keep(outcome);
}

// A file's bytes as the field text, read as the window and lumetra-cli read
// them; the text is then LumetraText's. Returns its length.
EMSCRIPTEN_KEEPALIVE int LumetraDecodeFile(const char* bytes, int length) {
  Last = {};
  Last.Text = core::DecodeText(std::string_view(bytes, static_cast<std::size_t>(length)));
  return static_cast<int>(Last.Text.size());
}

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
