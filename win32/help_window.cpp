// The help window: a modal window of its own over the main one, with the
// core's help text, this window's keys and the version.
#include "win32/main_window.h"

#include <string>
#include <string_view>

#include "version.h"
#include "win32/dpi.h"
#include "win32/resource.h"

namespace lumetra::win32 {

namespace {

// ---- the help window --------------------------------------------------------------

LRESULT CALLBACK HelpProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  static HBRUSH aqua = CreateSolidBrush(Aqua);
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(w) == WA_INACTIVE) break;
      [[fallthrough]];
    case WM_SETFOCUS:
      // The keys go to the text: arrows and pages scroll it, Ctrl+C copies.
      if (HWND text = GetWindow(window, GW_CHILD)) SetFocus(text);
      return 0;
    case WM_CTLCOLORSTATIC:  // a read-only edit asks this
    case WM_CTLCOLOREDIT:
      SetBkColor(reinterpret_cast<HDC>(w), Aqua);
      return reinterpret_cast<LRESULT>(aqua);
    case WM_CLOSE:
      ShowWindow(window, SW_HIDE);
      EnableWindow(GetWindow(window, GW_OWNER), TRUE);
      SetForegroundWindow(GetWindow(window, GW_OWNER));
      return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

void TMainWindow::ShowHelp() {
  if (!help_) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = HelpProcedure;
    type.hInstance = instance_;
    type.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(IDI_HELP_WINDOW));
    type.hCursor = LoadCursorW(nullptr, IDC_HAND);
    type.hbrBackground = aqua_;
    type.lpszClassName = L"LumetraHelp";
    RegisterClassExW(&type);
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_POPUP;
    RECT outer{0, 0, Scale(491), Scale(380)};
    // A fixed single border: a modal dialog frame would show no icon in the caption.
    AdjustForDpi(outer, style, false, 0, dpi_);
    help_ = CreateWindowExW(0, type.lpszClassName, L"справка", style, 0, 0, outer.right - outer.left,
                            outer.bottom - outer.top, window_, nullptr, instance_, nullptr);
    std::wstring text;
    for (std::u16string_view line : core::HelpLines()) text += Wide(line) + L"\r\n";
    // What only this window has: its keys, and the version.
    text += L"Клавиши окна: Ctrl+1 — выделить текст, Ctrl+2 — скрыть или показать\r\n"
            L"текст, Ctrl+3 — очистить текст; с Shift то же для кода. Меню: Alt и\r\n"
            L"подчёркнутая буква. Справка закрывается клавишей Esc.\r\n";
    text += L"Версия " LUMETRA_VERSION_WIDE L".";
    helpText_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text.c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                Scale(10), Scale(10), Scale(473), Scale(358), help_, nullptr, instance_, nullptr);
    SendMessageW(helpText_, WM_SETFONT, reinterpret_cast<WPARAM>(font13_), FALSE);
    // Its own icon in the caption and in the task switcher, in both sizes.
    const auto icon = [&](int size) {
      return reinterpret_cast<LPARAM>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_HELP_WINDOW), IMAGE_ICON, size, size, LR_SHARED));
    };
    SendMessageW(help_, WM_SETICON, ICON_SMALL, icon(GetSystemMetrics(SM_CXSMICON)));
    SendMessageW(help_, WM_SETICON, ICON_BIG, icon(GetSystemMetrics(SM_CXICON)));
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(help_, nullptr, work.left + (work.right - work.left - (outer.right - outer.left)) / 2,
                 work.top + (work.bottom - work.top - (outer.bottom - outer.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  // Modal: the main window waits until the help is closed.
  RememberFocus();
  EnableWindow(window_, FALSE);
  ShowWindow(help_, SW_SHOW);
  SetForegroundWindow(help_);
  SetFocus(helpText_);
  SendMessageW(helpText_, EM_SETSEL, 0, 0);
}

}  // namespace lumetra::win32
