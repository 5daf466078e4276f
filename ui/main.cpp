#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include "core/system.h"
#include "ui/Dialogs.h"
#include "ui/QtRussian.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

int main(int argc, char** argv) {
  // The fields hold the text and the code: no core file may keep them.
  lumetra::sys::ForbidCoreDumps();
  QApplication application(argc, argv);
  // Message boxes carry the executable's name as their title.
  QApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName());
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lumetra.png")));
  lumetra::ui::InstallQtRussian(application);
  lumetra::ui::TQtDialogs dialogs;
  lumetra::ui::TForm1 form1(dialogs);
  lumetra::ui::TForm2 form2(&form1);
  form1.SetHelpWindow(&form2);
  form1.show();
  // "Open with Lumetra": the first file named opens once the window is up, so
  // that a refusal or an error shows over it.
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() > 1)
    QTimer::singleShot(0, &form1, [&form1, path = arguments[1]] { form1.OpenStartFile(path); });
  return application.exec();
}
