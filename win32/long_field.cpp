/*
 * Draws and edits a long text as a control of its own that answers the EDIT messages the main
 * window sends. Procedure makes a TLongField at WM_NCCREATE, keeps its pointer in the window's
 * user data and passes messages to Handle, which turns keys, mouse and edit messages into changes
 * of a TLongText. That object holds the text, its rows and widths; TLongField holds the caret,
 * selection and scroll position. An edit changes the text, then the caret, then sends EN_CHANGE to
 * the parent, and Refresh brings the view up to date. RegisterLongField must succeed before such a
 * window can be created.
 */
#include "win32/long_field.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <new>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "core/system.h"
#include "win32/long_text.h"

namespace lumetra::win32 {
namespace {

constexpr int Margin = 2;  // between the border and the text, as EDIT leaves it

// The units are overwritten before clear(), which would only set the length to zero and leave them
// readable in the buffer.
void Wipe(std::u16string& s) {
  sys::WipeMemory(s.data(), s.size() * sizeof(char16_t));
  s.clear();
}

// The selection is the half-open range between caret_ and anchor_, in UTF-16 units; when they are
// equal nothing is selected. The caret may stand at either end, so code that needs the order goes
// through SelectionStart and SelectionEnd.
class TLongField {
 public:
  explicit TLongField(HWND window) : window_(window), text_(&Measure, this) {
    // The DC must exist before SetFont, which selects the font into it. Wrapping is read from the
    // style once, here, and reaches text_ with WM_SIZE; a later change of style would go
    // unnoticed, so the window is made again for it.
    measure_ = CreateCompatibleDC(nullptr);
    wrapped_ = !(GetWindowLongPtrW(window, GWL_STYLE) & ES_AUTOHSCROLL);
    SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  }
  ~TLongField() { DeleteDC(measure_); }
  TLongField(const TLongField&) = delete;
  TLongField& operator=(const TLongField&) = delete;

  const std::u16string& Text() const { return text_.Text(); }
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);

 private:
  // The callback text_ uses for the width of one UTF-16 unit in the current font. Each unit is
  // measured alone, with no regard to its neighbours, and PaintRows passes text_'s widths to the
  // drawing call so that the glyphs follow the same measure.
  static int Measure(void* self, char16_t unit) {
    const wchar_t c = static_cast<wchar_t>(unit);
    SIZE size{};
    GetTextExtentPoint32W(static_cast<TLongField*>(self)->measure_, &c, 1, &size);
    return size.cx;
  }

  // The font stays the caller's: it is never deleted here and must outlive its use by the control.
  // The line height is kept at 1 or more because rows are found by dividing by it, and widths
  // measured in the old font are dropped.
  void SetFont(HFONT font) {
    font_ = font;
    SelectObject(measure_, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(measure_, &metrics);
    lineHeight_ = std::max<int>(1, metrics.tmHeight);
    text_.ForgetWidths();
  }

  int ClientWidth() const {
    RECT client;
    GetClientRect(window_, &client);
    return std::max<int>(1, client.right - 2 * Margin);
  }
  // Counts whole rows: a client height of 100 with lines of 16 gives 6, though a seventh is drawn
  // in part. The minimum of 1 keeps ShowCaretPlace from setting top_ one past the caret's row.
  int VisibleRows() const {
    RECT client;
    GetClientRect(window_, &client);
    return std::max<int>(1, client.bottom / lineHeight_);
  }
  const std::vector<TRow>& Rows() const { return text_.Rows(); }
  std::size_t Size() const { return text_.Text().size(); }

  // Sent, not posted, so the parent handles it before the edit returns. The main window relies on
  // this: it raises settingText_ around its own changes, and a posted notice would arrive after
  // the flag was down.
  void Changed() {
    SendMessageW(GetParent(window_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window_), EN_CHANGE),
                 reinterpret_cast<LPARAM>(window_));
  }

  void SetText(std::u16string_view text) {
    text_.SetText(text);
    // Old offsets may lie past the end of the new text, so they are reset before the parent hears
    // of the change and can ask for the selection.
    caret_ = anchor_ = 0;
    top_ = 0;
    scrollX_ = 0;
    Changed();
    Refresh();
  }

