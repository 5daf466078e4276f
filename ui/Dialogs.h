// Every dialog the window shows goes through here, so that tests can answer
// in place of a person and nothing blocks.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>
#include <optional>

class QComboBox;
class QFontDialog;
class QUrl;
class QWidget;

namespace lumetra::ui {

// What a file dialog component holds between uses.
struct TFileDialogSpec {
  bool save = false;
  QString filter;      // "Name|*.ext|Name|*.EXT"
  QString defaultExt;  // added to a name typed without extension (save dialogs)
  QString fileName;    // offered at the next use; the chosen name afterwards
};

struct TFontChoice {
  QFont font;
  QColor color;
};

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // A modal message with an OK button, titled with the application's name.
  virtual void Message(QWidget* owner, const QString& text) = 0;
  // The error box for a failure a command did not handle.
  virtual void Error(QWidget* owner, const QString& text) = 0;
  // The chosen path, stored in spec.fileName too; empty when cancelled.
  virtual std::optional<QString> ChooseFile(QWidget* owner, TFileDialogSpec& spec) = 0;
  virtual std::optional<TFontChoice> ChooseFont(QWidget* owner, const TFontChoice& initial) = 0;
  virtual std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial) = 0;
  virtual void ShowModal(QDialog& dialog) = 0;
  // Asks the desktop to open an address; what it answers is not reported.
  virtual void OpenUrl(const QUrl& url) = 0;
};

// The real dialogs of the desktop.
class TQtDialogs : public TDialogs {
 public:
  void Message(QWidget* owner, const QString& text) override;
  void Error(QWidget* owner, const QString& text) override;
  std::optional<QString> ChooseFile(QWidget* owner, TFileDialogSpec& spec) override;
  std::optional<TFontChoice> ChooseFont(QWidget* owner, const TFontChoice& initial) override;
  std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial) override;
  void ShowModal(QDialog& dialog) override;
  void OpenUrl(const QUrl& url) override;
};

// The font dialog of the window: Qt's font dialog, which has no font colour,
// with a list of colours beside it (the sixteen standard colours, and the
// field's own colour when it is none of them).
class TFontColorDialog : public QDialog {
 public:
  TFontColorDialog(QWidget* owner, const TFontChoice& initial);
  TFontChoice Choice() const;
  QFontDialog* FontPart() const { return font_; }
  QComboBox* ColorList() const { return colors_; }

 private:
  QFontDialog* font_;
  QComboBox* colors_;
};

// "Name|*.ext|Name|*.EXT" as Qt's name filters.
QStringList NameFilters(const QString& filter);

}  // namespace lumetra::ui
