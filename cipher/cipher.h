// The cipher engine: key schedule, digit text, encryption and decryption.
// Plain C++ with no user interface: every function returns its outcome, and
// the caller (window or command line) decides how to show it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/check_letters.h"
#include "cipher/constants.h"
#include "cipher/digit_layout.h"
#include "cipher/packed_digits.h"
#include "cipher/strong_format.h"
#include "cipher/wiping_allocator.h"

namespace lumetra {

// Why a command gave no text. The engine says no sentence: each surface
// words a refusal itself (core/ holds the window's and the page's words).
enum class TRefusal {
  None,
  NoCode,
  TextTooLong,  // encrypting a text longer than LongestText, whose digit text could not be opened again
  NoDigitText,
  TooFewDigits,
  WrongCode,
  CodeTooLong,   // a code whose key does not fit in memory; the previous key stays in force
  CheckLetters,  // lines named in TCommandOutcome::Check
  // The strong format (cipher/strong_format.h).
  StrongWrongOrDamaged,  // the tag did not verify: a wrong code or changed digits
  StrongBeyondBounds,    // the header asks for more memory or passes than a reader gives
  StrongUnknownFormat,   // a version or flags this build does not know
  StrongNoMemory,        // the key derivation's memory could not be had
  StrongFailed,          // the cryptographic library or the random generator failed
};
using TKeyBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// The key material derived from a code. Its buffers are wiped when the key is
// replaced or released, so no key digit outlives the key in freed memory.
struct TCodeKey {
  TKeyBytes Digits;  // DigitCount + 1 digits 0..7; each 61440-digit segment twice in a row
  int DigitCount = 0;
  int SegmentCount = 0;
  std::array<int, 10> Params{};
  bool NoCode = false;
  // 1 << digit for each segment's 61440 digits, stored once: the mixing reads
  // a segment cyclically and XORs these masks instead of toggling bit by bit.
  TKeyBytes Masks;
  // The code's units as the strong format's password, kept with the key so
  // that the rules of the key in force hold for both formats.
  strong::TSecretBytes Password;

