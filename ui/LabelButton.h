// A label that works as a button: a left click runs its command; it shows a
// hand pointer and never takes the keyboard focus.
#pragma once

#include <QLabel>

namespace lumetra::ui {

class TLabelButton : public QLabel {
  Q_OBJECT
 public:
  TLabelButton(const QString& caption, QWidget* parent);
  // The caption as designed; "&x" shows x underlined and has no keyboard effect.
  QString Caption() const { return caption_; }

 signals:
  void Clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString caption_;
  bool pressed_ = false;
};

}  // namespace lumetra::ui