  std::size_t OffsetAtPoint(int x, int y) {
    // A point above the control counts as one row above the view, since plain division would round
    // -5 / 16 to 0. With top_ 10 and lines of 16, y = 40 gives row 12 and y = -5 gives row 9,
    // which lets a drag scroll upwards.
    std::int64_t row = static_cast<std::int64_t>(top_) + (y >= 0 ? y / lineHeight_ : -1);
    row = std::clamp<std::int64_t>(row, 0, static_cast<std::int64_t>(Rows().size()) - 1);
    return text_.OffsetAt(static_cast<std::size_t>(row), x - Margin + scrollX_);
  }

  std::size_t SelectionStart() const { return std::min(caret_, anchor_); }
  std::size_t SelectionEnd() const { return std::max(caret_, anchor_); }

  // Typing, pasting and deleting all pass through here. With caret 7, anchor 3 and two units
  // inserted, units 3 to 7 are replaced and both offsets become 5. Replacing nothing with nothing
  // returns early, with no EN_CHANGE. The view is not redrawn: the caller follows with Refresh.
  void ReplaceSelection(std::u16string_view insert, bool typing = false) {
    const std::size_t from = SelectionStart();
    if (from == SelectionEnd() && insert.empty()) return;
    text_.Replace(from, SelectionEnd(), insert, typing);
    caret_ = anchor_ = from + insert.size();
    preferredX_ = -1;
    // A deletion can leave fewer rows than top_. The subtraction needs at least one row, even for
    // an empty text.
    top_ = std::min(top_, Rows().size() - 1);
    Changed();
  }

  void Undo() {
    // With no step to undo nothing changes and the parent is not told; otherwise the restored pair
    // becomes the selection.
    if (const auto restored = text_.Undo()) {
      anchor_ = restored->first;
      caret_ = restored->second;
      preferredX_ = -1;
      top_ = std::min(top_, Rows().size() - 1);
      Changed();
    }
  }

