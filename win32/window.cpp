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

HWND TMainWindow::MakeStatic(const wchar_t* caption, RECT designed, unsigned anchors) {
  HWND control = CreateWindowExW(0, L"STATIC", caption, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                 window_, nullptr, instance_, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font13_), FALSE);
  placed_.push_back({control, designed, anchors});
  return control;
}

// A command label: static text that reports clicks and never takes the focus.
// The second click of a double click comes as STN_DBLCLK, which is not a
// command, so a double click acts once.
HWND TMainWindow::MakeLabel(const wchar_t* caption, RECT designed, unsigned anchors, void (*click)(TMainWindow&),
                            COLORREF color) {
  const WORD id = static_cast<WORD>(IdLabelFirst + labels_.size());
  const bool prefix = std::wstring_view(caption).find(L'&') != std::wstring_view::npos;
  HWND control = CreateWindowExW(0, L"STATIC", caption, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOTIFY | (prefix ? 0 : SS_NOPREFIX),
                                 0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance_, nullptr);
  // The font shrinks if the caption would not fit before the command
  // panel's right edge (one pixel clear of it); the label, which the hand
  // cursor and a click belong to, is as wide as its caption, no wider.
  designed.left += CommandPanelLeft;
  labels_.push_back({control, click, color, 16});
  const int width = FitLabel(labels_.back(), CommandPanelLeft + CommandPanelWidth - 1 - designed.left);
  designed.right = designed.left + width;
  placed_.push_back({control, designed, anchors});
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
  textCaption_ = MakeStatic(L"ТЕКСТ", {256, 3, 302, 19}, Top);
  textHidden_ = MakeStatic(L"ТЕКСТ СКРЫТ", {236, 3, 331, 19}, Top);
  codeCaption_ = MakeStatic(L"КОД", {264, 217, 291, 233}, Bottom);
  codeHidden_ = MakeStatic(L"КОД СКРЫТ", {239, 217, 315, 233}, Bottom);
  ShowWindow(textHidden_, SW_HIDE);
  ShowWindow(codeHidden_, SW_HIDE);
  fields_[0].Wrapped = false;  // as designed: the text field scrolls sideways, the code field wraps
  fields_[1].Wrapped = true;
  fields_[0].Window = MakeEdit(TField::Text);
  placed_.push_back({fields_[0].Window, {8, 20, 528, 215}, Left | Top | Right | Bottom});
  fields_[1].Window = MakeEdit(TField::Code);
  placed_.push_back({fields_[1].Window, {8, 235, 528, 385}, Left | Right | Bottom});
  auto box = [&](const wchar_t* caption, WORD id, RECT designed) {
    HWND control = CreateWindowExW(0, L"BUTTON", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 0, 0,
                                   window_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance_, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font13_), FALSE);
    placed_.push_back({control, designed, Left | Bottom});
    return control;
  };
  lines_ = box(L"Строки", IdLines, {32, 390, 113, 407});
  groups_ = box(L"Группы", IdGroups, {120, 390, 201, 407});
  check_ = box(L"Контроль", IdCheck, {208, 390, 303, 407});
  progress_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | PBS_SMOOTH, 0, 0, 0, 0, window_,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IdProgress)), instance_, nullptr);
  SendMessageW(progress_, PBM_SETRANGE32, 0, 1000);
  placed_.push_back({progress_, {406, 391, 524, 406}, Left | Right | Bottom});
  AddStrongControls();
}

