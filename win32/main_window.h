// The main window of Lumetra.exe: its controls, its state and the commands
// it maps to the core's TWindowModel. Its parts are in window.cpp (making
// and placing the controls), fields.cpp (the two text fields), look.cpp
// (fonts and colours), help_window.cpp and events.cpp (messages and keys).
#pragma once

#include "windows/win32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
// The window model has commands of these names; the W functions are called by name.
#undef ChooseFont
#undef ChooseColor

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/files.h"
#include "core/layout.h"
#include "core/system.h"
#include "core/window_model.h"
#include "crypto/gcrypt_crypto.h"
#include "win32/long_field.h"

namespace lumetra::win32 {

using core::TField;

inline constexpr wchar_t Title[] = L"Lumetra";
inline constexpr COLORREF Aqua = RGB(0x00, 0xFF, 0xFF);
// The client area as designed, and the smallest outer size, at 96 dpi.
inline constexpr int DesignedWidth = core::DesignedClient.Width, DesignedHeight = core::DesignedClient.Height;
inline constexpr int SmallestWidth = 660, SmallestHeight = 470;
inline constexpr int CommandPanelLeft = 528, CommandPanelWidth = 116;
// The face that stands for the designed sans font: it is on every Windows and
// wine brings its own, so capitals sit on the line under wine too.
inline constexpr wchar_t DesignFace[] = L"Tahoma";

enum : UINT { WM_RUN_ENDED = WM_APP + 1, WM_PASTE_LONG };
enum : UINT_PTR { ProgressTimer = 1 };

enum Command : WORD {
  CmdNone = 0,
  // Menu items.
  CmdTextOpen = 100, CmdTextSave, CmdTextFont, CmdTextColor, CmdTextWrap,
  CmdCodeOpen, CmdCodeSave, CmdCodeFont, CmdCodeColor, CmdCodeWrap,
  CmdHelp, CmdWebPage,
  CmdNewCode = 120,
  // Keys.
  CmdEncryptKey, CmdDecryptKey, CmdSelectAllKey,
  // The label commands' keys: Ctrl+1, 2, 3 for the text field, with Shift for the code field.
  CmdTextSelectKey, CmdTextHideKey, CmdTextClearKey, CmdCodeSelectKey, CmdCodeHideKey, CmdCodeClearKey,
  // Controls.
  IdTextField = 200, IdCodeField, IdLines, IdGroups, IdCheck, IdProgress,
  IdStrong = 220,
  IdLabelFirst = 300,
};

inline std::wstring Wide(std::u16string_view s) { return {s.begin(), s.end()}; }

// Whether a text is too long for EDIT to show and edit at speed.
bool NeedsLongField(std::u16string_view text);
inline std::u16string U16(std::wstring_view s) { return {s.begin(), s.end()}; }

// ---- the window ----------------------------------------------------------------

struct TPlaced {
  HWND Window = nullptr;
  core::TRect Designed{};  // at 96 dpi, in the client area
  unsigned Anchors = 0;
};

struct TLabel {
  HWND Window = nullptr;
  void (*Click)(class TMainWindow&) = nullptr;
  COLORREF Color = CLR_INVALID;  // CLR_INVALID: the system's window text colour, as it is now
  int Pixels = 16;  // the character height its caption fits in
  HFONT Font = nullptr;
};

struct TFieldState {
  HWND Window = nullptr;
  HFONT Font = nullptr;
  LOGFONTW Logical{};
  // The system's window text on the system's window colour, until the
  // settings file or a choice gives the field colours of its own.
  COLORREF TextColor = GetSysColor(COLOR_WINDOWTEXT);
  COLORREF Background = GetSysColor(COLOR_WINDOW);
  bool SystemColors = true;
  HBRUSH Brush = nullptr;
  bool Wrapped = false;
  bool Long = false;  // the field is the long-text field rather than EDIT
  std::wstring LastOpened;
};

class TMainWindow final : public core::TWindowView {
 public:
  TMainWindow(HINSTANCE instance, std::wstring startDir)
      : instance_(instance), settings_(core::SettingsPath(U16(startDir), u'\\')), model_(*this, files_, settings_) {
    model_.UseStrongCrypto(&crypto::SystemCrypto());
  }

