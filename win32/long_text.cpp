#include "win32/long_text.h"

#include <algorithm>

#include "core/system.h"

namespace lumetra::win32 {
namespace {

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

void Wipe(std::u16string& s) {
  sys::WipeMemory(s.data(), s.size() * sizeof(char16_t));
  s.clear();
}

void Move(std::size_t& at, std::int64_t by) { at = static_cast<std::size_t>(static_cast<std::int64_t>(at) + by); }

}  // namespace

TLongText::TLongText(TMeasure measure, void* context) : measure_(measure), context_(context) { widths_.fill(-1); }

TLongText::~TLongText() {
  Wipe(text_);
  Wipe(undo_.Removed);
}

int TLongText::MeasureUnit(char16_t unit) {
  if (IsLow(unit)) return 0;             // a pair is as wide as its first half says
  if (IsHigh(unit)) return Width(u'\uFFFD');  // drawn as one sign
  if (unit == u'\t') return 8 * Width(u' ');
  return std::max(0, measure_(context_, unit));
}

void TLongText::SetWrapping(bool wrapped, int width) {
  width = std::max(1, width);
  if (wrapped == wrapped_ && (!wrapped || width == width_)) return;
  wrapped_ = wrapped;
  width_ = width;
  LayoutAll();
}

void TLongText::ForgetWidths() {
  widths_.fill(-1);
  LayoutAll();
}

// Lays out the row that starts at `pos`; `next` is where the following row starts.
TLongText::TRowEnd TLongText::LayoutRow(std::size_t pos, TRow& row, std::size_t& next) {
  const std::size_t n = text_.size();
  const char16_t* s = text_.data();
  int x = 0;
  std::size_t space = std::u16string::npos;
  int widthAtSpace = 0;
  for (std::size_t i = pos; i < n; ++i) {
    const char16_t c = s[i];
    if (IsBreak(c)) {
      row = {pos, i, x, false, i};
      next = i + (c == u'\r' && i + 1 < n && s[i + 1] == u'\n' ? 2 : 1);
      return TRowEnd::Break;
    }
    const int w = Width(c);
    if (wrapped_ && x + w > width_ && i > pos) {
      std::size_t cut = i;
      if (space != std::u16string::npos) {
        cut = space + 1;
        x = widthAtSpace;
      } else if (IsLow(c) && i - 1 > pos) {
        --cut;  // a pair stays whole
        x -= Width(s[cut]);
      }
      row = {pos, cut, x, true, i};
      next = cut;
      return TRowEnd::Wrap;
    }
    x += w;
    if (c == u' ') {
      space = i;
      widthAtSpace = x;
    }
  }
  row = {pos, n, x, false, n};
  next = n;
  return TRowEnd::TextEnd;
}

// Lays out rows from `pos` to the end of the text, or until `resync` says
// that the old rows go on unchanged from the next row's start.
template <typename Resync>
void TLongText::LayoutFrom(std::size_t pos, std::vector<TRow>& out, Resync&& resync) {
  for (;;) {
    TRow row;
    std::size_t next = 0;
    const TRowEnd end = LayoutRow(pos, row, next);
    out.push_back(row);
    if (end == TRowEnd::TextEnd) return;
    if (end == TRowEnd::Break && next == text_.size()) {
      out.push_back({next, next, 0, false, next});  // the empty line after a final line break
      return;
    }
    pos = next;
    if (resync(pos)) return;
  }
}

void TLongText::LayoutAll() {
  std::vector<TRow> rows;  // out of memory, the old rows stay
  LayoutFrom(0, rows, [](std::size_t) { return false; });
  rows_.swap(rows);
  marks_.RowStart = std::u16string::npos;
  MeasureWidest();
}

void TLongText::MeasureWidest() {
  widest_ = 0;
  for (const TRow& row : rows_) widest_ = std::max(widest_, row.Width);
}

std::size_t TLongText::RowOf(std::size_t offset) const {
  const auto after = std::upper_bound(rows_.begin(), rows_.end(), offset,
                                      [](std::size_t at, const TRow& row) { return at < row.Start; });
  return after == rows_.begin() ? 0 : static_cast<std::size_t>(after - rows_.begin() - 1);
}

// Out of memory, the text and its rows stay as they were.
void TLongText::SetText(std::u16string_view text) {
  std::u16string other(text);
  text_.swap(other);
  std::vector<TRow> rows;
  try {
    LayoutFrom(0, rows, [](std::size_t) { return false; });
  } catch (...) {
    text_.swap(other);
    Wipe(other);
    throw;
  }
  Wipe(other);
  rows_.swap(rows);
  marks_.RowStart = std::u16string::npos;
  MeasureWidest();
  Wipe(undo_.Removed);
  undo_.Valid = false;
}

void TLongText::Replace(std::size_t from, std::size_t to, std::u16string_view insert, bool typing) {
  from = std::min(from, text_.size());
  to = std::clamp(to, from, text_.size());
  if (from == to && insert.empty()) return;
  // Out of memory, nothing changes: what may fail comes before the text
  // changes, or the text is changed back.
  std::u16string removed(text_, from, to - from);
  if (!wrapped_ && ReplaceInLine(from, to, insert)) {
    RecordUndo(from, to, insert.size(), std::move(removed), typing);
    return;
  }
  text_.replace(from, to - from, insert.data(), insert.size());
  try {
    ReplaceRows(from, to, insert.size());
  } catch (...) {
    // Back to its old length, which its capacity still holds: this allocates nothing.
    text_.replace(from, insert.size(), removed);
    Wipe(removed);
    throw;
  }
  marks_.RowStart = std::u16string::npos;
  MeasureWidest();
  RecordUndo(from, to, insert.size(), std::move(removed), typing);
}

void TLongText::ReplaceRows(std::size_t from, std::size_t to, std::size_t inserted) {
  // From the first row whose layout looked at the edit's place: a wrapped row
  // before it may take a word back, and a CR before it may join an LF.
  std::size_t first = RowOf(from > 0 && text_[from - 1] == u'\r' ? from - 1 : from);
  while (first > 0 && rows_[first - 1].Wrapped && rows_[first - 1].Reach >= from) --first;
  const std::int64_t delta = static_cast<std::int64_t>(inserted) - static_cast<std::int64_t>(to - from);
  const std::size_t changedEnd = from + inserted;
  std::vector<TRow> fresh;
  std::size_t keep = rows_.size();  // the first old row kept, moved by delta
  LayoutFrom(rows_[first].Start, fresh, [&](std::size_t pos) {
    if (pos < changedEnd) return false;
    const auto old = static_cast<std::size_t>(static_cast<std::int64_t>(pos) - delta);
    if (old < to) return false;
    const auto at = std::lower_bound(rows_.begin() + static_cast<std::ptrdiff_t>(first) + 1, rows_.end(), old,
                                     [](const TRow& row, std::size_t start) { return row.Start < start; });
    if (at == rows_.end() || at->Start != old) return false;
    keep = static_cast<std::size_t>(at - rows_.begin());
    return true;
  });
  // In place, since a fresh vector of a hundred thousand rows a key costs
  // more than the layout: the old rows from `first` to `keep` give way to the
  // fresh ones, and those after them move by delta.
  const std::size_t moved = first + fresh.size();
  if (fresh.size() <= keep - first) {
    std::copy(fresh.begin(), fresh.end(), rows_.begin() + static_cast<std::ptrdiff_t>(first));
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(moved), rows_.begin() + static_cast<std::ptrdiff_t>(keep));
  } else {
    // The insertion first: should it run out of memory, the rows are untouched.
    const auto split = fresh.begin() + static_cast<std::ptrdiff_t>(keep - first);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(keep), split, fresh.end());
    std::copy(fresh.begin(), split, rows_.begin() + static_cast<std::ptrdiff_t>(first));
  }
  if (delta != 0)
    for (std::size_t i = moved; i < rows_.size(); ++i) {
      Move(rows_[i].Start, delta);
      Move(rows_[i].End, delta);
      Move(rows_[i].Reach, delta);
    }
}

