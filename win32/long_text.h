// The text of the long-text field and how it falls into rows, without the
// window: standard C++ alone, so its layout is tested on its own.
//
// The text is held exactly as given, every UTF-16 unit. CR LF, a lone CR and
// a lone LF each end a line. A line is one row, or, when wrapping, as many
// rows as the width needs: a row ends after its last space, or at the unit
// that would not fit when it has none. An edit lays out again only from the
// first row whose layout looked at its place until a row starts where an old row started after it; an
// edit in one line that neither makes nor takes a line break, without
// wrapping, lays out nothing and moves the rows after it. On a row of
// millions of units, places are found from marks every MarkStep units.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetra::win32 {

struct TRow {
  std::size_t Start = 0, End = 0;  // End: before the line break, or where the row was wrapped
  int Width = 0;                   // in pixels
  bool Wrapped = false;            // the line goes on in the next row
  // The last unit its layout looked at: an edit there may change the row.
  // In a wrapped row the unit that did not fit, which may lie past the next
  // row's start; otherwise End.
  std::size_t Reach = 0;
  friend bool operator==(const TRow&, const TRow&) = default;
};

class TLongText {
 public:
  // Measures one unit in pixels, once: the field asks its font.
  using TMeasure = int (*)(void* context, char16_t unit);
  static constexpr std::size_t MarkStep = 2048;

  TLongText(TMeasure measure, void* context);
  ~TLongText();
  TLongText(const TLongText&) = delete;
  TLongText& operator=(const TLongText&) = delete;

  const std::u16string& Text() const { return text_; }
  const std::vector<TRow>& Rows() const { return rows_; }
  int Widest() const { return widest_; }  // the widest row, for scrolling sideways

  // Wrapping at `width` pixels, or none; the rows are laid out again.
  void SetWrapping(bool wrapped, int width);
  // Another font: every unit is measured again and the rows laid out again.
  void ForgetWidths();
  void SetText(std::u16string_view text);
  // Replaces [from, to) with `insert`. Typing joins the typing just before it
  // in one undo step. Out of memory it throws std::bad_alloc and changes nothing;
  // so does SetText.
  void Replace(std::size_t from, std::size_t to, std::u16string_view insert, bool typing = false);
  // Takes back the last step (and an undo is itself the next step, as in
  // EDIT): where the restored text lies now, or nothing when there is no step.
  std::optional<std::pair<std::size_t, std::size_t>> Undo();
  bool CanUndo() const { return undo_.Valid; }

  std::size_t RowOf(std::size_t offset) const;  // the row an offset is drawn in
  int XOf(std::size_t row, std::size_t offset);
  std::size_t OffsetAt(std::size_t row, int x);  // the offset nearest to x
  // The first unit of a row that reaches past x, with its own x.
  std::pair<std::size_t, int> FirstPast(std::size_t row, int x);

  // Steps over CR LF and surrogate pairs whole.
  std::size_t PreviousOffset(std::size_t at) const;
  std::size_t NextOffset(std::size_t at) const;
  std::size_t PreviousWord(std::size_t at) const;
  std::size_t NextWord(std::size_t at) const;
  bool IsSpace(std::size_t at) const;

  int Width(char16_t unit) {
    int& w = widths_[unit];
    if (w < 0) w = MeasureUnit(unit);
    return w;
  }

 private:
  enum class TRowEnd { Wrap, Break, TextEnd };
  struct TMarks {
    std::size_t RowStart = std::u16string::npos;
    std::vector<std::pair<std::size_t, int>> At;  // offset, x; the first is the row's start
  };
  struct TUndo {
    std::size_t From = 0, Inserted = 0;
    std::u16string Removed;
    bool Valid = false;
    bool Typing = false;
  };

  int MeasureUnit(char16_t unit);
  TRowEnd LayoutRow(std::size_t pos, TRow& row, std::size_t& next);
  template <typename Resync>
  void LayoutFrom(std::size_t pos, std::vector<TRow>& out, Resync&& resync);
  void LayoutAll();
  void MeasureWidest();
  bool ReplaceInLine(std::size_t from, std::size_t to, std::u16string_view insert);
  void ReplaceRows(std::size_t from, std::size_t to, std::size_t inserted);
  void RecordUndo(std::size_t from, std::size_t to, std::size_t inserted, std::u16string removed, bool typing);
  const TMarks* MarksOf(const TRow& row);
  int WidthOf(std::size_t from, std::size_t to);

  TMeasure measure_;
  void* context_;
  std::array<int, 65536> widths_;
  bool wrapped_ = false;
  int width_ = 1;
  std::u16string text_;
  std::vector<TRow> rows_{TRow{}};
  int widest_ = 0;
  TMarks marks_;
  TUndo undo_;
};

}  // namespace lumetra::win32
