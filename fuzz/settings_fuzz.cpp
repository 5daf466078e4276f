// Any settings file must parse without a crash; a key written into it must
// read back as written, and writing must change what no other line says. All
// in memory: the file layer (TSettingsFile, the system's writes) only moves
// these bytes, and is tested apart.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings_ini.h"

using lumetra::core::TIniForm;
using lumetra::core::TIniText;

namespace {

// ASCII names only: the program's sections and keys are ASCII, and the
// reader compares names in ASCII letter case.
bool IsAsciiName(std::u16string_view name) {
  if (name.empty()) return false;
  for (char16_t c : name)
    if (c >= 0x80 || c == u'\0') return false;
  return true;
}

std::string Narrow(std::u16string_view name) { return std::string(name.begin(), name.end()); }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

// The section and key names the text seems to hold, wherever they stand (a
// line the parser does not take for a section counts too), so that a line
// whose meaning the writing changes shows up. A few of each keep runs fast.
void GatherNames(const TIniText& text, std::vector<std::string>& sections, std::vector<std::string>& keys) {
  constexpr std::size_t Most = 8;
  for (std::u16string_view line : text.Lines()) {
    const std::size_t open = line.find(u'['), close = line.rfind(u']');
    if (open != line.npos && close != line.npos && close > open && sections.size() < Most) {
      const auto name = Trim(line.substr(open + 1, close - open - 1));
      if (IsAsciiName(name)) sections.push_back(Narrow(name));
    }
    const std::size_t eq = line.find(u'=');
    if (eq != line.npos && eq > 0 && keys.size() < Most) {
      const auto name = Trim(line.substr(0, eq));
      if (IsAsciiName(name)) keys.push_back(Narrow(name));
    }
  }
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TIniText original = TIniText::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string section = "fon1";
  std::vector<std::string> sections{section, "fon2"};
  std::vector<std::string> keys{"ab1", "ab3", "kab5"};
  GatherNames(original, sections, keys);
  for (const std::string& key : keys) (void)original.ReadInteger(section, key, 0);

  TIniText written = original;
  written.Set(section, "ab6", u"1");
  written.Set(section, "kab3", u"DejaVu Sans");
  // What the file would hold, read back as the next start reads it. A text
  // whose bytes would not read back as its lines is refused, never written.
  const std::optional<std::string> bytes = written.Bytes();
  if (!bytes) return 0;
  const std::optional<TIniText> readBack = TIniText::Read(*bytes);
  if (!readBack) std::abort();
  // The form stays; an older file whose last letters outside ASCII were written over is plain ASCII now.
  const bool nowAscii = original.Form() == TIniForm::Legacy && readBack->Form() == TIniForm::Utf8;
  if (readBack->Form() != original.Form() && !nowAscii) std::abort();
  const TIniText& reread = *readBack;
  if (reread.ReadInteger(section, "AB6", -1) != 1) std::abort();
  if (reread.ReadString(section, "kab3", u"") != u"DejaVu Sans") std::abort();
  for (const std::string& where : sections)
    for (const std::string& key : keys) {
      const bool set = SameLetters(where, section) && (SameLetters(key, "ab6") || SameLetters(key, "kab3"));
      if (!set && reread.Value(where, key) != original.Value(where, key)) std::abort();
    }
  return 0;
}