bool TLongText::ReplaceInLine(std::size_t from, std::size_t to, std::u16string_view insert) {
  const auto breaks = [](std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; };
  if (breaks(insert) || breaks(std::u16string_view(text_).substr(from, to - from))) return false;
  // An edit beside a line break could join a CR to an LF, or part them.
  if ((from > 0 && text_[from - 1] == u'\r') || (to < text_.size() && text_[to] == u'\n')) return false;
  const std::size_t r = RowOf(from);
  TRow& row = rows_[r];
  int widthDelta = -WidthOf(from, to);
  for (const char16_t unit : insert) widthDelta += Width(unit);  // measured before the text changes
  text_.replace(from, to - from, insert.data(), insert.size());
  const std::int64_t delta = static_cast<std::int64_t>(insert.size()) - static_cast<std::int64_t>(to - from);
  Move(row.End, delta);
  Move(row.Reach, delta);
  row.Width += widthDelta;
  for (std::size_t i = r + 1; i < rows_.size(); ++i) {
    Move(rows_[i].Start, delta);
    Move(rows_[i].End, delta);
    Move(rows_[i].Reach, delta);
  }
  // The row's marks after the edit move with it and those inside it go; a
  // long insertion would leave a gap too wide to scan, and they are made again.
  if (marks_.RowStart == row.Start && insert.size() <= MarkStep) {
    auto& at = marks_.At;
    at.erase(std::remove_if(at.begin() + 1, at.end(), [&](const auto& mark) { return mark.first > from && mark.first <= to; }),
             at.end());
    for (auto& mark : at)
      if (mark.first > from) {
        Move(mark.first, delta);
        mark.second += widthDelta;
      }
  } else if (marks_.RowStart == row.Start) {
    marks_.RowStart = std::u16string::npos;
  } else if (marks_.RowStart != std::u16string::npos && marks_.RowStart > from) {
    Move(marks_.RowStart, delta);
    for (auto& mark : marks_.At) Move(mark.first, delta);
  }
  if (widthDelta >= 0)
    widest_ = std::max(widest_, row.Width);
  else
    MeasureWidest();
  return true;
}

