// The main window's rules without the window: which key is in force and when
// the code is derived again, what a command does while a run is going, the
// order of every command's checks, the drop rule, which outcome becomes which
// box, the settings read at start and written on change, and the help text.
//
// A front-end (the Qt window, a native window) forwards the user's events to
// TWindowModel and draws what the model tells its TWindowView. Everything
// here is standard C++ on top of the cipher engine, so the rules are the same
// for every front-end and are tested without a widget.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cipher/cipher.h"
#include "core/sentences.h"

namespace lumetra::core {

enum class TField { Text, Code };

inline constexpr std::u16string_view WebPage = u"https://lumetra.example.org/";
// The dialogs' filter: two entries, "*.txt" first.
inline constexpr std::u16string_view FileFilter = u"Текстовые файлы|*.txt|Текстовые файлы|*.TXT";
inline constexpr std::u16string_view SaveExtension = u"txt";

// Whether a dropped or named file is taken: its name's extension, from the
// last full stop on, is ".txt" in any ASCII letter case.
bool IsTextFileName(std::u16string_view path);

// The help window's text, line by line.
const std::vector<std::u16string_view>& HelpLines();

// ---- display settings ---------------------------------------------------

enum class TSetting { Size, Color, Face, Style, Background, Wrap, Groups, Check, Strong };
enum class TSettingKind { Integer, String };

struct TSettingKey {
  std::u16string_view Name;
  TField Field;
  TSetting Setting;
  TSettingKind Kind;
  int Default;  // integers only; a string's default is empty
};

inline constexpr std::u16string_view SettingsFileName = u"Lumetra шрифт.ini";
inline constexpr std::u16string_view SettingsSection = u"fon1";
inline constexpr int White = 16777215;
// Points beyond this are a hand-edited file's garbage, not a font.
inline constexpr int LargestPointSize = 500;

// Every key of the settings file. The "Группы", "Контроль" and "Стойкий"
// boxes sit beside the text field's keys.
inline constexpr std::array<TSettingKey, 15> SettingKeys{{
    {u"ab1", TField::Text, TSetting::Size, TSettingKind::Integer, 0},
    {u"ab2", TField::Text, TSetting::Color, TSettingKind::Integer, 0},
    {u"ab3", TField::Text, TSetting::Face, TSettingKind::String, 0},
    {u"ab4", TField::Text, TSetting::Style, TSettingKind::Integer, 0},
    {u"ab5", TField::Text, TSetting::Background, TSettingKind::Integer, White},
    {u"ab6", TField::Text, TSetting::Wrap, TSettingKind::Integer, 0},
    {u"ab7", TField::Text, TSetting::Groups, TSettingKind::Integer, 0},
    {u"ab8", TField::Text, TSetting::Check, TSettingKind::Integer, 0},
    {u"ab9", TField::Text, TSetting::Strong, TSettingKind::Integer, 0},
    {u"kab1", TField::Code, TSetting::Size, TSettingKind::Integer, 0},
    {u"kab2", TField::Code, TSetting::Color, TSettingKind::Integer, 0},
    {u"kab3", TField::Code, TSetting::Face, TSettingKind::String, 0},
    {u"kab4", TField::Code, TSetting::Style, TSettingKind::Integer, 0},
    {u"kab5", TField::Code, TSetting::Background, TSettingKind::Integer, White},
    {u"kab6", TField::Code, TSetting::Wrap, TSettingKind::Integer, 0},
}};
const TSettingKey& KeyOf(TField field, TSetting setting);
// The settings file in the folder the program was started from: the folder
// without its trailing separators, the system's separator, the file's name.
std::u16string SettingsPath(std::u16string_view startDir, char16_t separator);

// Font styles as bits, and the style codes 1..16 of their 16 combinations.
enum : unsigned { StyleBold = 1, StyleItalic = 2, StyleUnderline = 4, StyleStrikeOut = 8 };
int StyleCodeOf(unsigned styles);
// The styles of a code 1..16; nothing for any other code, which leaves the style.
std::optional<unsigned> StylesOfCode(int code);

// A field's font and background as the settings file stores them.
struct TFieldLook {
  int Points = 0;       // 0: the toolkit's default size
  int Color = 0;        // red in the lowest byte, then green, then blue
  int StyleCode = 0;    // 1..16; another code leaves the style as it is
  std::u16string Face;  // empty leaves the face as it is
  int Background = White;
  friend bool operator==(const TFieldLook&, const TFieldLook&) = default;
};

// What the settings file gives the window at start.
struct TStartSettings {
  std::array<TFieldLook, 2> Looks;  // text field, code field
  // As stored: 1 does not wrap, 0 wraps, any other value leaves the field as designed.
  std::array<int, 2> Wraps{};
  bool Groups = false, Check = false;
  bool Strong = false;  // "Стойкий": encrypt in the strong format
};

// A chosen font: what the font dialog gives.
struct TFontChoice {
  int Points = 0;
  int Color = 0;
  unsigned Styles = 0;
  std::u16string Face;
};

using TSettingValues = std::vector<std::pair<std::u16string_view, std::u16string>>;

// The settings file, read and written by the front-end's INI file.
class TSettingsReader {
 public:
  virtual ~TSettingsReader() = default;
  virtual bool Exists() const = 0;
  // The key's value in SettingsSection; `fallback` when it is missing or no integer.
  virtual int ReadInteger(std::u16string_view key, int fallback) const = 0;
  virtual std::u16string ReadString(std::u16string_view key) const = 0;
};

class TSettingsStore : public TSettingsReader {
 public:
  // Writes the values, in this order, in one step; the failure's sentence, or nothing.
  virtual std::optional<std::u16string> Write(const TSettingValues& values) = 0;
};

// Every key with its default once the file exists; nothing when it does not,
// and the fields keep their designed look.
std::optional<TStartSettings> ReadStartSettings(const TSettingsReader& store);

// ---- text and code files ------------------------------------------------

struct TFileText {
  std::optional<std::u16string> Text;  // the decoded text; nothing when it could not be read
  std::u16string Error;                // why not, as the file layer says it
};

enum class TSaveStatus { Written, Exists, Failed };
struct TSaveResult {
  TSaveStatus Status = TSaveStatus::Written;
  std::u16string Error;  // Failed: why, as the file layer says it
};

// Reading and writing text files, by the rules of the file layer.
class TTextFiles {
 public:
  virtual ~TTextFiles() = default;
  virtual TFileText Read(const std::u16string& path) = 0;
  // Creates a new file; never replaces one (Exists).
  virtual TSaveResult WriteNew(const std::u16string& path, std::u16string_view text) = 0;
};

// ---- runs ----------------------------------------------------------------

enum class TDirection { Encrypt, Decrypt };

// What the front-end lends a run while it works: the engine's busy state,
// its progress, and a point between encryption chunks where a front-end that
// runs it on its own thread lets events through. Each may be empty.
struct TRunHooks {
  std::function<void(bool)> Busy;
  std::function<void(double)> Progress;
  std::function<void()> BetweenChunks;
  // The front-end's own stop request (for example Esc), besides TWindowModel::Stop.
  std::function<bool()> Stopped;
};

class TWindowModel;

// One encryption or decryption, as the model hands it to the front-end. The
// front-end calls Execute once, on its own thread or on a worker, and then,
// on its own thread, TWindowModel::RunEnded.
class TCipherRun {
 public:
  TDirection Direction() const { return direction_; }
  // Runs the engine. Never throws: running out of memory is an outcome, and
  // any other failure is thrown again by TWindowModel::RunEnded, on the
  // interface thread.
  void Execute(const TRunHooks& hooks);

