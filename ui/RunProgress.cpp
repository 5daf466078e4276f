#include "ui/RunProgress.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>

namespace lumetra::ui {
namespace {

// A shorter run is over before a bar would be worth reading.
constexpr qint64 ShowAfterMs = 500;
constexpr int Steps = 1000;

}  // namespace

TRunProgress::TRunProgress(QWidget* panel) : panel_(panel) {
  clock_.start();
  // Esc goes to whatever has the focus; the whole application is watched.
  QCoreApplication::instance()->installEventFilter(this);
}

TRunProgress::~TRunProgress() {
  QCoreApplication::instance()->removeEventFilter(this);
  delete bar_;
}

void TRunProgress::Report(double share) {
  Show(share);
  QCoreApplication::processEvents();
}

void TRunProgress::Show(double share) {
  if (!bar_ && clock_.elapsed() >= ShowAfterMs) {
    bar_ = new QProgressBar(panel_);
    bar_->setRange(0, Steps);
    bar_->setTextVisible(false);
    const int height = bar_->sizeHint().height();
    bar_->setGeometry(4, (panel_->height() - height) / 2, panel_->width() - 8, height);
    bar_->show();
  }
  if (bar_) bar_->setValue(static_cast<int>(share * Steps));
}

bool TRunProgress::eventFilter(QObject* watched, QEvent* event) {
  const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
  if (key && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    if (event->type() == QEvent::KeyPress) stopped_ = true;
    event->accept();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace lumetra::ui