// The command labels and the two hints of the "открыть" labels.
void TMainWindow::MakeLabels() {
  const unsigned upper = Top | Right, lower = Right | Bottom;
  const COLORREF navy = RGB(0x00, 0x00, 0x80), red = RGB(0xFF, 0x00, 0x00);
  HWND openText = MakeLabel(L"открыть", {18, 22, 82, 42}, upper, [](TMainWindow& w) { w.model_.Open(TField::Text); });
  MakeLabel(L"сохранить", {18, 48, 96, 68}, upper, [](TMainWindow& w) { w.model_.Save(TField::Text); });
  MakeLabel(L"шифровать", {9, 74, 100, 94}, upper, [](TMainWindow& w) { w.model_.Encrypt(); }, navy);
  MakeLabel(L"дешифровать", {2, 103, 113, 123}, upper, [](TMainWindow& w) { w.model_.Decrypt(); }, navy);
  MakeLabel(L"выделить", {18, 134, 95, 154}, upper, [](TMainWindow& w) { w.model_.SelectAll(TField::Text); });
  textHide_ = MakeLabel(L"скрыть", {18, 160, 72, 180}, upper, [](TMainWindow& w) { w.model_.Hide(TField::Text); });
  textShow_ = MakeLabel(L"показать", {18, 160, 88, 180}, upper, [](TMainWindow& w) { w.model_.Show(TField::Text); });
  MakeLabel(L"очистить", {18, 190, 89, 210}, upper, [](TMainWindow& w) { w.model_.Clear(TField::Text); });
  HWND openCode = MakeLabel(L"открыть", {19, 241, 83, 261}, lower, [](TMainWindow& w) { w.model_.Open(TField::Code); });
  MakeLabel(L"сохранить", {18, 266, 96, 286}, lower, [](TMainWindow& w) { w.model_.Save(TField::Code); });
  codeHide_ = MakeLabel(L"скрыть", {18, 292, 72, 312}, lower, [](TMainWindow& w) { w.model_.Hide(TField::Code); });
  codeShow_ = MakeLabel(L"пока&зать", {18, 292, 88, 312}, lower, [](TMainWindow& w) { w.model_.Show(TField::Code); });
  MakeLabel(L"выделить", {18, 319, 95, 339}, lower, [](TMainWindow& w) { w.model_.SelectAll(TField::Code); });
  MakeLabel(L"очистить", {18, 346, 89, 366}, lower, [](TMainWindow& w) { w.model_.Clear(TField::Code); });
  MakeLabel(L"закрыть", {18, 373, 81, 393}, lower, [](TMainWindow& w) { w.model_.Close(); }, red);
  ShowWindow(textShow_, SW_HIDE);
  ShowWindow(codeShow_, SW_HIDE);

  // The two hints.
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
  auto hint = [&](HWND label, const wchar_t* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    tool.lpszText = const_cast<wchar_t*>(text);
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  };
  hint(openText, L"Перетаскивание файла, Левая кн.");
  hint(openCode, L"Перетаскивание файла, Левая кн.+Ctrl");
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
  strong_ = CreateWindowExW(0, L"BUTTON", L"Стойкий", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 0, 0, window_,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IdStrong)), instance_, nullptr);
  SendMessageW(strong_, WM_SETFONT, reinterpret_cast<WPARAM>(font13_), FALSE);
  placed_.push_back({strong_, {310, 390, 400, 407}, Left | Bottom});
  HMENU code = GetSubMenu(GetMenu(window_), 1);
  AppendMenuW(code, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(code, MF_STRING, CmdNewCode, L"&Новый код");
  DrawMenuBar(window_);
}

// Places every control by its anchors: a control anchored to neither side
// keeps its centre in proportion to the window's width or height.
void TMainWindow::Layout() {
  RECT client;
  GetClientRect(window_, &client);
  const int width = client.right, height = client.bottom;
  const int dx = width - Scale(DesignedWidth), dy = height - Scale(DesignedHeight);
  for (const TPlaced& p : placed_) {
    int left = Scale(p.Designed.left), top = Scale(p.Designed.top);
    int w = Scale(p.Designed.right - p.Designed.left), h = Scale(p.Designed.bottom - p.Designed.top);
    if ((p.Anchors & Left) && (p.Anchors & Right)) {
      w += dx;
    } else if (p.Anchors & Right) {
      left += dx;
    } else if (!(p.Anchors & Left)) {
      left = MulDiv(left + w / 2, width, Scale(DesignedWidth)) - w / 2;
    }
    if ((p.Anchors & Top) && (p.Anchors & Bottom)) {
      h += dy;
    } else if (p.Anchors & Bottom) {
      top += dy;
    } else if (!(p.Anchors & Top)) {
      top = MulDiv(top + h / 2, height, Scale(DesignedHeight)) - h / 2;
    }
    // Without the old pixels: a control moved over another's place would
    // otherwise keep showing that one's text behind its own transparent caption.
    SetWindowPos(p.Window, nullptr, left, top, std::max(w, 0), std::max(h, 0), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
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
