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

// The key a command runs with. A freshly derived key is held aside and put
// in force only when the run completes, so a stopped run leaves the previous
// key as it was.
class TRunKey {
 public:
  explicit TRunKey(TCodeKey& current) : current_(current) {}
  const TCodeKey& Use() const { return derived_ ? fresh_ : current_; }
  bool Derived() const { return derived_; }
  // Derives the key when the code was edited or none exists yet. Returns
  // what stops the command, or None to go on.
  TRefusal Ensure(const TCipherRequest& request, const TCommandHooks& hooks);
  void PutInForce() {
    if (derived_) current_ = std::move(fresh_);
  }

 private:
  TCodeKey& current_;
  TCodeKey fresh_;
  bool derived_ = false;
};

TRefusal TRunKey::Ensure(const TCipherRequest& request, const TCommandHooks& hooks) {
  if (!request.CodeModified && !current_.Empty()) return TRefusal::None;
  if (!HasCountedUnit(request.Code)) {
    current_.NoCode = true;
    return TRefusal::NoCode;
  }
  TBusyScope busy(hooks);
  switch (BuildCodeKey(request.Code, fresh_)) {
    case TDerivation::Derived:
      derived_ = true;
      if (hooks.KeyDerived) hooks.KeyDerived();
      return TRefusal::None;
    case TDerivation::NoCode:
      current_.NoCode = true;
      return TRefusal::NoCode;
    case TDerivation::TooLong:
      return TRefusal::CodeTooLong;
  }
  return TRefusal::NoCode;
}

template <class TOutcome>
void Refuse(TOutcome& outcome, TRefusal refusal) {
  outcome.Refusal = refusal;
  outcome.Message = RefusalMessage(refusal);
}

// Thrown out of a progress report when the caller asks to stop; the engine's
// buffers are released on the way out.
struct TStopped {};

TProgress StoppableProgress(const TCommandHooks& hooks) {
  if (!hooks.Cancelled) return hooks.Progress;
  return [&hooks](double share) {
    if (hooks.Progress) hooks.Progress(share);
    if (hooks.Cancelled()) throw TStopped{};
  };
}

// Runs a command's cipher work; a stop empties the outcome and keeps the old key.
template <class TOutcome, class F>
void RunStoppable(TOutcome& outcome, TRunKey& key, F&& work) {
  try {
    work();
  } catch (const TStopped&) {
    outcome = TOutcome{};
    outcome.Cancelled = true;
    return;
  }
  key.PutInForce();
  outcome.KeyDerived = key.Derived();
}

// The encrypt command with `finish` turning the packed body into the outcome's text.
template <class TText, class F>
TCommandOutcome<TText> RunEncrypt(const TCipherRequest& request, TCodeKey& key, const TCommandHooks& hooks, F&& finish) {
  TCommandOutcome<TText> outcome;
  if (request.FieldText.empty()) return outcome;
  TRunKey runKey(key);
  Refuse(outcome, runKey.Ensure(request, hooks));
  if (outcome.Refusal != TRefusal::None) return outcome;
  TBusyScope busy(hooks);
  RunStoppable(outcome, runKey, [&] {
    outcome.Text = finish(EncryptPacked(request.FieldText, runKey.Use(), hooks.BetweenChunks, StoppableProgress(hooks)));
  });
  return outcome;
}

}  // namespace

std::string_view RefusalMessage(TRefusal refusal) {
  switch (refusal) {
    case TRefusal::NoCode:
      return MsgNoCode;
    case TRefusal::NoDigitText:
      return MsgNoDigitText;
    case TRefusal::TooFewDigits:
      return MsgTooFewDigits;
    case TRefusal::WrongCode:
      return MsgWrongCode;
    case TRefusal::CodeTooLong:
      return MsgCodeTooLong;
    case TRefusal::None:
    case TRefusal::CheckLetters:
      break;
  }
  return {};
}

