#include "ui/Dialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QUrl>

namespace lumetra::ui {

QStringList NameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + u" ("_qs + parts[i + 1] + u")"_qs;
  return filters;
}

void TQtDialogs::Message(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, owner);
  box.exec();
}

void TQtDialogs::Error(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok, owner);
  box.exec();
}

std::optional<QString> TQtDialogs::ChooseFile(QWidget* owner, TFileDialogSpec& spec) {
  QFileDialog dialog(owner);
  dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters(NameFilters(spec.filter));
  dialog.setDefaultSuffix(spec.defaultExt);
  // The command checks for an existing file itself and never replaces one.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!spec.fileName.isEmpty()) dialog.selectFile(spec.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  spec.fileName = dialog.selectedFiles().first();
  return spec.fileName;
}

std::optional<TFontChoice> TQtDialogs::ChooseFont(QWidget* owner, const TFontChoice& initial) {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, initial.font, owner);
  if (!ok) return std::nullopt;
  // Qt's font dialog has no colour: the colour stays as it was.
  return TFontChoice{font, initial.color};
}

std::optional<QColor> TQtDialogs::ChooseColor(QWidget* owner, const QColor& initial) {
  const QColor color = QColorDialog::getColor(initial, owner);
  if (!color.isValid()) return std::nullopt;
  return color;
}

}  // namespace lumetra::ui

namespace lumetra::ui {

void TQtDialogs::ShowModal(QDialog& dialog) { dialog.exec(); }

void TQtDialogs::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

}  // namespace lumetra::ui
