// Engine speed: key derivation, encryption and decryption at the sizes users
// meet, with a memcpy of the same digit count as the floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

#include "bench_texts.h"
#include "cipher/cipher.h"

namespace {

using namespace lumetra;

const TCodeKey& KeyOfLength(std::size_t units) {
  static std::map<std::size_t, TCodeKey> keys;
  TCodeKey& key = keys[units];
  if (key.Empty()) BuildCodeKey(MixedWords(units), key);
  return key;
}

void BM_BuildCodeKey(benchmark::State& state) {
  const std::u16string code = MixedWords(static_cast<std::size_t>(state.range(0)));
  TCodeKey key;
  for (auto _ : state) benchmark::DoNotOptimize(BuildCodeKey(code, key));
  state.counters["segments"] = key.SegmentCount;
}
BENCHMARK(BM_BuildCodeKey)->Arg(1)->Arg(7910)->Arg(100000)->Arg(1200000)->Unit(benchmark::kMillisecond);

// Args: text units, code units.
void BM_EncryptText(benchmark::State& state) {
  const std::u16string text = MixedWords(static_cast<std::size_t>(state.range(0)));
  const TCodeKey& key = KeyOfLength(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(EncryptText(text, key, false));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}

void BM_DecryptDigits(benchmark::State& state) {
  const std::u16string text = MixedWords(static_cast<std::size_t>(state.range(0)));
  const TCodeKey& key = KeyOfLength(static_cast<std::size_t>(state.range(1)));
  const std::string field = EncryptText(text, key, false);
  const std::string digits = field.substr(2);
  for (auto _ : state) benchmark::DoNotOptimize(DecryptDigits(digits, key));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}

void TextSizes(benchmark::internal::Benchmark* b) {
  for (long code : {10L, 1200000L})
    for (long units : {1L, 6144L, 100000L, 1000000L}) b->Args({units, code});
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_EncryptText)->Apply(TextSizes);
BENCHMARK(BM_DecryptDigits)->Apply(TextSizes);

void BM_MemcpyDigitsFloor(benchmark::State& state) {
  const std::string from(8000000, '5');
  std::string to(from.size(), '0');
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyDigitsFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
