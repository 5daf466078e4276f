#include "win32/long_field.h"

#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "core/system.h"

namespace lumetra::win32 {
namespace {

constexpr int Margin = 2;  // between the border and the text, as EDIT leaves it

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

void Wipe(std::u16string& s) {
  sys::WipeMemory(s.data(), s.size() * sizeof(char16_t));
  s.clear();
}

// One drawn row: a whole line, or a part of one when the field wraps.
struct TRow {
  std::size_t Start = 0, End = 0;  // End: before the line break, or where the row was wrapped
  int Width = 0;                   // in pixels
  bool Wrapped = false;            // the line goes on in the next row
};

enum class TRowEnd { Wrap, Break, TextEnd };

// Offsets of one long row with their distance from the row's start, every
// MarkStep units: finding a place in a row of millions of units then scans
// at most MarkStep of them.
constexpr std::size_t MarkStep = 2048;
struct TMarks {
  std::size_t RowStart = std::u16string::npos;
  std::vector<std::pair<std::size_t, int>> At;  // offset, x; the first is the row's start
};

class TLongField {
 public:
  explicit TLongField(HWND window) : window_(window) {
    measure_ = CreateCompatibleDC(nullptr);
    wrapped_ = !(GetWindowLongPtrW(window, GWL_STYLE) & ES_AUTOHSCROLL);
    SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  }
  ~TLongField() {
    Wipe(text_);
    Wipe(undo_.Removed);
    DeleteDC(measure_);
  }
  TLongField(const TLongField&) = delete;
  TLongField& operator=(const TLongField&) = delete;

  const std::u16string& Text() const { return text_; }
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);

 private:
  struct TUndo {
    std::size_t From = 0, Inserted = 0;
    std::u16string Removed;
    bool Valid = false;
    bool Typing = false;  // the step is typing, which the next typed character joins
  };

  int Width(char16_t c) {
    int& w = widths_[c];
    if (w < 0) {
      if (IsLow(c)) {
        w = 0;  // a pair is as wide as its first half says
      } else if (IsHigh(c)) {
        SIZE size{};
        GetTextExtentPoint32W(measure_, L"\uFFFD", 1, &size);
        w = size.cx;
      } else if (c == u'\t') {
        w = 8 * Width(u' ');
      } else {
        const wchar_t ch = static_cast<wchar_t>(c);
        SIZE size{};
        GetTextExtentPoint32W(measure_, &ch, 1, &size);
        w = size.cx;
      }
    }
    return w;
  }

