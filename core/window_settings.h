// What the window keeps on disk: the settings file's keys and their
// defaults, the fields' looks read from it, and the text files a field
// opens and saves, each behind an interface the front-end fills.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/window_notices.h"

namespace lumetra::core {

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

}  // namespace lumetra::core
