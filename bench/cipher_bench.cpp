// Engine speed: key derivation, encryption and decryption at the sizes users
// meet, with a memcpy of the same digit count as the floor.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <map>

#include "cipher/cipher.h"
#include "tests/support/keys.h"
#include "tests/support/texts.h"

namespace {

using namespace lumetra;
using test::MixedWords;

// A code of random units: about eight set bits each, so a 1,200,000-unit
// code gives some 160 segments (words give about 66).
std::u16string DenseCode(std::size_t units) {
  std::u16string code(units, u'x');
  unsigned x = 99;
  for (auto& u : code) {
    x = x * 1103515245u + 12345u;
    u = static_cast<char16_t>(0x100 + (x >> 12) % 0xFE00);
  }
  return code;
}

std::u16string CodeOf(std::size_t units, bool dense) { return dense ? DenseCode(units) : MixedWords(units); }

const TCodeKey& KeyOf(std::size_t units, bool dense) {
  static std::map<std::pair<std::size_t, bool>, TCodeKey> keys;
  TCodeKey& key = keys[{units, dense}];
  if (key.Empty()) key = test::KeyFor(CodeOf(units, dense));
  return key;
}

void BM_BuildCodeKey(benchmark::State& state) {
  const std::u16string code = CodeOf(static_cast<std::size_t>(state.range(0)), state.range(1));
  TCodeKey key;
  for (auto _ : state) benchmark::DoNotOptimize(BuildCodeKey(code, key));
  state.counters["segments"] = key.SegmentCount;
}
BENCHMARK(BM_BuildCodeKey)
    ->ArgNames({"units", "dense"})
    ->Args({1, 0})
    ->Args({7910, 0})
    ->Args({100000, 0})
    ->Args({1200000, 0})
    ->Args({1200000, 1})
    ->Unit(benchmark::kMillisecond);

// Args: text units, code units, dense code.
void BM_EncryptText(benchmark::State& state) {
  const std::u16string text = MixedWords(static_cast<std::size_t>(state.range(0)));
  const TCodeKey& key = KeyOf(static_cast<std::size_t>(state.range(1)), state.range(2));
  for (auto _ : state) benchmark::DoNotOptimize(EncryptText(text, key, false));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}

void BM_DecryptDigits(benchmark::State& state) {
  const std::u16string text = MixedWords(static_cast<std::size_t>(state.range(0)));
  const TCodeKey& key = KeyOf(static_cast<std::size_t>(state.range(1)), state.range(2));
  const std::string field = EncryptText(text, key, false);
  const std::string digits = field.substr(2);
  for (auto _ : state) benchmark::DoNotOptimize(DecryptDigits(digits, key));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}

void TextSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"units", "code", "dense"});
  for (auto [code, dense] : {std::pair{10L, 0L}, std::pair{1200000L, 1L}})
    for (long units : {1L, 6144L, 100000L, 1000000L}) b->Args({units, code, dense});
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

int main(int argc, char** argv) {
  // Warm memory, as repeated runs in one process see it: freed buffers stay
  // with the process instead of going back to the system, so each iteration
  // does not pay for first touches (measured separately by the command-line benchmark).
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
