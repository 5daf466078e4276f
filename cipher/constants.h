// Every fixed table and position of the cipher. A digit text decrypts only in a
// build with exactly these values: never change one of them, or every digit
// text written so far becomes unreadable. The values were drawn at random once
// and written here; the static_asserts at the end hold the rules they must obey.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lumetra {

// clang-format off
// Entry k (from 1) names the unit of an old 113-unit block that becomes unit k
// of the new block.
inline constexpr std::array<int, 113> BlockOrder = {
    26,  62,  111, 94,  27, 60, 20,  24,  88,  93, 30,  110, 35,  32,  113, 72,  //
    99,  64,  33,  52,  13, 48, 44,  75,  106, 5,  25,  59,  46,  105, 34,  37,  //
    17,  90,  14,  97,  70, 10, 6,   43,  39,  54, 85,  3,   53,  4,   73,  101, //
    108, 112, 68,  79,  77, 96, 18,  76,  8,   74, 69,  82,  16,  109, 15,  66,  //
    95,  104, 67,  71,  23, 41, 38,  51,  65,  2,  81,  58,  45,  29,  49,  12,  //
    57,  1,   80,  83,  55, 56, 50,  61,  86,  21, 9,   98,  42,  11,  102, 107, //
    92,  78,  28,  47,  87, 63, 91,  31,  22,  89, 100, 103, 19,  84,  7,   36,  //
    40,
};

// BitDigitMaps[m - 1][bit] is the digit that map m gives to bit number `bit`
// (bit 0 has the value 1).
inline constexpr std::array<std::array<int, 8>, 9> BitDigitMaps = {{
    {4, 3, 6, 2, 5, 7, 1, 0},
    {5, 0, 7, 2, 6, 4, 1, 3},
    {1, 6, 7, 0, 4, 3, 2, 5},
    {3, 2, 1, 5, 0, 7, 6, 4},
    {4, 5, 2, 6, 3, 7, 0, 1},
    {4, 7, 2, 5, 0, 1, 3, 6},
    {3, 6, 7, 1, 0, 2, 5, 4},
    {4, 6, 7, 0, 3, 5, 2, 1},
    {6, 2, 1, 4, 5, 3, 0, 7},
}};

// Maps 1, 2, 5, 6 and 7 test the bits from bit 7 down; maps 3, 4, 8 and 9 from
// bit 0 up. Indexed by map number − 1.
inline constexpr std::array<bool, 9> BitMapTestsFromHighBit = {true, true, false, false, true,
                                                                true, true, false, false};

// The distance c of each of the four stream positions read into Params[i].
// Params 0, 4, 9: position Q − c; 1, 5, 8: position c; 2, 7: H + c;
// 3, 6: H − c (positions from 1, H = Q div 2).
inline constexpr std::array<std::array<int, 4>, 10> ParamPositions = {{
    {43070, 47475, 38679, 40370},
    {48126, 4255, 36215, 47688},
    {21914, 15462, 12210, 27519},
    {19436, 11481, 16617, 16062},
    {28851, 6660, 57792, 52769},
    {24777, 45164, 27956, 25323},
    {14350, 18026, 7900, 4165},
    {365, 29107, 30658, 26200},
    {35959, 35359, 53023, 42951},
    {42251, 35529, 1090, 34225},
}};

enum class ParamPositionKind { FromEnd, Absolute, AfterHalf, BeforeHalf };

inline constexpr std::array<ParamPositionKind, 10> ParamPositionKinds = {
    ParamPositionKind::FromEnd,    ParamPositionKind::Absolute,  ParamPositionKind::AfterHalf,
    ParamPositionKind::BeforeHalf, ParamPositionKind::FromEnd,   ParamPositionKind::Absolute,
    ParamPositionKind::BeforeHalf, ParamPositionKind::AfterHalf, ParamPositionKind::Absolute,
    ParamPositionKind::FromEnd,
};

using CodeRow = std::array<std::string_view, 16>;

