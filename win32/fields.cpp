// The two text fields: EDIT, or the long-text field for a text EDIT would
// show slowly, made again when the text or the wrapping asks for the other;
// their file dialogs, selections, undo carried over and long pastes.
#include "win32/main_window.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace lumetra::win32 {

// Wine's EDIT lays out its whole text and measures a line whole on every key:
// beyond these a field is the long-text field instead, which draws only what
// is visible (bench/window_field_wine.sh has the figures).
constexpr std::size_t LongFieldUnits = 100'000, LongFieldLine = 1'000;

bool NeedsLongField(std::u16string_view text) {
  if (text.size() > LongFieldUnits) return true;
  std::size_t line = 0;
  for (const char16_t c : text) {
    line = c == u'\r' || c == u'\n' ? 0 : line + 1;
    if (line > LongFieldLine) return true;
  }
  return false;
}

HWND TMainWindow::MakeEdit(TField field) {
  TFieldState& state = Field(field);
  const bool text = field == TField::Text;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL;
  if (!state.Wrapped) style |= WS_HSCROLL | ES_AUTOHSCROLL;
  HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, state.Long ? LongFieldClass : L"EDIT", L"", style, 0, 0, 0, 0, window_,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(text ? IdTextField : IdCodeField)), instance_, nullptr);
  if (!state.Long) SetWindowSubclass(edit, EditProcedure, 1, reinterpret_cast<DWORD_PTR>(this));
  // Every text the engine can give back fits: no limit of the control's own.
  SendMessageW(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(state.Font ? state.Font : font13_), FALSE);
  return edit;
}

void TMainWindow::SetFieldShown(TField field, bool shown) {
  const bool text = field == TField::Text;
  const int show = shown ? SW_SHOW : SW_HIDE, hide = shown ? SW_HIDE : SW_SHOW;
  ShowWindow(Field(field).Window, show);
  ShowWindow(text ? textCaption_ : codeCaption_, show);
  ShowWindow(text ? textHide_ : codeHide_, show);
  ShowWindow(text ? textHidden_ : codeHidden_, hide);
  ShowWindow(text ? textShow_ : codeShow_, hide);
}

std::optional<std::u16string> TMainWindow::AskFile(TField field, bool save) {
  std::wstring filter = Wide(core::FileFilter);
  std::replace(filter.begin(), filter.end(), L'|', L'\0');
  filter.push_back(L'\0');
  std::wstring name(32768, L'\0');
  TFieldState& state = Field(field);
  // The open dialogs offer the last file again; the save dialogs start empty.
  if (!save) std::copy(state.LastOpened.begin(), state.LastOpened.end(), name.begin());
  const std::wstring extension = Wide(core::SaveExtension);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | (save ? OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST);
  if (save) dialog.lpstrDefExt = extension.c_str();
  if (!(save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog))) return std::nullopt;
  name.resize(wcslen(name.c_str()));
  if (!save) state.LastOpened = name;
  return U16(name);
}

// The line is the engine's span of the field's text, selected as it stands:
// the field holds that text unit for unit.
void TMainWindow::SelectLine(TField field, const TTextLine& line) {
  const HWND edit = Field(field).Window;
  if (!IsWindowVisible(edit) || line.Start + line.Length > FieldText(field).size()) return;
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(line.Start), static_cast<LPARAM>(line.Start + line.Length));
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

// An edit control takes its wrapping only when it is made: the field is
// made again with the other style, keeping its text, selection and place.
void TMainWindow::SetWrapped(TField field, bool wrapped) {
  TFieldState& state = Field(field);
  if (state.Wrapped == wrapped) return;
  state.Wrapped = wrapped;
  Remake(field, state.Long, true);
}

