// Answers the window's dialogs in place of a person and records what was
// shown; with no answers set it cancels every dialog, as a silent stand-in.
#pragma once

#include <QStringList>
#include <QUrl>
#include <deque>

#include "ui/Dialogs.h"

namespace lumetra::test {

class TFakeDialogs : public ui::TDialogs {
 public:
  QStringList messages, errors;
  std::deque<std::optional<QString>> files;  // answers of the file dialogs, in order
  QList<ui::TFileDialogSpec> fileDialogs;    // what each file dialog was opened with
  std::optional<ui::TFontChoice> font;
  std::optional<QColor> color;
  ui::TFontChoice fontOffered;
  int modals = 0;
  QList<QUrl> urls;
  // Whether the application-wide busy cursor was showing when a box came up.
  bool busyAtBox = false;

  void Message(QWidget*, const QString& text) override {
    busyAtBox = busyAtBox || QGuiApplication::overrideCursor();
    messages << text;
  }
  void Error(QWidget*, const QString& text) override {
    busyAtBox = busyAtBox || QGuiApplication::overrideCursor();
    errors << text;
  }
  std::optional<QString> ChooseFile(QWidget*, ui::TFileDialogSpec& spec) override {
    fileDialogs << spec;
    if (files.empty()) return std::nullopt;
    auto answer = files.front();
    files.pop_front();
    if (answer) spec.fileName = *answer;
    return answer;
  }
  std::optional<ui::TFontChoice> ChooseFont(QWidget*, const ui::TFontChoice& initial) override {
    fontOffered = initial;
    return font;
  }
  std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return color; }
  void ShowModal(QDialog&) override { ++modals; }
  void OpenUrl(const QUrl& url) override { urls << url; }
};

}  // namespace lumetra::test
