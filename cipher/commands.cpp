#include "cipher/cipher.h"

namespace lumetra {
namespace {

// Shows the busy state for as long as it lives, also when the command stops early.
class TBusyScope {
 public:
  explicit TBusyScope(const TCommandHooks& hooks) : hooks_(hooks) {
    if (hooks_.Busy) hooks_.Busy(true);
  }
  ~TBusyScope() {
    if (hooks_.Busy) hooks_.Busy(false);
  }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  const TCommandHooks& hooks_;
};

// Derives the key when the code was edited or none exists yet. Returns the
// message that stops the command, or an empty view to go on.
std::string_view EnsureKey(const TCipherRequest& request, TCodeKey& key, const TCommandHooks& hooks, bool& derived) {
  derived = false;
  if (!request.CodeModified && !key.Empty()) return {};
  if (!HasCountedUnit(request.Code)) {
    key.NoCode = true;
    return MsgNoCode;
  }
  TBusyScope busy(hooks);
  switch (BuildCodeKey(request.Code, key)) {
    case TDerivation::Derived:
      derived = true;
      if (hooks.KeyDerived) hooks.KeyDerived();
      return {};
    case TDerivation::NoCode:
      return MsgNoCode;
    case TDerivation::TooLong:
      return MsgCodeTooLong;
  }
  return MsgNoCode;
}

}  // namespace

TEncryptOutcome EncryptCommand(const TCipherRequest& request, TCodeKey& key, const TCommandHooks& hooks) {
  TEncryptOutcome outcome;
  if (request.FieldText.empty()) return outcome;
  outcome.Message = EnsureKey(request, key, hooks, outcome.KeyDerived);
  if (!outcome.Message.empty()) return outcome;
  TBusyScope busy(hooks);
  std::string body = EncryptBody(request.FieldText, key, hooks.BetweenChunks, hooks.Progress);
  if (hooks.LayoutOptions) {
    outcome.Text = LayoutDigitText(std::move(body), hooks.LayoutOptions());
  } else {
    const bool lines = hooks.LinesOption && hooks.LinesOption();
    outcome.Text = LayoutDigitText(std::move(body), lines);
  }
  return outcome;
}

TDecryptOutcome DecryptCommand(const TCipherRequest& request, TCodeKey& key, const TCommandHooks& hooks) {
  // A damaged line is named before anything else happens: the reader can then
  // ask for that line again instead of doubting the code.
  const TCheckReport check = CheckDigitLines(request.FieldText);
  if (!check.FailedLines.empty()) {
    TDecryptOutcome outcome;
    outcome.Message = CheckFailureMessage(check.FailedLines);
    return outcome;
  }
  return DecryptDigitsCommand(ExtractDigits(request.FieldText), request, key, hooks);
}

TDecryptOutcome DecryptDigitsCommand(std::string digits, const TCipherRequest& request, TCodeKey& key,
                                     const TCommandHooks& hooks) {
  auto inPlace = DecryptDigitsCommandInPlace(digits, request, key, hooks);
  TDecryptOutcome outcome;
  if (inPlace.Text) outcome.Text.emplace(*inPlace.Text);
  outcome.Message = std::move(inPlace.Message);
  outcome.KeyDerived = inPlace.KeyDerived;
  return outcome;
}

TCommandOutcome<std::u16string_view> DecryptDigitsCommandInPlace(std::string& digits, const TCipherRequest& request,
                                                                 TCodeKey& key, const TCommandHooks& hooks) {
  TCommandOutcome<std::u16string_view> outcome;
  if (digits.empty()) {
    outcome.Message = MsgNoDigitText;
    return outcome;
  }
  if (digits.size() < static_cast<std::size_t>(MinimumDigits)) {
    outcome.Message = MsgTooFewDigits;
    return outcome;
  }
  outcome.Message = EnsureKey(request, key, hooks, outcome.KeyDerived);
  if (!outcome.Message.empty()) return outcome;
  TBusyScope busy(hooks);
  outcome.Text = DecryptDigitsInPlace(digits, key, hooks.Progress);
  if (!outcome.Text) outcome.Message = MsgWrongCode;
  return outcome;
}

}  // namespace lumetra
