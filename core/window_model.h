// The main window's rules without the window: which key is in force and when
// the code is derived again, what a command does while a run is going, the
// order of every command's checks, the drop rule, which outcome becomes which
// box, the settings read at start and written on change, and the help text.
//
// A front-end (the Qt window, a native window) forwards the user's events to
// TWindowModel and draws what the model tells its TWindowView. Everything
// here is standard C++ on top of the cipher engine, so the rules are the same
// for every front-end and are tested without a widget. What the model and
// its view speak of has headers of its own: the notices (window_notices.h),
// the settings keys and files (window_settings.h), the runs (window_run.h)
// and the view interface (window_view.h).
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
#include "core/window_notices.h"
#include "core/window_run.h"
#include "core/window_settings.h"
#include "core/window_view.h"

namespace lumetra::core {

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