// Rows 0 to 7 code high nibbles, rows 8 to 15 low nibbles.
inline constexpr std::array<CodeRow, 16> CodeTable = {{
    CodeRow{"27", "16", "28", "83", "45", "95", "92", "96", "89", "44", "47", "99", "63", "21", "91", "82"},
    CodeRow{"97", "62", "33", "42", "77", "28", "87", "46", "22", "36", "68", "44", "37", "99", "63", "52"},
    CodeRow{"13", "72", "68", "25", "73", "46", "62", "56", "19", "85", "87", "86", "91", "49", "66", "33"},
    CodeRow{"76", "92", "83", "61", "44", "47", "63", "48", "85", "57", "19", "52", "99", "41", "25", "33"},
    CodeRow{"55", "49", "69", "68", "61", "75", "87", "16", "71", "67", "78", "44", "92", "19", "12", "23"},
    CodeRow{"39", "45", "14", "98", "89", "95", "27", "17", "53", "47", "29", "66", "62", "91", "92", "68"},
    CodeRow{"89", "43", "52", "15", "58", "21", "49", "88", "33", "55", "91", "22", "34", "68", "32", "39"},
    CodeRow{"53", "68", "54", "19", "21", "75", "77", "81", "86", "87", "11", "28", "84", "29", "27", "58"},
    CodeRow{"11", "79", "63", "36", "69", "46", "43", "31", "54", "44", "91", "33", "52", "41", "26", "23"},
    CodeRow{"27", "18", "56", "21", "45", "64", "97", "43", "76", "31", "11", "39", "99", "51", "72", "95"},
    CodeRow{"81", "11", "14", "98", "37", "96", "29", "27", "38", "16", "89", "76", "52", "41", "61", "85"},
    CodeRow{"35", "69", "95", "68", "94", "49", "81", "92", "93", "63", "41", "89", "58", "28", "37", "57"},
    CodeRow{"69", "27", "56", "88", "87", "95", "11", "24", "93", "37", "75", "77", "78", "63", "22", "72"},
    CodeRow{"54", "73", "72", "58", "88", "65", "47", "64", "34", "16", "68", "97", "19", "46", "69", "35"},
    CodeRow{"58", "57", "27", "96", "29", "42", "23", "36", "97", "41", "93", "51", "12", "62", "61", "94"},
    CodeRow{"41", "42", "16", "49", "58", "75", "53", "74", "15", "32", "98", "87", "39", "86", "88", "18"},
}};

inline constexpr std::array<std::uint8_t, 16> OddHighTable = {0xE0, 0x90, 0xB0, 0xC0, 0x60, 0x80, 0xA0, 0x20,
                                                             0x70, 0x50, 0x30, 0x40, 0x00, 0xF0, 0x10, 0xD0};
inline constexpr std::array<std::uint8_t, 16> OddLowTable = {0x06, 0x03, 0x0D, 0x09, 0x02, 0x0B, 0x05, 0x0F,
                                                            0x08, 0x07, 0x01, 0x0E, 0x0A, 0x0C, 0x04, 0x00};
inline constexpr std::array<std::uint8_t, 16> EvenHighTable = {0x00, 0x40, 0x90, 0x80, 0x20, 0x50, 0x60, 0xB0,
                                                              0xF0, 0xC0, 0x70, 0xD0, 0x30, 0x10, 0xA0, 0xE0};
inline constexpr std::array<std::uint8_t, 16> EvenLowTable = {0x02, 0x0A, 0x08, 0x04, 0x03, 0x0D, 0x0E, 0x09,
                                                             0x00, 0x01, 0x05, 0x06, 0x07, 0x0B, 0x0F, 0x0C};

// First selection position of every run (an index into the key digits).
inline constexpr int SelectionStart = 610;
// Key digits at these indexes, read as a three-digit number, give the first mixing position.
inline constexpr std::array<int, 3> MixStartPositions = {37726, 2571, 37005};
// Offsets from the mixing position of the second and third digit of a step length.
inline constexpr std::array<int, 2> MixStepDistances = {32193, 29731};
// Step length used when the three digits give 0.
inline constexpr int ZeroStepReplacement = 6;

// clang-format on

