// The main window made: its class, menu, controls, hints and keys, and
// every control placed by its anchors as the window is resized.
#include "win32/main_window.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>

#include "win32/dpi.h"
#include "win32/resource.h"

namespace lumetra::win32 {

using core::TControl;

void TMainWindow::PlaceDesigned(HWND control, TControl which) {
  const core::TDesignedControl& designed = core::Designed(which);
  placed_.push_back({control, designed.Designed, designed.Anchors});
}

HWND TMainWindow::MakeStatic(TControl which) {
  HWND control = CreateWindowExW(0, L"STATIC", Wide(core::Designed(which).Caption).c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                 window_, nullptr, instance_, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font13_), FALSE);
  PlaceDesigned(control, which);
  return control;
}

// A command label: static text that reports clicks and never takes the focus.
// The second click of a double click comes as STN_DBLCLK, which is not a
// command, so a double click acts once.
HWND TMainWindow::MakeLabel(TControl which, void (*click)(TMainWindow&)) {
  const core::TDesignedControl& designed = core::Designed(which);
  const WORD id = static_cast<WORD>(IdLabelFirst + labels_.size());
  const std::wstring caption = Wide(designed.Caption);
  const bool prefix = caption.find(L'&') != std::wstring::npos;
  const COLORREF color = designed.Color == core::NoColor
                             ? CLR_INVALID
                             : RGB((designed.Color >> 16) & 0xFF, (designed.Color >> 8) & 0xFF, designed.Color & 0xFF);
  HWND control = CreateWindowExW(0, L"STATIC", caption.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOTIFY | (prefix ? 0 : SS_NOPREFIX),
                                 0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance_, nullptr);
  // The font shrinks if the caption would not fit before the command
  // panel's right edge (one pixel clear of it); the label, which the hand
  // cursor and a click belong to, is as wide as its caption, no wider.
  core::TRect at = designed.Designed;
  labels_.push_back({control, click, color, 16});
  at.Width = FitLabel(labels_.back(), CommandPanelLeft + CommandPanelWidth - 1 - at.Left);
  placed_.push_back({control, at, designed.Anchors});
  return control;
}

// Returns the caption's width at 96 dpi in the font chosen.
int TMainWindow::FitLabel(TLabel& label, int designedWidth) {
  wchar_t caption[64]{};
  GetWindowTextW(label.Window, caption, 64);
  std::wstring shown;
  for (const wchar_t* c = caption; *c; ++c)
    if (*c != L'&') shown += *c;
  HDC dc = GetDC(label.Window);
  SIZE extent{};
  for (label.Pixels = 16; label.Pixels > 9; --label.Pixels) {
    HFONT font = DesignFont(label.Pixels, 96);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
    SelectObject(dc, old);
    DeleteObject(font);
    if (extent.cx <= designedWidth) break;
  }
  ReleaseDC(label.Window, dc);
  if (label.Font) DeleteObject(label.Font);
  label.Font = DesignFont(label.Pixels, dpi_);
  SendMessageW(label.Window, WM_SETFONT, reinterpret_cast<WPARAM>(label.Font), TRUE);
  // One pixel more: scaled up, a caption rounded down would lose its last column.
  return std::min<int>(extent.cx + 1, designedWidth);
}

bool TMainWindow::Create(int show) {
  if (!RegisterLongField(instance_)) return false;
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = Procedure;
  type.hInstance = instance_;
  type.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(IDI_LUMETRA));
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = aqua_;
  type.lpszClassName = L"LumetraWindow";
  if (!RegisterClassExW(&type)) return false;

  HMENU menu = MakeMenu();
  window_ = CreateWindowExW(0, type.lpszClassName, Title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            DesignedWidth, DesignedHeight, nullptr, menu, instance_, this);
  if (!window_) return false;
  dpi_ = WindowDpi(window_);
  MakeFonts();

  MakeControls();
  MakeLabels();
  MakeKeys();
  PlaceAtStart();
  Layout();
  DragAcceptFiles(window_, TRUE);
  model_.Start();
  ShowWindow(window_, show);
  UpdateWindow(window_);
  SetFocus(fields_[0].Window);
  return true;
}

// The menus, with their access keys.
HMENU TMainWindow::MakeMenu() {
  HMENU menu = CreateMenu();
  auto popup = [&](const wchar_t* caption, std::initializer_list<std::pair<WORD, const wchar_t*>> items) {
    HMENU sub = CreatePopupMenu();
    for (auto [id, text] : items) AppendMenuW(sub, MF_STRING, id, text);
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), caption);
  };
  // Access keys, shown underlined and pressed with Alt: the first letter of
  // each menu (Alt+Т, Alt+К, Alt+С) and of each item in it; where two items
  // of one menu begin alike, the later one takes its first letter that no
  // other item there uses ("Сайт &программы"). An item added to a menu
  // follows the same rule.
  popup(L"&Текст", {{CmdTextOpen, L"&Открыть"}, {CmdTextSave, L"&Сохранить"}, {CmdTextFont, L"&Шрифт"}, {CmdTextColor, L"&Цвет"}, {CmdTextWrap, L"&Перенос"}});
  popup(L"&Код", {{CmdCodeOpen, L"&Открыть"}, {CmdCodeSave, L"&Сохранить"}, {CmdCodeFont, L"&Шрифт"}, {CmdCodeColor, L"&Цвет"}, {CmdCodeWrap, L"&Перенос"}});
  popup(L"&Справка", {{CmdHelp, L"&Справка"}, {CmdWebPage, L"Сайт &программы"}});
  return menu;
}

