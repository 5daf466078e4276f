// A multi-line text field for texts the system's EDIT control cannot hold
// quickly: a digit text of millions of digits, or one line of them. EDIT lays
// out all of its text and measures a line whole on every key; this field
// keeps the exact text in memory, lays out its lines once and again only
// from an edit onwards, and draws only the rows that are visible.
//
// It answers the messages of EDIT that the window uses (WM_SETTEXT,
// WM_GETTEXT, WM_GETTEXTLENGTH, WM_SETFONT, EM_SETSEL, EM_GETSEL,
// EM_REPLACESEL, EM_SCROLLCARET, EM_SETLIMITTEXT), asks its parent for colours
// with WM_CTLCOLOREDIT and reports changes with EN_CHANGE. Made without
// ES_AUTOHSCROLL it wraps at the field's width, after a space when a row has
// one. Keys: the arrows, Home, End, Page Up, Page Down (with Ctrl and Shift),
// Backspace, Delete, Enter, Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+Z and their Insert
// and Delete forms; the mouse selects by clicking and dragging.
#pragma once

#include "windows/win32.h"

#include <string>

namespace lumetra::win32 {

inline constexpr wchar_t LongFieldClass[] = L"LumetraLongField";

// Registers the window class once; false when it could not.
bool RegisterLongField(HINSTANCE instance);

// The field's exact text, without a copy through WM_GETTEXT.
const std::u16string& LongFieldText(HWND field);

}  // namespace lumetra::win32
