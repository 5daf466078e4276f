// A new random code: easy to read aloud and to type, from the system's
// random generator. Shared by every front-end ("Код" → "Новый код",
// `lumetra-cli code`, the page shows the same alphabet and strength).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumetra::core {

// 31 symbols with no look-alikes: no 0 or o, no 1, l or i.
inline constexpr std::u16string_view CodeAlphabet = u"23456789abcdefghjkmnpqrstuvwxyz";
inline constexpr std::size_t CodeSymbols = 20;
inline constexpr std::size_t CodeGroupSize = 4;  // groups of four, one space between them
// floor(20 · log2 31): the code's strength in bits, as every surface shows it.
inline constexpr int CodeStrengthBits = 99;

// Fills the buffer with random bytes; false when it cannot.
using TRandomSource = std::function<bool(std::uint8_t* out, std::size_t size)>;

// "k7m2 x9pq …": 20 symbols drawn uniformly (a byte of 248 or more is drawn
// again, so every symbol is as likely as any other), in 5 groups of 4. The
// spaces are left out of the key by both formats. Nothing when the source fails.
[[nodiscard]] std::optional<std::u16string> NewCode(const TRandomSource& source);
// The same from the system's random generator (sys::RandomBytes).
[[nodiscard]] std::optional<std::u16string> NewCode();

}  // namespace lumetra::core
