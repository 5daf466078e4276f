// The application-wide hourglass for long work; restored when the scope ends,
// also when it ends by an exception.
#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace lumetra::ui {

class TBusyCursor {
 public:
  TBusyCursor() { Begin(); }
  ~TBusyCursor() { End(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

  static void Begin() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  static void End() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace lumetra::ui
