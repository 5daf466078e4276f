// The main window's messages, commands and keys, and the cipher run on its
// worker thread, so the window keeps answering while a long text is encrypted.
#include "win32/main_window.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::win32 {

// ---- the run ------------------------------------------------------------------------

void TMainWindow::StartRun(core::TCipherRun& run) {
  run_ = &run;
  SetBusy(true);
  progress_share_ = 0.0;
  runStarted_ = GetTickCount();
  SetTimer(window_, ProgressTimer, 100, nullptr);
  HWND window = window_;
  worker_ = std::thread([this, &run, window] {
    core::TRunHooks hooks;
    hooks.Progress = [this](double share) { progress_share_ = share; };
    run.Execute(hooks);
    PostMessageW(window, WM_RUN_ENDED, 0, 0);
  });
}

void TMainWindow::RunEnded() {
  if (worker_.joinable()) worker_.join();
  KillTimer(window_, ProgressTimer);
  ShowWindow(progress_, SW_HIDE);
  run_ = nullptr;
  SetBusy(false);
  Guarded([](TMainWindow& w) { w.model_.RunEnded(); });
}

// A failure a command did not handle: its error box, and the program goes on.
void TMainWindow::Guarded(void (*action)(TMainWindow&)) {
  try {
    action(*this);
  } catch (const std::bad_alloc&) {
    ShowError(Wide(core::WindowSentence({core::TOutcome::OutOfMemory})));
  } catch (const std::exception& failure) {
    const std::string what = failure.what();
    ShowError(std::wstring(what.begin(), what.end()));
  }
}

// One case per command, read as a table: it stays one function, past 60 lines.
void TMainWindow::OnCommand(WORD id, WORD code, HWND control) {
  using A = void (*)(TMainWindow&);
  A action = nullptr;
  switch (id) {
    case CmdTextOpen: action = [](TMainWindow& w) { w.model_.Open(TField::Text); }; break;
    case CmdTextSave: action = [](TMainWindow& w) { w.model_.Save(TField::Text); }; break;
    case CmdTextFont: action = [](TMainWindow& w) { w.model_.ChooseFont(TField::Text); }; break;
    case CmdTextColor: action = [](TMainWindow& w) { w.model_.ChooseColor(TField::Text); }; break;
    case CmdTextWrap: action = [](TMainWindow& w) { w.model_.SwitchWrap(TField::Text); }; break;
    case CmdCodeOpen: action = [](TMainWindow& w) { w.model_.Open(TField::Code); }; break;
    case CmdCodeSave: action = [](TMainWindow& w) { w.model_.Save(TField::Code); }; break;
    case CmdCodeFont: action = [](TMainWindow& w) { w.model_.ChooseFont(TField::Code); }; break;
    case CmdCodeColor: action = [](TMainWindow& w) { w.model_.ChooseColor(TField::Code); }; break;
    case CmdCodeWrap: action = [](TMainWindow& w) { w.model_.SwitchWrap(TField::Code); }; break;
    case CmdHelp: action = [](TMainWindow& w) { w.model_.ShowHelp(); }; break;
    case CmdWebPage: action = [](TMainWindow& w) { w.model_.OpenWebPage(); }; break;
    case CmdNewCode: action = [](TMainWindow& w) { w.model_.NewCode(); }; break;
    case CmdEncryptKey: action = [](TMainWindow& w) { w.model_.Encrypt(); }; break;
    case CmdDecryptKey: action = [](TMainWindow& w) { w.model_.Decrypt(); }; break;
    case CmdSelectAllKey: {
      // The field with the focus selects its whole text.
      HWND focus = GetFocus();
      if (focus == fields_[0].Window || focus == fields_[1].Window) SendMessageW(focus, EM_SETSEL, 0, -1);
      return;
    }
    case CmdTextSelectKey: action = [](TMainWindow& w) { w.model_.SelectAll(TField::Text); }; break;
    case CmdCodeSelectKey: action = [](TMainWindow& w) { w.model_.SelectAll(TField::Code); }; break;
    case CmdTextClearKey: action = [](TMainWindow& w) { w.model_.Clear(TField::Text); }; break;
    case CmdCodeClearKey: action = [](TMainWindow& w) { w.model_.Clear(TField::Code); }; break;
    case CmdTextHideKey:
    case CmdCodeHideKey: {
      // The key of the pair's visible label: "скрыть" while the field shows, else "показать".
      const bool text = id == CmdTextHideKey;
      // Its own style: a minimised window shows no child.
      const bool shown = (GetWindowLongPtrW(text ? textHide_ : codeHide_, GWL_STYLE) & WS_VISIBLE) != 0;
      action = text ? (shown ? A([](TMainWindow& w) { w.model_.Hide(TField::Text); }) : A([](TMainWindow& w) { w.model_.Show(TField::Text); }))
                    : (shown ? A([](TMainWindow& w) { w.model_.Hide(TField::Code); }) : A([](TMainWindow& w) { w.model_.Show(TField::Code); }));
      break;
    }
    case IdTextField:
    case IdCodeField:
      // A field that could not take an edit for want of memory kept its text.
      if (code == EN_ERRSPACE) ShowError(Wide(core::WindowSentence({core::TOutcome::OutOfMemory})));
      if (id == IdCodeField && code == EN_CHANGE && !settingText_) model_.CodeEdited();
      return;
    case IdLines:
    case IdGroups:
    case IdCheck: {
      if (code != BN_CLICKED) return;
      const bool checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
      if (id == IdLines)
        model_.LinesClicked(checked);
      else if (id == IdGroups)
        model_.GroupsClicked(checked);
      else
        model_.CheckClicked(checked);
      return;
    }
    case IdStrong:
      if (code == BN_CLICKED) model_.StrongClicked(SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
      return;
    default:
      if (id >= IdLabelFirst && id < IdLabelFirst + labels_.size() && code == STN_CLICKED)
        action = labels_[id - IdLabelFirst].Click;
      break;
  }
  if (action) Guarded(action);
}

LRESULT CALLBACK TMainWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TMainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TMainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, w, l);
  return self->Handle(message, w, l);
}

