// The long-text field as a window: keys, selection, the clipboard and the
// EDIT messages the main window sends it, under wine. The text must come out
// unit for unit as the keys made it.
#include "win32/long_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::win32 {
namespace {

// Counts the EN_CHANGE notices that reach the parent window. It is global because a window
// procedure has no access to the fixture; SetUp sets it back to zero for each test.
int changes = 0;

// A control's notice arrives as WM_COMMAND with its code in the high word of wParam, so the field
// needs a real parent for its edits to be counted.
LRESULT CALLBACK ParentProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_COMMAND && HIWORD(w) == EN_CHANGE) ++changes;
  return DefWindowProcW(window, message, w, l);
}

class LongField : public testing::Test {
 protected:
  void SetUp() override {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    ASSERT_TRUE(RegisterLongField(instance));
    WNDCLASSW type{};
    type.lpfnWndProc = ParentProcedure;
    type.hInstance = instance;
    type.lpszClassName = L"LongFieldTestParent";
    // The result goes unchecked: the class outlives the test that registered it, so a later test
    // in the same process fails here yet still creates its window from the earlier registration.
    RegisterClassW(&type);
    parent_ = CreateWindowExW(0, type.lpszClassName, L"test", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, instance,
                              nullptr);
    field_ = CreateWindowExW(0, LongFieldClass, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL, 0, 0,
                             300, 200, parent_, reinterpret_cast<HMENU>(7), instance, nullptr);
    ASSERT_NE(field_, nullptr);
    SetFocus(field_);
    // Reset last, so that notices from an earlier test or from creating the field are not counted.
    changes = 0;
  }
  void TearDown() override {
    // The key state belongs to the thread, not to the window, so keys left down would carry over
    // into the next test.
    Hold({});
    DestroyWindow(parent_);
  }

