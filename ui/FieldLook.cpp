#include "ui/FieldLook.h"

#include <array>

namespace lumetra::ui {
namespace {

enum : unsigned { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

// Index: code − 1.
constexpr std::array<unsigned, 16> StylesOfCode = {
    0,                                      // 1 regular
    Bold,                                   // 2
    Italic,                                 // 3
    Underline,                              // 4
    StrikeOut,                              // 5
    Bold | Italic | Underline | StrikeOut,  // 6
    Bold | Italic,                          // 7
    Bold | Underline,                       // 8
    Bold | StrikeOut,                       // 9
    Bold | Italic | Underline,              // 10
    Bold | Italic | StrikeOut,              // 11
    Italic | Underline | StrikeOut,         // 12
    Bold | Underline | StrikeOut,           // 13
    Italic | StrikeOut,                     // 14
    Italic | Underline,                     // 15
    Underline | StrikeOut,                  // 16
};

unsigned StylesOf(const QFont& font) {
  return (font.bold() ? Bold : 0u) | (font.italic() ? Italic : 0u) | (font.underline() ? Underline : 0u) |
         (font.strikeOut() ? StrikeOut : 0u);
}

}  // namespace

int StyleCode(const QFont& font) {
  const unsigned styles = StylesOf(font);
  for (std::size_t i = 0; i < StylesOfCode.size(); ++i)
    if (StylesOfCode[i] == styles) return static_cast<int>(i) + 1;
  return 1;  // every combination is in the table
}

void ApplyStyleCode(QFont& font, int code) {
  if (code < 1 || code > 16) return;
  const unsigned styles = StylesOfCode[static_cast<std::size_t>(code) - 1];
  font.setBold(styles & Bold);
  font.setItalic(styles & Italic);
  font.setUnderline(styles & Underline);
  font.setStrikeOut(styles & StrikeOut);
}

int ColorToInt(const QColor& color) { return color.red() | color.green() << 8 | color.blue() << 16; }

QColor ColorFromInt(int value) {
  const auto v = static_cast<unsigned>(value);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

}  // namespace lumetra::ui
