// The window's designed look: its font and its colours.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace lumetra::ui {

inline constexpr QColor Aqua(0x00, 0xFF, 0xFF);

// The designed sans font at a character height in pixels.
inline QFont DesignFont(int pixels) {
#ifdef Q_OS_WIN
  QFont font(QStringLiteral("MS Sans Serif"));
#else
  QFont font(QStringLiteral("DejaVu Sans"));
#endif
  font.setPixelSize(pixels);
  return font;
}

inline QPalette AquaPalette(QPalette palette) {
  palette.setColor(QPalette::Window, Aqua);
  return palette;
}

inline void SetTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

}  // namespace lumetra::ui
