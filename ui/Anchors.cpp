#include "ui/Anchors.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace lumetra::ui {

TAnchors::TAnchors(QWidget* parent, QSize designed) : QObject(parent), parent_(parent), designed_(designed) {
  parent->installEventFilter(this);
}

void TAnchors::Place(QWidget* control, core::TRect designed, unsigned anchors) {
  // Captions are sized for the designed font; where the platform's sans font
  // is wider, a label grows to its text (about its centre when it is centred)
  // instead of cutting it off.
  if (qobject_cast<QLabel*>(control)) {
    const int extra = control->sizeHint().width() - designed.Width;
    if (extra > 0) {
      const bool centred = !(anchors & (core::AnchorLeft | core::AnchorRight));
      if (centred) designed.Left -= extra / 2;
      designed.Width += extra;
      if (designed.Left + designed.Width > designed_.width()) designed.Left = designed_.width() - designed.Width;
      if (designed.Left < 0) designed.Left = 0;
    }
  }
  placed_.push_back({control, designed, anchors});
  Apply(placed_.back());
}

void TAnchors::Apply(const TPlaced& p) const {
  const core::TRect at = core::Anchored(p.designed, p.anchors, {designed_.width(), designed_.height()},
                                        {parent_->width(), parent_->height()}, core::TCentre::Exact);
  p.control->setGeometry(at.Left, at.Top, at.Width, at.Height);
}

bool TAnchors::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent_ && event->type() == QEvent::Resize)
    for (const auto& p : placed_) Apply(p);
  return false;
}

}  // namespace lumetra::ui
