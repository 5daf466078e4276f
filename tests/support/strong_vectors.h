// The strong format's vectors in tests/vectors/strong (their format is in
// tests/vectors/README.md): known answers and damaged texts, read strictly.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "tests/support/vectors.h"

namespace lumetra::test {

struct TStrongVector {
  std::string name;
  std::u16string code;
  std::u16string text;  // the text the digit text decrypts to; empty for a refused one
  std::array<std::uint8_t, strong::SaltSize> salt{};  // the salt the encryption drew, when it is a known answer
  bool hasSalt = false;
  TLayoutOptions layout;
  std::string digitText;
  TRefusal refusal = TRefusal::None;
  int line = 0;  // the line check letters name, for a CheckLetters refusal
};

namespace detail {

inline TRefusal RefusalNamed(const std::string& name, const std::string& where) {
  static const std::map<std::string, TRefusal> names = {
      {"none", TRefusal::None},
      {"strong-wrong-or-damaged", TRefusal::StrongWrongOrDamaged},
      {"strong-beyond-bounds", TRefusal::StrongBeyondBounds},
      {"strong-unknown-format", TRefusal::StrongUnknownFormat},
      {"check-letters", TRefusal::CheckLetters},
  };
  const auto found = names.find(name);
  if (found == names.end()) throw std::runtime_error(where + ": unknown refusal " + name);
  return found->second;
}

inline bool OnOff(const std::map<std::string, std::string>& values, const char* key, const std::string& where) {
  const auto found = values.find(key);
  if (found == values.end()) throw std::runtime_error(where + ": no " + key);
  if (found->second != "on" && found->second != "off") throw std::runtime_error(where + ": " + key + " not on/off");
  return found->second == "on";
}

}  // namespace detail

inline TStrongVector ReadStrongVector(const std::filesystem::path& file) {
  const std::string where = file.filename().string();
  const std::map<std::string, std::string> values = detail::ReadFields(file, where);
  auto value = [&](const char* key) { return detail::Field(values, key, where); };
  TStrongVector vector;
  vector.name = file.stem().string();
  vector.code = detail::UnitsFromHex(value("code"), where);
  vector.refusal = detail::RefusalNamed(value("refusal"), where);
  if (vector.refusal == TRefusal::None) vector.text = detail::UnitsFromHex(value("text"), where);
  if (vector.refusal == TRefusal::CheckLetters) vector.line = std::stoi(value("line"));
  if (values.count("salt")) {
    const std::string salt = value("salt");
    if (salt.size() != 2 * strong::SaltSize || salt.find_first_not_of("0123456789abcdef") != std::string::npos)
      throw std::runtime_error(where + ": the salt is not 32 lowercase hex digits");
    for (std::size_t i = 0; i < strong::SaltSize; ++i)
      vector.salt[i] = static_cast<std::uint8_t>(std::stoul(salt.substr(2 * i, 2), nullptr, 16));
    vector.hasSalt = true;
  }
  vector.layout.Lines = detail::OnOff(values, "lines", where);
  vector.layout.Groups = detail::OnOff(values, "groups", where);
  vector.layout.Check = detail::OnOff(values, "check", where);
  vector.digitText = detail::UnescapeDigitText(value("digit-text"), where);
  return vector;
}

inline std::vector<std::filesystem::path> StrongVectorFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(LUMETRA_VECTORS_DIR "/strong"))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The first line lumetra-cli writes on standard error for a strong refusal,
// on every system (its sentences are its own, in cli/messages.cpp).
inline std::string StrongRefusalLine(TRefusal refusal) {
  switch (refusal) {
    case TRefusal::StrongWrongOrDamaged:
      return "lumetra-cli: Стойкий цифровой текст не открывается: код не тот, или цифры изменены, пропущены или "
             "лишние.\n";
    case TRefusal::StrongBeyondBounds:
      return "lumetra-cli: Стойкий цифровой текст просит для ключа память, проходы или потоки вне допустимого (от 1 "
             "МиБ до 1 ГиБ, от 1 до 10 проходов, от 1 до 8 потоков): он повреждён или сделан не этой программой. Ключ "
             "не вычислялся.\n";
    case TRefusal::StrongUnknownFormat:
      return "lumetra-cli: Стойкий цифровой текст неизвестной версии: он повреждён или записан более новой "
             "программой.\n";
    default:
      return {};
  }
}

// Those that are known answers: a text, its salt and its digit text.
inline std::vector<std::filesystem::path> StrongKnownAnswerFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& file : StrongVectorFiles()) {
    const TStrongVector vector = ReadStrongVector(file);
    if (vector.refusal == TRefusal::None && vector.hasSalt) files.push_back(file);
  }
  return files;
}

}  // namespace lumetra::test
