// Lumetra.exe: the main window on Win32 alone. The window's rules are the
// core's TWindowModel; this file draws what the model says and forwards the
// user's events to it. The cipher runs on a worker thread, so the window
// keeps answering while a long text is encrypted.
#include "windows/win32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
// The window model has commands of these names; the W functions are called by name.
#undef ChooseFont
#undef ChooseColor

#include <algorithm>
#include <array>
#include <cwchar>
#include <optional>
#include <utility>
#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/file_messages.h"
#include "core/files.h"
#include "core/system.h"
#include "core/text_codec.h"
#include "core/window_model.h"
#include "win32/long_field.h"
#include "win32/resource.h"

namespace lumetra::win32 {
namespace {

using core::TField;

constexpr wchar_t Title[] = L"Lumetra";
constexpr COLORREF Aqua = RGB(0x00, 0xFF, 0xFF);
// The client area as designed, and the smallest outer size, at 96 dpi.
constexpr int DesignedWidth = 644, DesignedHeight = 412;
constexpr int SmallestWidth = 660, SmallestHeight = 470;
constexpr int CommandPanelLeft = 528, CommandPanelWidth = 116;
// The face that stands for the designed sans font: it is on every Windows and
// wine brings its own, so capitals sit on the line under wine too.
constexpr wchar_t DesignFace[] = L"Tahoma";

enum : UINT { WM_RUN_ENDED = WM_APP + 1, WM_PASTE_LONG };
enum : UINT_PTR { ProgressTimer = 1 };

enum Command : WORD {
  CmdNone = 0,
  // Menu items.
  CmdTextOpen = 100, CmdTextSave, CmdTextFont, CmdTextColor, CmdTextWrap,
  CmdCodeOpen, CmdCodeSave, CmdCodeFont, CmdCodeColor, CmdCodeWrap,
  CmdHelp, CmdWebPage,
  // Keys.
  CmdEncryptKey, CmdDecryptKey, CmdSelectAllKey,
  // Controls.
  IdTextField = 200, IdCodeField, IdLines, IdGroups, IdCheck, IdProgress,
  IdLabelFirst = 300,
};

std::wstring Wide(std::u16string_view s) { return {s.begin(), s.end()}; }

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
std::u16string U16(std::wstring_view s) { return {s.begin(), s.end()}; }


// ---- the window ----------------------------------------------------------------

enum Anchor : unsigned { Left = 1, Top = 2, Right = 4, Bottom = 8 };

struct TPlaced {
  HWND Window = nullptr;
  RECT Designed{};  // left, top, right, bottom at 96 dpi, in the client area
  unsigned Anchors = 0;
};

struct TLabel {
  HWND Window = nullptr;
  void (*Click)(class TMainWindow&) = nullptr;
  COLORREF Color = 0;
  int Pixels = 16;  // the character height its caption fits in
  HFONT Font = nullptr;
};

struct TFieldState {
  HWND Window = nullptr;
  HFONT Font = nullptr;
  LOGFONTW Logical{};
  COLORREF TextColor = 0;
  COLORREF Background = RGB(255, 255, 255);
  HBRUSH Brush = nullptr;
  bool Wrapped = false;
  bool Long = false;  // the field is the long-text field rather than EDIT
  std::wstring LastOpened;
};

class TMainWindow final : public core::TWindowView {
 public:
  TMainWindow(HINSTANCE instance, std::wstring startDir)
      : instance_(instance), settings_(core::SettingsPath(U16(startDir), u'\\')), model_(*this, files_, settings_) {}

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
    MessageBoxW(window_, text.c_str(), Title, box == core::TBox::Error ? MB_OK | MB_ICONERROR : MB_OK);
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
  void SelectLine(TField field, int number) override;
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
  std::optional<core::TFontChoice> AskFont(TField field) override;
  void SetFont(TField field, const core::TFontChoice& font) override;
  std::optional<int> AskColor(TField field) override;
  void SetBackground(TField field, int color) override {
    TFieldState& state = Field(field);
    state.Background = static_cast<COLORREF>(color) & 0xFFFFFF;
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
  HWND MakeLabel(const wchar_t* caption, RECT designed, unsigned anchors, void (*click)(TMainWindow&), COLORREF color = GetSysColor(COLOR_WINDOWTEXT));
  void FitLabel(TLabel& label, int designedWidth);
  HWND MakeStatic(const wchar_t* caption, RECT designed, unsigned anchors);
  std::optional<std::u16string> AskFile(TField field, bool save);
  TFieldState& Field(TField field) { return fields_[field == TField::Text ? 0 : 1]; }
  const TFieldState& Field(TField field) const { return fields_[field == TField::Text ? 0 : 1]; }
  void RunEnded();
  void ShowError(const std::wstring& text) { MessageBoxW(window_, text.c_str(), Title, MB_OK | MB_ICONERROR); }

  HINSTANCE instance_;
  core::TTextFileStore files_;
  core::TSettingsFile settings_;
  core::TWindowModel model_;
  HWND window_ = nullptr, help_ = nullptr;
  HWND lines_ = nullptr, groups_ = nullptr, check_ = nullptr, progress_ = nullptr, tooltip_ = nullptr;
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

HFONT DesignFont(int pixels, UINT dpi) {
  return CreateFontW(-MulDiv(pixels, static_cast<int>(dpi), 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, DesignFace);
}

void TMainWindow::MakeFonts() {
  if (font13_) DeleteObject(font13_);
  font13_ = DesignFont(13, dpi_);
}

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
  // Within the command panel, one pixel clear of its right edge: the label
  // reaches that edge, and its font shrinks if the caption would not fit.
  designed.left += CommandPanelLeft;
  designed.right = CommandPanelLeft + CommandPanelWidth - 1;
  placed_.push_back({control, designed, anchors});
  labels_.push_back({control, click, color, 16});
  FitLabel(labels_.back(), designed.right - designed.left);
  return control;
}

void TMainWindow::FitLabel(TLabel& label, int designedWidth) {
  wchar_t caption[64]{};
  GetWindowTextW(label.Window, caption, 64);
  std::wstring shown;
  for (const wchar_t* c = caption; *c; ++c)
    if (*c != L'&') shown += *c;
  HDC dc = GetDC(label.Window);
  for (label.Pixels = 16; label.Pixels > 9; --label.Pixels) {
    HFONT font = DesignFont(label.Pixels, 96);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
    SelectObject(dc, old);
    DeleteObject(font);
    if (extent.cx <= designedWidth) break;
  }
  ReleaseDC(label.Window, dc);
  if (label.Font) DeleteObject(label.Font);
  label.Font = DesignFont(label.Pixels, dpi_);
  SendMessageW(label.Window, WM_SETFONT, reinterpret_cast<WPARAM>(label.Font), TRUE);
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

  HMENU menu = CreateMenu();
  auto popup = [&](const wchar_t* caption, std::initializer_list<std::pair<WORD, const wchar_t*>> items) {
    HMENU sub = CreatePopupMenu();
    for (auto [id, text] : items) AppendMenuW(sub, MF_STRING, id, text);
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), caption);
  };
  popup(L"Текст", {{CmdTextOpen, L"Открыть"}, {CmdTextSave, L"Сохранить"}, {CmdTextFont, L"Шрифт"}, {CmdTextColor, L"Цвет"}, {CmdTextWrap, L"Перенос"}});
  popup(L"Код", {{CmdCodeOpen, L"Открыть"}, {CmdCodeSave, L"Сохранить"}, {CmdCodeFont, L"Шрифт"}, {CmdCodeColor, L"Цвет"}, {CmdCodeWrap, L"Перенос"}});
  popup(L"Справка", {{CmdHelp, L"Справка"}, {CmdWebPage, L"Сайт программы"}});