  bool Create(int show);
  void Run(const std::wstring& startFile);

  // TWindowView.
  std::u16string FieldText(TField field) const override {
    HWND edit = Field(field).Window;
    if (Field(field).Long) return LongFieldText(edit);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    std::u16string result = U16(text);
    sys::WipeMemory(text.data(), text.size() * sizeof(wchar_t));
    return result;
  }
  void SetFieldText(TField field, std::u16string_view text) override {
    if (Field(field).Long != NeedsLongField(text)) Remake(field, !Field(field).Long);
    std::wstring wide = Wide(text);
    settingText_ = true;
    SetWindowTextW(Field(field).Window, wide.c_str());
    settingText_ = false;
    sys::WipeMemory(wide.data(), wide.size() * sizeof(wchar_t));
  }
  void SetDigitText(std::string_view digits) override { SetFieldText(TField::Text, std::u16string(digits.begin(), digits.end())); }
  void ShowNotice(const core::TNotice& notice) override {
    const core::TBox box = core::BoxOf(notice.Outcome);
    if (box == core::TBox::None) return;
    const std::wstring text = Wide(core::WindowSentence(notice));
    // The box gives the focus back to the window, not to the field: a line
    // selected for the message stays where the user can copy or retype it.
    const HWND focused = GetFocus();
    MessageBoxW(window_, text.c_str(), Title, box == core::TBox::Error ? MB_OK | MB_ICONERROR : MB_OK);
    if (focused && IsWindow(focused) && IsWindowVisible(focused)) SetFocus(focused);
  }
  void SetBusy(bool busy) override {
    busy_ += busy ? 1 : -1;
    POINT at;
    GetCursorPos(&at);
    SetCursorPos(at.x, at.y);  // the cursor changes at once, not at the next move
    SetCursor(LoadCursorW(nullptr, busy_ > 0 ? IDC_WAIT : IDC_ARROW));
  }
  void StartRun(core::TCipherRun& run) override;
  void SetFieldShown(TField field, bool shown) override;
  void SelectAll(TField field) override {
    SetFocus(Field(field).Window);
    SendMessageW(Field(field).Window, EM_SETSEL, 0, -1);
  }
  void SelectLine(TField field, const TTextLine& line) override;
  void CloseWindow() override { DestroyWindow(window_); }
  std::optional<std::u16string> AskOpenFile(TField field) override { return AskFile(field, false); }
  std::optional<std::u16string> AskSaveFile(TField field) override { return AskFile(field, true); }
  void ActivateWindow() override {
    SetForegroundWindow(window_);
    SetFocus(window_);
  }
  void LetEventsThrough() override {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  bool CtrlHeld() override { return GetKeyState(VK_CONTROL) < 0; }
  void ApplyLook(TField field, const core::TFieldLook& look) override;
  core::TFieldLook CurrentLook(TField field) const override;
  void SetWrapped(TField field, bool wrapped) override;
  void SetLayoutBoxes(bool groups, bool check) override {
    SendMessageW(groups_, BM_SETCHECK, groups ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(check_, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void SetStrongBox(bool strong) override { SendMessageW(strong_, BM_SETCHECK, strong ? BST_CHECKED : BST_UNCHECKED, 0); }
  std::optional<core::TFontChoice> AskFont(TField field) override;
  void SetFont(TField field, const core::TFontChoice& font) override;
  std::optional<int> AskColor(TField field) override;
  void SetBackground(TField field, int color) override {
    TFieldState& state = Field(field);
    state.Background = static_cast<COLORREF>(color) & 0xFFFFFF;
    state.SystemColors = false;
    if (state.Brush) DeleteObject(state.Brush);
    state.Brush = CreateSolidBrush(state.Background);
    InvalidateRect(state.Window, nullptr, TRUE);
  }
  void ShowHelp() override;
  void OpenAddress(std::u16string_view address) override {
    ShellExecuteW(window_, L"open", Wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }

  core::TWindowModel& Model() { return model_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  // Handle's longer answers.
  void OnDpiChanged(UINT dpi, const RECT* suggested);
  LRESULT StaticColors(HDC dc, HWND control);
  void FinishLongPaste(bool code);
  void OnDrop(HDROP drop);
  void PaintBevel();
  HBRUSH FieldColors(HDC dc, HWND control);
  bool SetOwnCursor(HWND control);
  bool PreTranslate(MSG& message);
  void Guarded(void (*action)(TMainWindow&));
  void OnCommand(WORD id, WORD code, HWND control);
  void Layout();
  void MakeFonts();
  int Scale(int designed) const { return MulDiv(designed, static_cast<int>(dpi_), 96); }
  HWND MakeEdit(TField field);
  void Remake(TField field, bool isLong, bool keepText = false);
  static LRESULT CALLBACK EditProcedure(HWND edit, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR self);
  void PasteLong(TField field);
  HWND MakeLabel(core::TControl which, void (*click)(TMainWindow&));
  int FitLabel(TLabel& label, int designedWidth);
  void FollowSystemColors();
  void RememberFocus();
  void RestoreFocus();
  void PlaceBesideOthers(int& left, int& top, int width, int height) const;
  void CarryUndo(HWND from, HWND to);
  HWND MakeStatic(core::TControl which);
  void PlaceDesigned(HWND control, core::TControl which);
  std::optional<std::u16string> AskFile(TField field, bool save);
  TFieldState& Field(TField field) { return fields_[field == TField::Text ? 0 : 1]; }
  const TFieldState& Field(TField field) const { return fields_[field == TField::Text ? 0 : 1]; }
  void RunEnded();
  // Create's parts, in the order it calls them.
  HMENU MakeMenu();
  void MakeControls();
  void MakeLabels();
  void MakeKeys();
  void PlaceAtStart();
  void AddStrongControls();
  void ShowError(const std::wstring& text) { MessageBoxW(window_, text.c_str(), Title, MB_OK | MB_ICONERROR); }

  HINSTANCE instance_;
  core::TTextFileStore files_;
  core::TSettingsFile settings_;
  core::TWindowModel model_;
  HWND window_ = nullptr, help_ = nullptr, helpText_ = nullptr;
  // The control that had the keyboard focus when the window was last
  // deactivated (a message box, a dialog, the help window, another program):
  // it gets the focus back when the window is active again.
  HWND lastFocus_ = nullptr;
  HWND lines_ = nullptr, groups_ = nullptr, check_ = nullptr, progress_ = nullptr, tooltip_ = nullptr;
  HWND strong_ = nullptr;  // "Стойкий"
  HWND textCaption_ = nullptr, textHidden_ = nullptr, codeCaption_ = nullptr, codeHidden_ = nullptr;
  HWND textHide_ = nullptr, textShow_ = nullptr, codeHide_ = nullptr, codeShow_ = nullptr;
  std::vector<TPlaced> placed_;
  std::vector<TLabel> labels_;
  std::array<TFieldState, 2> fields_;
  HFONT font13_ = nullptr;
  HBRUSH aqua_ = CreateSolidBrush(Aqua);
  UINT dpi_ = 96;
  HACCEL keys_ = nullptr;
  int busy_ = 0;
  bool settingText_ = false;
  // The running cipher.
  std::thread worker_;
  core::TCipherRun* run_ = nullptr;
  std::atomic<double> progress_share_{0.0};
  DWORD runStarted_ = 0;
  std::vector<std::u16string> dropped_;
  // A paste that makes an EDIT field long: its whole text and caret, until
  // the field is made again outside the EDIT's own message.
  struct TPendingPaste {
    std::u16string Text;
    std::size_t Caret = 0;
  };
  std::array<std::optional<TPendingPaste>, 2> pendingPaste_;
  std::wstring startFile_;
};

// The designed sans font at a height in pixels at 96 dpi, scaled to `dpi`.
HFONT DesignFont(int pixels, UINT dpi);

}  // namespace lumetra::win32
