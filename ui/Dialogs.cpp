#include "ui/Dialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <array>

namespace lumetra::ui {
namespace {

struct TNamedColor {
  QRgb rgb;
  const char16_t* name;
};

// The sixteen colours of the classic font dialog, in its order.
constexpr std::array<TNamedColor, 16> StandardColors{{
    {0x000000, u"Чёрный"},
    {0x800000, u"Бордовый"},
    {0x008000, u"Зелёный"},
    {0x808000, u"Оливковый"},
    {0x000080, u"Тёмно-синий"},
    {0x800080, u"Фиолетовый"},
    {0x008080, u"Сине-зелёный"},
    {0x808080, u"Серый"},
    {0xC0C0C0, u"Серебристый"},
    {0xFF0000, u"Красный"},
    {0x00FF00, u"Ярко-зелёный"},
    {0xFFFF00, u"Жёлтый"},
    {0x0000FF, u"Синий"},
    {0xFF00FF, u"Пурпурный"},
    {0x00FFFF, u"Голубой"},
    {0xFFFFFF, u"Белый"},
}};

// Qt's font dialog preselects the style whose name equals the font's style
// string, and that string comes translated ("Полужирный") while the styles
// listed keep the font's own names ("Bold"): a font without a style name
// would open as the first style listed. Name the style the font's weight and
// slant select, preferring the plain name ("Bold" to "Condensed Bold").
QFont WithStyleName(QFont font) {
  if (!font.styleName().isEmpty()) return font;
  const QString family = font.family();
  QString best;
  int bestDistance = 0;
  for (const QString& style : QFontDatabase::styles(family)) {
    if (QFontDatabase::italic(family, style) != font.italic()) continue;
    const int distance = qAbs(QFontDatabase::weight(family, style) - font.weight());
    if (best.isEmpty() || distance < bestDistance || (distance == bestDistance && style.size() < best.size())) {
      best = style;
      bestDistance = distance;
    }
  }
  if (!best.isEmpty()) font.setStyleName(best);
  return font;
}

QIcon Swatch(const QColor& color) {
  QPixmap pixmap(16, 12);
  pixmap.fill(color);
  return QIcon(pixmap);
}

}  // namespace

TFontColorDialog::TFontColorDialog(QWidget* owner, const TFontChoice& initial) : QDialog(owner) {
  setWindowTitle(u"Шрифт"_qs);
  // Qt's dialog as a part of this one, without buttons of its own.
  font_ = new QFontDialog(WithStyleName(initial.font), this);
  font_->setWindowFlags(Qt::Widget);
  font_->setOption(QFontDialog::NoButtons);
  colors_ = new QComboBox(this);
  const QRgb current = initial.color.rgb() & 0xFFFFFF;
  int selected = -1;
  for (const TNamedColor& c : StandardColors) {
    const QColor color(c.rgb);
    if (c.rgb == current) selected = colors_->count();
    colors_->addItem(Swatch(color), QString::fromUtf16(c.name), color);
  }
  if (selected < 0) {
    // A colour chosen before or set in the settings file stays on offer as it is.
    selected = colors_->count();
    colors_->addItem(Swatch(initial.color), u"Текущий"_qs, QColor(current));
  }
  colors_->setCurrentIndex(selected);
  auto* caption = new QLabel(u"&Цвет:"_qs, this);
  caption->setBuddy(colors_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(u"ОК"_qs);
  buttons->button(QDialogButtonBox::Cancel)->setText(u"Отмена"_qs);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(caption);
  colorRow->addWidget(colors_);
  colorRow->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(font_);
  layout->addLayout(colorRow);
  layout->addWidget(buttons);
}

TFontChoice TFontColorDialog::Choice() const { return {font_->currentFont(), colors_->currentData().value<QColor>()}; }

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
  TFontColorDialog dialog(owner, initial);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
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
