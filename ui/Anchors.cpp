#include "ui/Anchors.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace lumetra::ui {
namespace {

// One direction: start and length of a control within a parent that changed
// from `designedParent` to `parent`.
std::pair<int, int> Span(int start, int length, int designedParent, int parent, bool nearEdge, bool farEdge) {
  const int grown = parent - designedParent;
  if (nearEdge && farEdge) return {start, length + grown};
  if (nearEdge) return {start, length};
  if (farEdge) return {start + grown, length};
  const double centre = (start + length / 2.0) * parent / designedParent;
  return {static_cast<int>(centre - length / 2.0 + 0.5), length};
}

}  // namespace

TAnchors::TAnchors(QWidget* parent, QSize designed) : QObject(parent), parent_(parent), designed_(designed) {
  parent->installEventFilter(this);
}

void TAnchors::Place(QWidget* control, QRect designed, int anchors) {
  // Captions are sized for the designed font; where the platform's sans font
  // is wider, a label grows to its text (about its centre when it is centred)
  // instead of cutting it off.
  if (qobject_cast<QLabel*>(control)) {
    const int extra = control->sizeHint().width() - designed.width();
    if (extra > 0) {
      const bool centred = !(anchors & (AnchorLeft | AnchorRight));
      designed.adjust(centred ? -extra / 2 : 0, 0, centred ? extra - extra / 2 : extra, 0);
      if (designed.right() >= designed_.width()) designed.moveRight(designed_.width() - 1);
      if (designed.left() < 0) designed.moveLeft(0);
    }
  }
  placed_.push_back({control, designed, anchors});
  Apply(placed_.back());
}

void TAnchors::Apply(const TPlaced& p) const {
  const auto [x, w] = Span(p.designed.x(), p.designed.width(), designed_.width(), parent_->width(),
                           p.anchors & AnchorLeft, p.anchors & AnchorRight);
  const auto [y, h] = Span(p.designed.y(), p.designed.height(), designed_.height(), parent_->height(),
                           p.anchors & AnchorTop, p.anchors & AnchorBottom);
  p.control->setGeometry(x, y, w, h);
}

bool TAnchors::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent_ && event->type() == QEvent::Resize)
    for (const auto& p : placed_) Apply(p);
  return false;
}

}  // namespace lumetra::ui