  void SetFont(HFONT font) {
    font_ = font;
    SelectObject(measure_, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(measure_, &metrics);
    lineHeight_ = std::max<int>(1, metrics.tmHeight);
    widths_.fill(-1);
  }

  int ClientWidth() const {
    RECT client;
    GetClientRect(window_, &client);
    return std::max<int>(1, client.right - 2 * Margin);
  }
  int VisibleRows() const {
    RECT client;
    GetClientRect(window_, &client);
    return std::max<int>(1, client.bottom / lineHeight_);
  }

  // Lays out the row that starts at `pos`; `next` is where the following row starts.
  TRowEnd LayoutRow(std::size_t pos, int avail, TRow& row, std::size_t& next) {
    const std::size_t n = text_.size();
    const char16_t* s = text_.data();
    int x = 0;
    std::size_t space = std::u16string::npos;
    int widthAtSpace = 0;
    for (std::size_t i = pos; i < n; ++i) {
      const char16_t c = s[i];
      if (IsBreak(c)) {
        row = {pos, i, x, false};
        next = i + (c == u'\r' && i + 1 < n && s[i + 1] == u'\n' ? 2 : 1);
        return TRowEnd::Break;
      }
      const int w = Width(c);
      if (wrapped_ && x + w > avail && i > pos) {
        std::size_t cut = i;
        if (space != std::u16string::npos) {
          cut = space + 1;
          x = widthAtSpace;
        } else if (IsLow(c) && i - 1 > pos) {
          --cut;
          x -= Width(s[cut]);
        }
        row = {pos, cut, x, true};
        next = cut;
        return TRowEnd::Wrap;
      }
      x += w;
      if (c == u' ') {
        space = i;
        widthAtSpace = x;
      }
    }
    row = {pos, n, x, false};
    next = n;
    return TRowEnd::TextEnd;
  }

  // Lays out rows from `pos` to the end of the text, or until a row starts
  // where `resync` says the old rows go on unchanged.
  template <typename Resync>
  void LayoutFrom(std::size_t pos, std::vector<TRow>& out, Resync&& resync) {
    const int avail = ClientWidth();
    for (;;) {
      TRow row;
      std::size_t next = 0;
      const TRowEnd end = LayoutRow(pos, avail, row, next);
      out.push_back(row);
      if (end == TRowEnd::TextEnd) return;
      if (end == TRowEnd::Break && next == text_.size()) {
        out.push_back({next, next, 0, false});  // the empty line after a final line break
        return;
      }
      pos = next;
      if (resync(pos)) return;
    }
  }

  void LayoutAll() {
    marks_.RowStart = std::u16string::npos;
    const std::size_t topStart = top_ < rows_.size() ? rows_[top_].Start : 0;
    rows_.clear();
    LayoutFrom(0, rows_, [](std::size_t) { return false; });
    top_ = RowOf(topStart);
    MeasureWidest();
  }

  void MeasureWidest() {
    widest_ = 0;
    for (const TRow& row : rows_) widest_ = std::max(widest_, row.Width);
  }

  // The row an offset is drawn in: the last row that starts at or before it.
  std::size_t RowOf(std::size_t offset) const {
    const auto after = std::upper_bound(rows_.begin(), rows_.end(), offset,
                                        [](std::size_t at, const TRow& row) { return at < row.Start; });
    return after == rows_.begin() ? 0 : static_cast<std::size_t>(after - rows_.begin() - 1);
  }

  // Replaces [from, to) with `insert` and lays out again only the rows the
  // change can reach: from the row before it (a wrapped row may take a word
  // back) until a row starts where an old row started after the change.
  void Replace(std::size_t from, std::size_t to, std::u16string_view insert, bool typing = false) {
    from = std::min(from, text_.size());
    to = std::clamp(to, from, text_.size());
    if (from == to && insert.empty()) return;
    RecordUndo(from, to, insert.size(), typing);
    if (!wrapped_ && ReplaceInLine(from, to, insert)) return;
    marks_.RowStart = std::u16string::npos;
    text_.replace(from, to - from, insert.data(), insert.size());

    std::size_t first = RowOf(from);
    if (first > 0 && rows_[first - 1].Wrapped) --first;
    const std::int64_t delta = static_cast<std::int64_t>(insert.size()) - static_cast<std::int64_t>(to - from);
    const std::size_t changedEnd = from + insert.size();
    std::vector<TRow> fresh;
    std::size_t keep = rows_.size();  // the first old row kept, shifted by delta
    LayoutFrom(rows_[first].Start, fresh, [&](std::size_t pos) {
      if (pos < changedEnd) return false;
      const std::int64_t old = static_cast<std::int64_t>(pos) - delta;
      const auto at = std::lower_bound(rows_.begin() + static_cast<std::ptrdiff_t>(first) + 1, rows_.end(),
                                       static_cast<std::size_t>(old),
                                       [](const TRow& row, std::size_t start) { return row.Start < start; });
      if (at == rows_.end() || at->Start != static_cast<std::size_t>(old) || at->Start < to) return false;
      keep = static_cast<std::size_t>(at - rows_.begin());
      return true;
    });
    // In place: the old rows from `first` to `keep` give way to the fresh ones,
    // and those after them move by delta.
    const std::size_t shiftedFrom = first + fresh.size();
    if (fresh.size() <= keep - first) {
      std::copy(fresh.begin(), fresh.end(), rows_.begin() + static_cast<std::ptrdiff_t>(first));
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(shiftedFrom), rows_.begin() + static_cast<std::ptrdiff_t>(keep));
    } else {
      std::copy(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(keep - first),
                rows_.begin() + static_cast<std::ptrdiff_t>(first));
      rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(keep), fresh.begin() + static_cast<std::ptrdiff_t>(keep - first),
                   fresh.end());
    }
    if (delta != 0)
      for (std::size_t i = shiftedFrom; i < rows_.size(); ++i) {
        rows_[i].Start = static_cast<std::size_t>(static_cast<std::int64_t>(rows_[i].Start) + delta);
        rows_[i].End = static_cast<std::size_t>(static_cast<std::int64_t>(rows_[i].End) + delta);
      }
    MeasureWidest();
    top_ = std::min(top_, rows_.size() - 1);
    Changed();
  }