  // The keys held down while the next keys are sent.
  static void Hold(std::vector<int> keys) {
    // SetKeyboardState replaces the whole table, so a key not listed is released and Hold({})
    // releases all of them. The high bit, 0x80, marks a key as down.
    BYTE state[256]{};
    for (int key : keys) state[key] = 0x80;
    SetKeyboardState(state);
  }
  // Sent straight to the window procedure, past TranslateMessage, so a key makes no WM_CHAR of its
  // own; characters have to go through Type.
  void Key(int key) { SendMessageW(field_, WM_KEYDOWN, key, 1); }
  // One WM_CHAR per UTF-16 unit, so a surrogate pair would arrive as two messages.
  void Type(std::u16string_view text) {
    for (char16_t c : text) SendMessageW(field_, WM_CHAR, c, 1);
  }
  // The text is passed as a null-terminated string, so it must hold no U+0000. Equal ends in
  // EM_SETSEL place the caret without selecting.
  void Set(std::u16string_view text, DWORD caret) {
    const std::wstring wide(text.begin(), text.end());
    SetWindowTextW(field_, wide.c_str());
    SendMessageW(field_, EM_SETSEL, caret, caret);
  }
  std::u16string Text() const { return LongFieldText(field_); }
  // The ends are taken through pointers because EM_GETSEL's return value has only 16 bits for
  // each.
  std::pair<DWORD, DWORD> Selection() const {
    DWORD from = 0, to = 0;
    SendMessageW(field_, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
  }

  HWND parent_ = nullptr, field_ = nullptr;
};

TEST_F(LongField, KeysEditAndMoveOverLineBreaksAndPairsWhole) {
  // Held applies to Keys only; Typed is sent after the keys are released. Caret and Selection
  // count UTF-16 units.
  struct TCase {
    const char* Name;
    std::u16string Start;
    DWORD Caret;
    std::vector<int> Held;
    std::vector<int> Keys;
    std::u16string Typed;
    std::u16string Text;
    std::pair<DWORD, DWORD> Selection;
  };
  // In "Down keeps the column" the first line takes 3 + 2 units with its CR LF, so column 2 of the
  // second line is offset 5 + 2 = 7.
  const TCase cases[] = {
      {"Backspace after CR LF takes both", u"ab\r\ncd", 4, {}, {VK_BACK}, u"", u"abcd", {2, 2}},
      {"Delete before CR LF takes both", u"ab\r\ncd", 2, {}, {VK_DELETE}, u"", u"abcd", {2, 2}},
      {"Backspace after a pair takes both halves", u"a\U0001F600b", 3, {}, {VK_BACK}, u"", u"ab", {1, 1}},
      {"Left steps over a pair", u"a\U0001F600b", 3, {}, {VK_LEFT}, u"", u"a\U0001F600b", {1, 1}},
      {"Enter types CR LF", u"ab", 1, {}, {}, u"\r", u"a\r\nb", {3, 3}},
      {"typed text replaces the selection", u"abcdef", 1, {VK_SHIFT}, {VK_RIGHT, VK_RIGHT}, u"XY", u"aXYdef", {3, 3}},
      {"Shift+End selects to the line's end", u"abc\r\ndef", 1, {VK_SHIFT}, {VK_END}, u"", u"abc\r\ndef", {1, 3}},
      {"Shift+Ctrl+End selects to the text's end", u"abc\r\ndef", 1, {VK_SHIFT, VK_CONTROL}, {VK_END}, u"", u"abc\r\ndef", {1, 8}},
      {"Down keeps the column", u"abc\r\nabc", 2, {}, {VK_DOWN}, u"", u"abc\r\nabc", {7, 7}},
      {"Ctrl+Left goes to the word's start", u"one two", 6, {VK_CONTROL}, {VK_LEFT}, u"", u"one two", {4, 4}},
      {"typing goes in at the caret", u"ab", 1, {}, {}, u"xyz", u"axyzb", {4, 4}},
      {"Ctrl+characters type nothing", u"ab", 2, {}, {}, u"\x03\x16\x1a", u"ab", {2, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Hold({});
    Set(c.Start, c.Caret);
    // Held only after the text and caret are set, and released before typing, so the modifiers
    // affect nothing but the keys under test.
    Hold(c.Held);
    for (int key : c.Keys) Key(key);
    Hold({});
    Type(c.Typed);
    EXPECT_EQ(Text(), c.Text);
    EXPECT_EQ(Selection(), c.Selection);
  }
  // And the undo of that typing, in one step.
  Set(u"ab", 2);
  Type(u"xyz");
  Hold({VK_CONTROL});
  // Letter keys have their capital's character code as virtual key. A step per character would
  // leave "abxy" here.
  Key('Z');
  EXPECT_EQ(Text(), u"ab");
}

TEST_F(LongField, CutAndPasteKeepEveryUnit) {
  // A lone CR, a lone LF, a pair and a control character: all come back.
  const std::u16string odd = u"a\rb\nc\U0001F600\x01z";
  Set(odd, 0);
  Hold({VK_CONTROL});
  SendMessageW(field_, EM_SETSEL, 0, -1);
  Key('X');
  EXPECT_EQ(Text(), u"");
  // The cut left the field empty, and each paste goes in at the caret the one before left behind,
  // so the copies line up end to end.
  Key('V');
  Key('V');
  EXPECT_EQ(Text(), odd + odd);
  Hold({VK_SHIFT});
  Key(VK_INSERT);
  EXPECT_EQ(Text(), odd + odd + odd);
}

TEST_F(LongField, AnswersTheEditMessagesTheWindowSends) {
  const std::u16string text = u"Встреча\r\n\U0001F600 в 18:00";
  Set(text, 0);
  EXPECT_EQ(GetWindowTextLengthW(field_), static_cast<int>(text.size()));
  wchar_t whole[64]{};
  EXPECT_EQ(GetWindowTextW(field_, whole, 64), static_cast<int>(text.size()));
  EXPECT_EQ(std::u16string(whole, whole + text.size()), text);
  wchar_t part[5]{};
  // Five places hold four units and the terminating null, which the returned length leaves out.
  EXPECT_EQ(GetWindowTextW(field_, part, 5), 4) << "a short buffer takes what fits, ended";
  SendMessageW(field_, EM_SETSEL, 0, -1);
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{0, static_cast<DWORD>(text.size())}));
  SendMessageW(field_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"new"));
  EXPECT_EQ(Text(), u"new");
  // Compared with a count taken here, since the edits above may already have reported changes.
  const int before = changes;
  Type(u"!");
  EXPECT_EQ(changes, before + 1) << "each edit reports EN_CHANGE to the window";
}

// The window asks for the field's one step of undo and plays it into the
// field it makes when the wrapping is switched.
TEST_F(LongField, UndoesThroughTheEditMessages) {
  Set(u"abc", 0);
  EXPECT_FALSE(SendMessageW(field_, EM_CANUNDO, 0, 0)) << "a text set whole leaves nothing to undo";
  // Selects just the "b", so the replacement turns "abc" into "aXYc".
  SendMessageW(field_, EM_SETSEL, 1, 2);
  SendMessageW(field_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"XY"));
  ASSERT_EQ(Text(), u"aXYc");
  EXPECT_TRUE(SendMessageW(field_, EM_CANUNDO, 0, 0));
  SendMessageW(field_, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(), u"abc");
  SendMessageW(field_, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(), u"aXYc") << "an undo is itself the next step, as in EDIT";
}

}  // namespace
}  // namespace lumetra::win32