 private:
  friend class TWindowModel;
  TCipherRun(TWindowModel& model, TDirection direction, std::u16string text, std::u16string code, bool codeModified,
             bool strong);

  TWindowModel& model_;
  TDirection direction_;
  std::u16string text_, code_;
  bool codeModified_;
  bool strong_;
  std::atomic<bool> stop_{false};
  // What Execute found.
  bool executed_ = false;
  std::optional<std::string> digits_;    // an encryption's digit text
  std::optional<std::u16string> plain_;  // a decryption's text
  TNotice notice_;
  std::optional<TTextLine> named_;  // the first line the notice names, as the engine found it
  bool keyDerived_ = false;  // a new key is now in force
  std::exception_ptr failure_;
};

// What the model asks of the window. Dialogs are modal: the Ask… calls
// return the user's answer.
class TWindowView {
 public:
  virtual ~TWindowView() = default;
  virtual std::u16string FieldText(TField field) const = 0;
  // A setting of the field's whole text by the program (not an edit).
  virtual void SetFieldText(TField field, std::u16string_view text) = 0;
  // An encryption's digit text into the text field.
  virtual void SetDigitText(std::string_view digits) = 0;
  virtual void ShowNotice(const TNotice& notice) = 0;  // a box as BoxOf says, with WindowSentence
  virtual void SetBusy(bool busy) = 0;                 // the application-wide busy cursor
  virtual void StartRun(TCipherRun& run) = 0;          // see TCipherRun
  virtual void SetFieldShown(TField field, bool shown) = 0;
  virtual void SelectAll(TField field) = 0;  // focus and select the whole text
  // Focus, select and scroll to a line of a shown field. The line is the
  // engine's: its Start and Length count UTF-16 units of the text FieldText
  // gave, so a window selects those units and never counts lines itself
  // (it would break lines at U+2029, U+FDD0 or U+FDD1 where the engine does not).
  virtual void SelectLine(TField field, const TTextLine& line) = 0;
  virtual void CloseWindow() = 0;
  // Files and drops.
  virtual std::optional<std::u16string> AskOpenFile(TField field) = 0;
  virtual std::optional<std::u16string> AskSaveFile(TField field) = 0;  // the name box empty
  virtual void ActivateWindow() = 0;
  virtual void LetEventsThrough() = 0;
  virtual bool CtrlHeld() = 0;
  // Display settings.
  virtual void ApplyLook(TField field, const TFieldLook& look) = 0;
  // The field's font and background as they are shown now.
  virtual TFieldLook CurrentLook(TField field) const = 0;
  virtual void SetWrapped(TField field, bool wrapped) = 0;
  virtual void SetLayoutBoxes(bool groups, bool check) = 0;
  virtual void SetStrongBox(bool strong) = 0;  // "Стойкий" as the settings file gives it
  virtual std::optional<TFontChoice> AskFont(TField field) = 0;  // preloaded with the field's font
  virtual void SetFont(TField field, const TFontChoice& font) = 0;
  virtual std::optional<int> AskColor(TField field) = 0;  // preloaded with the field's background
  virtual void SetBackground(TField field, int color) = 0;
  // Help.
  virtual void ShowHelp() = 0;
  virtual void OpenAddress(std::u16string_view address) = 0;
};

class TWindowModel {
 public:
  TWindowModel(TWindowView& view, TTextFiles& files, TSettingsStore& settings);
  ~TWindowModel();
  TWindowModel(const TWindowModel&) = delete;
  TWindowModel& operator=(const TWindowModel&) = delete;

