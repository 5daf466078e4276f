// Places each control by the core's anchoring rule (core/layout.h) whenever
// the parent is resized.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

#include "core/layout.h"

class QWidget;

namespace lumetra::ui {

class TAnchors : public QObject {
 public:
  // `designed` is the parent's size the positions were designed for.
  TAnchors(QWidget* parent, QSize designed);
  // `designed` is relative to the parent.
  void Place(QWidget* control, core::TRect designed, unsigned anchors);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TPlaced {
    QWidget* control;
    core::TRect designed;
    unsigned anchors;
  };
  void Apply(const TPlaced& placed) const;

  QWidget* parent_;
  QSize designed_;
  std::vector<TPlaced> placed_;
};

}  // namespace lumetra::ui
