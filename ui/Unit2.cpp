/*
 * Builds a fixed-size help dialog whose read-only text box is filled once, in the constructor,
 * from the core's UTF-16 help lines, so later changes to those lines would not show in an open
 * window.
 */
#include "ui/Unit2.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPlainTextEdit>
#include <QScreen>

#include "core/window_model.h"
#include "ui/Look.h"

namespace lumetra::ui {

QStringList HelpLines() {
  QStringList lines;
  // The length is passed along because a string view need not end in a zero.
  for (std::u16string_view line : core::HelpLines())
    lines << QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size()));
  return lines;
}

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setWindowTitle(u"справка"_qs);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(491, 380);
  setFont(DesignFont(11));
  setAutoFillBackground(true);
  setPalette(AquaPalette(palette()));
  setWindowIcon(QIcon(u":/icons/lumetra-help.png"_qs));
  setCursor(Qt::PointingHandCursor);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(10, 10, 473, 358);
  Memo1->setFont(DesignFont(13));
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->viewport()->setCursor(Qt::IBeamCursor);
  QPalette palette = Memo1->palette();
  palette.setColor(QPalette::Base, Aqua);
  Memo1->setPalette(palette);
  Memo1->setPlainText(HelpLines().join(u'\n'));

  // With no screen the position is left to the system. On a 1920x1040 area at the origin, (959,
  // 519) less (245, 189) puts the corner at (714, 330).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

}  // namespace lumetra::ui