  // An edit without wrapping that neither makes nor takes a line break
  // changes one row's end and width, and moves the rows after it: no row is
  // laid out again, which on a line of millions of units would cost a scan.
  bool ReplaceInLine(std::size_t from, std::size_t to, std::u16string_view insert) {
    const auto breaks = [](std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; };
    // An edit beside a line break could join a CR to an LF or part them.
    if (breaks(insert) || breaks(std::u16string_view(text_).substr(from, to - from))) return false;
    if ((from > 0 && text_[from - 1] == u'\r') || (to < text_.size() && text_[to] == u'\n')) return false;
    const std::size_t r = RowOf(from);
    TRow& row = rows_[r];
    const int removedWidth = WidthOf(from, to);
    text_.replace(from, to - from, insert.data(), insert.size());
    const std::int64_t delta = static_cast<std::int64_t>(insert.size()) - static_cast<std::int64_t>(to - from);
    const int widthDelta = WidthOf(from, from + insert.size()) - removedWidth;
    const auto shift = [delta](std::size_t& at) { at = static_cast<std::size_t>(static_cast<std::int64_t>(at) + delta); };
    shift(row.End);
    row.Width += widthDelta;
    for (std::size_t i = r + 1; i < rows_.size(); ++i) {
      shift(rows_[i].Start);
      shift(rows_[i].End);
    }
    // The row's marks after the edit move with it; those inside it go, and a
    // long insertion leaves a gap too wide to scan: then they are made again.
    if (marks_.RowStart == row.Start && insert.size() <= MarkStep) {
      auto& at = marks_.At;
      at.erase(std::remove_if(at.begin() + 1, at.end(), [&](const auto& mark) { return mark.first > from && mark.first <= to; }),
               at.end());
      for (auto& mark : at)
        if (mark.first > from) {
          shift(mark.first);
          mark.second += widthDelta;
        }
    } else if (marks_.RowStart != std::u16string::npos && marks_.RowStart > from) {
      shift(marks_.RowStart);
      for (auto& mark : marks_.At) shift(mark.first);
    } else if (marks_.RowStart == row.Start) {
      marks_.RowStart = std::u16string::npos;
    }
    if (widthDelta >= 0)
      widest_ = std::max(widest_, row.Width);
    else
      MeasureWidest();
    Changed();
    return true;
  }