// One case per message, each a line or a few (the longer answers are functions
// of their own): read as a table, it stays one function, past 60 lines.
LRESULT TMainWindow::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(w) == WA_INACTIVE) {
        RememberFocus();
      } else if (!HIWORD(w)) {  // not while minimised
        RestoreFocus();
        return 0;
      }
      break;
    case WM_SETFOCUS:
      // The frame itself takes no typing: the focus goes on to the control that had it.
      RestoreFocus();
      return 0;
    case WM_SYSCOLORCHANGE:
      FollowSystemColors();
      break;
    case WM_COMMAND:
      OnCommand(LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l));
      return 0;
    case WM_SIZE:
      if (!placed_.empty()) Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(l);
      limits->ptMinTrackSize = {Scale(SmallestWidth), Scale(SmallestHeight)};
      return 0;
    }
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(w), reinterpret_cast<RECT*>(l));
      return 0;
    case WM_PAINT:
      PaintBevel();
      return 0;
    case WM_CTLCOLORSTATIC:
      return StaticColors(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l));
    case WM_CTLCOLOREDIT:
      if (const HBRUSH brush = FieldColors(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l)))
        return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_SETCURSOR:
      if (SetOwnCursor(reinterpret_cast<HWND>(w))) return TRUE;
      break;
    case WM_TIMER:
      // Progress shows only for a run that lasts: a short one would only flicker.
      if (w == ProgressTimer && run_ && GetTickCount() - runStarted_ >= 500) {
        ShowWindow(progress_, SW_SHOW);
        SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(progress_share_.load() * 1000), 0);
      }
      return 0;
    case WM_RUN_ENDED:
      RunEnded();
      return 0;
    case WM_PASTE_LONG:
      FinishLongPaste(w != 0);
      return 0;
    case WM_DROPFILES:
      OnDrop(reinterpret_cast<HDROP>(w));
      return 0;
    case WM_CLOSE:
      if (model_.MayClose()) DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      DragAcceptFiles(window_, FALSE);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window_, message, w, l);
}

// Another monitor's resolution: the fonts and the window's size follow it.
void TMainWindow::OnDpiChanged(UINT dpi, const RECT* suggested) {
  dpi_ = dpi;
  MakeFonts();
  for (HWND control : {textCaption_, textHidden_, codeCaption_, codeHidden_, lines_, groups_, check_, strong_})
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font13_), TRUE);
  for (TLabel& label : labels_) {
    if (label.Font) DeleteObject(label.Font);
    label.Font = DesignFont(label.Pixels, dpi_);
    SendMessageW(label.Window, WM_SETFONT, reinterpret_cast<WPARAM>(label.Font), TRUE);
  }
  for (TFieldState& field : fields_)
    if (!field.Font) SendMessageW(field.Window, WM_SETFONT, reinterpret_cast<WPARAM>(font13_), TRUE);
  SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
               suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
}

