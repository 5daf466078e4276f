// The strong format beside the window cipher, in process: what a command
// costs once the text is in memory. The key derivation is the bulk of the
// strong format's time by design (every guess of a code costs the same);
// the rest is the AES-GCM pass and the digit coding.
#include <benchmark/benchmark.h>

#include "cipher/cipher.h"
#include "crypto/gcrypt_crypto.h"
#include "tests/support/keys.h"
#include "tests/support/texts.h"

namespace lumetra {
namespace {

std::u16string RussianText(std::size_t units) {
  const std::u16string_view letters = u"абвгдежзийклмнопрстуфхцчшщыьэюя ";
  std::u16string text(units, u' ');
  for (std::size_t i = 0; i < units; ++i) text[i] = letters[(i * 7 + i / 13) % letters.size()];
  return text;
}

void BM_StrongDerivation(benchmark::State& state) {
  crypto::TGcryptCrypto crypto;
  const strong::TSecretBytes password = strong::PasswordUnits(u"тайный код");
  strong::THeader header;
  std::uint8_t out[strong::DerivedSize];
  for (auto _ : state)
    if (crypto.DeriveKey(password.data(), password.size(), header, out) != strong::TStrongCrypto::TStatus::Done)
      state.SkipWithError("the derivation failed");
}
BENCHMARK(BM_StrongDerivation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StrongEncrypt(benchmark::State& state) {
  const std::u16string text = RussianText(static_cast<std::size_t>(state.range(0)));
  const strong::TSecretBytes password = strong::PasswordUnits(u"тайный код");
  for (auto _ : state) {
    const strong::TStrongSealed sealed = strong::SealText(text, password, crypto::SystemCrypto());
    benchmark::DoNotOptimize(sealed.Digits.data());
  }
}
BENCHMARK(BM_StrongEncrypt)->Arg(38)->Arg(530'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StrongDecrypt(benchmark::State& state) {
  const std::u16string text = RussianText(static_cast<std::size_t>(state.range(0)));
  const strong::TSecretBytes password = strong::PasswordUnits(u"тайный код");
  const std::string digits = strong::SealText(text, password, crypto::SystemCrypto()).Digits;
  for (auto _ : state) {
    const strong::TStrongOpened opened = strong::OpenDigits(digits, password, crypto::SystemCrypto());
    if (opened.Failure != strong::TStrongFailure::None) state.SkipWithError("the text did not open");
  }
}
BENCHMARK(BM_StrongDecrypt)->Arg(38)->Arg(530'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window cipher on the same texts, key derived once, for the side-by-side figures.
void BM_WindowEncrypt(benchmark::State& state) {
  const std::u16string text = RussianText(static_cast<std::size_t>(state.range(0)));
  const TCodeKey key = test::KeyFor(u"тайный код");
  for (auto _ : state) {
    const std::string body = EncryptBody(text, key);
    benchmark::DoNotOptimize(body.data());
  }
}
BENCHMARK(BM_WindowEncrypt)->Arg(38)->Arg(530'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumetra

BENCHMARK_MAIN();