  void Copy() {
    // Checked before EmptyClipboard, so copying with nothing selected keeps what the clipboard
    // held.
    if (caret_ == anchor_) return;
    const std::size_t from = SelectionStart(), length = SelectionEnd() - from;
    if (!OpenClipboard(window_)) return;
    EmptyClipboard();
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(wchar_t))) {
      auto* out = static_cast<wchar_t*>(GlobalLock(memory));
      const std::u16string& text = text_.Text();
      std::copy(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(from + length), out);
      out[length] = L'\0';
      GlobalUnlock(memory);
      // Once the call succeeds the memory belongs to the system; it is freed here only when the
      // clipboard refused it.
      if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    }
    CloseClipboard();
  }

  void Paste() {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(window_)) return;
    std::u16string pasted;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* in = static_cast<const wchar_t*>(GlobalLock(memory))) {
        // The block may be larger than the text or lack a terminator, so its size bounds the
        // search for the end.
        const std::size_t room = GlobalSize(memory) / sizeof(wchar_t);
        pasted.assign(in, in + wcsnlen(in, room));
        GlobalUnlock(memory);
      }
    }
    // Closed before the edit, because the edit calls into the parent and no other program can open
    // the clipboard meanwhile.
    CloseClipboard();
    ReplaceSelection(pasted);
    Wipe(pasted);
  }

  // Moves the caret; with Shift the selection goes with it.
  void MoveTo(std::size_t at, bool extend, bool keepX = false) {
    caret_ = std::min(at, Size());
    if (!extend) anchor_ = caret_;
    if (!keepX) preferredX_ = -1;
  }

  // The x where the vertical movement began is kept across rows. From x = 200 through a row that
  // ends at 50, the caret returns to about 200 on the next long row. Other moves and edits set
  // preferredX_ to -1, so it is measured afresh. Steps past either end stop at the first or last
  // row.
  void MoveRows(std::int64_t by, bool extend) {
    const std::size_t row = text_.RowOf(caret_);
    if (preferredX_ < 0) preferredX_ = text_.XOf(row, caret_);
    const std::int64_t target = std::clamp<std::int64_t>(static_cast<std::int64_t>(row) + by, 0,
                                                         static_cast<std::int64_t>(Rows().size()) - 1);
    MoveTo(text_.OffsetAt(static_cast<std::size_t>(target), preferredX_), extend, true);
  }

  // Returns true when the key was used, after one Refresh for whatever it did; false sends the key
  // on to DefWindowProcW.
  bool OnKey(WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    const TRow row = Rows()[text_.RowOf(caret_)];
    switch (key) {
      case VK_LEFT:
        // Without Shift an arrow first collapses the selection: with 3 to 7 selected, Left goes to
        // 3 and Right to 7.
        if (!shift && caret_ != anchor_)
          MoveTo(SelectionStart(), false);
        else
          MoveTo(control ? text_.PreviousWord(caret_) : text_.PreviousOffset(caret_), shift);
        break;
      case VK_RIGHT:
        if (!shift && caret_ != anchor_)
          MoveTo(SelectionEnd(), false);
        else
          MoveTo(control ? text_.NextWord(caret_) : text_.NextOffset(caret_), shift);
        break;
      case VK_UP: MoveRows(-1, shift); break;
      case VK_DOWN: MoveRows(1, shift); break;
      case VK_PRIOR: MoveRows(-VisibleRows(), shift); break;
      case VK_NEXT: MoveRows(VisibleRows(), shift); break;
      case VK_HOME: MoveTo(control ? 0 : row.Start, shift); break;
      case VK_END: MoveTo(control ? Size() : row.End, shift); break;
      case VK_DELETE:
        if (shift) {
          Copy();
          ReplaceSelection({});
        } else {
          // With nothing selected, the stretch to delete is made the selection first, so that it
          // takes the same path as any other edit. Backspace does this in the other direction.
          if (caret_ == anchor_) anchor_ = text_.NextOffset(caret_);
          ReplaceSelection({});
        }
        break;
      case VK_BACK:
        if (caret_ == anchor_) anchor_ = control ? text_.PreviousWord(caret_) : text_.PreviousOffset(caret_);
        ReplaceSelection({});
        break;
      case VK_INSERT:
        if (control)
          Copy();
        else if (shift)
          Paste();
        else
          return false;
        break;
      case 'C':
        // A plain letter also arrives as a key press with this code; it is left alone here and
        // typed by the WM_CHAR that follows.
        if (!control) return false;
        Copy();
        break;
      case 'X':
        if (!control) return false;
        Copy();
        ReplaceSelection({});
        break;
      case 'V':
        if (!control) return false;
        Paste();
        break;
      case 'Z':
        if (!control) return false;
        Undo();
        break;
      default:
        return false;
    }
    Refresh();
    return true;
  }

  // Scrolls so that the caret is in view.
  void ShowCaretPlace() {
    const std::size_t row = text_.RowOf(caret_);
    const std::size_t visible = static_cast<std::size_t>(VisibleRows());
    if (row < top_) top_ = row;
    // Scrolls down just far enough: with 10 visible rows and the caret on row 12, top_ becomes 3
    // and rows 3 to 12 show.
    if (row >= top_ + visible) top_ = row - visible + 1;
    if (!wrapped_) {
      const int x = text_.XOf(row, caret_), width = ClientWidth();
      // Sideways the view jumps by a third of its width beyond the caret, so typing at the edge
      // does not scroll on every unit. With width 300, scrollX_ 600 and x = 950, scrollX_ becomes
      // 750 and the caret stands 200 from the left.
      if (x < scrollX_) scrollX_ = std::max(0, x - width / 3);
      if (x >= scrollX_ + width) scrollX_ = x - width + width / 3;
    }
  }

  void UpdateScrollBars() {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // An unneeded bar is greyed instead of hidden: hiding it would change the client width, and
    // with it the wrapping.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    // The range includes its last value, hence the row count less one.
    info.nMax = static_cast<int>(std::min<std::size_t>(Rows().size(), INT_MAX) - 1);
    info.nPage = static_cast<UINT>(VisibleRows());
    info.nPos = static_cast<int>(top_);
    SetScrollInfo(window_, SB_VERT, &info, TRUE);
    if (!wrapped_) {
      info.nMax = text_.Widest() + 1;
      info.nPage = static_cast<UINT>(ClientWidth());
      info.nPos = scrollX_;
      SetScrollInfo(window_, SB_HORZ, &info, TRUE);
    }
  }

  void PlaceCaret() {
    // A thread's windows share one caret, so without the focus this would move another control's.
    if (GetFocus() != window_) return;
    const std::size_t row = text_.RowOf(caret_);
    const int x = Margin + text_.XOf(row, caret_) - scrollX_;
    const std::int64_t y = (static_cast<std::int64_t>(row) - static_cast<std::int64_t>(top_)) * lineHeight_;
    // A caret far from the view is parked just outside it, so the value fits the coordinates: row
    // 0 with top_ 100000 and lines of 16 gives -17 instead of -1600000.
    SetCaretPos(x, static_cast<int>(std::clamp<std::int64_t>(y, -lineHeight_ - 1, 30000)));
  }

  // Scrolling comes first, since the bars and the caret's place depend on top_ and scrollX_. Wheel
  // and scroll bar pass false, or the view would spring back to the caret.
  void Refresh(bool follow = true) {
    if (follow) ShowCaretPlace();
    UpdateScrollBars();
    InvalidateRect(window_, nullptr, FALSE);
    PlaceCaret();
  }

  void Scroll(int bar, WPARAM w) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window_, bar, &info);
    const bool vertical = bar == SB_VERT;
    std::int64_t pos = vertical ? static_cast<std::int64_t>(top_) : scrollX_;
    const std::int64_t line = vertical ? 1 : 3 * text_.Width(u'0') + 1;
    const std::int64_t page = vertical ? VisibleRows() : ClientWidth();
    switch (LOWORD(w)) {
      case SB_LINEUP: pos -= line; break;
      case SB_LINEDOWN: pos += line; break;
      case SB_PAGEUP: pos -= page; break;
      case SB_PAGEDOWN: pos += page; break;
      case SB_THUMBTRACK:
      // The position comes from GetScrollInfo because the message itself carries only 16 bits, too
      // few beyond row 65535.
      case SB_THUMBPOSITION: pos = info.nTrackPos; break;
      case SB_TOP: pos = 0; break;
      case SB_BOTTOM: pos = info.nMax; break;
      default: return;
    }
    // The last position still fills the view: 100 rows with a page of 10 give 90. A text shorter
    // than the page gives a negative number, raised to 0 below.
    const std::int64_t last = vertical ? static_cast<std::int64_t>(Rows().size()) - page
                                       : static_cast<std::int64_t>(text_.Widest()) + 1 - page;
    pos = std::clamp<std::int64_t>(pos, 0, std::max<std::int64_t>(0, last));
    if (vertical)
      top_ = static_cast<std::size_t>(pos);
    else
      scrollX_ = static_cast<int>(pos);
    Refresh(false);
  }

  void Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    // Caught here and not in Procedure, so that EndPaint still matches BeginPaint and a failed
    // paint raises no EN_ERRSPACE.
    try {
      PaintRows(dc);
    } catch (const std::bad_alloc&) {
      // Drawn in part; the next paint tries again.
    }
    EndPaint(window_, &paint);
  }

  void PaintRows(HDC dc) {
    RECT client;
    GetClientRect(window_, &client);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // The parent is asked for colours as an EDIT would ask. It may change the DC's colours, so
    // they are read back afterwards; the system colours set above stand if it does not.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(window_), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(window_)));
    const COLORREF ink = GetTextColor(dc), paper = GetBkColor(dc);
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SetBkMode(dc, OPAQUE);
    const std::size_t selFrom = SelectionStart(), selTo = SelectionEnd();
    const int right = client.right;
    std::vector<INT> dx;
    const std::u16string& text = text_.Text();
    for (std::size_t r = top_; r < Rows().size(); ++r) {
      const int y = static_cast<int>(r - top_) * lineHeight_;
      // Drawing stops at the first row below the view, so the number of rows drawn depends on the
      // window's height and not on the text's length.
      if (y >= client.bottom) break;
      const TRow& row = Rows()[r];
      // The first unit that reaches into view, then those up to the right edge.
      auto [i, x] = text_.FirstPast(r, scrollX_);
      const int firstX = x;
      std::size_t j = i;
      dx.clear();
      while (j < row.End && Margin + x - scrollX_ < right) {
        dx.push_back(text_.Width(text[j]));
        x += dx.back();
        ++j;
      }
      // Up to three runs: before, in and after the selection.
      const std::size_t cuts[] = {i, std::clamp(selFrom, i, j), std::clamp(selTo, i, j), j};
      int runX = Margin + firstX - scrollX_;
      for (int part = 0; part < 3; ++part) {
        const std::size_t a = cuts[part], b = cuts[part + 1];
        if (a >= b) continue;
        const bool selected = part == 1;  // shown without the focus too, as ES_NOHIDESEL does
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
        SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : paper);
        int w = 0;
        for (std::size_t k = a; k < b; ++k) w += dx[k - i];
        const RECT box{runX, y, runX + w, y + lineHeight_};
        // The widths in dx start at unit i, hence the offset a - i. The opaque box paints the
        // run's background, and clipping keeps its glyphs out of the neighbouring run.
        ExtTextOutW(dc, runX, y, ETO_OPAQUE | ETO_CLIPPED, &box, reinterpret_cast<const wchar_t*>(text.data() + a),
                    static_cast<UINT>(b - a), dx.data() + (a - i));
        runX += w;
      }
    }
    SelectObject(dc, oldFont);
  }

  HWND window_;
  HDC measure_ = nullptr;
  HFONT font_ = nullptr;
  int lineHeight_ = 16;
  bool wrapped_ = false;
  TLongText text_;
  std::size_t caret_ = 0, anchor_ = 0;
  // The first row in view; it must stay below the row count, so it is limited again after edits,
  // resizing and font changes.
  std::size_t top_ = 0;
  int scrollX_ = 0;
  int preferredX_ = -1;
  bool dragging_ = false;
};