  window_ = CreateWindowExW(0, type.lpszClassName, Title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            DesignedWidth, DesignedHeight, nullptr, menu, instance_, this);
  if (!window_) return false;
  dpi_ = GetDpiForWindow(window_);
  if (dpi_ == 0) dpi_ = 96;
  MakeFonts();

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
  placed_.push_back({progress_, {310, 391, 524, 406}, Left | Right | Bottom});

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

  // Ctrl+E, Ctrl+D and Ctrl+A by key, not by character: they work in every layout.
  ACCEL table[] = {{FVIRTKEY | FCONTROL, 'E', CmdEncryptKey},
                   {FVIRTKEY | FCONTROL, 'D', CmdDecryptKey},
                   {FVIRTKEY | FCONTROL, 'A', CmdSelectAllKey}};
  keys_ = CreateAcceleratorTableW(table, static_cast<int>(std::size(table)));

  // The designed client area, centred on the screen.
  RECT outer{0, 0, Scale(DesignedWidth), Scale(DesignedHeight)};
  AdjustWindowRectExForDpi(&outer, WS_OVERLAPPEDWINDOW, TRUE, 0, dpi_);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2,
               width, height, SWP_NOZORDER);
  Layout();
  DragAcceptFiles(window_, TRUE);
  model_.Start();
  ShowWindow(window_, show);
  UpdateWindow(window_);
  SetFocus(fields_[0].Window);
  return true;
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

// Lines as the user counts them: CR LF, a lone CR and a lone LF each end one.
void TMainWindow::SelectLine(TField field, int number) {
  const HWND edit = Field(field).Window;
  if (!IsWindowVisible(edit)) return;
  const std::u16string text = FieldText(field);
  std::size_t start = 0;
  for (int line = 1; line < number; ++line) {
    const std::size_t at = text.find_first_of(u"\r\n", start);
    if (at == std::u16string::npos) return;
    start = at + (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1);
  }
  std::size_t end = text.find_first_of(u"\r\n", start);
  if (end == std::u16string::npos) end = text.size();
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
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
  state.Long = isLong;
  state.Window = MakeEdit(field);
  SetWindowPos(state.Window, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (TPlaced& p : placed_)
    if (p.Window == old) p.Window = state.Window;
  if (!visible) ShowWindow(state.Window, SW_HIDE);
  DestroyWindow(old);
  Layout();
  if (keepText) {
    std::wstring wide = Wide(text);
    settingText_ = true;
    SetWindowTextW(state.Window, wide.c_str());
    settingText_ = false;
    sys::WipeMemory(wide.data(), wide.size() * sizeof(wchar_t));
    sys::WipeMemory(text.data(), text.size() * sizeof(char16_t));
    SendMessageW(state.Window, EM_SETSEL, start, end);
  }
  if (focused) SetFocus(state.Window);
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

// ---- the help window --------------------------------------------------------------

LRESULT CALLBACK HelpProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  static HBRUSH aqua = CreateSolidBrush(Aqua);
  switch (message) {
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
    AdjustWindowRectExForDpi(&outer, style, FALSE, WS_EX_DLGMODALFRAME, dpi_);
    help_ = CreateWindowExW(WS_EX_DLGMODALFRAME, type.lpszClassName, L"справка", style, 0, 0, outer.right - outer.left,
                            outer.bottom - outer.top, window_, nullptr, instance_, nullptr);
    std::wstring text;
    for (std::u16string_view line : core::HelpLines()) text += Wide(line) + L"\r\n";
    if (!text.empty()) text.resize(text.size() - 2);
    HWND memo = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text.c_str(),
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, Scale(10),
                                Scale(10), Scale(473), Scale(358), help_, nullptr, instance_, nullptr);
    SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(font13_), FALSE);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(help_, nullptr, work.left + (work.right - work.left - (outer.right - outer.left)) / 2,
                 work.top + (work.bottom - work.top - (outer.bottom - outer.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  // Modal: the main window waits until the help is closed.
  EnableWindow(window_, FALSE);
  ShowWindow(help_, SW_SHOW);
}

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
    case CmdEncryptKey: action = [](TMainWindow& w) { w.model_.Encrypt(); }; break;
    case CmdDecryptKey: action = [](TMainWindow& w) { w.model_.Decrypt(); }; break;
    case CmdSelectAllKey: {
      // The field with the focus selects its whole text.
      HWND focus = GetFocus();
      if (focus == fields_[0].Window || focus == fields_[1].Window) SendMessageW(focus, EM_SETSEL, 0, -1);
      return;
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

LRESULT TMainWindow::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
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
    case WM_DPICHANGED: {
      dpi_ = HIWORD(w);
      MakeFonts();
      for (HWND control : {textCaption_, textHidden_, codeCaption_, codeHidden_, lines_, groups_, check_})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font13_), TRUE);
      for (TLabel& label : labels_) {
        if (label.Font) DeleteObject(label.Font);
        label.Font = DesignFont(label.Pixels, dpi_);
        SendMessageW(label.Window, WM_SETFONT, reinterpret_cast<WPARAM>(label.Font), TRUE);
      }
      for (TFieldState& field : fields_)
        if (!field.Font) SendMessageW(field.Window, WM_SETFONT, reinterpret_cast<WPARAM>(font13_), TRUE);
      const RECT* suggested = reinterpret_cast<RECT*>(l);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      Layout();
      return 0;
    }
    case WM_PAINT: {
      // The panel's raised outer bevel round the client area.
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window_, &paint);
      RECT client;
      GetClientRect(window_, &client);
      DrawEdge(dc, &client, BDR_RAISEDOUTER, BF_RECT);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(w);
      HWND control = reinterpret_cast<HWND>(l);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      for (const TLabel& label : labels_)
        if (label.Window == control) SetTextColor(dc, label.Color);
      SetBkColor(dc, Aqua);
      return reinterpret_cast<LRESULT>(aqua_);
    }
    case WM_CTLCOLOREDIT:
      for (TFieldState& field : fields_)
        if (field.Window == reinterpret_cast<HWND>(l)) {
          HDC dc = reinterpret_cast<HDC>(w);
          SetTextColor(dc, field.TextColor);
          SetBkColor(dc, field.Background);
          if (!field.Brush) field.Brush = CreateSolidBrush(field.Background);
          return reinterpret_cast<LRESULT>(field.Brush);
        }
      break;
    case WM_SETCURSOR:
      if (busy_ > 0) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      for (const TLabel& label : labels_)
        if (label.Window == reinterpret_cast<HWND>(w)) {
          SetCursor(LoadCursorW(nullptr, IDC_HAND));
          return TRUE;
        }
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
    case WM_PASTE_LONG: {
      std::optional<TPendingPaste> pending = std::exchange(pendingPaste_[w ? 1 : 0], std::nullopt);
      if (!pending) return 0;
      const TField field = w ? TField::Code : TField::Text;
      SetFieldText(field, pending->Text);
      sys::WipeMemory(pending->Text.data(), pending->Text.size() * sizeof(char16_t));
      SendMessageW(Field(field).Window, EM_SETSEL, pending->Caret, pending->Caret);
      SendMessageW(Field(field).Window, EM_SCROLLCARET, 0, 0);
      // A paste is the user's edit, though the program set the field's text.
      if (field == TField::Code) Guarded([](TMainWindow& w) { w.model_.CodeEdited(); });
      return 0;
    }
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(w);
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
      return 0;
    }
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

// Keys that belong to the window rather than to the control with the focus.
bool TMainWindow::PreTranslate(MSG& message) {
  if (help_ && IsWindowVisible(help_)) return false;
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && model_.Running()) {
    model_.Stop();
    return true;
  }
  // Tab moves between the controls instead of typing a tab into a field.
  if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
    const HWND order[] = {lines_, groups_, check_, fields_[0].Window, fields_[1].Window};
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

}  // namespace
}  // namespace lumetra::win32

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  using namespace lumetra;
  sys::ForbidCoreDumps();
  INITCOMMONCONTROLSEX controls{static_cast<DWORD>(sizeof controls), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  std::wstring startDir(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(startDir.size()), startDir.data());
    if (n < startDir.size()) {
      startDir.resize(n);
      break;
    }
    startDir.resize(n);
  }
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring startFile = argv && argc > 1 ? argv[1] : L"";
  if (argv) LocalFree(argv);

  auto window = std::make_unique<win32::TMainWindow>(instance, startDir);
  if (!window->Create(show)) {
    MessageBoxW(nullptr, L"Окно не удалось создать.", L"Lumetra", MB_OK | MB_ICONERROR);
    return 1;
  }
  window->Run(startFile);
  return 0;
}
