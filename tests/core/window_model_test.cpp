// The window's rules against the window model, with no widget: a small fake
// window records what the model asks of it, and each row of a table is one
// sequence of events with what must come of it.
#include "core/window_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/code_generator.h"
#include "tests/support/fake_crypto.h"

namespace lumetra::core {
namespace {

std::string Narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// A window, a file system and a settings file in memory.
class TFakeWindow : public TWindowView, public TTextFiles, public TSettingsStore {
 public:
  // The fake hands itself to the model as window, file system and settings store at once. As the
  // first data member the model is built before `fields`, `ini` and the rest, so a constructor
  // that called back through these references would reach members not yet alive. That is why a
  // test calls Start separately, once the whole fake exists.
  TWindowModel model{*this, *this, *this};

  // ---- what a test does as the user ----
  void Type(TField field, std::u16string text) {
    // The text is stored before the model is told, so the model finds the new code if it reads the
    // field from CodeEdited.
    fields[Index(field)] = std::move(text);
    // Only an edit of the code is reported, since that is what raises the modified flag. Writing
    // `fields[0]` directly therefore equals typing a text, while writing `fields[1]` directly
    // changes the code without raising the flag.
    if (field == TField::Code) model.CodeEdited();
  }
  // Runs `events` while the next run lets events through (its first progress report).
  void During(std::function<void()> events) { during = std::move(events); }

  // ---- what the model did ----
  std::array<std::u16string, 2> fields;
  // Notices in the order shown. A test that expects a second outcome separately has to clear this
  // list in between.
  std::vector<TNotice> notices;
  std::vector<std::string> log;  // the view calls that matter to a row, in order
  // Lines selected, each with the number of notices shown before it.
  std::vector<std::pair<std::string, std::size_t>> selections;
  std::vector<std::u16string> spans;  // the units each selection covers
  int runs = 0;
  // A depth rather than a flag: each SetBusy(true) adds one and each SetBusy(false) takes one
  // away. A missing or doubled release leaves a value other than 0 at the end of the command,
  // which a bool would hide.
  int busy = 0;
  // Sticky: once a notice has been shown under the busy sign it stays true, whatever comes later.
  // Tests expect false, so the busy sign must be taken down before a box opens.
  bool busyAtNotice = false;
  bool closed = false;
  // Empty means that the model has not called the setter, which is different from having set
  // false. The settings tests rely on this to tell "kept as designed" from "applied".
  std::array<std::optional<bool>, 2> wrapped;
  std::array<std::optional<TFieldLook>, 2> looks;
  std::optional<std::pair<bool, bool>> layoutBoxes;
  std::optional<bool> strongBox;
  // The pairs written, in order and with repeats, while `ini` keeps only the latest value of a
  // key. Writing "0" and then "1" for one key leaves two entries here and one there.
  std::vector<std::pair<std::u16string, std::u16string>> writes;

  // ---- what the user and the system answer ----
  bool ctrl = false;
  // An empty answer stands for a cancelled dialog, and it is the default, so a test that sets
  // nothing cancels.
  std::optional<std::u16string> openAnswer, saveAnswer;
  std::optional<TFontChoice> fontAnswer;
  std::optional<int> colorAnswer;
  // A path that is missing here is an unreadable file for Read and a free name for WriteNew.
  std::map<std::u16string, std::u16string> disk;  // readable files
  bool iniExists = false, iniWritable = true;
  std::map<std::u16string, std::u16string> ini;

  // ---- TWindowView ----
  std::u16string FieldText(TField field) const override { return fields[Index(field)]; }
  // Unlike Type, this does not report an edit back to the model. When the model loads a file or a
  // new code into the code field, it has to raise the modified flag itself, and the rows that open
  // or drop a code check that it does.
  void SetFieldText(TField field, std::u16string_view text) override { fields[Index(field)] = text; }
  // Digits go to the text field and nowhere else. They are ASCII, so each byte widens to one
  // UTF-16 unit.
  void SetDigitText(std::string_view digits) override { fields[0].assign(digits.begin(), digits.end()); }
  void ShowNotice(const TNotice& notice) override {
    busyAtNotice = busyAtNotice || busy > 0;
    notices.push_back(notice);
  }
  void SetBusy(bool on) override { busy += on ? 1 : -1; }
  // The run is executed inside the call, so when Encrypt or Decrypt returns the run is already
  // over and its results can be checked at once. TWorkerWindow overrides this to put the run on a
  // thread.
  void StartRun(TCipherRun& run) override {
    ++runs;
    TRunHooks hooks;
    hooks.Progress = [this](double) {
      if (!during) return;
      // The events are moved out and the member emptied before they are called. LongText gives
      // several progress reports, and the events must happen on the first one alone. The order
      // also matters when they throw: `during` is already empty, so the next command runs without
      // repeating the failure. A moved-from std::function has no specified state, hence the
      // explicit nullptr.
      auto events = std::move(during);
      during = nullptr;
      events();
    };
    run.Execute(hooks);
    // The model finishes a command here, after Execute has returned: this is where a front-end
    // gives control back, on the thread that owns the model's state.
    model.RunEnded();
  }
  void SetFieldShown(TField field, bool shown) override { log.push_back((shown ? "show " : "hide ") + Name(field)); }
  void SelectAll(TField field) override { log.push_back("select " + Name(field)); }
  // The count of notices taken now proves the order: 0 beside the first selection means that the
  // line was selected before any box appeared.
  void SelectLine(TField field, const TTextLine& line) override {
    selections.push_back({Name(field) + " line " + std::to_string(line.Number), notices.size()});
    // The units are cut from the field as it stands at this moment, by the start and length the
    // model passed. A wrong offset shows up as a different string, and a start beyond the end
    // makes substr throw.
    spans.push_back(fields[field == TField::Text ? 0 : 1].substr(line.Start, line.Length));
  }
  void CloseWindow() override { closed = true; }
  // The question is logged before the answer is given, so a cancelled dialog still leaves a trace
  // and a dialog that was refused beforehand leaves none.
  std::optional<std::u16string> AskOpenFile(TField field) override {
    log.push_back("ask open " + Name(field));
    return openAnswer;
  }
  std::optional<std::u16string> AskSaveFile(TField field) override {
    log.push_back("ask save " + Name(field));
    return saveAnswer;
  }
  void ActivateWindow() override { log.push_back("activate"); }
  void LetEventsThrough() override { log.push_back("events"); }
  // Reading the key is logged because its place in a drop is part of the rule: after the window is
  // activated and events are let through, and before the file is read.
  bool CtrlHeld() override {
    log.push_back("ctrl");
    return ctrl;
  }
  void ApplyLook(TField field, const TFieldLook& look) override { looks[Index(field)] = look; }
  // Until a look is applied or a test sets one, this returns a default-constructed look. When the
  // model creates the settings file it takes the values it writes from here.
  TFieldLook CurrentLook(TField field) const override { return looks[Index(field)].value_or(TFieldLook{}); }
  void SetWrapped(TField field, bool on) override { wrapped[Index(field)] = on; }
  void SetLayoutBoxes(bool groups, bool check) override { layoutBoxes = {groups, check}; }
  void SetStrongBox(bool strong) override { strongBox = strong; }
  std::optional<TFontChoice> AskFont(TField) override { return fontAnswer; }
  void SetFont(TField field, const TFontChoice& font) override {
    log.push_back("font " + Name(field) + " " + Narrow(font.Face));
  }
  std::optional<int> AskColor(TField) override { return colorAnswer; }
  void SetBackground(TField field, int color) override {
    log.push_back("background " + Name(field) + " " + std::to_string(color));
  }
  void ShowHelp() override { log.push_back("help"); }
  void OpenAddress(std::u16string_view address) override { log.push_back("open " + Narrow(address)); }

  // ---- TTextFiles ----
  TFileText Read(const std::u16string& path) override {
    // Logged before the lookup, so an unreadable file counts as a read that was tried.
    log.push_back("read " + Narrow(path));
    const auto at = disk.find(path);
    // No text together with a reason is how a failed read is reported. The reason is what the user
    // must see in the error box, so its wording comes back in the test of unreadable files.
    if (at == disk.end()) return {std::nullopt, u"Нет файла " + path};
    return {at->second, {}};
  }
  // The locked name is tested before the existing one, so it fails whatever the disk holds. An
  // existing file is reported and left untouched; the default result at the end stands for a
  // completed save.
  TSaveResult WriteNew(const std::u16string& path, std::u16string_view text) override {
    if (path == u"locked.txt") return {TSaveStatus::Failed, u"Нет доступа"};
    if (disk.contains(path)) return {TSaveStatus::Exists, {}};
    disk[path] = text;
    return {};
  }

  // ---- TSettingsStore ----
  bool Exists() const override { return iniExists; }
  // A missing key gives the fallback of the caller. A present value has to begin with a decimal
  // number, as std::stoi throws otherwise; negative ones such as "-3" pass through unchanged, so
  // limiting the range is left to the model.
  int ReadInteger(std::u16string_view key, int fallback) const override {
    const auto at = ini.find(std::u16string(key));
    if (at == ini.end()) return fallback;
    return std::stoi(Narrow(at->second));
  }
  // A missing string key and an empty one look the same to the model.
  std::u16string ReadString(std::u16string_view key) const override {
    const auto at = ini.find(std::u16string(key));
    return at == ini.end() ? std::u16string() : at->second;
  }
  std::optional<std::u16string> Write(const TSettingValues& values) override {
    // The refusal comes before any value is stored, so a failed write leaves `ini`, `writes` and
    // `iniExists` as they were.
    if (!iniWritable) return u"Нельзя записать файл настроек";
    for (const auto& [key, value] : values) {
      writes.emplace_back(key, value);
      ini[std::u16string(key)] = value;
    }
    // From the first successful write the file exists. The model may ask Exists again on a later
    // click, and the answer decides whether the looks are written along with a box.
    iniExists = true;
    return std::nullopt;
  }

