#include "ui/FieldInput.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>

namespace lumetra::ui {
namespace {

bool CarriesFiles(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return static_cast<QDropEvent*>(event)->mimeData()->hasUrls();
    default:
      return false;
  }
}

bool IsShiftEnter(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ShiftModifier);
}

class TFieldInput : public QObject {
 public:
  explicit TFieldInput(QPlainTextEdit* field) : QObject(field), viewport_(field->viewport()) {
    field->installEventFilter(this);
    viewport_->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Refused here, the drag travels on to the window's own drop handling.
    if (watched == viewport_ && CarriesFiles(event)) {
      event->ignore();
      return true;
    }
    // Shift+Enter would insert U+2028, which looks like a line break but is
    // another character: in a code it silently changes the key.
    if (IsShiftEnter(event)) {
      auto* key = static_cast<QKeyEvent*>(event);
      key->setModifiers(key->modifiers() & ~Qt::ShiftModifier);
    }
    return false;
  }

 private:
  QObject* viewport_;
};

}  // namespace

void UseWindowFieldInput(QPlainTextEdit* field) {
  // A tab typed into a code is invisible and changes the key; Tab moves the focus instead.
  field->setTabChangesFocus(true);
  new TFieldInput(field);
}

}  // namespace lumetra::ui