// Makes the field's control again, EDIT or the long-text field, in the same
// place, shown or hidden and focused as it was; with `keepText` its text and
// selection go over to the new control.
void TMainWindow::Remake(TField field, bool isLong, bool keepText) {
  TFieldState& state = Field(field);
  std::u16string text = keepText ? FieldText(field) : std::u16string();
  DWORD start = 0, end = 0;
  SendMessageW(state.Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool focused = GetFocus() == state.Window;
  // Its own style, not IsWindowVisible: at start the main window is not shown yet.
  const bool visible = (GetWindowLongPtrW(state.Window, GWL_STYLE) & WS_VISIBLE) != 0;
  HWND old = state.Window;
  const bool wasLong = state.Long;
  state.Long = isLong;
  state.Window = MakeEdit(field);
  if (lastFocus_ == old) lastFocus_ = state.Window;
  SetWindowPos(state.Window, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (TPlaced& p : placed_)
    if (p.Window == old) p.Window = state.Window;
  if (!visible) ShowWindow(state.Window, SW_HIDE);
  // The old control goes only once its text and its undo have been taken over.
  ShowWindow(old, SW_HIDE);
  Layout();
  if (keepText) {
    std::wstring wide = Wide(text);
    settingText_ = true;
    SetWindowTextW(state.Window, wide.c_str());
    settingText_ = false;
    sys::WipeMemory(wide.data(), wide.size() * sizeof(wchar_t));
    sys::WipeMemory(text.data(), text.size() * sizeof(char16_t));
    if (wasLong == isLong) CarryUndo(old, state.Window);
    SendMessageW(state.Window, EM_SETSEL, start, end);
  }
  DestroyWindow(old);
  if (focused) SetFocus(state.Window);
}

namespace {
std::wstring EditText(HWND edit) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}
void Wipe(std::wstring& text) { sys::WipeMemory(text.data(), text.size() * sizeof(wchar_t)); }
}  // namespace

// EDIT and the long-text field keep one step of undo, and a control made
// again has none: the step the old control held is played into the new one
// as the same change, so Ctrl+Z after a wrap switch undoes what it undid
// before. `to` holds the old control's text; the old control is left with
// its text before that step.
void TMainWindow::CarryUndo(HWND from, HWND to) {
  if (!SendMessageW(from, EM_CANUNDO, 0, 0)) return;
  settingText_ = true;  // neither control's change is the user's edit
  std::wstring now = EditText(from);
  SendMessageW(from, EM_UNDO, 0, 0);
  std::wstring before = EditText(from);
  std::size_t head = 0;
  while (head < now.size() && head < before.size() && now[head] == before[head]) ++head;
  std::size_t tail = 0;
  while (tail < now.size() - head && tail < before.size() - head && now[now.size() - 1 - tail] == before[before.size() - 1 - tail])
    ++tail;
  std::wstring inserted = now.substr(head, now.size() - head - tail);
  SetWindowTextW(to, before.c_str());
  SendMessageW(to, EM_SETSEL, head, before.size() - tail);
  SendMessageW(to, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(inserted.c_str()));
  settingText_ = false;
  Wipe(now);
  Wipe(before);
  Wipe(inserted);
}

// A paste into an EDIT field: one that would make its text long makes the
// field the long-text field with the pasted text in place, instead of EDIT
// taking it.
LRESULT CALLBACK TMainWindow::EditProcedure(HWND edit, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<TMainWindow*>(data);
  const bool paste = message == WM_PASTE || (message == WM_CHAR && w == 0x16) ||
                     (message == WM_KEYDOWN && w == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0);
  if (paste && (edit == self->fields_[0].Window || edit == self->fields_[1].Window)) {
    const TField field = edit == self->fields_[0].Window ? TField::Text : TField::Code;
    try {
      self->PasteLong(field);
      return 0;
    } catch (const std::bad_alloc&) {
      self->ShowError(Wide(core::WindowSentence({core::TOutcome::OutOfMemory})));
      return 0;
    }
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, EditProcedure, 1);
  return DefSubclassProc(edit, message, w, l);
}

// Every paste into an EDIT field comes here, so that the clipboard is read
// once: what decides the field is what is pasted (wine may hand a large
// clipboard over only at a second asking, and EDIT must never take that).
void TMainWindow::PasteLong(TField field) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(window_)) return;
  std::u16string pasted;
  if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* in = static_cast<const wchar_t*>(GlobalLock(memory))) {
      pasted.assign(in, in + wcsnlen(in, GlobalSize(memory) / sizeof(wchar_t)));
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  if (pasted.empty()) return;  // nothing to paste changes nothing, as in EDIT
  DWORD start = 0, end = 0;
  SendMessageW(Field(field).Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  TPendingPaste pending{FieldText(field), 0};
  const std::size_t from = std::min<std::size_t>(std::min(start, end), pending.Text.size());
  const std::size_t to = std::min<std::size_t>(std::max(start, end), pending.Text.size());
  pending.Text.replace(from, to - from, pasted);
  pending.Caret = from + pasted.size();
  if (!NeedsLongField(pending.Text)) {
    sys::WipeMemory(pending.Text.data(), pending.Text.size() * sizeof(char16_t));
    // As EDIT pastes: in place of the selection, a step that can be undone.
    std::wstring wide = Wide(pasted);
    SendMessageW(Field(field).Window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
    sys::WipeMemory(wide.data(), wide.size() * sizeof(wchar_t));
    sys::WipeMemory(pasted.data(), pasted.size() * sizeof(char16_t));
    return;
  }
  sys::WipeMemory(pasted.data(), pasted.size() * sizeof(char16_t));
  pendingPaste_[field == TField::Text ? 0 : 1] = std::move(pending);
  PostMessageW(window_, WM_PASTE_LONG, field == TField::Text ? 0 : 1, 0);
}

}  // namespace lumetra::win32