  void Changed() {
    SendMessageW(GetParent(window_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window_), EN_CHANGE),
                 reinterpret_cast<LPARAM>(window_));
  }

  // One step of undo, as EDIT keeps it: typing in a row is one step.
  void RecordUndo(std::size_t from, std::size_t to, std::size_t inserted, bool typing) {
    if (typing && to == from && undo_.Valid && undo_.Typing && undo_.From + undo_.Inserted == from) {
      undo_.Inserted += inserted;
      return;
    }
    Wipe(undo_.Removed);
    undo_.Removed.assign(text_, from, to - from);
    undo_.From = from;
    undo_.Inserted = inserted;
    undo_.Valid = true;
    undo_.Typing = typing;
  }

  void Undo() {
    if (!undo_.Valid) return;
    std::u16string removed = std::move(undo_.Removed);
    const std::size_t from = undo_.From, inserted = undo_.Inserted;
    Replace(from, from + inserted, removed);
    anchor_ = from;
    caret_ = from + removed.size();
    Wipe(removed);
  }

  void SetText(std::u16string_view text) {
    Wipe(text_);
    text_.assign(text);
    Wipe(undo_.Removed);
    undo_.Valid = false;
    caret_ = anchor_ = 0;
    top_ = 0;
    scrollX_ = 0;
    rows_.clear();
    marks_.RowStart = std::u16string::npos;
    LayoutFrom(0, rows_, [](std::size_t) { return false; });
    MeasureWidest();
    Changed();
    Refresh();
  }

  // The marks of a row; a short row needs none.
  const TMarks* MarksOf(const TRow& row) {
    if (row.End - row.Start < 2 * MarkStep) return nullptr;
    if (marks_.RowStart != row.Start) {
      marks_.RowStart = row.Start;
      marks_.At.clear();
      int x = 0;
      for (std::size_t i = row.Start; i < row.End; ++i) {
        if ((i - row.Start) % MarkStep == 0) marks_.At.emplace_back(i, x);
        x += Width(text_[i]);
      }
    }
    return &marks_;
  }
  // The last mark at or before an offset, or before the first unit reaching past x.
  std::pair<std::size_t, int> MarkBefore(const TRow& row, std::size_t offset) {
    const TMarks* marks = MarksOf(row);
    if (!marks) return {row.Start, 0};
    const auto after = std::upper_bound(marks->At.begin(), marks->At.end(), offset,
                                        [](std::size_t at, const auto& mark) { return at < mark.first; });
    return after == marks->At.begin() ? std::pair<std::size_t, int>{row.Start, 0} : *(after - 1);
  }
  std::pair<std::size_t, int> MarkBeforeX(const TRow& row, int x) {
    const TMarks* marks = MarksOf(row);
    if (!marks) return {row.Start, 0};
    const auto after = std::upper_bound(marks->At.begin(), marks->At.end(), x,
                                        [](int at, const auto& mark) { return at < mark.second; });
    return after == marks->At.begin() ? std::pair<std::size_t, int>{row.Start, 0} : *(after - 1);
  }

  int XOf(const TRow& row, std::size_t offset) {
    const std::size_t end = std::min(offset, row.End);
    auto [i, x] = MarkBefore(row, end);
    for (; i < end; ++i) x += Width(text_[i]);
    return x;
  }

  int WidthOf(std::size_t from, std::size_t to) {
    int w = 0;
    for (std::size_t i = from; i < to; ++i) w += Width(text_[i]);
    return w;
  }

  // The offset nearest to x in a row.
  std::size_t OffsetAt(const TRow& row, int x) {
    auto [i, at] = MarkBeforeX(row, x);
    if (i > row.Start && IsLow(text_[i]) && IsHigh(text_[i - 1])) at -= Width(text_[--i]);  // a mark inside a pair
    while (i < row.End) {
      const int w = Width(text_[i]) + (IsHigh(text_[i]) && i + 1 < row.End ? Width(text_[i + 1]) : 0);
      if (at + w / 2 >= x) break;
      at += w;
      i += IsHigh(text_[i]) && i + 1 < row.End && IsLow(text_[i + 1]) ? 2 : 1;
    }
    return i;
  }

  std::size_t OffsetAtPoint(int x, int y) {
    std::int64_t row = static_cast<std::int64_t>(top_) + (y >= 0 ? y / lineHeight_ : -1 + (y + 1) / lineHeight_);
    row = std::clamp<std::int64_t>(row, 0, static_cast<std::int64_t>(rows_.size()) - 1);
    return OffsetAt(rows_[static_cast<std::size_t>(row)], x - Margin + scrollX_);
  }

  std::size_t PreviousOffset(std::size_t at) const {
    if (at == 0) return 0;
    if (at >= 2 && text_[at - 1] == u'\n' && text_[at - 2] == u'\r') return at - 2;
    if (at >= 2 && IsLow(text_[at - 1]) && IsHigh(text_[at - 2])) return at - 2;
    return at - 1;
  }
  std::size_t NextOffset(std::size_t at) const {
    if (at >= text_.size()) return text_.size();
    if (at + 1 < text_.size() && text_[at] == u'\r' && text_[at + 1] == u'\n') return at + 2;
    if (at + 1 < text_.size() && IsHigh(text_[at]) && IsLow(text_[at + 1])) return at + 2;
    return at + 1;
  }
  bool IsSpace(std::size_t at) const { return text_[at] == u' ' || text_[at] == u'\t' || IsBreak(text_[at]); }
  std::size_t PreviousWord(std::size_t at) const {
    while (at > 0 && IsSpace(at - 1)) --at;
    while (at > 0 && !IsSpace(at - 1)) --at;
    return at;
  }
  std::size_t NextWord(std::size_t at) const {
    while (at < text_.size() && !IsSpace(at)) ++at;
    while (at < text_.size() && IsSpace(at)) ++at;
    return at;
  }

  std::size_t SelectionStart() const { return std::min(caret_, anchor_); }
  std::size_t SelectionEnd() const { return std::max(caret_, anchor_); }

  void ReplaceSelection(std::u16string_view insert, bool typing = false) {
    const std::size_t from = SelectionStart();
    Replace(from, SelectionEnd(), insert, typing);
    caret_ = anchor_ = from + insert.size();
    preferredX_ = -1;
  }

  void Copy() {
    if (caret_ == anchor_) return;
    const std::size_t from = SelectionStart(), length = SelectionEnd() - from;
    if (!OpenClipboard(window_)) return;
    EmptyClipboard();
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(wchar_t))) {
      auto* out = static_cast<wchar_t*>(GlobalLock(memory));
      std::copy(text_.begin() + static_cast<std::ptrdiff_t>(from),
                text_.begin() + static_cast<std::ptrdiff_t>(from + length), out);
      out[length] = L'\0';
      GlobalUnlock(memory);
      if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    }
    CloseClipboard();
  }

  void Paste() {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(window_)) return;
    std::u16string pasted;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* in = static_cast<const wchar_t*>(GlobalLock(memory))) {
        const std::size_t room = GlobalSize(memory) / sizeof(wchar_t);
        pasted.assign(in, in + wcsnlen(in, room));
        GlobalUnlock(memory);
      }
    }
    CloseClipboard();
    ReplaceSelection(pasted);
    Wipe(pasted);
  }

  // Moves the caret; with Shift the selection goes with it.
  void MoveTo(std::size_t at, bool extend, bool keepX = false) {
    caret_ = std::min(at, text_.size());
    if (!extend) anchor_ = caret_;
    if (!keepX) preferredX_ = -1;
  }

  void MoveRows(std::int64_t by, bool extend) {
    const std::size_t row = RowOf(caret_);
    if (preferredX_ < 0) preferredX_ = XOf(rows_[row], caret_);
    const std::int64_t target = std::clamp<std::int64_t>(static_cast<std::int64_t>(row) + by, 0,
                                                         static_cast<std::int64_t>(rows_.size()) - 1);
    MoveTo(OffsetAt(rows_[static_cast<std::size_t>(target)], preferredX_), extend, true);
  }

  bool OnKey(WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    const TRow& row = rows_[RowOf(caret_)];
    switch (key) {
      case VK_LEFT:
        if (!shift && caret_ != anchor_)
          MoveTo(SelectionStart(), false);
        else
          MoveTo(control ? PreviousWord(caret_) : PreviousOffset(caret_), shift);
        break;
      case VK_RIGHT:
        if (!shift && caret_ != anchor_)
          MoveTo(SelectionEnd(), false);
        else
          MoveTo(control ? NextWord(caret_) : NextOffset(caret_), shift);
        break;
      case VK_UP: MoveRows(-1, shift); break;
      case VK_DOWN: MoveRows(1, shift); break;
      case VK_PRIOR: MoveRows(-VisibleRows(), shift); break;
      case VK_NEXT: MoveRows(VisibleRows(), shift); break;
      case VK_HOME: MoveTo(control ? 0 : row.Start, shift); break;
      case VK_END: MoveTo(control ? text_.size() : row.End, shift); break;
      case VK_DELETE:
        if (shift) {
          Copy();
          ReplaceSelection({});
        } else {
          if (caret_ == anchor_) anchor_ = NextOffset(caret_);
          ReplaceSelection({});
        }
        break;
      case VK_BACK:
        if (caret_ == anchor_) anchor_ = control ? PreviousWord(caret_) : PreviousOffset(caret_);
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
    const std::size_t row = RowOf(caret_);
    const std::size_t visible = static_cast<std::size_t>(VisibleRows());
    if (row < top_) top_ = row;
    if (row >= top_ + visible) top_ = row - visible + 1;
    if (!wrapped_) {
      const int x = XOf(rows_[row], caret_), width = ClientWidth();
      if (x < scrollX_) scrollX_ = std::max(0, x - width / 3);
      if (x >= scrollX_ + width) scrollX_ = x - width + width / 3;
    }
  }

  void UpdateScrollBars() {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMax = static_cast<int>(std::min<std::size_t>(rows_.size(), INT_MAX) - 1);
    info.nPage = static_cast<UINT>(VisibleRows());
    info.nPos = static_cast<int>(top_);
    SetScrollInfo(window_, SB_VERT, &info, TRUE);
    if (!wrapped_) {
      info.nMax = widest_ + 1;
      info.nPage = static_cast<UINT>(ClientWidth());
      info.nPos = scrollX_;
      SetScrollInfo(window_, SB_HORZ, &info, TRUE);
    }
  }

  void PlaceCaret() {
    if (GetFocus() != window_) return;
    const std::size_t row = RowOf(caret_);
    const int x = Margin + XOf(rows_[row], caret_) - scrollX_;
    const std::int64_t y = (static_cast<std::int64_t>(row) - static_cast<std::int64_t>(top_)) * lineHeight_;
    SetCaretPos(x, static_cast<int>(std::clamp<std::int64_t>(y, -lineHeight_ - 1, 30000)));
  }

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
    const std::int64_t line = vertical ? 1 : 3 * Width(u'0') + 1;
    const std::int64_t page = vertical ? VisibleRows() : ClientWidth();
    switch (LOWORD(w)) {
      case SB_LINEUP: pos -= line; break;
      case SB_LINEDOWN: pos += line; break;
      case SB_PAGEUP: pos -= page; break;
      case SB_PAGEDOWN: pos += page; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: pos = info.nTrackPos; break;
      case SB_TOP: pos = 0; break;
      case SB_BOTTOM: pos = info.nMax; break;
      default: return;
    }
    const std::int64_t last = vertical ? static_cast<std::int64_t>(rows_.size()) - page
                                       : static_cast<std::int64_t>(widest_) + 1 - page;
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
    RECT client;
    GetClientRect(window_, &client);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(window_), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(window_)));
    const COLORREF ink = GetTextColor(dc), paper = GetBkColor(dc);
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SetBkMode(dc, OPAQUE);
    const std::size_t selFrom = SelectionStart(), selTo = SelectionEnd();
    const int right = client.right;
    std::vector<INT> dx;
    for (std::size_t r = top_; r < rows_.size(); ++r) {
      const int y = static_cast<int>(r - top_) * lineHeight_;
      if (y >= client.bottom) break;
      const TRow& row = rows_[r];
      // The first character that reaches into view, then those up to the right edge.
      auto [i, x] = MarkBeforeX(row, scrollX_);
      while (i < row.End && x + Width(text_[i]) <= scrollX_) x += Width(text_[i++]);
      const int firstX = x;
      std::size_t j = i;
      dx.clear();
      while (j < row.End && Margin + x - scrollX_ < right) {
        dx.push_back(Width(text_[j]));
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
        ExtTextOutW(dc, runX, y, ETO_OPAQUE | ETO_CLIPPED, &box, reinterpret_cast<const wchar_t*>(text_.data() + a),
                    static_cast<UINT>(b - a), dx.data() + (a - i));
        runX += w;
      }
    }
    SelectObject(dc, oldFont);
    EndPaint(window_, &paint);
  }

  HWND window_;
  HDC measure_ = nullptr;
  HFONT font_ = nullptr;
  int lineHeight_ = 16;
  std::array<int, 65536> widths_{};
  bool wrapped_ = false;
  std::u16string text_;
  std::vector<TRow> rows_{TRow{}};
  TMarks marks_;
  int widest_ = 0;
  std::size_t caret_ = 0, anchor_ = 0;
  std::size_t top_ = 0;
  int scrollX_ = 0;
  int preferredX_ = -1;
  bool dragging_ = false;
  TUndo undo_;
};

