// The view interface: what the window model asks of a front-end's window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cipher/cipher.h"
#include "core/window_notices.h"
#include "core/window_run.h"
#include "core/window_settings.h"

namespace lumetra::core {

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

}  // namespace lumetra::core