  // Start: the fields are empty and shown; the settings file applies.
  void Start();
  // The cryptography of the strong format (the front-end's library). Without
  // it "Стойкий" encryptions are refused and decryption reads the window
  // cipher alone. Runs may call it on a worker thread.
  void UseStrongCrypto(strong::TStrongCrypto* crypto) { crypto_ = crypto; }

  // The cipher commands: "шифровать", "дешифровать".
  void Encrypt();
  void Decrypt();
  // The front-end's run has returned from Execute. Throws what the run
  // could not handle, for the front-end's error box.
  void RunEnded();
  // Stops the running command (Esc): both fields and the key stay as they were.
  void Stop();
  // The window is asked to close; false while a run goes on (it closes once the run ends).
  bool MayClose();

  // The user changed the code field's text (typing, deleting, pasting, undoing).
  void CodeEdited();
  // "Строки", "Группы", "Контроль" clicked; the last two are remembered.
  void LinesClicked(bool checked);
  void GroupsClicked(bool checked);
  void CheckClicked(bool checked);
  // "Стойкий" clicked: the next encryption writes a strong digit text; remembered.
  void StrongClicked(bool checked);
  // "Группы" and "Контроль" as the front-end set them itself (not clicked):
  // the next run lays its digits out by them, and nothing is written.
  void LayoutBoxesSet(bool groups, bool check);

  // Commands on the window alone.
  void SelectAll(TField field);  // "выделить"
  void Hide(TField field);       // "скрыть"
  void Show(TField field);       // "показать"
  void Clear(TField field);      // "очистить"
  void Close();                  // "закрыть"
  // "Код" → "Новый код": a random code into the code field, as a code load
  // puts one there, and a box telling its strength. The random bytes come
  // from the strong format's library when the front-end gave one.
  void NewCode();

  // Files.
  void Open(TField field);
  void Save(TField field);
  void Drop(const std::vector<std::u16string>& paths);
  void OpenStartFile(const std::u16string& path);  // a file named on the command line, whatever its extension

  // Display settings.
  void ChooseFont(TField field);
  void ChooseColor(TField field);
  void SwitchWrap(TField field);

  // Help.
  void ShowHelp();
  void OpenWebPage();

  // State, for the front-end and the tests.
  bool Running() const { return run_ != nullptr; }
  bool CodeModified() const { return codeModified_; }
  bool Shown(TField field) const { return shown_[Index(field)]; }
  // 1 while the field does not wrap, 0 while it wraps (as the settings file stores it).
  int NoWrap(TField field) const { return noWrap_[Index(field)]; }
  TLayoutOptions LayoutOptions() const { return {lines_, groups_, check_}; }
  bool Strong() const { return strong_; }
  const TCodeKey& CurrentKey() const { return key_; }

 private:
  friend class TCipherRun;
  static std::size_t Index(TField field) { return field == TField::Text ? 0 : 1; }
  void StartCipher(TDirection direction, std::u16string text);
  void Load(const std::u16string& path, TField field);
  bool Store(const TSettingValues& values);
  void StoreLayoutBox(TSetting box, bool checked);
  void ApplySettingsFile();

  TWindowView& view_;
  TTextFiles& files_;
  TSettingsStore& settings_;
  TCodeKey key_;
  bool codeModified_ = false;
  bool editedDuringRun_ = false;
  std::unique_ptr<TCipherRun> run_;
  bool closeRequested_ = false;
  std::array<bool, 2> shown_{true, true};
  std::array<int, 2> noWrap_{1, 0};  // as designed: the text field does not wrap, the code field wraps
  // Read by a run when it lays out its digits, which may be on another thread.
  std::atomic<bool> lines_{false}, groups_{false}, check_{false};
  // Read once when an encryption starts: the format is chosen before any work.
  bool strong_ = false;
  strong::TStrongCrypto* crypto_ = nullptr;
};

}  // namespace lumetra::core
