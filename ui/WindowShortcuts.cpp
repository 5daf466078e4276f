#include "ui/WindowShortcuts.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

namespace lumetra::ui {

TWindowShortcuts::TWindowShortcuts(QWidget* window) : QObject(window), window_(window) {}

void TWindowShortcuts::Add(const QKeySequence& keys, std::function<void()> command) {
  auto* shortcut = new QShortcut(keys, window_);
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, std::move(command));
  keys_ << keys;
}

void TWindowShortcuts::TakeFrom(QWidget* field) { field->installEventFilter(this); }

bool TWindowShortcuts::eventFilter(QObject*, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride) return false;
  // A field that accepts the override keeps the key; left unaccepted, the key
  // goes on to the window's shortcut.
  const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
  if (!keys_.contains(pressed)) return false;
  event->ignore();
  return true;
}

}  // namespace lumetra::ui