// The captions, the two fields, the layout boxes and the progress bar.
void TMainWindow::MakeControls() {
  textCaption_ = MakeStatic(TControl::TextCaption);
  textHidden_ = MakeStatic(TControl::TextHiddenCaption);
  codeCaption_ = MakeStatic(TControl::CodeCaption);
  codeHidden_ = MakeStatic(TControl::CodeHiddenCaption);
  ShowWindow(textHidden_, SW_HIDE);
  ShowWindow(codeHidden_, SW_HIDE);
  fields_[0].Wrapped = false;  // as designed: the text field scrolls sideways, the code field wraps
  fields_[1].Wrapped = true;
  fields_[0].Window = MakeEdit(TField::Text);
  PlaceDesigned(fields_[0].Window, TControl::TextField);
  fields_[1].Window = MakeEdit(TField::Code);
  PlaceDesigned(fields_[1].Window, TControl::CodeField);
  auto box = [&](TControl which, WORD id) {
    HWND control = CreateWindowExW(0, L"BUTTON", Wide(core::Designed(which).Caption).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 0, 0,
                                   window_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance_, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font13_), FALSE);
    PlaceDesigned(control, which);
    return control;
  };
  lines_ = box(TControl::LinesBox, IdLines);
  groups_ = box(TControl::GroupsBox, IdGroups);
  check_ = box(TControl::CheckBox, IdCheck);
  progress_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | PBS_SMOOTH, 0, 0, 0, 0, window_,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IdProgress)), instance_, nullptr);
  SendMessageW(progress_, PBM_SETRANGE32, 0, 1000);
  PlaceDesigned(progress_, TControl::Progress);
  AddStrongControls();
}

// The command labels and the two hints of the "открыть" labels.
void TMainWindow::MakeLabels() {
  HWND openText = MakeLabel(TControl::TextOpen, [](TMainWindow& w) { w.model_.Open(TField::Text); });
  MakeLabel(TControl::TextSave, [](TMainWindow& w) { w.model_.Save(TField::Text); });
  MakeLabel(TControl::Encrypt, [](TMainWindow& w) { w.model_.Encrypt(); });
  MakeLabel(TControl::Decrypt, [](TMainWindow& w) { w.model_.Decrypt(); });
  MakeLabel(TControl::TextSelect, [](TMainWindow& w) { w.model_.SelectAll(TField::Text); });
  textHide_ = MakeLabel(TControl::TextHide, [](TMainWindow& w) { w.model_.Hide(TField::Text); });
  textShow_ = MakeLabel(TControl::TextShow, [](TMainWindow& w) { w.model_.Show(TField::Text); });
  MakeLabel(TControl::TextClear, [](TMainWindow& w) { w.model_.Clear(TField::Text); });
  HWND openCode = MakeLabel(TControl::CodeOpen, [](TMainWindow& w) { w.model_.Open(TField::Code); });
  MakeLabel(TControl::CodeSave, [](TMainWindow& w) { w.model_.Save(TField::Code); });
  codeHide_ = MakeLabel(TControl::CodeHide, [](TMainWindow& w) { w.model_.Hide(TField::Code); });
  codeShow_ = MakeLabel(TControl::CodeShow, [](TMainWindow& w) { w.model_.Show(TField::Code); });
  MakeLabel(TControl::CodeSelect, [](TMainWindow& w) { w.model_.SelectAll(TField::Code); });
  MakeLabel(TControl::CodeClear, [](TMainWindow& w) { w.model_.Clear(TField::Code); });
  MakeLabel(TControl::Close, [](TMainWindow& w) { w.model_.Close(); });
  ShowWindow(textShow_, SW_HIDE);
  ShowWindow(codeShow_, SW_HIDE);

  // The two hints.
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
  auto hint = [&](HWND label, TControl which) {
    std::wstring text = Wide(core::Designed(which).Hint);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    tool.lpszText = text.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  };
  hint(openText, TControl::TextOpen);
  hint(openCode, TControl::CodeOpen);
}

