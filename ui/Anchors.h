// Keeps each control's distance to the parent edges it is anchored to as the
// parent is resized; a control anchored to neither edge of a direction keeps
// its centre in proportion to the parent's size.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace lumetra::ui {

enum TAnchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

class TAnchors : public QObject {
 public:
  // `designed` is the parent's size the positions were designed for.
  TAnchors(QWidget* parent, QSize designed);
  void Place(QWidget* control, QRect designed, int anchors);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TPlaced {
    QWidget* control;
    QRect designed;
    int anchors;
  };
  void Apply(const TPlaced& placed) const;

  QWidget* parent_;
  QSize designed_;
  std::vector<TPlaced> placed_;
};

}  // namespace lumetra::ui
