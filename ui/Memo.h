// A multi-line field that behaves as the window needs: its whole text with
// CR LF line breaks, a modified flag set only by the user's edits, select all
// that fails on a hidden field, and wrapping decided by its scroll bars.
#pragma once

#include <QPlainTextEdit>

namespace lumetra::ui {

enum class TScrollBars { Vertical, Both };

class TMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TMemo(QWidget* parent = nullptr);

  QString Text() const;
  // A setting by the program: replaces the whole text and clears Modified.
  void SetText(const QString& text);
  void Clear() { SetText(QString()); }

  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // Focus, then select everything. Throws TUiError when the field cannot take the focus.
  void SelectAllText();

  // Display changes made by the program: they are no edits and leave Modified alone.
  void SetFieldFont(const QFont& font);
  void SetTextColor(const QColor& color);
  void SetBackgroundColor(const QColor& color);
  QColor TextColor() const;
  QColor BackgroundColor() const;

  // Both: no wrapping, scrolls sideways; Vertical: wraps at the field's width.
  void SetScrollBars(TScrollBars bars);
  TScrollBars ScrollBars() const { return bars_; }

 private:
  void OnContentsChange(int position, int removed, int added);
  template <class F>
  void AsProgram(F&& change);
  // Long unbroken runs (digit texts) wrap anywhere and are drawn unshaped, for speed.
  bool HoldsLongRun() const;
  void UseLongRunLayout(bool longRun);

  QFont fieldFont_;
  bool modified_ = false;
  bool settingText_ = false;
  TScrollBars bars_ = TScrollBars::Vertical;
};

}  // namespace lumetra::ui
