#include "core/files.h"

#include <utility>

#include "core/file_messages.h"
#include "core/system.h"
#include "core/text_codec.h"
#include "core/utf8.h"

namespace lumetra::core {
namespace {

std::string Ascii(std::u16string_view s) { return {s.begin(), s.end()}; }
std::string Section() { return Ascii(SettingsSection); }

// The bytes of a text or code file are a secret once read.
struct TWipedBytes {
  std::string& bytes;
  ~TWipedBytes() { sys::WipeMemory(bytes.data(), bytes.size()); }
};

}  // namespace

std::filesystem::path SystemPath(std::u16string_view name) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(name.begin(), name.end()));
#else
  // Bytes, not the locale's conversion: the path's own, which never throws.
  return std::filesystem::path(Utf16ToUtf8(name));
#endif
}

std::optional<std::u16string> LossyTextReason(std::u16string_view name, std::string_view bytes) {
  if (const std::int64_t half = HalfUnitOffset(bytes); half >= 0) return HalfUnitText(name, half);
  return std::nullopt;
}

TFileText TTextFileStore::Read(const std::u16string& path) {
  sys::TReadOutcome read = sys::ReadFileBytes(SystemPath(path), MaxFileBytes);
  const TWipedBytes wiped{read.bytes};
  if (!read.outcome) return {std::nullopt, FileReadFailure(path, read.outcome)};
  if (auto lossy = LossyTextReason(path, read.bytes)) return {std::nullopt, std::move(*lossy)};
  return {DecodeText(read.bytes, sys::LegacyCodePage()), {}};
}

TSaveResult TTextFileStore::WriteNew(const std::u16string& path, std::u16string_view text) {
  const sys::TFileOutcome written = sys::WriteNewFile(SystemPath(path), [&](const sys::TSink& sink) {
    std::string bytes = EncodeText(text);
    const TWipedBytes wiped{bytes};
    return sink(bytes.data(), bytes.size());
  });
  if (written) return {};
  if (written.error == sys::TFileError::Exists) return {TSaveStatus::Exists, {}};
  return {TSaveStatus::Failed, WriteFailure(path, written)};
}

TSettingsFile::TSettingsFile(std::u16string path) : path_(std::move(path)) { Load(); }

void TSettingsFile::Load() {
  ini_ = TIniText::Parse({}, sys::LegacyCodePage());
  exists_ = false;
  refusal_.reset();
  const sys::TReadOutcome read = sys::ReadFileBytes(SystemPath(path_), MaxSettingsBytes);
  if (!read.outcome) {
    // Missing is the one failure a choice mends, by creating the file.
    if (read.outcome.error != sys::TFileError::NotFound) refusal_ = SettingsNotRead(path_, read.outcome, MaxSettingsBytes);
    return;
  }
  std::optional<TIniText> ini = TIniText::Read(read.bytes, sys::LegacyCodePage());
  if (!ini) {
    refusal_ = SettingsNotText(path_);
    return;
  }
  ini_ = std::move(*ini);
  exists_ = true;
}

int TSettingsFile::ReadInteger(std::u16string_view key, int fallback) const {
  return ini_.ReadInteger(Section(), Ascii(key), fallback);
}

std::u16string TSettingsFile::ReadString(std::u16string_view key) const {
  return ini_.ReadString(Section(), Ascii(key), u"");
}

std::optional<std::u16string> TSettingsFile::Write(const TSettingValues& values) {
  Load();
  if (refusal_) return refusal_;
  TIniText updated = ini_;
  for (const auto& [key, value] : values) updated.Set(Section(), Ascii(key), value);
  const std::optional<std::string> bytes = updated.Bytes();
  if (!bytes) return SettingsValuesNotInItsEncoding(path_);
  const sys::TFileOutcome written =
      sys::ReplaceFile(SystemPath(path_), [&](const sys::TSink& sink) { return sink(bytes->data(), bytes->size()); });
  if (!written) return WriteFailure(path_, written);
  ini_ = std::move(updated);
  exists_ = true;
  return std::nullopt;
}

}  // namespace lumetra::core
