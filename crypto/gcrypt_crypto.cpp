/*
 * Adapts libgcrypt to the strong format: key derivation with Argon2id, sealing and opening with
 * AES-256 in GCM mode, and random bytes from the system. Derivation, sealing and opening first
 * pass through the one-time library start and fail without touching the output if it did not
 * succeed. Sealing and opening each make a cipher handle of their own, so calls share no cipher
 * state. Library errors are carried along a chain that skips the remaining steps, then wipes the
 * output and is reduced to a status.
 */
#include "crypto/gcrypt_crypto.h"

#include <gcrypt.h>

#include <mutex>

#include "core/system.h"

namespace lumetra::crypto {
namespace {

// The oldest libgcrypt with Argon2 behind gcry_kdf_open.
constexpr const char* LeastVersion = "1.10.0";

using TStatus = strong::TStrongCrypto::TStatus;

// Compares the bare code, because a gcry_error_t also carries the error's source in its upper
// bits.
TStatus StatusOf(gcry_error_t error) {
  if (!error) return TStatus::Done;
  return gcry_err_code(error) == GPG_ERR_ENOMEM ? TStatus::NoMemory : TStatus::Failed;
}

// A cipher handle closed (and its key schedule wiped by libgcrypt) on every way out.
class TGcm {
 public:
  TGcm() = default;
  ~TGcm() {
    if (handle_) gcry_cipher_close(handle_);
  }
  // A copy would close the same handle a second time.
  TGcm(const TGcm&) = delete;
  TGcm& operator=(const TGcm&) = delete;
  // The order is fixed: key, nonce, then associated data, all before any text is processed. Call
  // it once per object, since a second open would overwrite the handle and leak the first. After a
  // failure part-way the destructor still closes what was opened.
  gcry_error_t Start(const std::uint8_t* key, const std::uint8_t* nonce, const std::uint8_t* aad,
                     std::size_t aadSize) {
    gcry_error_t error = gcry_cipher_open(&handle_, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0);
    if (!error) error = gcry_cipher_setkey(handle_, key, strong::KeySize);
    if (!error) error = gcry_cipher_setiv(handle_, nonce, strong::NonceSize);
    if (!error && aadSize > 0) error = gcry_cipher_authenticate(handle_, aad, aadSize);
    return error;
  }
  gcry_cipher_hd_t Handle() const { return handle_; }

 private:
  gcry_cipher_hd_t handle_ = nullptr;
};

}  // namespace

bool StartLibrary() {
  // Concurrent first callers wait here until the start has finished. A failed version check
  // returns normally, so it counts as the one run and later calls keep getting false.
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    if (!gcry_check_version(LeastVersion)) return;
    // The program wipes its own key buffers; libgcrypt's secure memory pool
    // (locked pages) is not needed and would limit the sizes it can hold.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    started = true;
  });
  return started;
}

TStatus Argon2id(const std::uint8_t* password, std::size_t passwordSize, const std::uint8_t* salt,
                 std::size_t saltSize, const std::uint8_t* secret, std::size_t secretSize, const std::uint8_t* ad,
                 std::size_t adSize, unsigned passes, unsigned memoryKiB, unsigned lanes, std::uint8_t* out,
                 std::size_t outSize) {
  if (!StartLibrary()) return TStatus::Failed;
  // Argon2 takes these by position: output length, passes, memory in KiB, lanes.
  const unsigned long params[4] = {outSize, passes, memoryKiB, lanes};
  gcry_kdf_hd_t handle = nullptr;
  gcry_error_t error = gcry_kdf_open(&handle, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, params, 4, password, passwordSize,
                                     salt, saltSize, secret, secretSize, ad, adSize);
  if (!error) error = gcry_kdf_compute(handle, nullptr);
  if (!error) error = gcry_kdf_final(handle, outSize, out);
  // Closing releases the derivation's memory blocks, every way out.
  if (handle) gcry_kdf_close(handle);
  if (error) sys::WipeMemory(out, outSize);
  return StatusOf(error);
}

TStatus TGcryptCrypto::DeriveKey(const std::uint8_t* password, std::size_t passwordSize,
                                 const strong::THeader& header, std::uint8_t* out) {
  return Argon2id(password, passwordSize, header.Salt.data(), header.Salt.size(), nullptr, 0, nullptr, 0,
                  header.Passes, header.MemoryKiB(), header.Lanes, out, strong::DerivedSize);
}

// `out` must hold size + TagSize bytes: the ciphertext, as long as the text, then the tag. An
// empty text gives the tag alone.
TStatus TGcryptCrypto::Seal(const std::uint8_t* key, const std::uint8_t* nonce, const std::uint8_t* aad,
                            std::size_t aadSize, const std::uint8_t* plain, std::size_t size, std::uint8_t* out) {
  if (!StartLibrary()) return TStatus::Failed;
  TGcm gcm;
  gcry_error_t error = gcm.Start(key, nonce, aad, aadSize);
  if (!error && size > 0) error = gcry_cipher_encrypt(gcm.Handle(), out, size, plain, size);
  if (!error) error = gcry_cipher_gettag(gcm.Handle(), out + size, strong::TagSize);
  if (error) sys::WipeMemory(out, size + strong::TagSize);
  return StatusOf(error);
}

TStatus TGcryptCrypto::Open(const std::uint8_t* key, const std::uint8_t* nonce, const std::uint8_t* aad,
                            std::size_t aadSize, const std::uint8_t* sealed, std::size_t size, std::uint8_t* out) {
  // Without this check the unsigned subtraction below would wrap to a huge length.
  if (size < strong::TagSize) return TStatus::Failed;
  if (!StartLibrary()) return TStatus::Failed;
  const std::size_t plainSize = size - strong::TagSize;
  TGcm gcm;
  gcry_error_t error = gcm.Start(key, nonce, aad, aadSize);
  if (!error && plainSize > 0) error = gcry_cipher_decrypt(gcm.Handle(), out, plainSize, sealed, plainSize);
  // The tag can be checked only after decryption, so `out` already holds unverified text at this
  // point.
  if (!error) error = gcry_cipher_checktag(gcm.Handle(), sealed + plainSize, strong::TagSize);
  // A text whose tag does not verify is never handed on, not even in part.
  if (error) sys::WipeMemory(out, plainSize);
  if (error && gcry_err_code(error) == GPG_ERR_CHECKSUM) return TStatus::Failed;
  return StatusOf(error);
}

bool TGcryptCrypto::RandomBytes(std::uint8_t* out, std::size_t size) { return sys::RandomBytes(out, size); }

strong::TStrongCrypto& SystemCrypto() {
  // Built on first use, which the language makes thread-safe, and shared by all callers.
  static TGcryptCrypto crypto;
  return crypto;
}

}  // namespace lumetra::crypto
