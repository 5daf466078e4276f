// The help window: a fixed text about the program, shown modally.
#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace lumetra::ui {

// The help text, line by line.
QStringList HelpLines();

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);
  QPlainTextEdit* Memo1;
};

}  // namespace lumetra::ui
