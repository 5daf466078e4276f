#pragma once

#include <QString>
#include <stdexcept>

namespace lumetra::ui {

// A failure a handler does not deal with itself: the window shows it in an
// error box and goes on.
class TUiError : public std::runtime_error {
 public:
  explicit TUiError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

}  // namespace lumetra::ui
