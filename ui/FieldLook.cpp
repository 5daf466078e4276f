/*
 * Turns a field's font and colour into plain numbers and back, with style bits as the step between
 * a QFont and its code.
 */
#include "ui/FieldLook.h"

#include "core/window_model.h"

namespace lumetra::ui {
unsigned StylesOf(const QFont& font) {
  return (font.bold() ? core::StyleBold : 0u) | (font.italic() ? core::StyleItalic : 0u) |
         (font.underline() ? core::StyleUnderline : 0u) | (font.strikeOut() ? core::StyleStrikeOut : 0u);
}

int StyleCode(const QFont& font) { return core::StyleCodeOf(StylesOf(font)); }

void ApplyStyleCode(QFont& font, int code) {
  const std::optional<unsigned> styles = core::StylesOfCode(code);
  if (!styles) return;
  font.setBold(*styles & core::StyleBold);
  font.setItalic(*styles & core::StyleItalic);
  font.setUnderline(*styles & core::StyleUnderline);
  font.setStrikeOut(*styles & core::StyleStrikeOut);
}

// A font set in pixels reports pointSize() as -1, so its points are derived: 16 px at 96 dpi gives
// 12.
int FontPoints(const QFont& font, int dpi) {
  return font.pointSize() > 0 ? font.pointSize() : qRound(font.pixelSize() * 72.0 / dpi);
}

int ColorToInt(const QColor& color) { return color.red() | color.green() << 8 | color.blue() << 16; }

// The masks ignore bits above 23: 0x0080FF gives red 255, green 128, blue 0.
QColor ColorFromInt(int value) {
  const auto v = static_cast<unsigned>(value);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

}  // namespace lumetra::ui
