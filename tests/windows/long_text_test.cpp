// The long-text field's text and rows: every edit keeps the text exact, and
// the rows an edit lays out again in part are those a layout of the whole
// text gives.
#include "win32/long_text.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <string>

namespace lumetra::win32 {
namespace {

// Widths unlike each other, so that a row measured from the wrong place shows.
int Measure(void*, char16_t unit) { return unit == u' ' ? 3 : 4 + unit % 5; }

// The rows as text for a failure's message: "/" ends a wrapped row, "|" a line.
std::string Shown(const std::vector<TRow>& rows, const std::u16string& content) {
  std::string shown;
  for (const TRow& row : rows) {
    for (std::size_t i = row.Start; i < row.End; ++i) shown += content[i] < 0x80 ? static_cast<char>(content[i]) : '~';
    shown += row.Wrapped ? "/" : "|";
  }
  return shown;
}

// The rows of a text laid out from nothing, as the field does on opening it.
std::vector<TRow> FreshRows(const std::u16string& content, bool wrapped, int width) {
  TLongText fresh(&Measure, nullptr);
  fresh.SetWrapping(wrapped, width);
  fresh.SetText(content);
  return fresh.Rows();
}

int SlowX(TLongText& text, std::size_t row, std::size_t offset) {
  int x = 0;
  for (std::size_t i = text.Rows()[row].Start; i < offset; ++i) x += text.Width(text.Text()[i]);
  return x;
}

TEST(LongText, EditsLayOutTheRowsAWholeLayoutGives) {
  // Spaces, each line break, a surrogate pair and a tab, at random.
  const std::u16string pieces[] = {u"12345", u"67", u" ", u"\r\n", u"\r", u"\n", u"\U0001F600", u"\t", u"абв где "};
  for (const bool wrapped : {false, true}) {
    SCOPED_TRACE(wrapped ? "wrapped" : "one row a line");
    std::mt19937 random(wrapped ? 7 : 11);
    TLongText text(&Measure, nullptr);
    text.SetWrapping(wrapped, 60);
    std::u16string model;
    for (int step = 0; step < 3000; ++step) {
      const std::size_t from = model.empty() ? 0 : random() % (model.size() + 1);
      const std::size_t to = std::min(model.size(), from + (random() % 4 == 0 ? random() % 12 : 0));
      std::u16string insert;
      for (int n = static_cast<int>(random() % 3); n > 0; --n) insert += pieces[random() % std::size(pieces)];
      text.Replace(from, to, insert, random() % 2 == 0);
      model.replace(from, to - from, insert);
      ASSERT_EQ(text.Text(), model) << "step " << step;
      const std::vector<TRow> fresh = FreshRows(model, wrapped, 60);
      ASSERT_EQ(text.Rows(), fresh) << "step " << step << ": rows " << Shown(text.Rows(), model) << " where a whole layout gives "
                                    << Shown(fresh, model);
    }
  }
}

TEST(LongText, PlacesInALineOfMillionsOfUnitsComeFromItsMarks) {
  TLongText text(&Measure, nullptr);
  std::u16string digits;
  for (int i = 0; i < 3 * static_cast<int>(TLongText::MarkStep) + 77; ++i) digits += static_cast<char16_t>(u'1' + i % 9);
  text.SetText(digits);
  ASSERT_EQ(text.Rows().size(), 1u);
  // Typed into the middle and at the end, then some taken out: the marks move along.
  text.Replace(100, 100, u"5");
  text.Replace(text.Text().size(), text.Text().size(), u"77");
  text.Replace(2 * TLongText::MarkStep - 3, 2 * TLongText::MarkStep + 9, u"");
  for (const std::size_t offset : {std::size_t{0}, std::size_t{100}, TLongText::MarkStep, TLongText::MarkStep + 1,
                                   2 * TLongText::MarkStep, text.Text().size() - 1, text.Text().size()}) {
    SCOPED_TRACE(offset);
    const int x = SlowX(text, 0, offset);
    EXPECT_EQ(text.XOf(0, offset), x);
    EXPECT_EQ(text.OffsetAt(0, x), offset);
    EXPECT_EQ(text.FirstPast(0, x).first, offset);
  }
  EXPECT_EQ(text.Rows()[0].Width, SlowX(text, 0, text.Text().size()));
  EXPECT_EQ(text.Widest(), text.Rows()[0].Width);
}

TEST(LongText, UndoTakesBackOneStepAndTypingIsOneStep) {
  struct TCase {
    const char* Name;
    void (*Edit)(TLongText&);
    std::u16string AfterUndo;
  };
  const TCase cases[] = {
      {"typing in a row", [](TLongText& t) { for (const char16_t* c : {u"x", u"y", u"z"}) t.Replace(t.Text().size(), t.Text().size(), c, true); },
       u"start"},
      {"a deletion", [](TLongText& t) { t.Replace(1, 4, u""); }, u"start"},
      {"a paste over a selection", [](TLongText& t) { t.Replace(0, 5, u"a\r\nb"); }, u"start"},
      {"typing after a paste", [](TLongText& t) { t.Replace(5, 5, u"++"); t.Replace(7, 7, u"x", true); }, u"start++"},
      {"an undo, undone", [](TLongText& t) { t.Replace(0, 0, u">"); t.Undo(); }, u">start"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLongText text(&Measure, nullptr);
    text.SetText(u"start");
    c.Edit(text);
    ASSERT_TRUE(text.Undo());
    EXPECT_EQ(text.Text(), c.AfterUndo);
    EXPECT_EQ(text.Rows(), FreshRows(text.Text(), false, 1));
  }
  TLongText text(&Measure, nullptr);
  text.SetText(u"opened");
  EXPECT_FALSE(text.Undo()) << "an opened text has no step to take back";
}

// Measures as Measure does, and runs out of memory on a unit not measured before once told to.
int Failing(void* fail, char16_t unit) {
  if (*static_cast<bool*>(fail)) throw std::bad_alloc();
  return Measure(nullptr, unit);
}

TEST(LongText, RunningOutOfMemoryChangesNothing) {
  for (const bool wrapped : {false, true}) {
    SCOPED_TRACE(wrapped ? "wrapped" : "one row a line");
    bool fail = false;
    TLongText text(&Failing, &fail);
    text.SetWrapping(wrapped, 30);
    text.SetText(u"abc def ghi\r\njkl");
    text.Replace(3, 3, u"x", true);
    const std::u16string before = text.Text();
    const std::vector<TRow> rows = text.Rows();
    fail = true;
    EXPECT_THROW(text.Replace(2, 5, u"Ж"), std::bad_alloc);
    EXPECT_THROW(text.Replace(0, 0, u"Ж\r\n"), std::bad_alloc);
    EXPECT_THROW(text.SetText(u"Жзи"), std::bad_alloc);
    EXPECT_EQ(text.Text(), before);
    EXPECT_EQ(text.Rows(), rows);
    fail = false;
    ASSERT_TRUE(text.Undo()) << "the last step that happened is still there to take back";
    EXPECT_EQ(text.Text(), u"abc def ghi\r\njkl");
  }
}

TEST(LongText, ACarriageReturnAndALineFeedTypedApartMakeOneLineBreak) {
  TLongText text(&Measure, nullptr);
  text.SetText(u"ab");
  text.Replace(1, 1, u"\n");
  text.Replace(1, 1, u"\r");
  EXPECT_EQ(text.Rows().size(), 2u);
  EXPECT_EQ(text.PreviousOffset(3), 1u) << "the caret steps over CR LF whole";
  text.Replace(2, 2, u"x");  // between them: two line breaks again
  EXPECT_EQ(text.Rows().size(), 3u);
  EXPECT_EQ(text.Text(), u"a\rx\nb");
}

}  // namespace
}  // namespace lumetra::win32
