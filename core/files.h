// Text, code and settings files on disk, for both windows: the reading and
// writing rules of core/text_codec.h and core/settings_ini.h, the system's
// steps of core/system.h, and the sentences of core/file_messages.h, put
// together once so that the Qt window and Lumetra.exe treat every file alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings_ini.h"
#include "core/window_model.h"

namespace lumetra::core {

// A settings file above this size is neither read nor written: it is no
// file the program wrote, and rewriting it whole on every choice would be.
inline constexpr std::int64_t MaxSettingsBytes = 1 << 20;

// A name as the window's dialogs and the command line give it, as the
// system takes it (UTF-8 bytes on Linux, UTF-16 on Windows).
[[nodiscard]] std::filesystem::path SystemPath(std::u16string_view name);

// The sentence for a file that DecodeText would read with a loss, or
// nothing. Today that is a UTF-16 file ending in half a unit.
[[nodiscard]] std::optional<std::u16string> LossyTextReason(std::u16string_view name, std::string_view bytes);

// The window's text and code files: a regular file only (a FIFO or a device
// is refused at once, never waited on), up to MaxFileBytes, decoded by the
// program's rules; saved as a new file in the program's format, never
// replacing one. Buffers that held the text are wiped.
class TTextFileStore final : public TTextFiles {
 public:
  TFileText Read(const std::u16string& path) override;
  TSaveResult WriteNew(const std::u16string& path, std::u16string_view text) override;
};

// The display settings file, read when made and again before each write (a
// second copy of the program may have written it meanwhile).
//   missing: read as no file (the designed look); the first choice creates it
//     as UTF-8.
//   readable: its keys apply; a choice writes it back in the form it was read
//     in (core::TIniForm), its other lines as they were.
//   anything else (no permission, a folder, a FIFO, above MaxSettingsBytes,
//     bytes that cannot be written back as they came): read as no file, and
//     never written; each choice answers with the sentence naming it.
class TSettingsFile final : public TSettingsStore {
 public:
  explicit TSettingsFile(std::u16string path);
  bool Exists() const override { return exists_; }
  int ReadInteger(std::u16string_view key, int fallback) const override;
  std::u16string ReadString(std::u16string_view key) const override;
  std::optional<std::u16string> Write(const TSettingValues& values) override;

 private:
  void Load();

  std::u16string path_;
  TIniText ini_;
  bool exists_ = false;
  std::optional<std::u16string> refusal_;  // why the file is not written, naming it
};

}  // namespace lumetra::core