// Sizes fixed by the cipher's design (not free choices).
inline constexpr int SegmentLength = 61440;        // digits of one key segment
inline constexpr int SegmentStride = 122880;       // each segment is stored twice in a row
inline constexpr int UnitBlock = 113;              // code units per block of the key schedule
inline constexpr int MinimumCodeUnits = 7910;      // 70 blocks
inline constexpr int ChunkUnits = 6144;            // code units per chunk
inline constexpr int ChunkBytes = 2 * ChunkUnits;  // bytes per chunk
inline constexpr int LongRunRepeat = 5;            // repeat count once a text fills a chunk
inline constexpr int ReflectionLimit = 36864;      // 0x9000
inline constexpr int MinimumDigits = 8;
inline constexpr int DigitsPerLine = 70;

namespace detail {

template <std::size_t N>
constexpr bool IsPermutation(const std::array<int, N>& values, int first) {
  std::array<bool, N> seen{};
  for (int v : values) {
    if (v < first || v >= first + static_cast<int>(N) || seen[v - first]) return false;
    seen[v - first] = true;
  }
  return true;
}

constexpr bool IsNibblePermutation(const std::array<std::uint8_t, 16>& table, int shift) {
  std::array<bool, 16> seen{};
  for (auto v : table) {
    if ((v >> shift << shift) != v || (v >> shift) > 15 || seen[v >> shift]) return false;
    seen[v >> shift] = true;
  }
  return true;
}

constexpr bool IsCodeOneToNine(std::string_view code) {
  return code.size() == 2 && code[0] >= '1' && code[0] <= '9' && code[1] >= '1' && code[1] <= '9';
}

constexpr bool CodeRowsAreValid() {
  for (const auto& row : CodeTable)
    for (std::size_t a = 0; a < row.size(); ++a) {
      if (!IsCodeOneToNine(row[a])) return false;
      for (std::size_t b = a + 1; b < row.size(); ++b)
        if (row[a] == row[b]) return false;
    }
  return true;
}

constexpr bool BlockOrderInRange() {
  for (int v : BlockOrder)
    if (v < 1 || v > UnitBlock) return false;
  return true;
}

constexpr bool BitMapsArePermutations() {
  for (const auto& map : BitDigitMaps)
    if (!IsPermutation(map, 0)) return false;
  return true;
}

constexpr bool ParamPositionsInShortestStream() {
  for (std::size_t i = 0; i < ParamPositions.size(); ++i)
    for (int c : ParamPositions[i]) {
      switch (ParamPositionKinds[i]) {
        case ParamPositionKind::FromEnd:
          if (c < 0 || c > SegmentLength - 1) return false;
          break;
        case ParamPositionKind::Absolute:
          if (c < 1 || c > SegmentLength) return false;
          break;
        case ParamPositionKind::AfterHalf:
          if (c < 0 || c > SegmentLength / 2) return false;
          break;
        case ParamPositionKind::BeforeHalf:
          if (c < 0 || c > SegmentLength / 2 - 1) return false;
          break;
      }
    }
  return true;
}

}  // namespace detail

static_assert(detail::BlockOrderInRange(), "BlockOrder names positions 1..113");
static_assert(detail::BitMapsArePermutations(), "each bit map is one-to-one onto 0..7");
static_assert(detail::ParamPositionsInShortestStream(), "every Param position lies inside a 61440-digit stream");
static_assert(detail::CodeRowsAreValid(), "codes use only 1..9 and differ within a row");
static_assert(detail::IsNibblePermutation(OddHighTable, 4) && detail::IsNibblePermutation(EvenHighTable, 4),
              "high tables permute 0x00..0xF0");
static_assert(detail::IsNibblePermutation(OddLowTable, 0) && detail::IsNibblePermutation(EvenLowTable, 0),
              "low tables permute 0x00..0x0F");
static_assert(SelectionStart >= 0 && SelectionStart < SegmentLength);
static_assert(MixStartPositions[0] >= 0 && MixStartPositions[0] < SegmentLength && MixStartPositions[1] >= 0 &&
              MixStartPositions[1] < SegmentLength && MixStartPositions[2] >= 0 &&
              MixStartPositions[2] < SegmentLength);
static_assert(MixStepDistances[0] >= 1 && MixStepDistances[0] < SegmentLength && MixStepDistances[1] >= 1 &&
              MixStepDistances[1] < SegmentLength);
static_assert(ZeroStepReplacement >= 1 && ZeroStepReplacement <= 777);

}  // namespace lumetra
