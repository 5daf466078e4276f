#include "ui/LabelButton.h"

#include <QAccessibleWidget>
#include <QMouseEvent>

namespace lumetra::ui {
namespace {

QString Rendered(const QString& caption) {
  const qsizetype amp = caption.indexOf(u'&');
  if (amp < 0 || amp + 1 >= caption.size()) return caption.toHtmlEscaped();
  return caption.left(amp).toHtmlEscaped() + u"<u>"_qs + caption.mid(amp + 1, 1).toHtmlEscaped() + u"</u>"_qs +
         caption.mid(amp + 2).toHtmlEscaped();
}

// What a screen reader gets for a command label: a button named by its
// caption, with a press action that runs the command like a click.
class TLabelButtonAccessible : public QAccessibleWidget {
 public:
  explicit TLabelButtonAccessible(TLabelButton* label) : QAccessibleWidget(label, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return Label()->SpokenCaption();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action != pressAction() || !Label()->isVisible() || !Label()->isEnabled()) return;
    // Queued: the caller (a screen reader, over the bus) gets its answer
    // before the command, which may open a modal dialog, runs.
    QMetaObject::invokeMethod(Label(), &TLabelButton::Clicked, Qt::QueuedConnection);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  TLabelButton* Label() const { return static_cast<TLabelButton*>(widget()); }
};

QAccessibleInterface* LabelButtonAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String(TLabelButton::staticMetaObject.className()))
    return new TLabelButtonAccessible(static_cast<TLabelButton*>(object));
  return nullptr;
}

}  // namespace

TLabelButton::TLabelButton(const QString& caption, QWidget* parent) : QLabel(parent), caption_(caption) {
  static const bool accessible = (QAccessible::installFactory(&LabelButtonAccessible), true);
  Q_UNUSED(accessible);
  setTextFormat(Qt::RichText);
  setText(Rendered(caption));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

QString TLabelButton::SpokenCaption() const { return QString(caption_).remove(u'&'); }

// The captions were laid out for a narrower sans font than the platform's:
// "дешифровать" needs about 118 px of a 116 px panel in DejaVu Sans.
void TLabelButton::FitWithin(int width) {
  constexpr int NarrowestStretch = 80;
  QFont narrowed = font();
  for (int stretch = 100; sizeHint().width() > width && stretch > NarrowestStretch; --stretch) {
    narrowed.setStretch(stretch - 1);
    setFont(narrowed);
  }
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

// The second press of a double click: people double-click labels out of
// habit, and a double click must not run the command twice.
void TLabelButton::mouseDoubleClickEvent(QMouseEvent* event) {
  pressed_ = false;
  event->accept();
}

}  // namespace lumetra::ui
