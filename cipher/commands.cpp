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

TRefusal StrongRefusal(strong::TStrongFailure failure) {
  switch (failure) {
    case strong::TStrongFailure::BeyondBounds:
      return TRefusal::StrongBeyondBounds;
    case strong::TStrongFailure::UnknownFormat:
      return TRefusal::StrongUnknownFormat;
    case strong::TStrongFailure::NoMemory:
      return TRefusal::StrongNoMemory;
    case strong::TStrongFailure::CryptoFailed:
      return TRefusal::StrongFailed;
    default:
      return TRefusal::StrongWrongOrDamaged;
  }
}

// The strong format's digits, packed like the window cipher's body, or the
// refusal. The derivation cannot be stopped midway: a stop asked for during
// it is honoured as soon as it returns.
TPackedDigits EncryptStrongPacked(const TCipherRequest& request, const TCodeKey& key, const TProgress& progress,
                                  TRefusal& refusal) {
  if (!request.Crypto) {
    refusal = TRefusal::StrongFailed;
    return {};
  }
  if (progress) progress(0.0);
  strong::TStrongSealed sealed = strong::SealText(request.FieldText, key.Password, *request.Crypto);
  if (sealed.Failure != strong::TStrongFailure::None) {
    refusal = StrongRefusal(sealed.Failure);
    return {};
  }
  TPackedDigits packed = TPackedDigits::WithCount(sealed.Digits.size());
  PackDigits(sealed.Digits.data(), sealed.Digits.size(), packed.Bytes.get());
  if (progress) progress(1.0);
  return packed;
}

// The encrypt command with `finish` turning the packed body into the outcome's text.
template <class TText, class F>
TCommandOutcome<TText> RunEncrypt(const TCipherRequest& request, TCodeKey& key, const TCommandHooks& hooks, F&& finish) {
  TCommandOutcome<TText> outcome;
  if (request.FieldText.empty()) return outcome;
  // A longer text would give a digit text too large to open again. Refused
  // before the key: the code's state stays as it was.
  if (request.FieldText.size() > static_cast<std::size_t>(LongestText)) {
    Refuse(outcome, TRefusal::TextTooLong);
    return outcome;
  }
  TRunKey runKey(key);
  Refuse(outcome, runKey.Ensure(request, hooks));
  if (outcome.Refusal != TRefusal::None) return outcome;
  TBusyScope busy(hooks);
  RunStoppable(outcome, runKey, [&] {
    if (!request.Strong) {
      outcome.Text =
          finish(EncryptPacked(request.FieldText, runKey.Use(), hooks.BetweenChunks, StoppableProgress(hooks)));
      return;
    }
    TRefusal refusal = TRefusal::None;
    TPackedDigits packed = EncryptStrongPacked(request, runKey.Use(), StoppableProgress(hooks), refusal);
    if (refusal != TRefusal::None) {
      Refuse(outcome, refusal);
      return;
    }
    outcome.Text = finish(std::move(packed));
    outcome.Strong = true;
  });
  return outcome;
}

// Reads packed digits as a strong digit text when they begin with its
// marker. NoMarker when they do not, so the window cipher reads them alone.
strong::TStrongFailure TryStrong(const char* packed, std::size_t count, const TCipherRequest& request,
                                 const TCodeKey& key, const TProgress& progress,
                                 std::shared_ptr<const strong::TSecretText>& text) {
  const std::size_t marker = strong::Marker.size();
  if (!request.Crypto || count < marker) return strong::TStrongFailure::NoMarker;
  char head[strong::Marker.size()];
  UnpackDigits(packed, 0, marker, head);
  if (std::string_view(head, marker) != strong::Marker) return strong::TStrongFailure::NoMarker;
  std::string digits(count, '\0');
  UnpackDigits(packed, 0, count, digits.data());
  if (progress) progress(0.0);
  strong::TStrongOpened opened = strong::OpenDigits(digits, key.Password, *request.Crypto);
  if (opened.Failure == strong::TStrongFailure::None) {
    text = std::make_shared<const strong::TSecretText>(std::move(opened.Text));
    if (progress) progress(1.0);
  }
  return opened.Failure;
}

}  // namespace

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

