// The strong digit-text format (docs/strong-format.md): a randomised,
// authenticated digit text whose key is slow to guess. This file is the
// framing alone, standard C++ with no library: the password units, the
// header, the payload and the bytes-to-digits coding. The cryptography is
// handed in by the caller (TStrongCrypto), so the engine links nothing and
// the page can compile the same framing to WebAssembly beside WebCrypto.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/wiping_allocator.h"

namespace lumetra::strong {

// Bytes that may hold a secret (the password, a key, a payload): wiped when freed.
using TSecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;
// A vector, not a string: a short string keeps its units inside its own
// object, which no allocator wipes.
using TSecretText = std::vector<char16_t, WipingAllocator<char16_t>>;

// The first digits of every strong digit text.
inline constexpr std::string_view Marker = "191919";

inline constexpr std::size_t HeaderSize = 21;
inline constexpr std::size_t SaltSize = 16;
inline constexpr std::size_t TagSize = 16;
inline constexpr std::size_t KeySize = 32;
inline constexpr std::size_t NonceSize = 12;
inline constexpr std::size_t DerivedSize = KeySize + NonceSize;  // the Argon2id tag: key, then nonce
inline constexpr std::size_t Overhead = HeaderSize + TagSize;    // bytes beside the payload

inline constexpr std::uint8_t Version = 1;
inline constexpr std::uint8_t FlagUtf16 = 0x01;  // the payload is UTF-16LE, else UTF-8

// What this build writes, and the bounds a reader accepts: a hostile header
// can ask for no more than 1 GiB and 10 passes.
inline constexpr std::uint8_t WrittenPasses = 3, WrittenMemoryLog2 = 16, WrittenLanes = 1;
inline constexpr std::uint8_t MinPasses = 1, MaxPasses = 10;
inline constexpr std::uint8_t MinMemoryLog2 = 10, MaxMemoryLog2 = 20;  // KiB: 1 MiB .. 1 GiB
inline constexpr std::uint8_t MinLanes = 1, MaxLanes = 8;

struct THeader {
  std::uint8_t Version = strong::Version;
  std::uint8_t Flags = 0;
  std::uint8_t Passes = WrittenPasses;        // Argon2id t
  std::uint8_t MemoryLog2 = WrittenMemoryLog2;  // Argon2id m = 2^MemoryLog2 KiB
  std::uint8_t Lanes = WrittenLanes;          // Argon2id p
  std::array<std::uint8_t, SaltSize> Salt{};

  std::uint32_t MemoryKiB() const { return std::uint32_t{1} << MemoryLog2; }
  bool Utf16() const { return (Flags & FlagUtf16) != 0; }
};
using THeaderBytes = std::array<std::uint8_t, HeaderSize>;

// Why a digit string is not a strong digit text that can be opened. The
// order is the reader's: each is found before the next is looked at.
enum class TStrongFailure {
  None,
  NoMarker,       // not this format at all: the window cipher's digits
  Damaged,        // a digit count or a block value no writer gives, or too short
  UnknownFormat,  // a version or flag bits this build does not know
  BeyondBounds,   // Argon2id parameters outside the bounds above
  WrongOrDamaged, // the tag did not verify, or the payload did not decode
  NoMemory,       // the derivation's memory could not be had
  CryptoFailed,   // the library or the system's random generator failed
};

// The password: the code's UTF-16 units without space, CR and LF, as
// UTF-16LE bytes. Empty when the code holds no other unit ("no code").
TSecretBytes PasswordUnits(std::u16string_view code);

THeaderBytes HeaderBytes(const THeader& header);
// Reads a header and checks it: None, UnknownFormat or BeyondBounds.
TStrongFailure ParseHeader(const std::uint8_t* bytes, THeader& header);

// The payload: UTF-8 when the text holds no lone surrogate, else UTF-16LE
// (`utf16` says which, for the header's flag).
TSecretBytes EncodePayload(std::u16string_view text, bool& utf16);
// The text back; nothing when the bytes are not valid UTF-8 (strict: no
// overlong form, no encoded surrogate) or an odd number of UTF-16LE bytes.
std::optional<TSecretText> DecodePayload(const std::uint8_t* bytes, std::size_t size, bool utf16);

// Digits for `size` bytes: 21 per full block of 8, L(k) for a last block of k.
std::size_t DigitCountFor(std::size_t size);
// The bytes as digits '1'..'9' in blocks, without the marker.
std::string BytesToDigits(const std::uint8_t* bytes, std::size_t size);
// The inverse; false for a digit count no block length gives, a character
// other than '1'..'9', or a block whose value does not fit its bytes.
bool DigitsToBytes(std::string_view digits, TSecretBytes& bytes);

// A strong digit string split into what the cryptography needs.
struct TStrongParts {
  TStrongFailure Failure = TStrongFailure::None;
  THeader Header;
  THeaderBytes HeaderRaw{};  // the associated data, as read
  TSecretBytes Sealed;       // ciphertext then the 16-byte tag
};
// The digits 1..9 of a text (marker first) into header and sealed bytes, or
// the failure: NoMarker, Damaged, UnknownFormat or BeyondBounds.
TStrongParts SplitDigits(std::string_view digits);
// The other way: marker, then header and sealed bytes as digits (no layout).
std::string JoinDigits(const THeader& header, const std::uint8_t* sealed, std::size_t size);

// The cryptography the format needs, given by the caller: libgcrypt in the
// programs (crypto/), WebCrypto and Argon2 in the page, a fake in the fuzzer.
class TStrongCrypto {
 public:
  enum class TStatus { Done, NoMemory, Failed };
  virtual ~TStrongCrypto() = default;
  // Argon2id (version 0x13) of the password with the header's salt and
  // parameters, no secret, no associated data: DerivedSize bytes into `out`.
  virtual TStatus DeriveKey(const std::uint8_t* password, std::size_t passwordSize, const THeader& header,
                            std::uint8_t* out) = 0;
  // AES-256-GCM: `size` bytes of `plain` sealed into `out` (size + TagSize bytes).
  virtual TStatus Seal(const std::uint8_t* key, const std::uint8_t* nonce, const std::uint8_t* aad,
                       std::size_t aadSize, const std::uint8_t* plain, std::size_t size, std::uint8_t* out) = 0;
  // The inverse: `size` bytes of ciphertext and tag into `out` (size -
  // TagSize bytes); Failed when the tag does not verify.
  virtual TStatus Open(const std::uint8_t* key, const std::uint8_t* nonce, const std::uint8_t* aad,
                       std::size_t aadSize, const std::uint8_t* sealed, std::size_t size, std::uint8_t* out) = 0;
  // Random bytes for the salt; false when none can be had.
  virtual bool RandomBytes(std::uint8_t* out, std::size_t size) = 0;
};

// A whole encryption: marker and digits (no layout) of `text` under the
// password, with a fresh salt. Failure: NoMemory or CryptoFailed.
struct TStrongSealed {
  TStrongFailure Failure = TStrongFailure::None;
  std::string Digits;
};
TStrongSealed SealText(std::u16string_view text, const TSecretBytes& password, TStrongCrypto& crypto);

// A whole decryption of a digit string (the digits alone, marker first).
struct TStrongOpened {
  TStrongFailure Failure = TStrongFailure::None;
  TSecretText Text;
};
TStrongOpened OpenDigits(std::string_view digits, const TSecretBytes& password, TStrongCrypto& crypto);

}  // namespace lumetra::strong