LRESULT TLongField::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      if (wrapped_) LayoutAll();
      Refresh(false);
      return 0;
    case WM_SETFONT:
      SetFont(reinterpret_cast<HFONT>(w));
      LayoutAll();
      if (GetFocus() == window_) {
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
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(std::min<std::size_t>(text_.size(), INT_MAX - 1));
    case WM_GETTEXT: {
      if (w == 0) return 0;
      auto* out = reinterpret_cast<wchar_t*>(l);
      const std::size_t n = std::min<std::size_t>(text_.size(), w - 1);
      std::copy(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(n), out);
      out[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    case EM_SETSEL: {
      const auto start = static_cast<std::int64_t>(static_cast<int>(w)), end = static_cast<std::int64_t>(static_cast<int>(l));
      const std::size_t n = text_.size();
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
      return MAKELRESULT(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case EM_REPLACESEL: {
      const auto* text = reinterpret_cast<const char16_t*>(l);
      ReplaceSelection(text ? std::u16string_view(text) : std::u16string_view());
      Refresh();
      return 0;
    }
    case EM_SCROLLCARET: Refresh(); return TRUE;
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
        dragging_ = false;
        if (message == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      const std::size_t at = OffsetAtPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l));
      std::size_t from = at, to = at;
      while (from > 0 && !IsSpace(from - 1)) --from;
      while (to < text_.size() && !IsSpace(to)) ++to;
      anchor_ = from;
      MoveTo(to, true);
      Refresh();
      return 0;
    }
    case WM_MOUSEWHEEL: {
      const int notches = GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA;
      const std::int64_t target = static_cast<std::int64_t>(top_) - 3 * notches;
      const std::int64_t last = static_cast<std::int64_t>(rows_.size()) - VisibleRows();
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
      return FALSE;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(field));
  }
  if (!field) return DefWindowProcW(window, message, w, l);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    delete field;
    return DefWindowProcW(window, message, w, l);
  }
  if (message == WM_NCCREATE) return DefWindowProcW(window, message, w, l);
  return field->Handle(message, w, l);
}

}  // namespace

bool RegisterLongField(HINSTANCE instance) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  if (GetClassInfoExW(instance, LongFieldClass, &type)) return true;
  type.cbSize = sizeof type;
  type.style = CS_DBLCLKS;
  type.lpfnWndProc = Procedure;
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  type.lpszClassName = LongFieldClass;
  return RegisterClassExW(&type) != 0;
}

const std::u16string& LongFieldText(HWND field) {
  static const std::u16string none;
  const auto* state = reinterpret_cast<const TLongField*>(GetWindowLongPtrW(field, GWLP_USERDATA));
  return state ? state->Text() : none;
}

}  // namespace lumetra::win32