  bool Empty() const { return DigitCount == 0; }
};

enum class TDerivation { Derived, NoCode, TooLong };

// Derives a new key from `code` into `key`. On NoCode only key.NoCode changes;
// on TooLong nothing changes. The previous key stays in force in both cases.
[[nodiscard]] TDerivation BuildCodeKey(std::u16string_view code, TCodeKey& key);
// Whether the code holds a unit other than space, CR and LF.
[[nodiscard]] bool HasCountedUnit(std::u16string_view code);

// The two reorderings and their inverses.
std::string Interleave(std::string_view s);
std::u16string Interleave(std::u16string_view s);
std::string Uninterleave(std::string_view s);
std::u16string Uninterleave(std::u16string_view s);
std::string Rotate(std::string_view s, std::size_t r);  // last r move to the front
std::u16string Rotate(std::u16string_view s, std::size_t r);

// Coding of one byte as four digits, steered by the key digits at j, j+1, j+2.
// Returns j + 2.
int EncodeByte(const TCodeKey& key, std::uint8_t x, int j, char* out);
// The inverse; false when a code does not stand in the row the key selects.
[[nodiscard]] bool DecodeByte(const TCodeKey& key, const char* digits, int& j, std::uint8_t& x);

std::string Scatter(std::string_view code, const std::array<int, 10>& params);
std::string Unscatter(std::string_view body, const std::array<int, 10>& params);
// "\r\n" then the body, cut into lines of 70 when `lines` is set and the body is longer.
std::string LayoutDigitText(std::string body, bool lines);

struct TMixState {
  int p = 0;  // mixing position
  int b = 0;  // mixing bound
  int k = 0;  // segments walked in the last chunk
};
TMixState StartMixState(const TCodeKey& key);
int RepeatCount(std::size_t byteCount);
// Toggles the key's bits into one chunk; applying it twice restores the bytes.
void MixChunk(std::uint8_t* bytes, std::size_t n, TMixState& state, int repeat, const TCodeKey& key);

using TBetweenChunks = std::function<void()>;
// The share of a run's work done so far, from 0 to 1, reported as it grows
// (after every chunk and every reordering pass), so a caller can show how far
// a long run has come.
using TProgress = std::function<void(double)>;

// The code sequence after Scatter, without layout, packed two digits to a
// byte. `betweenChunks` runs after every full chunk but the last.
TPackedDigits EncryptPacked(std::u16string_view text, const TCodeKey& key, const TBetweenChunks& betweenChunks = {},
                            const TProgress& progress = {});
// The digits of a packed body as characters, with room for the layout's
// "\r\n" in front.
std::string UnpackBody(const TPackedDigits& body);
// EncryptPacked as one digit per character.
std::string EncryptBody(std::u16string_view text, const TCodeKey& key, const TBetweenChunks& betweenChunks = {},
                        const TProgress& progress = {});
// The whole field text of the digit text. `text` must not be empty.
std::string EncryptText(std::u16string_view text, const TCodeKey& key, bool lines,
                        const TBetweenChunks& betweenChunks = {});

// The digits 1..9 of a field text, in order.
std::string ExtractDigits(std::u16string_view fieldText);
// The text, or nothing when the digits do not decrypt with this key.
[[nodiscard]] std::optional<std::u16string> DecryptDigits(std::string digits, const TCodeKey& key,
                                                          const TProgress& progress = {});
// The same, leaving the text in the memory of `digits` (the view points into
// it), so that a long digit text needs no second buffer for its text.
[[nodiscard]] std::optional<std::u16string_view> DecryptDigitsInPlace(std::string& digits, const TCodeKey& key,
                                                                      const TProgress& progress = {});
// The same for `count` digits already packed (see TPackedDigits) at `packed`.
[[nodiscard]] std::optional<std::u16string_view> DecryptPackedInPlace(char* packed, std::size_t count,
                                                                      const TCodeKey& key,
                                                                      const TProgress& progress = {});

// The two commands as a user gives them: checks in their order, key derivation
// when needed, the cipher work. Shared by the window and the command line.
struct TCipherRequest {
  std::u16string_view FieldText;
  std::u16string_view Code;
  bool CodeModified = false;
  // Encrypt in the strong format. Decryption recognises it by itself.
  bool Strong = false;
  // The cryptography of the strong format; without it a strong encryption
  // is refused (StrongFailed) and decryption reads the window cipher alone.
  strong::TStrongCrypto* Crypto = nullptr;
};

struct TCommandHooks {
  std::function<void(bool)> Busy;     // true before long work, false after it, always paired
  TBetweenChunks BetweenChunks;       // encryption only
  std::function<bool()> LinesOption;  // read once the last chunk is coded
  // Runs as soon as a new key is in force, before any cipher work lets events
  // through: the window clears the code's modified flag here, so that an edit
  // made during the run is not lost.
  std::function<void()> KeyDerived;
  TProgress Progress;  // both commands, during the cipher work
  // Groups and check letters; when set it is read instead of LinesOption.
  std::function<TLayoutOptions()> LayoutOptions;
  // Asked after every progress report; true stops the run. A stopped command
  // shows nothing and leaves the key in force as it was: a key derived for
  // it is dropped.
  std::function<bool()> Cancelled;
};

template <class TText>
struct TCommandOutcome {
  std::optional<TText> Text;  // the new field text; empty when the command stopped
  TRefusal Refusal = TRefusal::None;  // why there is no text; None also when it stopped or had nothing to do
  bool KeyDerived = false;    // this command derived the key now in force (see TCommandHooks::KeyDerived)
  bool Cancelled = false;     // stopped through TCommandHooks::Cancelled: no text, no refusal, key unchanged
  // What the check letters of the field text said (DecryptCommand alone):
  // with CheckLetters the lines named (start and length, for the caller to
  // show), else the lines whose digits were left out, which make WrongCode
  // likelier a left-out line than the code. Its Digits are not kept.
  TCheckReport Check;
  // The digit text was (or, encrypting, is) in the strong format.
  bool Strong = false;
  // Where a decrypted strong text lies when Text is a view (the in-place
  // commands): the digits' memory is too small for it. Wiped when released.
  std::shared_ptr<const strong::TSecretText> Held;
};
using TEncryptOutcome = TCommandOutcome<std::string>;
using TDecryptOutcome = TCommandOutcome<std::u16string>;

[[nodiscard]] TEncryptOutcome EncryptCommand(const TCipherRequest& request, TCodeKey& key, const TCommandHooks& hooks);
// The encrypt command up to its packed body, without the layout (and without
// reading LinesOption or LayoutOptions): for a caller that lays the digits
// out as it writes them (see LayOutInPieces).
[[nodiscard]] TCommandOutcome<TPackedDigits> EncryptPackedCommand(const TCipherRequest& request, TCodeKey& key,
                                                                  const TCommandHooks& hooks);
[[nodiscard]] TDecryptOutcome DecryptCommand(const TCipherRequest& request, TCodeKey& key, const TCommandHooks& hooks);
// The decrypt command once the digits have been picked out of the field text
// (request.FieldText is not read).
[[nodiscard]] TDecryptOutcome DecryptDigitsCommand(std::string digits, const TCipherRequest& request, TCodeKey& key,
                                                   const TCommandHooks& hooks);
// A strong digit text that fills its last line may be followed by a note that
// reads as its short last line ("4 AM"). When the checked text has such a
// line and no other line is named, these are its digits without that line:
// what to read once more when the text does not open with it (its digits
// refused as StrongWrongOrDamaged) or that line alone is named.
[[nodiscard]] std::optional<std::string> DigitsWithoutNote(const TCheckReport& check);
// That second reading: the outcome when the digits open in the strong format
// (or the run was stopped), with its key then in force; nothing, and the key
// as it was, otherwise. A window-cipher reading of them is never taken: it is
// not authenticated. `codeModified`: false when the first reading already put
// the code's key in force.
[[nodiscard]] std::optional<TDecryptOutcome> OpenWithoutNote(std::string digits, const TCipherRequest& request,
                                                             bool codeModified, TCodeKey& key,
                                                             const TCommandHooks& hooks);
// The same with DecryptDigitsInPlace: the text is a view into `digits`.
[[nodiscard]] TCommandOutcome<std::u16string_view> DecryptDigitsCommandInPlace(std::string& digits,
                                                                               const TCipherRequest& request,
                                                                               TCodeKey& key,
                                                                               const TCommandHooks& hooks);
// The same with DecryptPackedInPlace.
[[nodiscard]] TCommandOutcome<std::u16string_view> DecryptPackedCommandInPlace(char* packed, std::size_t count,
                                                                               const TCipherRequest& request,
                                                                               TCodeKey& key,
                                                                               const TCommandHooks& hooks);

// A short fingerprint of every cipher constant: digit texts move only between
// builds that print the same one.
std::string ConstantsFingerprint();

}  // namespace lumetra
