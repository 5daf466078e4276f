/*
 * Looks up the per-window DPI functions once, on first use, and falls back to system-wide calls
 * when one is missing or fails.
 */
#include "win32/dpi.h"

namespace lumetra::win32 {
namespace {

using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <class TFunction>
TFunction User32(const char* name) {
  // This takes no reference on the library, so there is nothing to free.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

}  // namespace

UINT WindowDpi(HWND window) {
  static const auto forWindow = User32<TGetDpiForWindow>("GetDpiForWindow");
  if (forWindow) {
    // Zero means the window handle was not valid.
    if (const UINT dpi = forWindow(window)) return dpi;
  }
  return SystemDpi();
}

void AdjustForDpi(RECT& rect, DWORD style, bool menu, DWORD exStyle, UINT dpi) {
  static const auto forDpi = User32<TAdjustForDpi>("AdjustWindowRectExForDpi");
  // The rectangle is widened in place: a client area starting at 0,0 comes back with negative left
  // and top for a framed style.
  if (forDpi && forDpi(&rect, style, menu, exStyle, dpi)) return;
  // Before Windows 10 a program is scaled by the system's resolution alone,
  // which is the frame this measures.
  AdjustWindowRectEx(&rect, style, menu, exStyle);
}

}  // namespace lumetra::win32
