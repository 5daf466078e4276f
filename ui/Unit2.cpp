#include "ui/Unit2.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPlainTextEdit>
#include <QScreen>

#include "ui/Look.h"

namespace lumetra::ui {

QStringList HelpLines() {
  return {
      u"Программа Lumetra надёжно шифрует текст, изменение любого "_qs,
      u"символа кода, делает не возможным дешифровку текста."_qs,
      u"Чтобы зашифровать текст надо в поле текст в вести текст. В поле"_qs,
      u"код в вести код, который состоит из любого текста, или любого "_qs,
      u"набора символов. Набор символов, на любых языках, японском,"_qs,
      u"китайском, арабском и т. д, чем больше символов на разных"_qs,
      u"языках, тем сильнее шифровка. Величина кода не ограничена,"_qs,
      u"от 1 символа до 1200000 символов и более, чем больше"_qs,
      u"символов кода тем сильнее шифровка. Затем нажать кнопку"_qs,
      u"шифровать. В результате шифровки получается текст"_qs,
      u"состоящий из цифр."_qs,
      u"Если в зашифрованном тексте убрать, добавить или изменить"_qs,
      u"одну или несколько цифр то дешифровать текст также будет не"_qs,
      u"возможно, при правильном коде."_qs,
      u"Если включить флажок \"строки\", который расположен в левом"_qs,
      u"нижнем углу окна, то зашифрованный текст будет отображаться"_qs,
      u"колонкой цифр."_qs,
      u"Чтобы дешифровать текст надо в поле текст в вести"_qs,
      u"зашифрованный текст. В поле код в вести код и щёлкнуть по"_qs,
      u"кнопке дешифровать."_qs,
      u"Для того чтобы код не был виден на экране монитора надо "_qs,
      u"щёлкнуть  по кнопке скрыть. "_qs,
      u"Чтобы показать код, щёлкнуть по кнопке показать."_qs,
      u"В зашифрованный текст можно в вести пояснительный текст, в нём "_qs,
      u"недолжно быть только цифр. На дешифровку этот текст не влияет."_qs,
      u"Зашифрованный текст можно шифровать несколько раз."_qs,
      u""_qs,
      u"По желанию пользователя могу составить такую же программу, но"_qs,
      u"уже с другой внутренней кодировкой, программа будет "_qs,
      u"индивидуальной."_qs,
      u"Автор: команда разработчиков Lumetra."_qs,
      u"Почта для писем: support@lumetra.example.org"_qs,
      u"Сайт программы: https://lumetra.example.org/"_qs,
      u"Справка в сети: https://lumetra.example.org/help/"_qs,
      u"Клавиши: Ctrl+E — шифровать, Ctrl+D — дешифровать (при любой раскладке)."_qs,
  };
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

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

}  // namespace lumetra::ui
