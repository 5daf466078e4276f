// Answers the window's dialogs in place of a person and records what was shown.
#pragma once

#include <QStringList>
#include <QUrl>
#include <deque>

#include "ui/Dialogs.h"

namespace lumetra::ui::test {

class TFakeDialogs : public TDialogs {
 public:
  QStringList messages, errors;
  std::deque<std::optional<QString>> files;  // answers of the file dialogs, in order
  QList<TFileDialogSpec> fileDialogs;        // what each file dialog was opened with
  std::optional<TFontChoice> font;
  std::optional<QColor> color;
  TFontChoice fontOffered;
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
  std::optional<QString> ChooseFile(QWidget*, TFileDialogSpec& spec) override {
    fileDialogs << spec;
    if (files.empty()) return std::nullopt;
    auto answer = files.front();
    files.pop_front();
    if (answer) spec.fileName = *answer;
    return answer;
  }
  std::optional<TFontChoice> ChooseFont(QWidget*, const TFontChoice& initial) override {
    fontOffered = initial;
    return font;
  }
  std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return color; }
  void ShowModal(QDialog&) override { ++modals; }
  void OpenUrl(const QUrl& url) override { urls << url; }
};

}  // namespace lumetra::ui::test
