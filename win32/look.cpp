// The fields' fonts and colours: as the settings file gives them, as the
// font and colour dialogs choose them, and as the system's colours change.
#include "win32/main_window.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

namespace lumetra::win32 {

HFONT DesignFont(int pixels, UINT dpi) {
  return CreateFontW(-MulDiv(pixels, static_cast<int>(dpi), 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, DesignFace);
}

void TMainWindow::MakeFonts() {
  if (font13_) DeleteObject(font13_);
  font13_ = DesignFont(13, dpi_);
}

LOGFONTW LogicalOf(HFONT font) {
  LOGFONTW logical{};
  GetObjectW(font, sizeof logical, &logical);
  return logical;
}

void TMainWindow::ApplyLook(TField field, const core::TFieldLook& look) {
  TFieldState& state = Field(field);
  LOGFONTW logical = state.Font ? state.Logical : LogicalOf(font13_);
  if (look.Points > 0) logical.lfHeight = -MulDiv(look.Points, static_cast<int>(dpi_), 72);
  if (const std::optional<unsigned> styles = core::StylesOfCode(look.StyleCode)) {
    logical.lfWeight = (*styles & core::StyleBold) ? FW_BOLD : FW_NORMAL;
    logical.lfItalic = (*styles & core::StyleItalic) != 0;
    logical.lfUnderline = (*styles & core::StyleUnderline) != 0;
    logical.lfStrikeOut = (*styles & core::StyleStrikeOut) != 0;
  }
  if (!look.Face.empty()) {
    const std::wstring face = Wide(look.Face).substr(0, LF_FACESIZE - 1);
    std::fill(std::begin(logical.lfFaceName), std::end(logical.lfFaceName), L'\0');
    std::copy(face.begin(), face.end(), logical.lfFaceName);
  }
  HFONT font = CreateFontIndirectW(&logical);
  if (state.Font) DeleteObject(state.Font);
  state.Font = font;
  state.Logical = logical;
  state.TextColor = static_cast<COLORREF>(look.Color) & 0xFFFFFF;
  state.SystemColors = false;
  SendMessageW(state.Window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  SetBackground(field, look.Background);
}

core::TFieldLook TMainWindow::CurrentLook(TField field) const {
  const TFieldState& state = fields_[field == TField::Text ? 0 : 1];
  const LOGFONTW logical = state.Font ? state.Logical : LogicalOf(font13_);
  core::TFieldLook look;
  // The file stores whole points; a height in pixels is turned back at the window's resolution.
  const int pixels = logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight;
  look.Points = pixels > 0 ? MulDiv(pixels, 72, static_cast<int>(dpi_)) : 0;
  look.Color = static_cast<int>(state.TextColor & 0xFFFFFF);
  look.StyleCode = core::StyleCodeOf((logical.lfWeight >= FW_BOLD ? core::StyleBold : 0u) |
                                     (logical.lfItalic ? core::StyleItalic : 0u) |
                                     (logical.lfUnderline ? core::StyleUnderline : 0u) |
                                     (logical.lfStrikeOut ? core::StyleStrikeOut : 0u));
  look.Face = U16(logical.lfFaceName);
  look.Background = static_cast<int>(state.Background & 0xFFFFFF);
  return look;
}

std::optional<core::TFontChoice> TMainWindow::AskFont(TField field) {
  TFieldState& state = Field(field);
  LOGFONTW logical = state.Font ? state.Logical : LogicalOf(font13_);
  CHOOSEFONTW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpLogFont = &logical;
  dialog.rgbColors = state.TextColor;
  // The font's colour is chosen in the font dialog itself.
  dialog.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  if (!ChooseFontW(&dialog)) return std::nullopt;
  core::TFontChoice chosen;
  chosen.Points = (dialog.iPointSize + 5) / 10;
  chosen.Color = static_cast<int>(dialog.rgbColors & 0xFFFFFF);
  chosen.Styles = (logical.lfWeight >= FW_BOLD ? core::StyleBold : 0u) | (logical.lfItalic ? core::StyleItalic : 0u) |
                  (logical.lfUnderline ? core::StyleUnderline : 0u) | (logical.lfStrikeOut ? core::StyleStrikeOut : 0u);
  chosen.Face = U16(logical.lfFaceName);
  return chosen;
}

void TMainWindow::SetFont(TField field, const core::TFontChoice& font) {
  core::TFieldLook look;
  look.Points = font.Points;
  look.Color = font.Color;
  look.StyleCode = core::StyleCodeOf(font.Styles);
  look.Face = font.Face;
  look.Background = static_cast<int>(Field(field).Background);
  ApplyLook(field, look);
}

std::optional<int> TMainWindow::AskColor(TField field) {
  static COLORREF custom[16]{};
  CHOOSECOLORW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.rgbResult = Field(field).Background;
  dialog.lpCustColors = custom;
  dialog.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColorW(&dialog)) return std::nullopt;
  return static_cast<int>(dialog.rgbResult & 0xFFFFFF);
}

// The system's colours changed (another scheme, high contrast): the fields
// that show the system's colours take the new ones, and the controls that
// draw themselves are told.
void TMainWindow::FollowSystemColors() {
  for (TFieldState& field : fields_) {
    if (!field.SystemColors) continue;
    field.TextColor = GetSysColor(COLOR_WINDOWTEXT);
    field.Background = GetSysColor(COLOR_WINDOW);
    if (field.Brush) DeleteObject(field.Brush);
    field.Brush = nullptr;
  }
  for (const TPlaced& p : placed_) SendMessageW(p.Window, WM_SYSCOLORCHANGE, 0, 0);
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace lumetra::win32
