// What the window tells the user: the two fields a command names, the
// outcomes of commands (from the one sentence table) and the fixed texts
// (the web page, the file dialogs' filter, the help).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sentences.h"

namespace lumetra::core {

enum class TField { Text, Code };

// The outcomes of commands, their notices and sentences: core/sentences.h.

inline constexpr std::u16string_view WebPage = u"https://lumetra.example.org/";
// The dialogs' filter: two entries, "*.txt" first.
inline constexpr std::u16string_view FileFilter = u"Текстовые файлы|*.txt|Текстовые файлы|*.TXT";
inline constexpr std::u16string_view SaveExtension = u"txt";

// Whether a dropped or named file is taken: its name's extension, from the
// last full stop on, is ".txt" in any ASCII letter case.
bool IsTextFileName(std::u16string_view path);

// The help window's text, line by line.
const std::vector<std::u16string_view>& HelpLines();

}  // namespace lumetra::core
