// The keys of the display settings file, in one table: the window reads and
// writes each field's look through it instead of building key names.
#pragma once

#include <string_view>

namespace lumetra::core {

// The one section of the settings file.
inline constexpr std::string_view SettingsSection = "fon1";
// The settings file, in the folder the program was started from.
inline constexpr std::u16string_view SettingsFileName = u"Lumetra шрифт.ini";

enum class TField { Text, Code };
// Each field's six settings, numbered as their keys are (ab1..ab6, kab1..kab6).
enum class TFieldSetting { Size = 1, Color, Face, Style, Background, NoWrap };
enum class TSettingKind { Integer, Text };

struct TSettingKey {
  std::string_view name;
  TSettingKind kind;
  int fallback;  // what a missing or unreadable value counts as (Text: the empty name)
  // The values that take effect; the window's use of others is in its rule
  // for each key (a larger size is cut to `most`, another style or wrap
  // value leaves the field as it is).
  int least;
  int most;
};

inline constexpr int White = 16777215;
// Points beyond this are a hand-edited file's garbage, not a font.
inline constexpr int LargestPointSize = 500;

inline constexpr TSettingKey FieldSettingKeys[2][6] = {
    {
        {"ab1", TSettingKind::Integer, 0, 1, LargestPointSize},  // size in points; 0 the default size
        {"ab2", TSettingKind::Integer, 0, 0, White},             // font colour, red in the lowest byte
        {"ab3", TSettingKind::Text, 0, 0, 0},                    // face; empty leaves it
        {"ab4", TSettingKind::Integer, 0, 1, 16},                // style code
        {"ab5", TSettingKind::Integer, White, 0, White},         // background colour
        {"ab6", TSettingKind::Integer, 0, 0, 1},                 // 1 not wrapped, 0 wrapped
    },
    {
        {"kab1", TSettingKind::Integer, 0, 1, LargestPointSize},
        {"kab2", TSettingKind::Integer, 0, 0, White},
        {"kab3", TSettingKind::Text, 0, 0, 0},
        {"kab4", TSettingKind::Integer, 0, 1, 16},
        {"kab5", TSettingKind::Integer, White, 0, White},
        {"kab6", TSettingKind::Integer, 0, 0, 1},
    },
};

// The digit text's layout options sit beside the text field's keys: 1 checked.
inline constexpr TSettingKey GroupsKey{"ab7", TSettingKind::Integer, 0, 0, 1};
inline constexpr TSettingKey CheckKey{"ab8", TSettingKind::Integer, 0, 0, 1};

constexpr const TSettingKey& KeyOf(TField field, TFieldSetting setting) {
  return FieldSettingKeys[static_cast<int>(field)][static_cast<int>(setting) - 1];
}

}  // namespace lumetra::core
