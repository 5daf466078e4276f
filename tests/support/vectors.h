// The known-answer vectors in tests/vectors (their format is described in the
// README there): read strictly, so a damaged file fails instead of testing less.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumetra::test {

// Turns files of "key: value" lines into TVector records. ReadVector loads a whole file into a map
// through ReadFields, then looks up each key with Field and converts its value, so the order of
// the lines does not matter. The helpers in detail take the file name as `where` and begin their
// exceptions with it, so a failure names the file at fault.
struct TVector {
  std::string name;  // the file name without .txt
  int segments = 0;
  bool lines = false;
  std::u16string code;
  std::u16string text;
  std::string digitText;
};

namespace detail {

// Four digits make one code unit, high digit first: "04160031" gives U+0416 and U+0031. An empty
// value gives an empty text.
inline std::u16string UnitsFromHex(const std::string& hex, const std::string& where) {
  if (hex.size() % 4 != 0) throw std::runtime_error(where + ": hex length is not a multiple of 4");
  std::u16string units(hex.size() / 4, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::string group = hex.substr(4 * i, 4);
    // Checked before std::stoul, which would skip leading spaces, take a sign and stop quietly at
    // the first bad character: "12g4" would become 0x12.
    if (group.find_first_not_of("0123456789abcdef") != std::string::npos)
      throw std::runtime_error(where + ": not lowercase hex: " + group);
    units[i] = static_cast<char16_t>(std::stoul(group, nullptr, 16));
  }
  return units;
}

inline std::string UnescapeDigitText(const std::string& value, const std::string& where) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    // Taking the letter here also steps past it, so it is not copied again as plain text. A
    // backslash that ends the value yields '\0' and is refused below.
    const char next = i + 1 < value.size() ? value[++i] : '\0';
    if (next != 'r' && next != 'n') throw std::runtime_error(where + ": unknown escape in digit-text");
    out += next == 'r' ? '\r' : '\n';
  }
  return out;
}

// A vector file's "key: value" lines; blank lines and "#" comments skipped.
inline std::map<std::string, std::string> ReadFields(const std::filesystem::path& file, const std::string& where) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(where + ": cannot open");
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(in, line);) {
    // The stream is binary, so a file saved with CR LF breaks still has its CR here; left on, it
    // would end up in the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    // The first ": " divides the line, so a value may itself contain one.
    const auto colon = line.find(": ");
    if (colon == std::string::npos) throw std::runtime_error(where + ": a line without ': '");
    values[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return values;
}

inline std::string Field(const std::map<std::string, std::string>& values, const char* key, const std::string& where) {
  const auto found = values.find(key);
  if (found == values.end()) throw std::runtime_error(where + ": no " + key);
  return found->second;
}

}  // namespace detail

inline TVector ReadVector(const std::filesystem::path& file) {
  const std::string where = file.filename().string();
  const std::map<std::string, std::string> values = detail::ReadFields(file, where);
  auto value = [&](const char* key) { return detail::Field(values, key, where); };
  TVector vector;
  vector.name = file.stem().string();
  vector.segments = std::stoi(value("segments"));
  const std::string lines = value("lines");
  if (lines != "on" && lines != "off") throw std::runtime_error(where + ": lines is neither on nor off");
  vector.lines = lines == "on";
  vector.code = detail::UnitsFromHex(value("code"), where);
  vector.text = detail::UnitsFromHex(value("text"), where);
  vector.digitText = detail::UnescapeDigitText(value("digit-text"), where);
  return vector;
}

// Every vector file, sorted by name.
inline std::vector<std::filesystem::path> VectorFiles() {
  std::vector<std::filesystem::path> files;
  // Does not descend into subfolders. The iteration order is unspecified, hence the sort.
  for (const auto& entry : std::filesystem::directory_iterator(LUMETRA_VECTORS_DIR))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace lumetra::test
