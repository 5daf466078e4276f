#include "cipher/reorder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "cipher/cipher.h"

namespace lumetra::detail {
namespace {

// Source index of output index i for one Interleave of n elements: the result
// alternates the back and the front, beginning at the back.
constexpr std::size_t InterleaveSource(std::size_t i, std::size_t n) { return i % 2 == 0 ? n - 1 - i / 2 : i / 2; }

std::size_t Interleave3Source(std::size_t i, std::size_t n) {
  return InterleaveSource(InterleaveSource(InterleaveSource(i, n), n), n);
}

// Three interleaves map each residue class i = 8q + c to a straight run of the
// source, forwards or backwards: source(8q + c) = first + step * q, step ±1.
// So the whole pass is eight cursors walking the (rotated) source.
struct TCursor {
  std::size_t pos;  // in the unrotated source
  bool forward;
};

template <class T, bool Inverse>
void Walk(const T* in, T* out, std::size_t n, std::size_t r) {
  if (n == 0) return;
  const std::size_t shift = (n - r % n) % n;  // rotated index k reads source (k + shift) % n
  std::array<TCursor, 8> cursors{};
  const std::size_t classes = std::min<std::size_t>(8, n);
  for (std::size_t c = 0; c < classes; ++c) {
    const std::size_t first = Interleave3Source(c, n);
    const bool forward = c + 8 >= n || Interleave3Source(c + 8, n) == (first + 1) % n;
    cursors[c] = {(first + shift) % n, forward};
  }
  auto move = [&](TCursor& cur) {
    if (cur.forward)
      cur.pos = cur.pos + 1 == n ? 0 : cur.pos + 1;
    else
      cur.pos = cur.pos == 0 ? n - 1 : cur.pos - 1;
  };
  const std::size_t rows = n / 8;
  std::size_t q = 0;
  while (q < rows) {
    // Rows that no cursor needs to wrap in: a tight loop without checks.
    std::size_t run = rows - q;
    for (auto& cur : cursors) run = std::min(run, cur.forward ? n - cur.pos : cur.pos + 1);
    std::array<std::ptrdiff_t, 8> at{}, step{};
    for (int c = 0; c < 8; ++c) {
      at[c] = static_cast<std::ptrdiff_t>(cursors[c].pos);
      step[c] = cursors[c].forward ? 1 : -1;
    }
    const std::size_t base = 8 * q;
    for (std::size_t k = 0; k < run; ++k) {
      for (int c = 0; c < 8; ++c) {
        if constexpr (Inverse)
          out[at[c]] = in[base + 8 * k + c];
        else
          out[base + 8 * k + c] = in[at[c]];
        at[c] += step[c];
      }
    }
    for (int c = 0; c < 8; ++c) {
      cursors[c].pos = static_cast<std::size_t>(at[c] - step[c]);
      move(cursors[c]);
    }
    q += run;
  }
  for (std::size_t c = 0; c < n % 8; ++c) {
    const std::size_t i = 8 * rows + c;
    if constexpr (Inverse)
      out[cursors[c].pos] = in[i];
    else
      out[i] = in[cursors[c].pos];
  }
}

}  // namespace

template <class T> void RotateInterleave3(const T* in, T* out, std::size_t n, std::size_t r) {
  Walk<T, false>(in, out, n, r);
}
template <class T> void UninterleaveUnrotate3(const T* in, T* out, std::size_t n, std::size_t r) {
  Walk<T, true>(in, out, n, r);
}

template void RotateInterleave3<char>(const char*, char*, std::size_t, std::size_t);
template void RotateInterleave3<std::uint8_t>(const std::uint8_t*, std::uint8_t*, std::size_t, std::size_t);
template void RotateInterleave3<char16_t>(const char16_t*, char16_t*, std::size_t, std::size_t);
template void UninterleaveUnrotate3<char>(const char*, char*, std::size_t, std::size_t);
template void UninterleaveUnrotate3<char16_t>(const char16_t*, char16_t*, std::size_t, std::size_t);

}  // namespace lumetra

namespace lumetra {
namespace {

template <class S> S InterleaveOnce(const S& s) {
  S out(s.size(), typename S::value_type{});
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) out[i] = s[i % 2 == 0 ? n - 1 - i / 2 : i / 2];
  return out;
}

template <class S> S UninterleaveOnce(const S& s) {
  S out(s.size(), typename S::value_type{});
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) out[i % 2 == 0 ? n - 1 - i / 2 : i / 2] = s[i];
  return out;
}

template <class S> S RotateRight(const S& s, std::size_t r) {
  S out(s.substr(s.size() - r));
  out.append(s.substr(0, s.size() - r));
  return out;
}

}  // namespace

std::string Interleave(std::string_view s) { return InterleaveOnce(std::string(s)); }
std::u16string Interleave(std::u16string_view s) { return InterleaveOnce(std::u16string(s)); }
std::string Uninterleave(std::string_view s) { return UninterleaveOnce(std::string(s)); }
std::u16string Uninterleave(std::u16string_view s) { return UninterleaveOnce(std::u16string(s)); }
std::string Rotate(std::string_view s, std::size_t r) { return RotateRight(std::string(s), r); }
std::u16string Rotate(std::u16string_view s, std::size_t r) { return RotateRight(std::u16string(s), r); }

}  // namespace lumetra