// The panel's raised outer bevel round the client area.
void TMainWindow::PaintBevel() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  RECT client;
  GetClientRect(window_, &client);
  DrawEdge(dc, &client, BDR_RAISEDOUTER, BF_RECT);
  EndPaint(window_, &paint);
}

// A field's own colours; nothing for an edit control that is not a field.
HBRUSH TMainWindow::FieldColors(HDC dc, HWND control) {
  for (TFieldState& field : fields_)
    if (field.Window == control) {
      SetTextColor(dc, field.TextColor);
      SetBkColor(dc, field.Background);
      if (!field.Brush) field.Brush = CreateSolidBrush(field.Background);
      return field.Brush;
    }
  return nullptr;
}

// The wait cursor while a command works, the hand over a label; false leaves the cursor to Windows.
bool TMainWindow::SetOwnCursor(HWND control) {
  if (busy_ > 0) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
  }
  for (const TLabel& label : labels_)
    if (label.Window == control) {
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return true;
    }
  return false;
}

// The captions and labels: their own colour, or the system's text colour, on the window's aqua.
LRESULT TMainWindow::StaticColors(HDC dc, HWND control) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  for (const TLabel& label : labels_)
    if (label.Window == control && label.Color != CLR_INVALID) SetTextColor(dc, label.Color);
  SetBkColor(dc, Aqua);
  return reinterpret_cast<LRESULT>(aqua_);
}

// A paste that made an EDIT field long (PasteLong), now outside the EDIT's own message.
void TMainWindow::FinishLongPaste(bool code) {
  std::optional<TPendingPaste> pending = std::exchange(pendingPaste_[code ? 1 : 0], std::nullopt);
  if (!pending) return;
  const TField field = code ? TField::Code : TField::Text;
  SetFieldText(field, pending->Text);
  sys::WipeMemory(pending->Text.data(), pending->Text.size() * sizeof(char16_t));
  SendMessageW(Field(field).Window, EM_SETSEL, pending->Caret, pending->Caret);
  SendMessageW(Field(field).Window, EM_SCROLLCARET, 0, 0);
  // A paste is the user's edit, though the program set the field's text.
  if (field == TField::Code) Guarded([](TMainWindow& w) { w.model_.CodeEdited(); });
}

void TMainWindow::OnDrop(HDROP drop) {
  std::vector<std::u16string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  if (count > 0) {
    std::wstring path(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(U16(path));
  }
  // The drop is released whatever the command does with it.
  DragFinish(drop);
  dropped_ = std::move(paths);
  Guarded([](TMainWindow& w) { w.model_.Drop(std::exchange(w.dropped_, {})); });
}

// Keys that belong to the window rather than to the control with the focus.
bool TMainWindow::PreTranslate(MSG& message) {
  if (help_ && IsWindowVisible(help_)) {
    // Esc closes the help as it closes a dialog.
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
        (message.hwnd == help_ || IsChild(help_, message.hwnd))) {
      SendMessageW(help_, WM_CLOSE, 0, 0);
      return true;
    }
    return false;
  }
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && model_.Running()) {
    model_.Stop();
    return true;
  }
  // Tab moves between the controls instead of typing a tab into a field.
  if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
    const HWND order[] = {lines_, groups_, check_, strong_, fields_[0].Window, fields_[1].Window};
    const int n = static_cast<int>(std::size(order));
    const int step = GetKeyState(VK_SHIFT) < 0 ? n - 1 : 1;
    int at = static_cast<int>(std::find(std::begin(order), std::end(order), GetFocus()) - std::begin(order));
    if (at == n) at = n - 1;
    for (int i = 0; i < n; ++i) {
      at = (at + step) % n;
      if (IsWindowVisible(order[at])) {
        SetFocus(order[at]);
        if (order[at] == fields_[0].Window || order[at] == fields_[1].Window) SendMessageW(order[at], EM_SETSEL, 0, -1);
        break;
      }
    }
    return true;
  }
  return TranslateAcceleratorW(window_, keys_, &message) != 0;
}

void TMainWindow::Run(const std::wstring& startFile) {
  startFile_ = startFile;
  if (!startFile.empty()) Guarded([](TMainWindow& w) { w.model_.OpenStartFile(U16(w.startFile_)); });
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The window is gone; a run still going is stopped and waited for.
  model_.Stop();
  if (worker_.joinable()) worker_.join();
}

}  // namespace lumetra::win32
