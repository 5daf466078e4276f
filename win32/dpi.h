#pragma once
// The window's resolution on every Windows it starts on. GetDpiForWindow and
// AdjustWindowRectExForDpi came with Windows 10 version 1607; imported by
// name they would stop the program from loading on anything older, so they
// are looked up when the program runs and the system's resolution stands in
// where they are missing.
#include "windows/win32.h"

namespace lumetra::win32 {

// The resolution the window is drawn at: its monitor's where the system
// scales per monitor, else the system's (96 when even that cannot be read).
UINT WindowDpi(HWND window);
// The outer size for a client rectangle at the given resolution.
void AdjustForDpi(RECT& rect, DWORD style, bool menu, DWORD exStyle, UINT dpi);

}  // namespace lumetra::win32
