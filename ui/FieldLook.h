// How a field's look is stored in the settings file: style codes for the 16
// combinations of bold, italic, underline and strike-out, and colours as
// integers with red in the lowest byte.
#pragma once

#include <QColor>
#include <QFont>

namespace lumetra::ui {

// The font's styles as the core's style bits.
unsigned StylesOf(const QFont& font);
int StyleCode(const QFont& font);
// Codes 1..16 set the styles; any other code leaves the font as it is.
void ApplyStyleCode(QFont& font, int code);

// A font's size in whole points, as the settings file stores it.
int FontPoints(const QFont& font, int dpi);

int ColorToInt(const QColor& color);
QColor ColorFromInt(int value);

}  // namespace lumetra::ui
