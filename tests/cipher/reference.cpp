/*
 * Spells out key derivation and encryption step by step, in plain containers, as the yardstick for
 * tests of the real cipher. BuildKey turns a code into a TKey, and Encrypt uses that key to mix
 * the bytes of a text, write them as digits and scatter the digits. Both rest on the same
 * interleave and rotation helpers, and each step works on the full result of the one before, so
 * the order of steps is part of the definition.
 */
#include "reference.h"

namespace lumetra::reference {
namespace {

// Takes elements in turn from the back and the front: 123456 becomes 615243.
template <class S>
S Interleave1(const S& x) {
  S out;
  std::size_t front = 0, back = x.size();
  while (out.size() < x.size()) {
    out.push_back(x[--back]);
    // With an odd length the back takes the middle element last; without this check it would be
    // taken twice.
    if (out.size() < x.size()) out.push_back(x[front++]);
  }
  return out;
}

template <class S>
S Interleave3(S x) {
  return Interleave1(Interleave1(Interleave1(x)));
}

// Moves the last r elements to the front: 123456 with r = 2 becomes 561234. r must not exceed the
// length.
template <class S>
S Rotate1(const S& x, std::size_t r) {
  S out(x.end() - static_cast<std::ptrdiff_t>(r), x.end());
  out.insert(out.end(), x.begin(), x.end() - static_cast<std::ptrdiff_t>(r));
  return out;
}

}  // namespace

// The code needs at least one nonzero unit besides spaces and line breaks, because both filling
// loops repeat what is already there.
TKey BuildKey(const std::u16string& code) {
  std::u16string c;
  for (char16_t u : code)
    if (u != u' ' && u != u'\r' && u != u'\n') c += u;
  std::u16string w;
  if (c.size() < 7910) {
    while (w.size() < 7910) w += c;
    w.resize(7910);
  } else {
    w = c;
    // Completes the last block from the start of the code: 7911 units leave a remainder of 1, so
    // 112 are added.
    if (c.size() % 113 != 0) w += c.substr(0, 113 - c.size() % 113);
  }
  std::u16string reordered;
  for (std::size_t block = 0; block < w.size(); block += 113)
    for (int k = 0; k < 113; ++k) reordered += w[block + BlockOrder[k] - 1];
  w = Interleave3(reordered);

  std::vector<int> s;
  int map = 1;
  for (char16_t u : w) {
    for (int byte : {u & 0xFF, u >> 8}) {
      for (int i = 0; i < 8; ++i) {
        // The map decides in which direction the bits are read, but the digit is always looked up
        // by the bit's own position.
        const bool downwards = map == 1 || map == 2 || map == 5 || map == 6 || map == 7;
        const int bit = downwards ? 7 - i : i;
        if (byte & (1 << bit)) s.push_back(BitDigitMaps[map - 1][bit]);
      }
      // Moves on after every byte, even one without set bits, and runs on across units.
      map = map == 9 ? 1 : map + 1;
    }
  }
  TKey key;
  key.StreamDigits = s.size();
  const std::size_t t = s.size();
  for (std::size_t i = t; i < 61440; ++i) s.push_back(s[i - t]);
  const std::size_t q = s.size();
  s = Interleave3(s);
  // The group size is the number of decimal digits in q less two: 3 for 61440 or 80004, 4 from
  // 100000 on.
  const int g = static_cast<int>(std::to_string(q).size()) - 2;
  for (int stage = 0; stage < 10; ++stage) {
    std::size_t a = 0;
    std::size_t end = q;
    while (end > 0) {
      const std::size_t begin = end >= static_cast<std::size_t>(g) ? end - g : 0;
      std::size_t value = 0;
      for (std::size_t i = begin; i < end; ++i) value = value * 10 + s[i];
      a += value;
      // A group's value is far below q, so one subtraction is enough. A sum equal to q stays and
      // rotates by the full length, which changes nothing.
      if (a > q) a -= q;
      end = begin;
    }
    s = Interleave3(Rotate1(s, a));
  }
  const std::size_t h = q / 2;
  for (int i = 0; i < 10; ++i) {
    int value = 0;
    for (int c : ParamPositions[i]) {
      // Positions count from 1 and are measured from the end, the start or the middle, depending
      // on the parameter.
      std::size_t position = 0;
      if (i == 0 || i == 4 || i == 9) position = q - c;
      if (i == 1 || i == 5 || i == 8) position = c;
      if (i == 2 || i == 7) position = h + c;
      if (i == 3 || i == 6) position = h - c;
      value = value * 10 + s[position - 1];
    }
    key.Params[i] = value;
  }
  std::size_t r = q / 61440;
  if (q % 61440 != 0) {
    s.resize(r * 61440);
    s.insert(s.end(), s.begin(), s.begin() + 61440);
    ++r;
  }
  // Storing each segment twice lets a reader start anywhere in the first half and take 61440
  // digits without wrapping.
  for (std::size_t seg = 0; seg < r; ++seg)
    for (int twice = 0; twice < 2; ++twice)
      key.Digits.insert(key.Digits.end(), s.begin() + static_cast<std::ptrdiff_t>(seg * 61440),
                        s.begin() + static_cast<std::ptrdiff_t>(seg * 61440 + 61440));
  key.SegmentCount = static_cast<int>(r);
  key.DigitCount = static_cast<int>(key.Digits.size());
  key.Digits.push_back(key.Digits[key.DigitCount - 118]);
  return key;
}

namespace {

// Finds the column that holds the value. Callers index with the result directly, so the table must
// contain it.
int ColumnOf(const std::array<std::uint8_t, 16>& table, int value) {
  for (int c = 0; c < 16; ++c)
    if (table[c] == value) return c;
  return -1;
}

}  // namespace

std::string Encrypt(const std::u16string& text, const TKey& key, bool lines) {
  const std::size_t l = text.size();
  int r = 5;
  // Short texts get more passes, as many as fit into 61440 digits: 1000 units are 2000 bytes and
  // get 30.
  if (2 * l < 12288) r = static_cast<int>(61440 / (2 * l));
  int j = SelectionStart;
  const auto& d = key.Digits;
  int p = 100 * d[MixStartPositions[0]] + 10 * d[MixStartPositions[1]] + d[MixStartPositions[2]];
  int b = 61440, k = 0;
  std::string digits;
  for (std::size_t first = 0; first < l; first += 6144) {
    const std::size_t count = std::min<std::size_t>(6144, l - first);
    std::vector<int> bytes;
    for (std::size_t u = 0; u < count; ++u) {
      bytes.push_back(text[first + u] & 0xFF);
      bytes.push_back(text[first + u] >> 8);
    }
    // k grows only with several segments; each later chunk then starts again at the first one.
    // With a single segment p simply carries on from chunk to chunk.
    if (k > 0) {
      p = p % 122880;
      b = 61440;
      k = 0;
    }
    for (int seg = 0; seg < key.SegmentCount; ++seg) {
      for (int step = 0; step < 3; ++step) {
        int length = 100 * d[p] + 10 * d[p + MixStepDistances[0]] + d[p + MixStepDistances[1]];
        // Without a move the step would flip the same bits as the step before and undo it.
        if (length == 0) length = ZeroStepReplacement;
        p += length;
        if (p > b) p -= 61440;
        int t = p;
        for (int pass = 0; pass < r; ++pass)
          for (int& byte : bytes) byte ^= 1 << d[t++];
      }
      if (key.SegmentCount > 1) {
        ++k;
        p = 122880 * k;
        b = p + 61440;
      }
    }
    // A full chunk takes 24576 digits here, two for each of its 12288 bytes, so j is set back
    // before they could run out.
    if (key.DigitCount - j < 36864) j = key.DigitCount - j;
    for (int x : bytes) {
      // Read before j moves, this one digit picks the tables for both halves of the byte.
      const bool odd = d[j] % 2 == 1;
      const int c1 = ColumnOf(odd ? OddHighTable : EvenHighTable, x & 0xF0);
      ++j;
      digits += CodeTable[d[j]][c1];
      const int c2 = ColumnOf(odd ? OddLowTable : EvenLowTable, x & 0x0F);
      ++j;
      digits += CodeTable[8 + d[j]][c2];
    }
  }
  const std::size_t n = digits.size();
  const std::size_t m = n - n / 5;
  std::string s = Interleave3(digits);
  for (int param : key.Params) {
    std::size_t rot = static_cast<std::size_t>(param);
    // With n = 80, m is 64, and a parameter of 100 rotates by 64 − 36 = 28.
    if (rot > m) rot = m - rot % m;
    s = Interleave3(Rotate1(s, rot));
  }
  std::string field = "\r\n";
  if (!lines || n <= 70) return field + s;
  for (std::size_t at = 0; at < n; at += 70) field += s.substr(at, 70) + "\r\n";
  return field;
}

}  // namespace lumetra::reference
