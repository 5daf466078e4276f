// The libgcrypt wrappers against published vectors: a fault in how the
// wrappers hand parameters to the library shows here, not as digit texts
// that no other program reads.
#include "crypto/gcrypt_crypto.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/system.h"

namespace lumetra::crypto {
namespace {

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return bytes;
}

std::string ToHex(const std::uint8_t* bytes, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < size; ++i) hex += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
  return hex;
}

using TStatus = strong::TStrongCrypto::TStatus;

TEST(Argon2id, GivesTheRfc9106Vector) {
  // RFC 9106 section 5.3: 32 bytes of 01, salt 16 × 02, secret 8 × 03,
  // associated data 12 × 04, 3 passes, 32 KiB, 4 lanes, a 32-byte tag.
  const std::vector<std::uint8_t> password(32, 1), salt(16, 2), secret(8, 3), ad(12, 4);
  std::uint8_t tag[32] = {};
  ASSERT_EQ(Argon2id(password.data(), password.size(), salt.data(), salt.size(), secret.data(), secret.size(),
                     ad.data(), ad.size(), 3, 32, 4, tag, sizeof tag),
            TStatus::Done);
  EXPECT_EQ(ToHex(tag, sizeof tag), "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
}

TEST(Argon2id, DeriveKeyReadsTheHeadersParameters) {
  // The format's derivation is the same function with the header's values:
  // a salt, pass, memory or lane count that did not reach the library would
  // give the same 44 bytes.
  TGcryptCrypto crypto;
  const std::vector<std::uint8_t> password = {'a', 0};
  auto derive = [&](const strong::THeader& header) {
    std::vector<std::uint8_t> out(strong::DerivedSize);
    EXPECT_EQ(crypto.DeriveKey(password.data(), password.size(), header, out.data()), TStatus::Done);
    return out;
  };
  strong::THeader base;
  base.MemoryLog2 = 10;
  base.Passes = 1;
  std::set<std::vector<std::uint8_t>> seen = {derive(base)};
  for (int change = 0; change < 4; ++change) {
    strong::THeader other = base;
    if (change == 0) other.Salt[15] = 1;
    if (change == 1) other.Passes = 2;
    if (change == 2) other.MemoryLog2 = 11;
    if (change == 3) other.Lanes = 2;
    EXPECT_TRUE(seen.insert(derive(other)).second) << "change " << change;
  }
  std::uint8_t rfc[strong::DerivedSize];
  ASSERT_EQ(Argon2id(password.data(), password.size(), base.Salt.data(), 16, nullptr, 0, nullptr, 0, 1, 1024, 1, rfc,
                     sizeof rfc),
            TStatus::Done);
  EXPECT_EQ(ToHex(rfc, sizeof rfc), ToHex(derive(base).data(), strong::DerivedSize));
}

// Test case 16 of GCM's published vectors (McGrew and Viega): AES-256, a 96-bit IV, 20 bytes of
// associated data and 60 of plaintext (neither a whole number of blocks).
struct TGcmCase {
  std::vector<std::uint8_t> key = FromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
  std::vector<std::uint8_t> iv = FromHex("cafebabefacedbaddecaf888");
  std::vector<std::uint8_t> aad = FromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  std::vector<std::uint8_t> plain = FromHex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de"
      "657ba637b39");
  std::string sealed =
      "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a"
      "0abcc9f662"
      "76fc6ece0f4e1768cddf8853bb2d551b";
};

TEST(AesGcm, SealsTheNistVector) {
  const TGcmCase c;
  TGcryptCrypto crypto;
  std::vector<std::uint8_t> out(c.plain.size() + strong::TagSize);
  ASSERT_EQ(crypto.Seal(c.key.data(), c.iv.data(), c.aad.data(), c.aad.size(), c.plain.data(), c.plain.size(),
                        out.data()),
            TStatus::Done);
  EXPECT_EQ(ToHex(out.data(), out.size()), c.sealed);
}

TEST(AesGcm, OpensTheNistVectorAndRefusesAnyChange) {
  const TGcmCase c;
  TGcryptCrypto crypto;
  const std::vector<std::uint8_t> sealed = FromHex(c.sealed);
  std::vector<std::uint8_t> out(c.plain.size());
  ASSERT_EQ(crypto.Open(c.key.data(), c.iv.data(), c.aad.data(), c.aad.size(), sealed.data(), sealed.size(),
                        out.data()),
            TStatus::Done);
  EXPECT_EQ(out, c.plain);
  // A changed byte of the ciphertext, of the tag, or of the associated data.
  for (std::size_t at : {std::size_t{0}, c.plain.size() - 1, sealed.size() - 1}) {
    std::vector<std::uint8_t> changed = sealed;
    changed[at] ^= 0x01;
    std::vector<std::uint8_t> wiped(c.plain.size(), 0xEE);
    EXPECT_EQ(crypto.Open(c.key.data(), c.iv.data(), c.aad.data(), c.aad.size(), changed.data(), changed.size(),
                          wiped.data()),
              TStatus::Failed)
        << at;
    // Nothing of a text that failed its tag is left for the caller.
    EXPECT_EQ(wiped, std::vector<std::uint8_t>(c.plain.size(), 0)) << at;
  }
  std::vector<std::uint8_t> aad = c.aad;
  aad[0] ^= 0x80;
  EXPECT_EQ(crypto.Open(c.key.data(), c.iv.data(), aad.data(), aad.size(), sealed.data(), sealed.size(), out.data()),
            TStatus::Failed);
}

TEST(SystemRandom, GivesDifferentBytesEachTime) {
  // Not a test of randomness: of a generator that was reached at all (a
  // buffer left as it was, or the same bytes twice, fails).
  std::set<std::vector<std::uint8_t>> seen;
  for (int i = 0; i < 8; ++i) {
    std::vector<std::uint8_t> bytes(16, 0);
    ASSERT_TRUE(sys::RandomBytes(bytes.data(), bytes.size()));
    EXPECT_NE(bytes, std::vector<std::uint8_t>(16, 0));
    seen.insert(bytes);
  }
  EXPECT_EQ(seen.size(), 8u);
}

}  // namespace
}  // namespace lumetra::crypto