LRESULT TLongField::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    // Reports the background as erased: Paint fills the whole client area itself, and erasing
    // first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      text_.SetWrapping(wrapped_, ClientWidth());
      top_ = std::min(top_, Rows().size() - 1);
      Refresh(false);
      return 0;
    case WM_SETFONT:
      SetFont(reinterpret_cast<HFONT>(w));
      top_ = std::min(top_, Rows().size() - 1);
      if (GetFocus() == window_) {
        // The caret's height is fixed when it is created, so a new font needs a new caret, which
        // starts hidden.
        CreateCaret(window_, nullptr, 1, lineHeight_);
        ShowCaret(window_);
      }
      Refresh(false);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(l);
      SetText(text ? std::u16string_view(text) : std::u16string_view());
      return TRUE;
    }
    // One below INT_MAX, so a caller can add the terminator and still hold the size in an int.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(std::min<std::size_t>(Size(), INT_MAX - 1));
    case WM_GETTEXT: {
      if (w == 0) return 0;
      auto* out = reinterpret_cast<wchar_t*>(l);
      // The caller's size includes the terminator: w = 5 on a text of 10 units copies 4 and
      // returns 4. Zero is answered earlier, as w - 1 would wrap round.
      const std::size_t n = std::min<std::size_t>(Size(), w - 1);
      std::copy(Text().begin(), Text().begin() + static_cast<std::ptrdiff_t>(n), out);
      out[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    case EM_SETSEL: {
      // Narrowed to int first, so that -1 is seen as negative in either argument. 0 and -1 select
      // the whole text; a negative start drops the selection at the caret. The view stays put
      // until EM_SCROLLCARET.
      const auto start = static_cast<std::int64_t>(static_cast<int>(w)), end = static_cast<std::int64_t>(static_cast<int>(l));
      const std::size_t n = Size();
      if (start < 0) {
        anchor_ = caret_;
      } else {
        anchor_ = std::min<std::size_t>(static_cast<std::size_t>(start), n);
        caret_ = end < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(end), n);
      }
      preferredX_ = -1;
      Refresh(false);
      PlaceCaret();
      return 0;
    }
    case EM_GETSEL: {
      const auto from = static_cast<DWORD>(SelectionStart()), to = static_cast<DWORD>(SelectionEnd());
      if (w) *reinterpret_cast<DWORD*>(w) = from;
      if (l) *reinterpret_cast<DWORD*>(l) = to;
      // Each half of the result stops at 65535, so offsets in a long text must be read through the
      // pointers.
      return MAKELRESULT(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case EM_REPLACESEL: {
      const auto* text = reinterpret_cast<const char16_t*>(l);
      ReplaceSelection(text ? std::u16string_view(text) : std::u16string_view());
      Refresh();
      return 0;
    }
    case EM_SCROLLCARET: Refresh(); return TRUE;
    // As EDIT answers them: the window carries the step over when it makes the field again.
    case EM_CANUNDO: return text_.CanUndo() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
      Undo();
      Refresh();
      return TRUE;
    case EM_SETLIMITTEXT: return 0;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      CreateCaret(window_, nullptr, 1, lineHeight_);
      PlaceCaret();
      ShowCaret(window_);
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      DestroyCaret();
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
      if (OnKey(w)) return 0;
      break;
    case WM_CHAR: {
      const auto c = static_cast<char16_t>(w);
      // Enter arrives as a lone carriage return and is stored as the pair. 0x7F comes from
      // Ctrl+Backspace, whose word OnKey has already deleted.
      if (c == u'\r') {
        ReplaceSelection(u"\r\n", true);
      } else if (c >= 0x20 && c != 0x7F) {
        ReplaceSelection(std::u16string_view(&c, 1), true);
      } else if (c == u'\t') {
        ReplaceSelection(u"\t", true);
      } else {
        return 0;  // Backspace came as a key; Ctrl+letters are commands
      }
      Refresh();
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(window_);
      // With the mouse captured, a drag keeps sending moves outside the control, and Refresh
      // scrolls after the caret.
      SetCapture(window_);
      dragging_ = true;
      MoveTo(OffsetAtPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)), (w & MK_SHIFT) != 0);
      Refresh();
      return 0;
    case WM_MOUSEMOVE:
      if (dragging_) {
        MoveTo(OffsetAtPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)), true);
        Refresh();
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (dragging_) {
        // Lowered before ReleaseCapture, which sends WM_CAPTURECHANGED back into this procedure at
        // once.
        dragging_ = false;
        if (message == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      const std::size_t at = OffsetAtPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l));
      // Both ends walk outwards to the nearest space or the text's edge. In "ab cd", offset 1
      // selects 0 to 2, and so does offset 2, on the space itself.
      std::size_t from = at, to = at;
      while (from > 0 && !text_.IsSpace(from - 1)) --from;
      while (to < Size() && !text_.IsSpace(to)) ++to;
      anchor_ = from;
      MoveTo(to, true);
      Refresh();
      return 0;
    }
    case WM_MOUSEWHEEL: {
      const int notches = GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA;
      const std::int64_t target = static_cast<std::int64_t>(top_) - 3 * notches;
      const std::int64_t last = static_cast<std::int64_t>(Rows().size()) - VisibleRows();
      top_ = static_cast<std::size_t>(std::clamp<std::int64_t>(target, 0, std::max<std::int64_t>(0, last)));
      Refresh(false);
      return 0;
    }
    case WM_VSCROLL: Scroll(SB_VERT, w); return 0;
    case WM_HSCROLL: Scroll(SB_HORZ, w); return 0;
  }
  return DefWindowProcW(window_, message, w, l);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* field = reinterpret_cast<TLongField*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    try {
      field = new TLongField(window);
    } catch (...) {
      // Refusing WM_NCCREATE makes CreateWindowExW return null, and no exception leaves the window
      // procedure.
      return FALSE;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(field));
  }
  // Some messages arrive before WM_NCCREATE, when no object exists yet.
  if (!field) return DefWindowProcW(window, message, w, l);
  if (message == WM_NCDESTROY) {
    // Cleared before the delete, so that later messages and LongFieldText find null and not a dead
    // object.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    delete field;
    return DefWindowProcW(window, message, w, l);
  }
  if (message == WM_NCCREATE) return DefWindowProcW(window, message, w, l);
  try {
    return field->Handle(message, w, l);
  } catch (const std::bad_alloc&) {
    // The edit changed nothing; the window tells the user, as EDIT asks it to.
    SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), EN_ERRSPACE),
                 reinterpret_cast<LPARAM>(window));
    return message == WM_SETTEXT ? FALSE : 0;
  }
}

}  // namespace

bool RegisterLongField(HINSTANCE instance) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  // Repeated calls succeed: registering the same class twice would fail.
  if (GetClassInfoExW(instance, LongFieldClass, &type)) return true;
  type.cbSize = sizeof type;
  // Without this style Windows sends no WM_LBUTTONDBLCLK, and selecting a word would not work.
  type.style = CS_DBLCLKS;
  type.lpfnWndProc = Procedure;
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  type.lpszClassName = LongFieldClass;
  return RegisterClassExW(&type) != 0;
}

// Gives the text itself, not a copy as WM_GETTEXT does, so the reference must not be kept past the
// next edit or the window's end. The window must be of this class, since its user data is read as
// a TLongField; with no object there, the answer is an empty text.
const std::u16string& LongFieldText(HWND field) {
  static const std::u16string none;
  const auto* state = reinterpret_cast<const TLongField*>(GetWindowLongPtrW(field, GWLP_USERDATA));
  return state ? state->Text() : none;
}

}  // namespace lumetra::win32
