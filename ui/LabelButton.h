// A label that works as a button: a left click runs its command; it shows a
// hand pointer and never takes the keyboard focus. Accessibility tools see it
// as a button that can be pressed.
#pragma once

#include <QLabel>

namespace lumetra::ui {

class TLabelButton : public QLabel {
  Q_OBJECT
 public:
  TLabelButton(const QString& caption, QWidget* parent);
  // The caption as designed; "&x" shows x underlined and has no keyboard effect.
  QString Caption() const { return caption_; }
  // The caption as read aloud: without the accelerator mark.
  QString SpokenCaption() const;
  // Narrows the font, if need be, until the whole caption fits `width` pixels.
  void FitWithin(int width);

 signals:
  void Clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QString caption_;
  bool pressed_ = false;
};

}  // namespace lumetra::ui