std::optional<std::string> DigitsWithoutNote(const TCheckReport& check) {
  if (!check.ShortLastLine) return std::nullopt;
  if (!check.Named.empty() && !(check.Named.size() == 1 && check.Named.front() == *check.ShortLastLine))
    return std::nullopt;
  return check.Digits.substr(0, check.DigitsBeforeShortLastLine);
}

std::optional<TDecryptOutcome> OpenWithoutNote(std::string digits, const TCipherRequest& request, bool codeModified,
                                               TCodeKey& key, const TCommandHooks& hooks) {
  TCipherRequest trialRequest = request;
  trialRequest.CodeModified = codeModified;
  // A copy, so that a reading that does not open leaves the key in force as it was.
  TCodeKey trial = key;
  TDecryptOutcome outcome = DecryptDigitsCommand(std::move(digits), trialRequest, trial, hooks);
  if (outcome.Cancelled) return outcome;
  if (!outcome.Text || !outcome.Strong) return std::nullopt;
  key = std::move(trial);
  return outcome;
}

TDecryptOutcome DecryptCommand(const TCipherRequest& request, TCodeKey& key, const TCommandHooks& hooks) {
  // A damaged line is named before anything else happens: the reader can then
  // ask for that line again instead of doubting the code.
  TCheckReport check = CheckDigitLines(request.FieldText);
  // Only the text, authenticated, can tell a short last line from a note.
  std::optional<std::string> withoutNote = DigitsWithoutNote(check);
  if (withoutNote && !check.Named.empty()) {
    if (auto opened = OpenWithoutNote(std::move(*withoutNote), request, request.CodeModified, key, hooks))
      return std::move(*opened);
  }
  if (!check.Named.empty()) {
    TDecryptOutcome outcome;
    outcome.Refusal = TRefusal::CheckLetters;
    check.Digits = {};
    outcome.Check = std::move(check);
    return outcome;
  }
  // A checked text counts its lines of digits alone: words beside them may
  // hold the digits of a date or a telephone number.
  TDecryptOutcome outcome = DecryptDigitsCommand(
      check.Checked ? std::move(check.Digits) : ExtractDigits(request.FieldText), request, key, hooks);
  if (withoutNote && outcome.Refusal == TRefusal::StrongWrongOrDamaged) {
    // The first reading's key, when it derived one, is already in force.
    if (auto opened = OpenWithoutNote(std::move(*withoutNote), request, request.CodeModified && !outcome.KeyDerived,
                                      key, hooks)) {
      opened->KeyDerived = opened->KeyDerived || outcome.KeyDerived;
      return std::move(*opened);
    }
  }
  // With WrongCode the report's left-out lines are the likelier cause than
  // the code. A stopped command carries nothing.
  if (outcome.Cancelled) return outcome;
  check.Digits = {};
  outcome.Check = std::move(check);
  return outcome;
}

TDecryptOutcome DecryptDigitsCommand(std::string digits, const TCipherRequest& request, TCodeKey& key,
                                     const TCommandHooks& hooks) {
  auto inPlace = DecryptDigitsCommandInPlace(digits, request, key, hooks);
  TDecryptOutcome outcome;
  if (inPlace.Text) outcome.Text.emplace(*inPlace.Text);
  outcome.Refusal = inPlace.Refusal;
  outcome.KeyDerived = inPlace.KeyDerived;
  outcome.Cancelled = inPlace.Cancelled;
  outcome.Strong = inPlace.Strong;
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
    const TProgress progress = StoppableProgress(hooks);
    const strong::TStrongFailure strongFailure =
        TryStrong(packed, count, request, runKey.Use(), progress, outcome.Held);
    if (outcome.Held) {
      outcome.Text = std::u16string_view(outcome.Held->data(), outcome.Held->size());
      outcome.Strong = true;
      return;
    }
    // A window digit text may begin with the marker by chance: it is read as
    // one before the strong format's refusal is given.
    outcome.Text = DecryptPackedInPlace(packed, count, runKey.Use(), progress);
    if (!outcome.Text)
      Refuse(outcome, strongFailure == strong::TStrongFailure::NoMarker ? TRefusal::WrongCode
                                                                         : StrongRefusal(strongFailure));
  });
  return outcome;
}

}  // namespace lumetra
