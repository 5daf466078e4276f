#include "ui/LabelButton.h"

#include <QMouseEvent>

namespace lumetra::ui {
namespace {

QString Rendered(const QString& caption) {
  const qsizetype amp = caption.indexOf(u'&');
  if (amp < 0 || amp + 1 >= caption.size()) return caption.toHtmlEscaped();
  return caption.left(amp).toHtmlEscaped() + u"<u>"_qs + caption.mid(amp + 1, 1).toHtmlEscaped() + u"</u>"_qs +
         caption.mid(amp + 2).toHtmlEscaped();
}

}  // namespace

TLabelButton::TLabelButton(const QString& caption, QWidget* parent) : QLabel(parent), caption_(caption) {
  setTextFormat(Qt::RichText);
  setText(Rendered(caption));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void TLabelButton::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void TLabelButton::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) emit Clicked();
}

}  // namespace lumetra::ui
