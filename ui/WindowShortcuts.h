// Key commands that work anywhere in a window, also while the focus is in a
// text field that binds the same keys for itself (on X11 Qt's fields take
// Ctrl+E for "end of line" and Ctrl+D for "delete").
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <functional>

class QWidget;

namespace lumetra::ui {

class TWindowShortcuts : public QObject {
 public:
  explicit TWindowShortcuts(QWidget* window);
  void Add(const QKeySequence& keys, std::function<void()> command);
  // The field hands the window's keys over instead of acting on them itself.
  void TakeFrom(QWidget* field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  QList<QKeySequence> keys_;
};

}  // namespace lumetra::ui
