#include <QApplication>
#include <QFileInfo>

#include "textfile/secrets.h"
#include "ui/Dialogs.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

int main(int argc, char** argv) {
  // The fields hold the text and the code: no core file may keep them.
  lumetra::textfile::ForbidCoreDumps();
  QApplication application(argc, argv);
  // Message boxes carry the executable's name as their title.
  QApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName());
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lumetra.png")));
  lumetra::ui::TQtDialogs dialogs;
  lumetra::ui::TForm1 form1(dialogs);
  lumetra::ui::TForm2 form2(&form1);
  form1.SetHelpWindow(&form2);
  form1.show();
  return application.exec();
}