 private:
  static std::size_t Index(TField field) { return field == TField::Text ? 0 : 1; }
  static std::string Name(TField field) { return field == TField::Text ? "text" : "code"; }
  std::function<void()> during;
};

// The field text that `text` encrypted with `code` gives, straight from the engine.
std::u16string DigitsWith(std::u16string_view code, std::u16string_view text) {
  TCodeKey key;
  // A code that gives no key yields a text that is not digits, so the comparison in the calling
  // test fails with a readable value instead of encrypting with an empty key.
  if (BuildCodeKey(code, key) != TDerivation::Derived) return u"no key";
  // False matches the lines box being off. Tests that click that box call EncryptText themselves
  // with true.
  const std::string digits = EncryptText(text, key, false);
  return {digits.begin(), digits.end()};
}

// Keeps the outcomes and drops line numbers, lengths and messages, for tests where the kind of
// notice and its order are enough.
std::vector<TOutcome> Outcomes(const TFakeWindow& w) {
  std::vector<TOutcome> out;
  for (const TNotice& n : w.notices) out.push_back(n.Outcome);
  return out;
}

// Long enough to report progress more than once.
const std::u16string LongText(3 * ChunkUnits + 5, u'ж');

// ---- the key in force and the code's modified flag ------------------------

struct TKeyRow {
  const char* name;
  std::function<void(TFakeWindow&)> events;  // ends with the command whose result is checked
  // An empty string here also means that the text field must still read "text" at the end, as the
  // last command was refused.
  std::u16string keyOf;                      // the code whose key encrypted the text; empty: nothing encrypted
  std::vector<TOutcome> outcomes;
  // The flag after the last command: false once the code's key has been put in force, true while
  // the field holds an edit that has not been derived.
  bool modifiedAfter;
};
// GoogleTest finds PrintTo by argument-dependent lookup when it prints a parameter. Without it a
// failing row would be shown as the raw bytes of the struct; the other row types below have theirs
// for the same reason.
void PrintTo(const TKeyRow& row, std::ostream* os) { *os << row.name; }

class KeyRule : public testing::TestWithParam<TKeyRow> {};

TEST_P(KeyRule, DecidesWhichKeyEncryptsAndKeepsTheFlagTrue) {
  const TKeyRow& row = GetParam();
  TFakeWindow w;
  w.model.Start();
  w.Type(TField::Text, u"text");
  row.events(w);
  // Works because each row has the plain word "text" in the field before its last command. A row
  // that leaves other content there would count as encrypted whatever the command did.
  const bool encrypted = w.fields[0] != u"text";
  if (row.keyOf.empty())
    EXPECT_FALSE(encrypted) << Narrow(w.fields[0]);
  else
    EXPECT_EQ(w.fields[0], DigitsWith(row.keyOf, u"text"));
  EXPECT_EQ(Outcomes(w), row.outcomes);
  EXPECT_EQ(w.model.CodeModified(), row.modifiedAfter);
  EXPECT_FALSE(w.busyAtNotice);
  // Zero means that each busy sign raised during the row was taken down again, also by the
  // commands that were refused, stopped or failed.
  EXPECT_EQ(w.busy, 0);
  EXPECT_FALSE(w.model.Running());
}

// Encrypts, then puts the plain text back for the next command.
void EncryptAndReset(TFakeWindow& w) {
  // The point of this step is its side effect on the model: the typed code's key is now in force
  // and the modified flag is down, which is the starting state of most rows below.
  w.model.Encrypt();
  w.fields[0] = u"text";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeyRule,
    testing::Values(
        TKeyRow{"typed code is derived",
                [](TFakeWindow& w) {
                  w.Type(TField::Code, u"first");
                  w.model.Encrypt();
                },
                u"first",
                {},
                false},
        TKeyRow{"clearing the code keeps its key",
                [](TFakeWindow& w) {
                  w.Type(TField::Code, u"first");
                  EncryptAndReset(w);
                  // Clear empties the field without making the empty code count. The Encrypt that
                  // follows still finds the key of "first" in force and must not answer that there
                  // is no code.
                  w.model.Clear(TField::Code);
                  EXPECT_EQ(w.fields[1], u"");
                  w.model.Encrypt();
                },
                u"first",
                {},
                false},
        TKeyRow{"typing after clearing derives the new code",
                [](TFakeWindow& w) {
                  w.Type(TField::Code, u"first");
                  EncryptAndReset(w);
                  w.model.Clear(TField::Code);
                  w.Type(TField::Code, u"second");
                  w.model.Encrypt();
                },
                u"second",
                {},
                false},
        TKeyRow{"hide and show keep the flag",
                [](TFakeWindow& w) {
                  w.Type(TField::Code, u"first");
                  EncryptAndReset(w);
                  // The edit raises the flag over a key already in force. If hiding, showing or
                  // wrapping the field lowered it, the last command would quietly encrypt with
                  // "first".
                  w.Type(TField::Code, u"second");
                  w.model.Hide(TField::Code);
                  w.model.Show(TField::Code);
                  w.model.SwitchWrap(TField::Code);
                  w.model.Encrypt();
                },
                u"second",
                {},
                false},
        TKeyRow{"deleting the code meets the empty code",
                [](TFakeWindow& w) {
                  w.Type(TField::Code, u"first");
                  EncryptAndReset(w);
                  // Deleting by hand goes through CodeEdited, unlike Clear. The flag is up, so the
                  // model looks at the field, finds it empty and refuses; the flag stays up
                  // because nothing was derived.
                  w.Type(TField::Code, u"");
                  w.model.Encrypt();
                },
                u"",
                {TOutcome::NoCode},
                true},
        TKeyRow{"no code ever typed", [](TFakeWindow& w) { w.model.Encrypt(); }, u"", {TOutcome::NoCode}, false},
        TKeyRow{"a code of spaces and line breaks is no code",
                [](TFakeWindow& w) {
                  // The raised flag makes the model examine the code, and spaces with a line break
                  // are refused just as an empty field is.
                  w.Type(TField::Code, u" \r\n ");
                  w.model.Encrypt();
                },
                u"",
                {TOutcome::NoCode},
                true},
        TKeyRow{"an opened code is derived even when it is the same",
                [](TFakeWindow& w) {
                  w.Type(TField::Code, u"first");
                  EncryptAndReset(w);
                  w.disk[u"code.txt"] = u"first";
                  w.openAnswer = u"code.txt";
                  w.model.Open(TField::Code);
                  // The flag is checked here because the digits cannot show it: the key of the
                  // same code gives the same text whether it was derived again or not.
                  EXPECT_TRUE(w.model.CodeModified());
                  w.model.Encrypt();
                },
                u"first",
                {},
                false},
        TKeyRow{"a stopped run leaves the old key and the flag",
                [](TFakeWindow& w) {
                  w.Type(TField::Code, u"first");
                  EncryptAndReset(w);
                  w.Type(TField::Code, u"second");
                  w.fields[0] = LongText;
                  // Stop is called from the first progress report, while the new key exists at
                  // most within the run. Nothing of that run may reach the model: neither the
                  // digits nor the key of "second".
                  w.During([&w] { w.model.Stop(); });
                  w.model.Encrypt();
                  EXPECT_EQ(w.fields[0], LongText);
                  w.fields[0] = u"text";
                  w.Type(TField::Code, u"first");  // back to the code in force: no new key is needed
                  // Clearing lowers the flag raised by the line before, so the next command takes
                  // the key in force instead of deriving one. If the stopped run had left the key
                  // of "second" there, the digits would differ from those of "first".
                  w.model.Clear(TField::Code);
                  w.model.Encrypt();
                },
                u"first",
                {},
                false},
        TKeyRow{"running out of memory after deriving keeps the flag with the old key",
                [](TFakeWindow& w) {
                  w.Type(TField::Code, u"first");
                  EncryptAndReset(w);
                  w.Type(TField::Code, u"second");
                  w.fields[0] = LongText;
                  // The exception leaves through the progress hook, in the middle of the work. The
                  // model turns it into a notice, keeps the long text in the field and leaves the
                  // flag up.
                  w.During([] { throw std::bad_alloc(); });
                  w.model.Encrypt();
                  EXPECT_EQ(w.fields[0], LongText);
                  EXPECT_TRUE(w.model.CodeModified());
                  w.fields[0] = u"text";
                  w.model.Encrypt();  // the flag still says: derive "second"
                },
                u"second",
                {TOutcome::OutOfMemory},
                false},
        TKeyRow{"a code edited during the run is derived next time",
                [](TFakeWindow& w) {
                  w.Type(TField::Code, u"first");
                  w.fields[0] = LongText;
                  // The run goes on with the code as it was when the command began, so its digits
                  // are those of "first". The edit keeps the flag up past the end of the run;
                  // lowering it there would lose "firstX".
                  w.During([&w] { w.Type(TField::Code, u"firstX"); });
                  w.model.Encrypt();
                  EXPECT_EQ(w.fields[0], DigitsWith(u"first", LongText));
                  EXPECT_TRUE(w.model.CodeModified());
                  w.fields[0] = u"text";
                  w.model.Encrypt();
                },
                u"firstX",
                {},
                false},
        TKeyRow{"a wrong code still puts its key in force",
                [](TFakeWindow& w) {
                  w.Type(TField::Code, u"first");
                  // Eight digits are enough to be tried, and under this code they do not decrypt.
                  // The key was derived all the same, so the flag is down, and after Clear the
                  // text is encrypted with "first".
                  w.fields[0] = u"12345678";
                  w.model.Decrypt();
                  EXPECT_FALSE(w.model.CodeModified());
                  w.fields[0] = u"text";
                  w.model.Clear(TField::Code);
                  w.model.Encrypt();
                },
                u"first",
                {TOutcome::WrongCode},
                false}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in the name of a parameter, while
      // these names are sentences. Two names must not become equal after the replacement. The cast
      // is needed because std::isalnum is undefined for a negative char.
      std::string name;
      for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// ---- refusals and their order ------------------------------------------------

struct TOrderRow {
  const char* name;
  bool encrypt;
  std::function<std::u16string()> field;  // made when the row runs: some are large or slow to make
  std::u16string code;                    // typed; empty: never typed
  // An outcome of None means that the command must stay silent, not that a notice with that
  // outcome is shown.
  TNotice expected;
};
void PrintTo(const TOrderRow& row, std::ostream* os) { *os << row.name; }

class OrderOfChecks : public testing::TestWithParam<TOrderRow> {};

// The row's text in the text field and its code typed, as a person leaves them.
std::u16string FillFields(TFakeWindow& w, const TOrderRow& row) {
  w.model.Start();
  std::u16string field = row.field();
  w.fields[0] = field;
  // A row without a code leaves the field untouched instead of typing an empty string, as typing
  // would raise the modified flag and test another path.
  if (!row.code.empty()) w.Type(TField::Code, row.code);
  return field;
}

TEST_P(OrderOfChecks, FirstFailingCheckIsTheOneShown) {
  const TOrderRow& row = GetParam();
  TFakeWindow w;
  const std::u16string field = FillFields(w, row);
  row.encrypt ? w.model.Encrypt() : w.model.Decrypt();
  if (row.expected.Outcome == TOutcome::None)
    EXPECT_TRUE(w.notices.empty());
  else
    EXPECT_EQ(w.notices, std::vector<TNotice>{row.expected});
  EXPECT_EQ(w.fields[0], field);  // a refused command changes nothing
  EXPECT_FALSE(w.busyAtNotice);
}

std::function<std::u16string()> Field(std::u16string text) {
  // The text is captured by value, so each call of the returned function gives a fresh copy after
  // the argument is gone.
  return [text] { return text; };
}

// A digit text with check letters, as the field shows it: an empty first
// line, then lines of 70 digits in groups, each with its two letters.
std::vector<std::u16string> CheckedLines(std::u16string_view plain = std::u16string(40, u'a')) {
  // The key comes from the fixed code "code", which is why rows that want the decryption to get as
  // far as the digits type just that code.
  TCodeKey key;
  (void)BuildCodeKey(u"code", key);
  // Lines, groups and check letters are all on. With them each line of digits ends in a space and
  // two letters, the last three units that the helpers below cut or shift.
  const std::string digits = LayoutDigitText(EncryptBody(plain, key), {true, true, true});
  std::vector<std::u16string> lines{{}};
  for (char c : digits)
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(static_cast<char16_t>(c));
  return lines;
}

std::u16string Joined(const std::vector<std::u16string>& lines) {
  // Lines are rejoined with LF. Untouched lines still carry their CR and so keep CRLF, while a
  // line that went through Line ends in a bare LF; the number of lines is the same either way. The
  // vector must hold at least one line.
  std::u16string text = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) text += u'\n' + lines[i];
  return text;
}

// Line `number` of the field (from 1) without its CR.
std::u16string& Line(std::vector<std::u16string>& lines, int number) {
  std::u16string& line = lines[static_cast<std::size_t>(number - 1)];
  if (!line.empty() && line.back() == u'\r') line.pop_back();
  return line;
}

std::u16string DamagedCheckedText() {
  auto lines = CheckedLines();
  // The second line of digits (line 3 of the field) gets a wrong digit.
  std::u16string& third = Line(lines, 3);
  // Picks a digit sure to differ from the present one: 1 becomes 2 and anything else becomes 1.
  // The line keeps its shape, so the check letters are what catches it.
  third[0] = third[0] == u'1' ? u'2' : u'1';
  return Joined(lines);
}

std::u16string UnletteredCheckedText() {
  auto lines = CheckedLines();
  // The digits stay right and only the letters go, so the line must be named as unlettered and not
  // just as failed.
  Line(lines, 4).resize(Line(lines, 4).size() - 3);  // " XY"
  return Joined(lines);
}

// Line 3 loses the space before its letters: no longer a line of digits, it is left out.
std::u16string LineLeftOutText() {
  auto lines = CheckedLines();
  std::u16string& third = Line(lines, 3);
  // The third unit from the end is the space, so " XY" becomes "XY" joined to the last digits.
  // Nothing else in the line changes.
  third.erase(third.size() - 3, 1);
  return Joined(lines);
}

TNotice Named(std::vector<int> lines, std::vector<int> unlettered = {}) {
  TNotice notice{TOutcome::CheckFailed, std::move(lines)};
  notice.Unlettered = std::move(unlettered);
  notice.BlankFirstLine = true;
  return notice;
}

TNotice WrongCodeLeavingOut(std::vector<int> lines) {
  // Here the lines are those left out of the decryption, not those whose letters failed; the
  // outcome decides how the list is read.
  TNotice notice{TOutcome::WrongCode, std::move(lines)};
  notice.BlankFirstLine = true;
  return notice;
}

std::vector<TOrderRow> OrderRows() {
  // Many rows break two rules at once, so the outcome shows which check runs first. A missing code
  // is reported after the length, the number of digits and the check letters have passed, and a
  // wrong code comes last, because it takes a key to find out. The default notice in the first row
  // means silence for an empty text.
  return {TOrderRow{"EmptyTextBeforeNoCode", true, Field(u""), u"", {}},
          TOrderRow{"TooLongBeforeNoCode",
                    true,
                    [] { return std::u16string(LongestText + 1, u'a'); },
                    u"",
                    {TOutcome::TextTooLong, {}, LongestText + 1, {}}},
          TOrderRow{"NoCode", true, Field(u"text"), u"", {TOutcome::NoCode}},
          TOrderRow{"NoDigitsBeforeNoCode", false, Field(u"слова 000"), u"", {TOutcome::NoDigitText}},
          TOrderRow{"SevenDigitsBeforeNoCode", false, Field(u"1234567"), u"", {TOutcome::TooFewDigits}},
          TOrderRow{"EightDigitsNeedACode", false, Field(u"12345678"), u"", {TOutcome::NoCode}},
          TOrderRow{"WrongCode", false, Field(u"123456781234567812345678"), u"code", {TOutcome::WrongCode}},
          TOrderRow{"CheckLettersBeforeNoCode", false, DamagedCheckedText, u"", Named({3})},
          TOrderRow{"CheckLettersBeforeTheCode", false, DamagedCheckedText, u"other code", Named({3})},
          TOrderRow{"ALineWithoutLettersIsNamed", false, UnletteredCheckedText, u"code", Named({4}, {4})},
          TOrderRow{"BothKindsInLineOrder", false,
                    [] {
                      auto lines = CheckedLines();
                      Line(lines, 5).resize(Line(lines, 5).size() - 3);
                      std::u16string& third = Line(lines, 3);
                      third[0] = third[0] == u'1' ? u'2' : u'1';
                      return Joined(lines);
                    },
                    u"code", Named({3, 5}, {5})},
          TOrderRow{"ALineLeftOutFollowsTheWrongCode", false, LineLeftOutText, u"code", WrongCodeLeavingOut({3})},
          TOrderRow{"LinesLeftOutFollowTheWrongCode", false,
                    [] {
                      auto lines = CheckedLines();
                      // Both lines lose the space before their letters, so both are left out, and
                      // the list has to carry each of them.
                      for (int number : {3, 4}) Line(lines, number).erase(Line(lines, number).size() - 3, 1);
                      return Joined(lines);
                    },
                    u"code", WrongCodeLeavingOut({3, 4})}};
}

INSTANTIATE_TEST_SUITE_P(Rows, OrderOfChecks, testing::ValuesIn(OrderRows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowModel, ACheckedTextDecryptsFromItsDigitLinesAlone) {
  TFakeWindow w;
  w.model.Start();
  auto lines = CheckedLines(u"Встречаемся в четверг у моста, в семь.");
  // Line has removed the CR first, so the note really stands on the same line as the digits. Were
  // its 1, 2, 4 and 5 taken for digits of the text, the decryption below could not give the
  // sentence back.
  Line(lines, 3) += u" ок, 12:45";  // digits of a note beside the letters
  w.fields[0] = Joined(lines);
  w.Type(TField::Code, u"code");
  w.model.Decrypt();
  EXPECT_TRUE(w.notices.empty());
  EXPECT_EQ(w.fields[0], u"Встречаемся в четверг у моста, в семь.");
}

// The first line named is selected before its message, in a shown field only.
TEST(WindowModel, TheFirstNamedLineIsSelectedWhileTheTextIsShown) {
  for (bool shown : {true, false}) {
    TFakeWindow w;
    w.model.Start();
    auto lines = CheckedLines();
    // Damaged in the order 5, 3 to show that the notice sorts by place in the field.
    for (int number : {5, 3}) Line(lines, number)[0] = Line(lines, number)[0] == u'1' ? u'2' : u'1';
    w.fields[0] = Joined(lines);
    w.Type(TField::Code, u"code");
    // A hidden field cannot show a selection, so none may be asked for. The notice is the same in
    // both passes.
    if (!shown) w.model.Hide(TField::Text);
    w.model.Decrypt();
    EXPECT_EQ(w.notices, std::vector<TNotice>{Named({3, 5})});
    using TSelections = std::vector<std::pair<std::string, std::size_t>>;
    EXPECT_EQ(w.selections, (shown ? TSelections{{"text line 3", 0}} : TSelections{})) << shown;
  }
}

// The line selected is the one the engine named, by its units: a character
// a window might take for a line break, in a note above the digits, moves
// neither the number nor the units selected.
TEST(WindowModel, TheNamedLineIsSelectedByTheEngineSpan) {
  for (char16_t odd : {u'\u2029', u'\uFDD0', u'\uFDD1', u'\u2028'}) {
    TFakeWindow w;
    w.model.Start();
    auto lines = CheckedLines();
    Line(lines, 3)[1] = Line(lines, 3)[1] == u'1' ? u'2' : u'1';
    // Copied after Line has taken the CR off, so the expected span is the line without its break.
    const std::u16string damaged = Line(lines, 3);
    // The note with its CRLF adds exactly one line, which moves the damaged line from 3 to 4. Had
    // the odd character counted as a break too, the number would be 5 and the span would begin
    // elsewhere.
    w.fields[0] = u"заметка" + std::u16string(1, odd) + u"ещё\r\n" + Joined(lines);
    w.Type(TField::Code, u"code");
    w.model.Decrypt();
    ASSERT_EQ(w.notices.size(), 1u);
    EXPECT_EQ(w.notices[0].Lines, std::vector<int>{4}) << int(odd);
    EXPECT_EQ(w.spans, std::vector<std::u16string>{damaged}) << int(odd);
  }
}

TEST(WindowModel, TextOfTheLongestLengthIsEncrypted) {
  TFakeWindow w;
  w.model.Start();
  // The exact limit; the table above covers one unit more, where the length is refused before the
  // code is asked for.
  w.fields[0] = std::u16string(LongestText, u'a');
  w.model.Encrypt();  // no code: the length passes and the code is asked for
  EXPECT_EQ(Outcomes(w), std::vector{TOutcome::NoCode});
}

// What a command does while a run lets events through.
struct TWhileRunningRow {
  const char* name;
  // Called from inside the progress report, so the command under test runs nested in the Encrypt
  // that is still going on.
  std::function<void(TFakeWindow&)> during;
  std::function<void(TFakeWindow&)> check;  // once the run has ended
};
void PrintTo(const TWhileRunningRow& row, std::ostream* os) { *os << row.name; }

class WhileRunning : public testing::TestWithParam<TWhileRunningRow> {};

TEST_P(WhileRunning, NothingReplacesTheCodeOrStartsASecondRun) {
  TFakeWindow w;
  w.model.Start();
  w.fields[0] = LongText;
  w.Type(TField::Code, u"code");
  // Without this check a run that gave no progress report would pass each row without its events
  // having happened.
  bool sawRunning = false;
  w.During([&] {
    sawRunning = w.model.Running();
    GetParam().during(w);
  });
  w.model.Encrypt();
  EXPECT_TRUE(sawRunning);
  EXPECT_EQ(w.runs, 1);
  // The text was taken when the command began, so this holds also for the row that replaces and
  // clears the text field during the run: the result is written over whatever stands there.
  EXPECT_EQ(w.fields[0], DigitsWith(u"code", LongText));
  GetParam().check(w);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WhileRunning,
    testing::Values(TWhileRunningRow{"SecondRunsAreRefusedSilently",
                                     [](TFakeWindow& w) {
                                       // Both calls must return without a notice and without
                                       // reaching StartRun; the count of runs in the test body
                                       // proves the second part.
                                       w.model.Encrypt();
                                       w.model.Decrypt();
                                     },
                                     [](TFakeWindow& w) { EXPECT_TRUE(w.notices.empty()); }},
                    TWhileRunningRow{"ClearingTheCodeIsRefused", [](TFakeWindow& w) { w.model.Clear(TField::Code); },
                                     [](TFakeWindow& w) { EXPECT_EQ(w.fields[1], u"code"); }},
                    TWhileRunningRow{"OpeningACodeIsRefusedBeforeTheDialog",
                                     [](TFakeWindow& w) {
                                       // The dialog would give an answer if it were asked. The
                                       // empty log shows that the refusal comes first, so the user
                                       // does not choose a file in vain.
                                       w.openAnswer = u"other.txt";
                                       w.model.Open(TField::Code);
                                     },
                                     [](TFakeWindow& w) {
                                       EXPECT_TRUE(w.log.empty());
                                       EXPECT_EQ(w.fields[1], u"code");
                                     }},
                    TWhileRunningRow{"DroppingACodeIsRefusedAfterCtrlIsRead",
                                     [](TFakeWindow& w) {
                                       w.disk[u"other.txt"] = u"other";
                                       // Ctrl decides which field a drop is for, so the model
                                       // cannot refuse before it has read the key. The log ends
                                       // there: the file is not read, though it is on the disk.
                                       w.ctrl = true;
                                       w.model.Drop({u"other.txt"});
                                     },
                                     [](TFakeWindow& w) {
                                       EXPECT_EQ(w.log, (std::vector<std::string>{"activate", "events", "ctrl"}));
                                       EXPECT_EQ(w.fields[1], u"code");
                                       EXPECT_FALSE(w.model.CodeModified());
                                     }},
                    TWhileRunningRow{"TheTextFieldStaysOpenToCommands",
                                     [](TFakeWindow& w) {
                                       w.disk[u"other.txt"] = u"other";
                                       // Ctrl is not held, so the drop goes to the text field,
                                       // which stays usable during a run; both changes are visible
                                       // at once.
                                       w.model.Drop({u"other.txt"});
                                       EXPECT_EQ(w.fields[0], u"other");
                                       w.model.Clear(TField::Text);
                                       EXPECT_EQ(w.fields[0], u"");
                                     },
                                     [](TFakeWindow&) {}},
                    TWhileRunningRow{"CloseWaitsForTheRun",
                                     [](TFakeWindow& w) {
                                       // The request is remembered, not carried out: the window
                                       // must outlive the run. It closes when RunEnded is called,
                                       // which the check after the run confirms.
                                       w.model.Close();
                                       EXPECT_FALSE(w.closed);
                                       EXPECT_FALSE(w.model.MayClose());
                                     },
                                     [](TFakeWindow& w) { EXPECT_TRUE(w.closed); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowModel, AFailureOfTheRunReachesTheInterfaceThreadAndChangesNothing) {
  TFakeWindow w;
  w.model.Start();
  w.fields[0] = LongText;
  w.Type(TField::Code, u"code");
  w.During([&w] {
    // Close is asked for first and the run fails after it. The window must stay open, so that the
    // failure can be seen and the text is not lost with it.
    w.model.Close();
    throw std::runtime_error("disk on fire");
  });
  EXPECT_THROW(w.model.Encrypt(), std::runtime_error);
  EXPECT_FALSE(w.model.Running());
  EXPECT_FALSE(w.closed);
  EXPECT_EQ(w.fields[0], LongText);
  EXPECT_TRUE(w.model.CodeModified());
  // No key was in force before this run, and the derived one must not be left behind by a failed
  // run.
  EXPECT_TRUE(w.model.CurrentKey().Empty());
  // The throwing events were used up by the first run, so this one meets no failure. It derives
  // the key again because the flag stayed up.
  w.model.Encrypt();  // the next command runs as usual
  EXPECT_EQ(w.fields[0], DigitsWith(u"code", LongText));
}

TEST(WindowModel, CloseWithoutARunClosesAtOnce) {
  TFakeWindow w;
  w.model.Start();
  w.Type(TField::Text, u"unsaved");
  w.model.Close();
  EXPECT_TRUE(w.closed);
}

TEST(WindowModel, DecryptionRoundTripsAndLayoutBoxesCountAtTheEnd) {
  TFakeWindow w;
  w.model.Start();
  w.fields[0] = LongText;
  w.Type(TField::Code, u"code");
  // The layout boxes are read when the digits are put into the field, so a click in the middle of
  // the run still counts for it. The strong box is different: it is read when the command starts.
  w.During([&w] { w.model.LinesClicked(true); });  // clicked while the run goes on
  w.model.Encrypt();
  TCodeKey key;
  ASSERT_EQ(BuildCodeKey(u"code", key), TDerivation::Derived);
  const std::string lines = EncryptText(LongText, key, true);
  EXPECT_EQ(w.fields[0], std::u16string(lines.begin(), lines.end()));
  w.model.Decrypt();
  EXPECT_EQ(w.fields[0], LongText);
  EXPECT_TRUE(w.notices.empty());
}

// A flag one thread raises and another waits for. A mutex and a condition
// variable rather than std::atomic's wait: the mingw-w64 runtime's atomic wait
// was seen to miss a notify now and then under wine, hanging the test.
class TFlag {
 public:
  // The inner scope releases the mutex before the waiter is woken, so the waiter does not wake
  // only to block on it. The flag is not lowered again; raising it twice does no harm.
  void Raise() {
    {
      std::lock_guard lock(mutex_);
      raised_ = true;
    }
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers both a raise that came before the wait, which then returns at once, and
    // a wake-up without a raise.
    changed_.wait(lock, [this] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

// A front-end that runs the cipher on a worker thread: the model's state is
// touched on the test's thread only, the run reports its progress and stops
// when asked from there.
class TWorkerWindow : public TFakeWindow {
 public:
  void StartRun(TCipherRun& run) override {
    ++runs;
    // Returns while the run goes on, so the model must keep `run` alive until Finish has joined
    // the thread. Encrypt therefore comes back with the command still running, which is what the
    // test needs.
    worker = std::thread([this, &run] {
      TRunHooks hooks;
      hooks.Progress = [this](double share) {
        // Written on the worker and read by the test only after the join in Finish, so the vector
        // needs no lock.
        shares.push_back(share);
        // The second report is held, not the first, so the run is surely under way and has work
        // left when the test acts. The worker then stands still until `release` is raised, which
        // makes the order of events the same each time.
        if (shares.size() == 2) {
          reachedSecond.Raise();
          // Waits for the interface thread to act, as a user would, mid-run.
          release.Wait();
        }
      };
      run.Execute(hooks);
      reachedSecond.Raise();  // a run shorter than expected must not leave the test waiting
    });
  }
  void Finish() {
    // Joining first ends the use of `run` and `shares` by the worker; then the model finishes the
    // command on the test's thread, as its state is touched there.
    worker.join();
    model.RunEnded();
  }
  // Must be joined before the window is destroyed, as the destructor of a joinable std::thread
  // ends the process. A test should not return early between Encrypt and Finish, hence EXPECT and
  // not ASSERT in that stretch.
  std::thread worker;
  std::vector<double> shares;
  TFlag reachedSecond, release;
};

struct TWorkerRow {
  const char* name;
  bool stop;
};
void PrintTo(const TWorkerRow& row, std::ostream* os) { *os << row.name; }

class WorkerThread : public testing::TestWithParam<TWorkerRow> {};

TEST_P(WorkerThread, RunsBesideTheInterface) {
  TWorkerWindow w;
  w.model.Start();
  w.fields[0] = LongText;
  w.Type(TField::Code, u"code");
  w.model.Encrypt();
  // After this the worker waits inside its second report, so the calls below surely meet a running
  // command.
  w.reachedSecond.Wait();
  EXPECT_TRUE(w.model.Running());
  w.model.Decrypt();  // refused while the worker runs
  w.model.Clear(TField::Code);
  w.model.LinesClicked(true);
  // Given before the release, so the worker finds the request as soon as it goes on.
  if (GetParam().stop) w.model.Stop();
  w.release.Raise();
  w.Finish();
  EXPECT_FALSE(w.model.Running());
  EXPECT_EQ(w.runs, 1);
  EXPECT_EQ(w.fields[1], u"code");
  EXPECT_TRUE(w.notices.empty());
  // Shares may repeat but must not go back, in a completed run and in a stopped one.
  EXPECT_TRUE(std::is_sorted(w.shares.begin(), w.shares.end()));
  // A stopped run leaves no mark: the text is still there, the flag is up and no key is in force.
  // A completed one shows the digits in lines, as the box was clicked while the worker ran.
  if (GetParam().stop) {
    EXPECT_EQ(w.fields[0], LongText);
    EXPECT_TRUE(w.model.CodeModified());
    EXPECT_TRUE(w.model.CurrentKey().Empty());
  } else {
    TCodeKey key;
    ASSERT_EQ(BuildCodeKey(u"code", key), TDerivation::Derived);
    const std::string lines = EncryptText(LongText, key, true);
    EXPECT_EQ(w.fields[0], std::u16string(lines.begin(), lines.end()));
    EXPECT_FALSE(w.model.CodeModified());
    // A completed run reports exactly 1.0 at the end, so a progress bar driven by it gets full.
    EXPECT_EQ(w.shares.back(), 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, WorkerThread,
                         testing::Values(TWorkerRow{"Completes", false}, TWorkerRow{"Stopped", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the windows's own commands ---------------------------------------------

TEST(WindowModel, SelectAllOnAHiddenFieldIsTheErrorBox) {
  TFakeWindow w;
  w.model.Start();
  w.model.SelectAll(TField::Text);
  w.model.Hide(TField::Text);
  // The text field is hidden at this point, so the view must not be called: the log goes from
  // "hide text" straight to "select code", and the error notice takes the place of the selection.
  w.model.SelectAll(TField::Text);
  w.model.SelectAll(TField::Code);
  w.model.Show(TField::Text);
  w.model.SelectAll(TField::Text);
  EXPECT_EQ(w.log, (std::vector<std::string>{"select text", "hide text", "select code", "show text", "select text"}));
  EXPECT_EQ(Outcomes(w), std::vector{TOutcome::FieldHidden});
  EXPECT_EQ(BoxOf(TOutcome::FieldHidden), TBox::Error);
}

TEST(WindowModel, HiddenFieldsAreStillEncryptedAndLoaded) {
  TFakeWindow w;
  w.model.Start();
  w.model.Hide(TField::Text);
  w.model.Hide(TField::Code);
  w.Type(TField::Text, u"text");
  w.disk[u"code.txt"] = u"code";
  w.ctrl = true;
  // With Ctrl held the file goes into the code field though it is hidden; the encryption below
  // then uses it. Neither step may bring the text field back into view.
  w.model.Drop({u"code.txt"});
  EXPECT_EQ(w.fields[1], u"code");
  w.model.Encrypt();
  EXPECT_EQ(w.fields[0], DigitsWith(u"code", u"text"));
  EXPECT_FALSE(w.model.Shown(TField::Text));
}

// ---- drops and files ---------------------------------------------------------

struct TDropRow {
  const char* name;
  std::vector<std::u16string> paths;
  bool ctrl;
  std::u16string text, code;  // the fields afterwards
  std::vector<TOutcome> outcomes;
  std::vector<std::string> log;
  bool codeModified;
};
void PrintTo(const TDropRow& row, std::ostream* os) { *os << row.name; }

class DropRule : public testing::TestWithParam<TDropRow> {};

TEST_P(DropRule, FirstTextFileIntoTheFieldCtrlChooses) {
  const TDropRow& row = GetParam();
  TFakeWindow w;
  w.model.Start();
  // Set directly, past Type, so the code's flag starts down and a raised flag afterwards can come
  // from the drop alone.
  w.fields = {u"typed text", u"typed code"};
  // The names that must be refused are on the disk too, so their refusal can only come from the
  // name. "missing.txt" is left out on purpose, for the row of the unreadable file.
  for (const char16_t* name : {u"a.txt", u"b.txt", u"NOTES.TXT", u"notes.txt.bak", u"notes", u"notes.doc",
                               u"dir.txt/notes", u"dir/letter.Txt"})
    w.disk[name] = u"from " + std::u16string(name);
  w.ctrl = row.ctrl;
  w.model.Drop(row.paths);
  EXPECT_EQ(w.fields[0], row.text);
  EXPECT_EQ(w.fields[1], row.code);
  EXPECT_EQ(Outcomes(w), row.outcomes);
  EXPECT_EQ(w.log, row.log);
  EXPECT_EQ(w.model.CodeModified(), row.codeModified);
  EXPECT_FALSE(w.busyAtNotice);
}

// A refused drop ends after the window is activated: Ctrl is not read and no file is touched. A
// drop with no paths leaves the same log but shows no notice.
const std::vector<std::string> Refused = {"activate"};
// The order a loading drop must keep. The read is listed for an unreadable file too, because it
// was tried.
std::vector<std::string> Loaded(const std::string& path) { return {"activate", "events", "ctrl", "read " + path}; }

// Only the first path counts: "b.txt" wins over "a.txt" after it, and "notes.doc" is refused even
// though a text file follows. The ending is taken from the file's own name in any case of letters,
// so "dir/letter.Txt" passes while "dir.txt/notes" and "notes.txt.bak" do not.
INSTANTIATE_TEST_SUITE_P(
    Rows, DropRule,
    testing::Values(
        TDropRow{"TextFile", {u"a.txt"}, false, u"from a.txt", u"typed code", {}, Loaded("a.txt"), false},
        TDropRow{"UpperCase", {u"NOTES.TXT"}, false, u"from NOTES.TXT", u"typed code", {}, Loaded("NOTES.TXT"), false},
        TDropRow{"InAFolder",
                 {u"dir/letter.Txt"},
                 false,
                 u"from dir/letter.Txt",
                 u"typed code",
                 {},
                 Loaded("dir/letter.Txt"),
                 false},
        TDropRow{"CtrlIntoTheCode", {u"a.txt"}, true, u"typed text", u"from a.txt", {}, Loaded("a.txt"), true},
        TDropRow{"FirstOfThree",
                 {u"b.txt", u"a.txt", u"notes.doc"},
                 true,
                 u"typed text",
                 u"from b.txt",
                 {},
                 Loaded("b.txt"),
                 true},
        TDropRow{"FirstIsNoTextFile",
                 {u"notes.doc", u"a.txt"},
                 false,
                 u"typed text",
                 u"typed code",
                 {TOutcome::NotTextFile},
                 Refused,
                 false},
        TDropRow{"DoubleExtension",
                 {u"notes.txt.bak"},
                 true,
                 u"typed text",
                 u"typed code",
                 {TOutcome::NotTextFile},
                 Refused,
                 false},
        TDropRow{
            "NoExtension", {u"notes"}, false, u"typed text", u"typed code", {TOutcome::NotTextFile}, Refused, false},
        TDropRow{"FolderNamedTxt",
                 {u"dir.txt/notes"},
                 false,
                 u"typed text",
                 u"typed code",
                 {TOutcome::NotTextFile},
                 Refused,
                 false},
        TDropRow{"Unreadable",
                 {u"missing.txt"},
                 true,
                 u"typed text",
                 u"typed code",
                 {TOutcome::FileFailed},
                 Loaded("missing.txt"),
                 false},
        TDropRow{"Nothing", {}, false, u"typed text", u"typed code", {}, Refused, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowModel, UnreadableFileNamesItsReasonInTheErrorBox) {
  TFakeWindow w;
  w.model.Start();
  w.openAnswer = u"gone.txt";
  w.model.Open(TField::Text);
  ASSERT_EQ(w.notices.size(), 1u);
  EXPECT_EQ(BoxOf(w.notices[0].Outcome), TBox::Error);
  // The sentence is the reason given by Read, word for word, without anything put around it.
  EXPECT_EQ(WindowSentence(w.notices[0]), u"Нет файла gone.txt");
}

// A file named at start was chosen for the program: it opens whatever its
// name ends with, and never into the code, Ctrl or not.
TEST(WindowModel, StartFileOpensWhateverItsNameEndsWith) {
  for (std::u16string name : {u"START.TXT", u"start.doc", u"notes.md", u"README"}) {
    TFakeWindow w;
    w.model.Start();
    w.disk[name] = u"start";
    // Held in order to show that it makes no difference here, while for a drop it would send the
    // file into the code.
    w.ctrl = true;
    w.model.OpenStartFile(name);
    EXPECT_TRUE(w.notices.empty());
    EXPECT_EQ(w.fields[0], u"start");
    EXPECT_EQ(w.fields[1], u"");
    EXPECT_FALSE(w.model.CodeModified());
  }
}

TEST(WindowModel, OpenLoadsIntoItsFieldAndCancelChangesNothing) {
  TFakeWindow w;
  w.model.Start();
  w.disk[u"t.txt"] = u"opened";
  w.Type(TField::Code, u"code");
  w.model.Encrypt();           // no text: nothing happens, the flag stays
  w.model.Open(TField::Text);  // cancelled
  EXPECT_EQ(w.fields[0], u"");
  w.openAnswer = u"t.txt";
  w.model.Open(TField::Text);
  EXPECT_EQ(w.fields[0], u"opened");
  EXPECT_EQ(w.fields[1], u"code");
  // Both dialogs appear and a single read follows, so the cancelled one did not touch the disk.
  EXPECT_EQ(w.log, (std::vector<std::string>{"ask open text", "ask open text", "read t.txt"}));
  EXPECT_EQ(w.busy, 0);
}

struct TSaveRow {
  const char* name;
  std::optional<std::u16string> answer;
  std::vector<TOutcome> outcomes;
  std::u16string onDisk;  // what "exists.txt" or the new file holds afterwards
};
void PrintTo(const TSaveRow& row, std::ostream* os) { *os << row.name; }

class SaveRule : public testing::TestWithParam<TSaveRow> {};

TEST_P(SaveRule, NeverReplacesAFile) {
  const TSaveRow& row = GetParam();
  TFakeWindow w;
  w.model.Start();
  w.disk[u"exists.txt"] = u"old";
  w.Type(TField::Code, u"my code");
  w.saveAnswer = row.answer;
  w.model.Save(TField::Code);
  EXPECT_EQ(Outcomes(w), row.outcomes);
  if (row.answer) {
    // The locked name never gets onto the disk, so that row looks at the file that was there
    // before instead. For "exists.txt" the old content must have survived, and for "new.txt" the
    // code must be there. The cancelled row has no file to look at.
    EXPECT_EQ(w.disk[*row.answer == u"locked.txt" ? u"exists.txt" : *row.answer], row.onDisk);
  }
  EXPECT_TRUE(w.model.CodeModified());  // saving is no derivation
  EXPECT_FALSE(w.busyAtNotice);
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveRule,
                         testing::Values(TSaveRow{"New", u"new.txt", {}, u"my code"},
                                         TSaveRow{"Exists", u"exists.txt", {TOutcome::FileExists}, u"old"},
                                         TSaveRow{"Fails", u"locked.txt", {TOutcome::FileFailed}, u"old"},
                                         TSaveRow{"Cancelled", std::nullopt, {}, u""}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- outcomes into sentences ---------------------------------------------------

struct TSentenceRow {
  TNotice notice;
  TBox box;
  std::u16string sentence;
};

class Sentences : public testing::TestWithParam<TSentenceRow> {};

TEST_P(Sentences, EachOutcomeHasItsBoxAndWords) {
  const TSentenceRow& row = GetParam();
  EXPECT_EQ(BoxOf(row.notice.Outcome), row.box);
  EXPECT_EQ(WindowSentence(row.notice), row.sentence);
}

// The braces of a notice give its outcome, then its lines, then a number, then a message, so
// {TextTooLong, {}, 12000001} has no lines and a length. The file name "a%1.txt" shows that a
// message is passed on without being read for placeholders. Two spaces in the sentence about an
// existing file belong to the expected words.
INSTANTIATE_TEST_SUITE_P(
    Rows, Sentences,
    testing::Values(
        TSentenceRow{{TOutcome::None}, TBox::None, u""}, TSentenceRow{{TOutcome::NoCode}, TBox::Message, u"Нет кода"},
        TSentenceRow{{TOutcome::NoDigitText}, TBox::Message, u"Нет зашифрованного текста"},
        TSentenceRow{{TOutcome::TooFewDigits}, TBox::Message, u"Мало символов зашифрованного текста."},
        TSentenceRow{{TOutcome::WrongCode}, TBox::Message, u"С этим кодом текст не дешифруется"},
        TSentenceRow{{TOutcome::CodeTooLong},
                     TBox::Message,
                     u"Код слишком длинный: для него не хватает памяти. Прежний код остаётся в силе."},
        TSentenceRow{{TOutcome::CheckFailed, {3, 12}},
                     TBox::Message,
                     u"Строка 3: цифры не сходятся с контрольными буквами. Проверьте цифры этой строки.\n"
                     u"Строка 12: цифры не сходятся с контрольными буквами. Проверьте цифры этой строки."},
        TSentenceRow{{TOutcome::FileExists}, TBox::Message, u"Файл с таким именем  уже существует. Замените имя файла"},
        TSentenceRow{{TOutcome::NotTextFile}, TBox::Message, u"Этот не текстовый файл."},
        TSentenceRow{{TOutcome::TextTooLong, {}, 12000001},
                     TBox::Error,
                     u"Текст слишком длинный: 12000001 знаков, а шифруется не больше 12000000."},
        TSentenceRow{{TOutcome::OutOfMemory}, TBox::Error, u"Не хватает памяти: команда не выполнена."},
        TSentenceRow{{TOutcome::FieldHidden}, TBox::Error, u"Нельзя передать фокус скрытому или отключённому полю."},
        TSentenceRow{
            {TOutcome::FileFailed, {}, 0, u"Нет доступа к «a%1.txt»"}, TBox::Error, u"Нет доступа к «a%1.txt»"},
        TSentenceRow{{TOutcome::SettingsFailed, {}, 0, u"Файл настроек только для чтения"},
                     TBox::Error,
                     u"Файл настроек только для чтения"},
        // Its bounds are filled in from the strong format's own.
        TSentenceRow{{TOutcome::StrongBeyondBounds},
                     TBox::Message,
                     u"Стойкий цифровой текст просит для ключа память, проходы или потоки вне допустимого (от 1 МиБ до "
                     u"1 ГиБ, от 1 до 10 проходов, от 1 до 8 потоков): он повреждён или сделан не этой программой. "
                     u"Ключ не вычислялся."},
        TSentenceRow{{TOutcome::NewCode, {}, 99},
                     TBox::Message,
                     u"В поле кода новый случайный код, его стойкость — 99 бит. Сохраните код в надёжном месте и "
                     u"передайте получателю только надёжным путём, отдельно от шифровок: без него текст не "
                     u"дешифровать."}));

// Every refusal the engine can give becomes a notice, with what the check
// letters found where its sentence names lines.
TEST(Sentences, EveryRefusalOfTheEngineBecomesItsNotice) {
  TCheckReport named;
  named.Checked = true;
  named.Named = {{2, 10, 72}, {5, 200, 70}};
  named.FailedLines = {2};
  named.UnletteredLines = {5};
  named.SkippedLines = {7};
  named.BlankFirstLine = true;
  TCheckReport leftOut;
  leftOut.Checked = true;
  leftOut.SkippedLines = {3, 4};
  // The same skipped lines with the check off. The pair shows that the `Checked` mark, and not the
  // list being empty, decides whether they are reported.
  TCheckReport unchecked = leftOut;
  unchecked.Checked = false;
  TNotice checkFailed{TOutcome::CheckFailed, {2, 5}};
  checkFailed.Unlettered = {5};
  checkFailed.BlankFirstLine = true;
  struct Row {
    TRefusal refusal;
    TCheckReport check;
    TNotice notice;
  };
  const Row rows[] = {
      {TRefusal::None, named, {TOutcome::None}},
      {TRefusal::NoCode, named, {TOutcome::NoCode}},
      {TRefusal::TextTooLong, {}, {TOutcome::TextTooLong, {}, 12345}},
      {TRefusal::NoDigitText, {}, {TOutcome::NoDigitText}},
      {TRefusal::TooFewDigits, leftOut, {TOutcome::TooFewDigits}},
      {TRefusal::WrongCode, {}, {TOutcome::WrongCode}},
      // Left-out lines count in a checked text alone.
      {TRefusal::WrongCode, leftOut, {TOutcome::WrongCode, {3, 4}}},
      {TRefusal::WrongCode, unchecked, {TOutcome::WrongCode}},
      {TRefusal::CodeTooLong, {}, {TOutcome::CodeTooLong}},
      {TRefusal::CheckLetters, named, checkFailed},
      {TRefusal::StrongWrongOrDamaged, {}, {TOutcome::StrongWrongOrDamaged}},
      {TRefusal::StrongBeyondBounds, {}, {TOutcome::StrongBeyondBounds}},
      {TRefusal::StrongUnknownFormat, {}, {TOutcome::StrongUnknownFormat}},
      {TRefusal::StrongNoMemory, {}, {TOutcome::StrongNoMemory}},
      {TRefusal::StrongFailed, {}, {TOutcome::StrongFailed}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.refusal));
    // The length is passed for each refusal but expected back for TextTooLong alone; the other
    // rows leave the number at its default.
    const TNotice notice = NoticeOf(row.refusal, row.check, 12345);
    EXPECT_EQ(notice, row.notice);
    // Guards against an outcome without words: an empty sentence is right for None and for no
    // other refusal in the table.
    EXPECT_EQ(WindowSentence(notice).empty(), row.refusal == TRefusal::None);
  }
  EXPECT_EQ(LeftOutLinesSentence(leftOut),
            u"Цифры строк 3, 4 не учтены: в них есть не только цифры и контрольные буквы.");
  EXPECT_EQ(LeftOutLinesSentence(unchecked), u"");
}

// One way of filling a sentence, for UTF-16 and UTF-8 alike: a value is
// never read again for placeholders, and what is not a placeholder stays.
TEST(Sentences, PlaceholdersAreFilledOnce) {
  // The value put in for %2 is itself "%1" and must stay so, not turn into "а". There is no third
  // value, so %3 stays, and so do %x and the lone % at the end.
  EXPECT_EQ(FillIn<char16_t>(u"%2 и %1, %3 %x 100%", {u"а", u"%1"}), u"%1 и а, %3 %x 100%");
  // One placeholder used twice gets its value both times.
  EXPECT_EQ(FillIn<char>("«%1» — %1", {"ж"}), "«ж» — ж");
}

// ---- display settings -----------------------------------------------------------

TEST(Settings, WithoutAFileTheDesignedLookStays) {
  TFakeWindow w;
  w.model.Start();
  // These are empty optionals, not false values: without a settings file the model must not call
  // the setters at all, and the window keeps what it was designed with.
  EXPECT_FALSE(w.looks[0] || w.looks[1] || w.wrapped[0] || w.wrapped[1] || w.layoutBoxes || w.strongBox);
  EXPECT_FALSE(w.model.Strong());
  // 1 means that long lines are not wrapped and 0 that they are, so by design the text field does
  // not wrap and the code field does.
  EXPECT_EQ(w.model.NoWrap(TField::Text), 1);
  EXPECT_EQ(w.model.NoWrap(TField::Code), 0);
  EXPECT_TRUE(w.writes.empty());
}

struct TStartRow {
  const char* name;
  std::map<std::u16string, std::u16string> ini;
  TFieldLook text, code;
  // The argument SetWrapped must have received; empty where the model must not call it.
  std::optional<bool> textWrapped, codeWrapped;
  int textNoWrap, codeNoWrap;
  std::pair<bool, bool> boxes;
  bool strong = false;
};
void PrintTo(const TStartRow& row, std::ostream* os) { *os << row.name; }

class SettingsAtStart : public testing::TestWithParam<TStartRow> {};

TEST_P(SettingsAtStart, EveryKeyAppliesOnceTheFileExists) {
  const TStartRow& row = GetParam();
  TFakeWindow w;
  // The existence of the file matters in itself. Once it is there, a missing key takes its file
  // default and is applied, also where the default differs from the design.
  w.iniExists = true;
  w.ini = row.ini;
  w.model.Start();
  EXPECT_EQ(w.looks[0], row.text);
  EXPECT_EQ(w.looks[1], row.code);
  EXPECT_EQ(w.wrapped[0], row.textWrapped);
  EXPECT_EQ(w.wrapped[1], row.codeWrapped);
  EXPECT_EQ(w.model.NoWrap(TField::Text), row.textNoWrap);
  EXPECT_EQ(w.model.NoWrap(TField::Code), row.codeNoWrap);
  EXPECT_EQ(w.layoutBoxes, row.boxes);
  EXPECT_EQ(w.model.LayoutOptions().Groups, row.boxes.first);
  EXPECT_EQ(w.model.LayoutOptions().Check, row.boxes.second);
  EXPECT_EQ(w.strongBox, row.strong);
  EXPECT_EQ(w.model.Strong(), row.strong);
  // Reading the settings must not write them back, not even where a value was out of range.
  EXPECT_TRUE(w.writes.empty());
}

// The values are size, colour, style code, face and background, in that order. This is the look
// that results when the file exists but holds none of the look keys.
const TFieldLook Defaults{0, 0, 0, u"", White};
const TFieldLook FullText{14, 255, 7, u"DejaVu Serif", 65280};
const TFieldLook FullCode{9, 16711680, 2, u"", White};
// The size 900 in the file is cut down to 500, and -3 becomes 0, the same as a missing size.
const TFieldLook Largest{500, 0, 0, u"", White};

// A missing wrap key counts as 0, so the text field wraps in nearly all rows, unlike without a
// file. A wrap value other than 0 or 1 leaves the design alone: "2" and "-1" cause no call and
// keep 1 and 0. For the boxes only "1" means on, so "2" gives an unticked box.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsAtStart,
    testing::Values(
        TStartRow{"OnlyTextWrap", {{u"ab6", u"0"}}, Defaults, Defaults, true, true, 0, 0, {false, false}},
        TStartRow{"Everything",
                  {{u"ab1", u"14"},
                   {u"ab2", u"255"},
                   {u"ab3", u"DejaVu Serif"},
                   {u"ab4", u"7"},
                   {u"ab5", u"65280"},
                   {u"ab6", u"1"},
                   {u"ab7", u"1"},
                   {u"ab8", u"1"},
                   {u"ab9", u"1"},
                   {u"kab1", u"9"},
                   {u"kab2", u"16711680"},
                   {u"kab4", u"2"},
                   {u"kab6", u"1"}},
                  FullText,
                  FullCode,
                  false,
                  false,
                  1,
                  1,
                  {true, true},
                  true},
        TStartRow{"OtherWrapValuesKeepTheDesign",
                  {{u"ab6", u"2"}, {u"kab6", u"-1"}},
                  Defaults,
                  Defaults,
                  std::nullopt,
                  std::nullopt,
                  1,
                  0,
                  {false, false}},
        TStartRow{"SizesOutOfRange",
                  {{u"ab1", u"900"}, {u"kab1", u"-3"}},
                  Largest,
                  Defaults,
                  true,
                  true,
                  0,
                  0,
                  {false, false}},
        TStartRow{
            "BoxesOnlyOnOne", {{u"ab7", u"2"}, {u"ab8", u"1"}}, Defaults, Defaults, true, true, 0, 0, {false, true}},
        TStartRow{"StrongOnlyOnOne", {{u"ab9", u"2"}}, Defaults, Defaults, true, true, 0, 0, {false, false}, false},
        TStartRow{"StrongAlone", {{u"ab9", u"1"}}, Defaults, Defaults, true, true, 0, 0, {false, false}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, WrapSwitchesThenWrites) {
  TFakeWindow w;
  w.model.Start();
  w.Type(TField::Code, u"code");
  // The text field starts at 1, not wrapped, so two switches write 0 and then 1. The code field
  // starts at 0, so its first switch writes 1.
  w.model.SwitchWrap(TField::Text);
  w.model.SwitchWrap(TField::Text);
  w.model.SwitchWrap(TField::Code);
  EXPECT_EQ(w.writes,
            (std::vector<std::pair<std::u16string, std::u16string>>{{u"ab6", u"0"}, {u"ab6", u"1"}, {u"kab6", u"1"}}));
  EXPECT_EQ(w.wrapped[0], false);
  EXPECT_EQ(w.wrapped[1], false);
  EXPECT_TRUE(w.model.CodeModified());  // the code's flag is no business of the look
  // A file that cannot be written: the field keeps its new wrapping for the run.
  w.iniWritable = false;
  // The wrapping is changed before the write is tried, so the failure costs the remembering and
  // not the switch. A font or a background behaves the other way round.
  w.model.SwitchWrap(TField::Code);
  EXPECT_EQ(w.wrapped[1], true);
  EXPECT_EQ(w.model.NoWrap(TField::Code), 0);
  EXPECT_EQ(Outcomes(w), std::vector{TOutcome::SettingsFailed});
}

TEST(Settings, AfterAnOddWrapValueTheNextSwitchWraps) {
  TFakeWindow w;
  w.iniExists = true;
  w.ini = {{u"ab6", u"2"}};
  w.model.Start();
  // The value 2 left the field unwrapped as designed. The switch starts from that state and not
  // from the odd number, so it wraps and writes 0.
  w.model.SwitchWrap(TField::Text);
  EXPECT_EQ(w.wrapped[0], true);
  EXPECT_EQ(w.ini[u"ab6"], u"0");
}

TEST(Settings, FontAndColourAreWrittenBeforeTheFieldChanges) {
  TFakeWindow w;
  w.model.Start();
  w.model.ChooseFont(TField::Text);  // cancelled
  w.model.ChooseColor(TField::Code);
  EXPECT_TRUE(w.writes.empty());
  w.fontAnswer = TFontChoice{12, 255, StyleBold | StyleItalic, u"Serif"};
  w.colorAnswer = 16711680;
  w.model.ChooseFont(TField::Code);
  w.model.ChooseColor(TField::Text);
  // One font choice writes size, colour, style and face, in this order. Bold with italic is style
  // code 7, and the background is stored under a key of its own.
  EXPECT_EQ(w.writes,
            (std::vector<std::pair<std::u16string, std::u16string>>{
                {u"kab1", u"12"}, {u"kab2", u"255"}, {u"kab4", u"7"}, {u"kab3", u"Serif"}, {u"ab5", u"16711680"}}));
  EXPECT_EQ(w.log, (std::vector<std::string>{"font code Serif", "background text 16711680"}));
  w.iniWritable = false;
  w.log.clear();
  // The write is refused first, so neither SetFont nor SetBackground is called: what the user sees
  // stays in step with what the next start will read.
  w.model.ChooseFont(TField::Text);
  w.model.ChooseColor(TField::Text);
  EXPECT_TRUE(w.log.empty());  // the fields stay as they were
  EXPECT_EQ(Outcomes(w), (std::vector{TOutcome::SettingsFailed, TOutcome::SettingsFailed}));
}

// Boxes the front-end set itself count for the next run and are not written.
TEST(Settings, LayoutBoxesSetByTheWindowCountWithoutAWrite) {
  TFakeWindow w;
  w.model.Start();
  // Reports the state of the boxes without a click. There is no settings file here, and the call
  // must not create one, yet the next layout has groups and check letters and no lines.
  w.model.LayoutBoxesSet(true, true);
  w.fields[0] = u"text";
  w.Type(TField::Code, u"code");
  w.model.Encrypt();
  TCodeKey key;
  ASSERT_EQ(BuildCodeKey(u"code", key), TDerivation::Derived);
  const std::string laid = LayoutDigitText(EncryptBody(u"text", key), {false, true, true});
  EXPECT_EQ(w.fields[0], std::u16string(laid.begin(), laid.end()));
  EXPECT_TRUE(w.writes.empty());
}

TEST(Settings, LayoutBoxesAreRememberedLinesIsNot) {
  TFakeWindow w;
  // With the file already present a click writes its own key alone. Without it, the looks of both
  // fields would be among the writes.
  w.iniExists = true;
  w.model.Start();
  // This click has no entry in the writes below: the choice of lines holds until the program ends
  // and is not kept.
  w.model.LinesClicked(true);
  w.model.GroupsClicked(true);
  w.model.CheckClicked(true);
  w.model.CheckClicked(false);
  w.model.StrongClicked(true);
  EXPECT_EQ(w.writes, (std::vector<std::pair<std::u16string, std::u16string>>{
                          {u"ab7", u"1"}, {u"ab8", u"1"}, {u"ab8", u"0"}, {u"ab9", u"1"}}));
  const TLayoutOptions options = w.model.LayoutOptions();
  EXPECT_TRUE(options.Lines && options.Groups && !options.Check);
  EXPECT_TRUE(w.model.Strong());
  // A file that cannot be written: the box still counts for this run of the program.
  w.iniWritable = false;
  // The write fails, but the box is already off for the model, so the user gets a notice and the
  // choice still counts.
  w.model.StrongClicked(false);
  EXPECT_FALSE(w.model.Strong());
  EXPECT_EQ(Outcomes(w), std::vector{TOutcome::SettingsFailed});
}

// A box that creates the file writes both fields' looks with it: a look key
// missing from an existing file would take its default at the next start.
TEST(Settings, ABoxThatCreatesTheFileWritesTheLooksFirst) {
  TFakeWindow w;
  w.model.Start();
  // Set behind the model's back, as a window with its own design would have them. The model learns
  // these values through CurrentLook when it writes the file.
  w.looks[0] = TFieldLook{13, 255, 2, u"Serif", 65535};
  w.looks[1] = TFieldLook{9, 0, 1, u"Mono", White};
  w.model.SwitchWrap(TField::Code);  // creates the file: the look is the file's from now on
  w.writes.clear();
  // Makes the model ask again whether the file is there. If it relied on having created it once,
  // the new file would hold the box alone.
  w.iniExists = false;  // the file was removed meanwhile
  w.model.GroupsClicked(true);
  w.model.CheckClicked(true);  // the file exists now
  using TWrites = std::vector<std::pair<std::u16string, std::u16string>>;
  // The first click writes size, colour, style, face, background and wrap for both fields and then
  // its own "ab7"; the second adds just "ab8". Both wrap values are 1: the text field has it by
  // design and the code field got it from the switch above.
  EXPECT_EQ(w.writes, (TWrites{{u"ab1", u"13"},
                               {u"ab2", u"255"},
                               {u"ab4", u"2"},
                               {u"ab3", u"Serif"},
                               {u"ab5", u"65535"},
                               {u"ab6", u"1"},
                               {u"kab1", u"9"},
                               {u"kab2", u"0"},
                               {u"kab4", u"1"},
                               {u"kab3", u"Mono"},
                               {u"kab5", u"16777215"},
                               {u"kab6", u"1"},
                               {u"ab7", u"1"},
                               {u"ab8", u"1"}}));
}

TEST(Settings, FileLiesInTheStartFolder) {
  // Exactly one separator stands between the folder and the file name: it is added where missing,
  // several at the end become one, and a root such as "/" or "C:\" does not get a second.
  EXPECT_EQ(SettingsPath(u"/home/u", u'/'), u"/home/u/Lumetra шрифт.ini");
  EXPECT_EQ(SettingsPath(u"/home/u//", u'/'), u"/home/u/Lumetra шрифт.ini");
  EXPECT_EQ(SettingsPath(u"/", u'/'), u"/Lumetra шрифт.ini");
  EXPECT_EQ(SettingsPath(u"C:\\", u'\\'), u"C:\\Lumetra шрифт.ini");
  EXPECT_EQ(SettingsPath(u"C:\\Users\\u", u'\\'), u"C:\\Users\\u\\Lumetra шрифт.ini");
}

TEST(Settings, StyleCodesCoverEveryCombinationOnce) {
  std::vector<bool> seen(16);
  for (unsigned styles = 0; styles < 16; ++styles) {
    const int code = StyleCodeOf(styles);
    ASSERT_GE(code, 1);
    ASSERT_LE(code, 16);
    // Sixteen combinations, each with a code from 1 to 16 and none used twice, leave no code free.
    // With the way back checked as well, the two functions are exact inverses over the whole
    // range.
    EXPECT_FALSE(seen[code - 1]) << code;
    seen[code - 1] = true;
    EXPECT_EQ(StylesOfCode(code), styles);
  }
  EXPECT_EQ(StyleCodeOf(StyleBold | StyleItalic), 7);
  EXPECT_EQ(StyleCodeOf(0), 1);
  // 0 and 17 are the nearest codes outside the range, and both must give no styles instead of some
  // default combination.
  EXPECT_EQ(StylesOfCode(0), std::nullopt);
  EXPECT_EQ(StylesOfCode(17), std::nullopt);
}

TEST(Settings, EveryKeyOnceWithItsDefault) {
  std::map<std::u16string_view, int> names;
  for (const TSettingKey& key : SettingKeys) ++names[key.Name];
  // A name used twice would make the map smaller than the table, and two settings would then
  // overwrite each other in the file.
  EXPECT_EQ(names.size(), SettingKeys.size());
  EXPECT_EQ(KeyOf(TField::Code, TSetting::Background).Name, u"kab5");
  EXPECT_EQ(KeyOf(TField::Code, TSetting::Background).Default, White);
  EXPECT_EQ(KeyOf(TField::Text, TSetting::Face).Kind, TSettingKind::String);
  // Groups belongs to the digit layout and has no key for the code field, so asking for one is a
  // programming error and throws.
  EXPECT_THROW(KeyOf(TField::Code, TSetting::Groups), std::logic_error);
}

// ---- help ------------------------------------------------------------------------

TEST(Help, LinesAndWebPage) {
  const auto& lines = HelpLines();
  ASSERT_GE(lines.size(), 34u);
  EXPECT_EQ(lines[0], u"Программа Lumetra надёжно шифрует текст, изменение любого ");
  EXPECT_NE(lines[14].find(u"\"строки\""), std::u16string_view::npos);
  EXPECT_EQ(lines[21], u"щёлкнуть  по кнопке скрыть. ");
  EXPECT_EQ(lines[26], u"");
  TFakeWindow w;
  w.model.ShowHelp();
  w.model.OpenWebPage();
  EXPECT_EQ(w.log, (std::vector<std::string>{"help", "open https://lumetra.example.org/"}));
}

// After the fixed lines, each thing a user must know has its line, and the
// last one names the version the build is.
TEST(Help, AddedLinesSayWhatTheFixedTextDoesNot) {
  const auto& lines = HelpLines();
  std::u16string added;
  // The space after each line keeps its last word apart from the first word of the next, which
  // would otherwise run together in the joined text.
  for (std::size_t i = 34; i < lines.size(); ++i) added += std::u16string(lines[i]) + u' ';
  const std::u16string_view said[] = {u"Ctrl+E",           u"\"Группы\"",       u"группами по пять",
                                      u"\"Контроль\"",     u"контрольные буквы", u"17 000 символов слабее",
                                      u"ни одной цифры",   u"\"Стойкий\"",      u"\"Код\" > \"Новый код\"",
                                      u"в битах"};
  for (std::size_t i = 0; i < std::size(said); ++i)
    EXPECT_NE(added.find(said[i]), std::u16string::npos) << "phrase " << i;
  // The macro has to be a string literal: it stands between u"" literals, and the compiler joins
  // them into one UTF-16 string.
  EXPECT_EQ(lines.back(), u"Версия программы: " LUMETRA_PROJECT_VERSION ".");
}

// ---- the strong format ("Стойкий") -------------------------------------------------

class TStrongWindow : public TFakeWindow {
 public:
  TStrongWindow() {
    // `crypto` is a member of this class and is alive by the time the constructor body runs. It is
    // handed over before Start, and Start is called here, so tests with this window do not call it
    // themselves.
    model.UseStrongCrypto(&crypto);
    model.Start();
  }
  // Gives the digits without the spaces, breaks and check letters of the layout, so a marker or a
  // count can be checked whatever boxes are on.
  std::string Digits() const { return ExtractDigits(fields[0]); }
  test::TFakeCrypto crypto;  // the library itself is tested through its own wrappers
};

struct TStrongRow {
  const char* name;
  std::u16string text;
  TLayoutOptions layout;
};
void PrintTo(const TStrongRow& row, std::ostream* os) { *os << row.name; }

class StrongBox : public testing::TestWithParam<TStrongRow> {};

// The box reaches the engine: the digits carry the marker, are as many as the
// format gives for the text's bytes, are laid out by the other boxes, and
// decrypt back with nothing else to choose.
TEST_P(StrongBox, EncryptsInTheStrongFormatAndDecryptsBack) {
  const TStrongRow& row = GetParam();
  TStrongWindow w;
  w.fields[0] = row.text;
  w.Type(TField::Code, u"тайный код");
  w.model.LinesClicked(row.layout.Lines);
  w.model.GroupsClicked(row.layout.Groups);
  w.model.CheckClicked(row.layout.Check);
  w.model.StrongClicked(true);
  w.model.Encrypt();
  ASSERT_TRUE(w.notices.empty());
  const std::string digits = w.Digits();
  ASSERT_EQ(digits.substr(0, strong::Marker.size()), strong::Marker);
  bool utf16 = false;
  // EncodePayload also sets `utf16`, which is not needed here: the size of the encoded text is
  // enough. With the overhead of the format and its marker it gives the exact number of digits
  // expected.
  const std::size_t payload = strong::EncodePayload(row.text, utf16).size();
  EXPECT_EQ(digits.size(), strong::Marker.size() + strong::DigitCountFor(strong::Overhead + payload));
  const std::string laid = LayoutDigitText(digits, row.layout);
  EXPECT_EQ(w.fields[0], std::u16string(laid.begin(), laid.end()));
  // Counted before Decrypt, so it shows that the encryption derived its strong key once and no
  // more.
  EXPECT_EQ(w.crypto.derivations, 1);
  w.model.Decrypt();
  EXPECT_TRUE(w.notices.empty());
  EXPECT_EQ(w.fields[0], row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StrongBox,
    testing::Values(TStrongRow{"Russian", u"Встречаемся в четверг у моста, в семь.", {}},
                    TStrongRow{"LinesGroupsCheck", std::u16string(300, u'ж') + u"\r\nконец", {true, true, true}},
                    // A lone surrogate makes the payload UTF-16LE; lone CR and LF stay as they are.
                    TStrongRow{"LoneSurrogateAndBreaks", u"a\xD800 b\rc\nd\r\n", {true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StrongBox, EachEncryptionIsNewAndTheWindowCipherStaysWithoutTheBox) {
  TStrongWindow w;
  w.Type(TField::Code, u"code");
  w.model.StrongClicked(true);
  std::vector<std::u16string> made;
  for (int i = 0; i < 2; ++i) {
    w.fields[0] = u"the same text";
    w.model.Encrypt();
    made.push_back(w.fields[0]);
  }
  // The same text under the same code must not give the same digits twice. This is why no test
  // compares strong digits with an expected string; they are decrypted back instead.
  EXPECT_NE(made[0], made[1]);
  for (const std::u16string& digits : made) {
    w.fields[0] = digits;
    w.model.Decrypt();
    EXPECT_EQ(w.fields[0], u"the same text");
  }
  w.model.StrongClicked(false);
  w.model.Encrypt();
  // With the box off the result is fixed by code and text alone and can be compared directly, so
  // strong runs have left nothing behind that changes the other format.
  EXPECT_EQ(w.fields[0], DigitsWith(u"code", u"the same text"));
  w.model.Decrypt();
  EXPECT_EQ(w.fields[0], u"the same text");
  EXPECT_TRUE(w.notices.empty());
}

// 14 Latin letters fill two lines of 70 strong digits with check letters: a
// note after them ("4 AM"), matching or not, is left out, since the text
// opens without it; under another code the note's line is still named.
TEST(StrongBox, ANoteAfterATextThatFillsItsLinesIsLeftOut) {
  TStrongWindow w;
  w.Type(TField::Code, u"code");
  w.model.StrongClicked(true);
  w.model.CheckClicked(true);
  w.fields[0] = u"Meet me at six";
  w.model.Encrypt();
  // Two full lines of 70, so no short last line shows where the text ends. Without this the notes
  // below would not test the difficult case.
  ASSERT_EQ(w.Digits().size(), 140u);
  const std::u16string sealed = w.fields[0];
  // Both notes have the shape of a short checked line: a digit, a space and two letters. The text
  // must open either way.
  for (const std::u16string note : {u"4 AM", u"7 KT"}) {
    w.fields[0] = sealed + u"\r\n" + note;
    w.model.Decrypt();
    EXPECT_TRUE(w.notices.empty()) << std::string(note.begin(), note.end());
    EXPECT_EQ(w.fields[0], u"Meet me at six") << std::string(note.begin(), note.end());
    // Cleared so that the next pass, and the count after the loop, start from no notices.
    w.notices.clear();
  }
  w.Type(TField::Code, u"other");
  w.fields[0] = sealed + u"\r\n7 KT";
  w.model.Decrypt();
  ASSERT_EQ(w.notices.size(), 1u);
  EXPECT_EQ(w.fields[0], sealed + u"\r\n7 KT");
}

// The key in force holds for the strong format too: "очистить" keeps it, and
// an edit made during a run is derived next time.
TEST(StrongBox, TheKeyInForceServesBothFormats) {
  TStrongWindow w;
  w.Type(TField::Code, u"first");
  w.model.StrongClicked(true);
  w.fields[0] = u"text";
  w.model.Encrypt();
  const std::u16string sealed = w.fields[0];
  w.model.Clear(TField::Code);
  w.fields[0] = u"second text";
  // The code field is empty at this point. Success without a notice shows that the strong format
  // too takes the code in force and does not read the field again.
  w.model.Encrypt();  // under "first", still in force
  EXPECT_TRUE(w.notices.empty());
  w.model.Decrypt();
  EXPECT_EQ(w.fields[0], u"second text");
  w.Type(TField::Code, u"other");
  w.fields[0] = sealed;
  w.model.Decrypt();
  // The text sealed under "first" does not open under the newly typed code, so the edit did
  // replace the key in force.
  EXPECT_EQ(Outcomes(w), std::vector{TOutcome::StrongWrongOrDamaged});
  EXPECT_EQ(w.fields[0], sealed);
}

// The box counts as it stood when the command began: the format is chosen
// before the first step.
TEST(StrongBox, AClickDuringTheRunCountsForTheNextOne) {
  TStrongWindow w;
  w.Type(TField::Code, u"code");
  w.model.StrongClicked(true);
  w.fields[0] = u"text";
  w.During([&w] { w.model.StrongClicked(false); });
  w.model.Encrypt();
  // The box was already off when the run ended, yet the marker is there. Layout boxes behave
  // differently: they are read at the end of the run.
  EXPECT_EQ(w.Digits().substr(0, strong::Marker.size()), strong::Marker);
  EXPECT_FALSE(w.model.Strong());
}

struct TDamageRow {
  const char* name;
  std::function<void(std::u16string&)> damage;
  TOutcome outcome;
};
void PrintTo(const TDamageRow& row, std::ostream* os) { *os << row.name; }

class StrongDamage : public testing::TestWithParam<TDamageRow> {};

// Whatever happened to a strong digit text, one message, and the field stays
// exactly as it was.
TEST_P(StrongDamage, GivesOneMessageAndLeavesTheTextField) {
  TStrongWindow w;
  w.Type(TField::Code, u"code");
  w.model.StrongClicked(true);
  w.model.LinesClicked(true);
  w.fields[0] = u"Встречаемся в четверг у моста, в семь.";
  w.model.Encrypt();
  std::u16string damaged = w.fields[0];
  // A full line takes 72 units, 70 digits and CRLF. The size checked here makes sure that a line
  // can be removed and that digits counted from the end exist.
  ASSERT_GT(damaged.size(), 4u * 72);  // lines to lose one of
  GetParam().damage(damaged);
  w.fields[0] = damaged;
  w.model.Decrypt();
  // The damage is found without saying where or what it was; one digit and a whole line give the
  // same outcome.
  EXPECT_EQ(Outcomes(w), std::vector{GetParam().outcome});
  EXPECT_EQ(w.fields[0], damaged);
}

// The place of the digit `n` digits before the last one (the marker stays whole).
std::size_t DigitFromEnd(const std::u16string& s, std::size_t n) {
  // Breaks and other units that are not digits are passed over without being counted, because n is
  // lowered only after the digit test has passed. In "12\r\n34" with n = 2 the 4 and the 3 are
  // counted off and index 1, the digit 2, is returned; n = 0 gives the last digit.
  for (std::size_t i = s.size(); i-- > 0;)
    if (s[i] >= u'1' && s[i] <= u'9' && n-- == 0) return i;
  throw std::logic_error("too few digits");
}

// The changes are made at a distance from the end, or past the first line, so the digits are still
// recognised as the strong format and reach its own check. For the lost line the search starts at
// index 2, beyond the break that opens the text, and so finds the end of the first line of digits.
INSTANTIATE_TEST_SUITE_P(
    Rows, StrongDamage,
    testing::Values(
        TDamageRow{"OneDigitChanged",
                   [](std::u16string& s) {
                     char16_t& d = s[DigitFromEnd(s, 50)];
                     // 5 becomes 6 and anything else becomes 5, so the digit surely changes and is
                     // still a digit.
                     d = d == u'5' ? u'6' : u'5';
                   },
                   TOutcome::StrongWrongOrDamaged},
        TDamageRow{"TwoNeighboursSwapped",
                   [](std::u16string& s) {
                     // Swapping two equal digits would change nothing and the text would decrypt.
                     // The search moves back from 60 until two neighbours differ.
                     std::size_t n = 60;
                     while (s[DigitFromEnd(s, n)] == s[DigitFromEnd(s, n + 1)]) ++n;
                     std::swap(s[DigitFromEnd(s, n)], s[DigitFromEnd(s, n + 1)]);
                   },
                   TOutcome::StrongWrongOrDamaged},
        TDamageRow{"OneLost", [](std::u16string& s) { s.erase(DigitFromEnd(s, 40), 1); },
                   TOutcome::StrongWrongOrDamaged},
        TDamageRow{"OneAdded", [](std::u16string& s) { s.insert(DigitFromEnd(s, 40), u"7"); },
                   TOutcome::StrongWrongOrDamaged},
        // The second line of 70 digits, its line break with it.
        TDamageRow{"ALineLost", [](std::u16string& s) { s.erase(s.find(u"\r\n", 2) + 2, 72); },
                   TOutcome::StrongWrongOrDamaged},
        TDamageRow{"CutShort", [](std::u16string& s) { s.resize(DigitFromEnd(s, 21)); },
                   TOutcome::StrongWrongOrDamaged}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StrongBox, WithoutTheLibraryAStrongEncryptionIsRefused) {
  // The strong box can be ticked without a library; the refusal comes when the command needs it.
  // It must not fall back to the other format, so the field still holds the plain text.
  TFakeWindow w;  // no cryptography handed to the model
  w.model.Start();
  w.Type(TField::Code, u"code");
  w.model.StrongClicked(true);
  w.fields[0] = u"text";
  w.model.Encrypt();
  EXPECT_EQ(Outcomes(w), std::vector{TOutcome::StrongFailed});
  EXPECT_EQ(w.fields[0], u"text");
}


// ---- "Код" → "Новый код" ---------------------------------------------------------------

bool IsGeneratedCode(const std::u16string& code) {
  // The length is the symbols plus one space between groups, with none at the end. This presumes
  // that the symbols fill whole groups.
  if (code.size() != CodeSymbols + CodeSymbols / CodeGroupSize - 1) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    // Each group takes its size plus one for the space after it. With groups of five, for
    // instance, the spaces would stand at indexes 5, 11, 17 and so on.
    const bool space = (i + 1) % (CodeGroupSize + 1) == 0;
    if (space ? code[i] != u' ' : CodeAlphabet.find(code[i]) == std::u16string_view::npos) return false;
  }
  return true;
}

// The new code goes into the field as a loaded one does: the next command
// derives its key, and the box says how strong it is.
TEST(NewCode, FillsTheCodeFieldAsALoadDoesAndTellsItsStrength) {
  TStrongWindow w;
  w.Type(TField::Code, u"old");
  w.fields[0] = u"text";
  // Brings the flag down first; otherwise the flag found after NewCode could be the one left by
  // typing.
  w.model.Encrypt();  // "old" in force, the flag clear
  ASSERT_FALSE(w.model.CodeModified());
  w.model.NewCode();
  const std::u16string code = w.fields[1];
  EXPECT_TRUE(IsGeneratedCode(code)) << Narrow(code);
  EXPECT_TRUE(w.model.CodeModified());
  ASSERT_EQ(w.notices.size(), 1u);
  EXPECT_EQ(w.notices[0], (TNotice{TOutcome::NewCode, {}, CodeStrengthBits}));
  w.fields[0] = u"text";
  w.model.Encrypt();
  // The strong box is off here, so the digits can be compared with those of the engine: the key
  // came from the new code and not from "old".
  EXPECT_EQ(w.fields[0], DigitsWith(code, u"text"));
  w.model.NewCode();
  EXPECT_TRUE(IsGeneratedCode(w.fields[1]));
  EXPECT_NE(w.fields[1], code);
}

TEST(NewCode, LeavesTheRunningCommandsCodeAndAFailedSourceChangesNothing) {
  TStrongWindow w;
  w.fields[0] = LongText;
  w.Type(TField::Code, u"code");
  // During the run NewCode must do nothing at all: no new code in the field and no notice about
  // one.
  w.During([&w] { w.model.NewCode(); });
  w.model.Encrypt();
  EXPECT_EQ(w.fields[1], u"code");
  EXPECT_TRUE(w.notices.empty());

  struct TNoRandom : test::TFakeCrypto {
    // A source of random bytes that fails. The model has to give up instead of filling the field
    // from bytes it did not get.
    bool RandomBytes(std::uint8_t*, std::size_t) override { return false; }
  } none;
  w.model.UseStrongCrypto(&none);
  w.model.NewCode();
  EXPECT_EQ(w.fields[1], u"code");
  // The flag was lowered by the run above, so a code refused for want of random bytes must not
  // raise it again: the key in force still matches the field.
  EXPECT_FALSE(w.model.CodeModified());
  EXPECT_EQ(Outcomes(w), std::vector{TOutcome::StrongFailed});
}

}  // namespace
}  // namespace lumetra::core
