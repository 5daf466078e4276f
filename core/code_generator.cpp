#include "core/code_generator.h"

#include <array>

#include "core/system.h"

namespace lumetra::core {
namespace {

// The largest multiple of 31 that fits a byte: bytes below it map evenly.
constexpr unsigned Accepted = 256 / CodeAlphabet.size() * CodeAlphabet.size();

}  // namespace

std::optional<std::u16string> NewCode(const TRandomSource& source) {
  std::u16string code;
  code.reserve(CodeSymbols + CodeSymbols / CodeGroupSize);
  std::array<std::uint8_t, 32> bytes{};
  std::size_t used = bytes.size();
  std::size_t symbols = 0;
  while (symbols < CodeSymbols) {
    if (used == bytes.size()) {
      if (!source(bytes.data(), bytes.size())) {
        sys::WipeMemory(code.data(), code.size() * sizeof(char16_t));
        sys::WipeMemory(bytes.data(), bytes.size());
        return std::nullopt;
      }
      used = 0;
    }
    const unsigned byte = bytes[used++];
    if (byte >= Accepted) continue;
    if (symbols > 0 && symbols % CodeGroupSize == 0) code.push_back(u' ');
    code.push_back(CodeAlphabet[byte % CodeAlphabet.size()]);
    ++symbols;
  }
  sys::WipeMemory(bytes.data(), bytes.size());
  return code;
}

std::optional<std::u16string> NewCode() {
  return NewCode([](std::uint8_t* out, std::size_t size) { return sys::RandomBytes(out, size); });
}

}  // namespace lumetra::core