// One step of undo, as EDIT keeps it: typing in a row is one step.
void TLongText::RecordUndo(std::size_t from, std::size_t to, std::size_t inserted, std::u16string removed, bool typing) {
  if (typing && to == from && undo_.Valid && undo_.Typing && undo_.From + undo_.Inserted == from) {
    undo_.Inserted += inserted;
    return;
  }
  Wipe(undo_.Removed);
  undo_.Removed = std::move(removed);
  undo_.From = from;
  undo_.Inserted = inserted;
  undo_.Valid = true;
  undo_.Typing = typing;
}

std::optional<std::pair<std::size_t, std::size_t>> TLongText::Undo() {
  if (!undo_.Valid) return std::nullopt;
  std::u16string removed = std::move(undo_.Removed);
  undo_.Removed.clear();
  const std::size_t from = undo_.From, inserted = undo_.Inserted;
  try {
    Replace(from, from + inserted, removed);
  } catch (...) {
    undo_.Removed = std::move(removed);
    throw;
  }
  const std::pair<std::size_t, std::size_t> restored{from, from + removed.size()};
  Wipe(removed);
  return restored;
}

const TLongText::TMarks* TLongText::MarksOf(const TRow& row) {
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

int TLongText::WidthOf(std::size_t from, std::size_t to) {
  int w = 0;
  for (std::size_t i = from; i < to; ++i) w += Width(text_[i]);
  return w;
}

int TLongText::XOf(std::size_t r, std::size_t offset) {
  const TRow& row = rows_[r];
  const std::size_t end = std::clamp(offset, row.Start, row.End);
  std::size_t i = row.Start;
  int x = 0;
  if (const TMarks* marks = MarksOf(row)) {
    const auto after = std::upper_bound(marks->At.begin(), marks->At.end(), end,
                                        [](std::size_t at, const auto& mark) { return at < mark.first; });
    std::tie(i, x) = *(after - 1);  // the first mark is the row's start
  }
  for (; i < end; ++i) x += Width(text_[i]);
  return x;
}

std::pair<std::size_t, int> TLongText::FirstPast(std::size_t r, int x) {
  const TRow& row = rows_[r];
  std::size_t i = row.Start;
  int at = 0;
  if (const TMarks* marks = MarksOf(row)) {
    const auto after = std::upper_bound(marks->At.begin(), marks->At.end(), x,
                                        [](int want, const auto& mark) { return want < mark.second; });
    std::tie(i, at) = *(after - 1);
  }
  while (i < row.End && at + Width(text_[i]) <= x) at += Width(text_[i++]);
  if (i > row.Start && i < row.End && IsLow(text_[i]) && IsHigh(text_[i - 1])) at -= Width(text_[--i]);  // a pair whole
  return {i, at};
}

std::size_t TLongText::OffsetAt(std::size_t r, int x) {
  const TRow& row = rows_[r];
  auto [i, at] = FirstPast(r, x);
  // Past the middle of the unit under x, the caret goes after it.
  if (i < row.End) {
    const std::size_t next = std::min(NextOffset(i), row.End);
    if (2 * x >= 2 * at + WidthOf(i, next)) i = next;
  }
  return i;
}

std::size_t TLongText::PreviousOffset(std::size_t at) const {
  if (at == 0) return 0;
  at = std::min(at, text_.size());
  if (at >= 2 && text_[at - 1] == u'\n' && text_[at - 2] == u'\r') return at - 2;
  if (at >= 2 && IsLow(text_[at - 1]) && IsHigh(text_[at - 2])) return at - 2;
  return at - 1;
}

std::size_t TLongText::NextOffset(std::size_t at) const {
  if (at >= text_.size()) return text_.size();
  if (at + 1 < text_.size() && text_[at] == u'\r' && text_[at + 1] == u'\n') return at + 2;
  if (at + 1 < text_.size() && IsHigh(text_[at]) && IsLow(text_[at + 1])) return at + 2;
  return at + 1;
}

bool TLongText::IsSpace(std::size_t at) const {
  const char16_t c = text_[at];
  return c == u' ' || c == u'\t' || IsBreak(c);
}

std::size_t TLongText::PreviousWord(std::size_t at) const {
  at = std::min(at, text_.size());
  while (at > 0 && IsSpace(at - 1)) --at;
  while (at > 0 && !IsSpace(at - 1)) --at;
  return at;
}

std::size_t TLongText::NextWord(std::size_t at) const {
  while (at < text_.size() && !IsSpace(at)) ++at;
  while (at < text_.size() && IsSpace(at)) ++at;
  return at;
}

}  // namespace lumetra::win32