TCommandOutcome<TPackedDigits> EncryptPackedCommand(const TCipherRequest& request, TCodeKey& key,
                                                    const TCommandHooks& hooks) {
  return RunEncrypt<TPackedDigits>(request, key, hooks, [](TPackedDigits body) { return body; });
}

TEncryptOutcome EncryptCommand(const TCipherRequest& request, TCodeKey& key, const TCommandHooks& hooks) {
  return RunEncrypt<std::string>(request, key, hooks, [&hooks](TPackedDigits packed) {
    std::string body = UnpackBody(packed);
    packed = {};
    if (hooks.LayoutOptions) return LayoutDigitText(std::move(body), hooks.LayoutOptions());
    const bool lines = hooks.LinesOption && hooks.LinesOption();
    return LayoutDigitText(std::move(body), lines);
  });
}

TDecryptOutcome DecryptCommand(const TCipherRequest& request, TCodeKey& key, const TCommandHooks& hooks) {
  // A damaged line is named before anything else happens: the reader can then
  // ask for that line again instead of doubting the code.
  TCheckReport check = CheckDigitLines(request.FieldText);
  if (!check.Named.empty()) {
    TDecryptOutcome outcome;
    outcome.Refusal = TRefusal::CheckLetters;
    outcome.Message = NamedLinesMessage(check);
    outcome.Lines = std::move(check.Named);
    return outcome;
  }
  // A checked text counts its lines of digits alone.
  TDecryptOutcome outcome = DecryptDigitsCommand(
      check.Checked ? std::move(check.Digits) : ExtractDigits(request.FieldText), request, key, hooks);
  // Every check matched, so a line of digits left out is the likelier cause than the code.
  if (outcome.Refusal == TRefusal::WrongCode && !check.SkippedLines.empty())
    outcome.Message += "\n" + SkippedLinesNote(check);
  return outcome;
}

TDecryptOutcome DecryptDigitsCommand(std::string digits, const TCipherRequest& request, TCodeKey& key,
                                     const TCommandHooks& hooks) {
  auto inPlace = DecryptDigitsCommandInPlace(digits, request, key, hooks);
  TDecryptOutcome outcome;
  if (inPlace.Text) outcome.Text.emplace(*inPlace.Text);
  outcome.Refusal = inPlace.Refusal;
  outcome.Message = std::move(inPlace.Message);
  outcome.KeyDerived = inPlace.KeyDerived;
  outcome.Cancelled = inPlace.Cancelled;
  return outcome;
}

TCommandOutcome<std::u16string_view> DecryptDigitsCommandInPlace(std::string& digits, const TCipherRequest& request,
                                                                 TCodeKey& key, const TCommandHooks& hooks) {
  PackDigits(digits.data(), digits.size(), digits.data());
  return DecryptPackedCommandInPlace(digits.data(), digits.size(), request, key, hooks);
}

TCommandOutcome<std::u16string_view> DecryptPackedCommandInPlace(char* packed, std::size_t count,
                                                                 const TCipherRequest& request, TCodeKey& key,
                                                                 const TCommandHooks& hooks) {
  TCommandOutcome<std::u16string_view> outcome;
  if (count == 0) {
    Refuse(outcome, TRefusal::NoDigitText);
    return outcome;
  }
  if (count < static_cast<std::size_t>(MinimumDigits)) {
    Refuse(outcome, TRefusal::TooFewDigits);
    return outcome;
  }
  TRunKey runKey(key);
  Refuse(outcome, runKey.Ensure(request, hooks));
  if (outcome.Refusal != TRefusal::None) return outcome;
  TBusyScope busy(hooks);
  RunStoppable(outcome, runKey, [&] {
    outcome.Text = DecryptPackedInPlace(packed, count, runKey.Use(), StoppableProgress(hooks));
    if (!outcome.Text) Refuse(outcome, TRefusal::WrongCode);
  });
  return outcome;
}

}  // namespace lumetra