void TMainWindow::MakeKeys() {
  // Ctrl+E, Ctrl+D and Ctrl+A by key, not by character: they work in every layout.
  // The labels without a key of their own ("открыть" and "сохранить" are in
  // the menu, "закрыть" is Alt+F4): Ctrl+1 "выделить", Ctrl+2 "скрыть" or
  // "показать", Ctrl+3 "очистить" for the text field, with Shift for the code field.
  ACCEL table[] = {{FVIRTKEY | FCONTROL, 'E', CmdEncryptKey},
                   {FVIRTKEY | FCONTROL, 'D', CmdDecryptKey},
                   {FVIRTKEY | FCONTROL, 'A', CmdSelectAllKey},
                   {FVIRTKEY | FCONTROL, '1', CmdTextSelectKey},
                   {FVIRTKEY | FCONTROL, '2', CmdTextHideKey},
                   {FVIRTKEY | FCONTROL, '3', CmdTextClearKey},
                   {FVIRTKEY | FCONTROL | FSHIFT, '1', CmdCodeSelectKey},
                   {FVIRTKEY | FCONTROL | FSHIFT, '2', CmdCodeHideKey},
                   {FVIRTKEY | FCONTROL | FSHIFT, '3', CmdCodeClearKey}};
  keys_ = CreateAcceleratorTableW(table, static_cast<int>(std::size(table)));
}

void TMainWindow::PlaceAtStart() {
  // The designed client area, centred on the screen.
  RECT outer{0, 0, Scale(DesignedWidth), Scale(DesignedHeight)};
  AdjustForDpi(outer, WS_OVERLAPPEDWINDOW, true, 0, dpi_);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int left = work.left + (work.right - work.left - width) / 2, top = work.top + (work.bottom - work.top - height) / 2;
  PlaceBesideOthers(left, top, width, height);
  SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER);
}

// "Стойкий" beside the other layout boxes, and "Новый код" at the end of the code's menu.
void TMainWindow::AddStrongControls() {
  strong_ = CreateWindowExW(0, L"BUTTON", Wide(core::Designed(TControl::StrongBox).Caption).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 0, 0, window_,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IdStrong)), instance_, nullptr);
  SendMessageW(strong_, WM_SETFONT, reinterpret_cast<WPARAM>(font13_), FALSE);
  PlaceDesigned(strong_, TControl::StrongBox);
  HMENU code = GetSubMenu(GetMenu(window_), 1);
  AppendMenuW(code, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(code, MF_STRING, CmdNewCode, L"&Новый код");
  DrawMenuBar(window_);
}

// Places every control by its anchors (core/layout.h), the designed
// rectangles and client area scaled to the window's resolution.
void TMainWindow::Layout() {
  RECT client;
  GetClientRect(window_, &client);
  const core::TSize designed{Scale(DesignedWidth), Scale(DesignedHeight)};
  for (const TPlaced& p : placed_) {
    const core::TRect scaled{Scale(p.Designed.Left), Scale(p.Designed.Top), Scale(p.Designed.Width),
                             Scale(p.Designed.Height)};
    const core::TRect at =
        core::Anchored(scaled, p.Anchors, designed, {client.right, client.bottom}, core::TCentre::WholePixel);
    // Without the old pixels: a control moved over another's place would
    // otherwise keep showing that one's text behind its own transparent caption.
    SetWindowPos(p.Window, nullptr, at.Left, at.Top, std::max(at.Width, 0), std::max(at.Height, 0),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  }
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// ---- focus, colours and placement ----------------------------------------------

void TMainWindow::RememberFocus() {
  HWND focus = GetFocus();
  if (focus && IsChild(window_, focus)) lastFocus_ = focus;
}

// Native dialogs give the focus back where it was; so does this window, to
// the control that had it, or to the text field when that control is gone
// or hidden meanwhile.
void TMainWindow::RestoreFocus() {
  HWND target = lastFocus_;
  const auto usable = [this](HWND control) {
    return control && IsWindow(control) && IsChild(window_, control) && IsWindowVisible(control) && IsWindowEnabled(control);
  };
  if (!usable(target)) target = nullptr;
  for (HWND fallback : {fields_[0].Window, fields_[1].Window, lines_})
    if (!target && usable(fallback)) target = fallback;
  if (target) SetFocus(target);
}

// A window opened while another Lumetra window stands at its place moves
// down and to the right by a caption's height, as Windows places new
// windows, instead of hiding the first one exactly.
void TMainWindow::PlaceBesideOthers(int& left, int& top, int width, int height) const {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
  if (step <= 0) return;
  for (int tries = 0; tries < 32; ++tries) {
    bool taken = false;
    for (HWND other = FindWindowExW(nullptr, nullptr, L"LumetraWindow", nullptr); other && !taken;
         other = FindWindowExW(nullptr, other, L"LumetraWindow", nullptr)) {
      RECT at{};
      if (other == window_ || !IsWindowVisible(other) || !GetWindowRect(other, &at)) continue;
      taken = std::abs(at.left - left) < step && std::abs(at.top - top) < step;
    }
    if (!taken) return;
    left += step;
    top += step;
    // Off the work area the row starts again at its top left corner.
    if (left + width > work.right || top + height > work.bottom) left = work.left, top = work.top;
  }
}

}  // namespace lumetra::win32
