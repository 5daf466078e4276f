#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "cipher/cipher.h"
#include "core/version.h"

#include "textfile/secrets.h"
#include "ui/Dialogs.h"
#include "ui/QtRussian.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace {

constexpr char Usage[] =
    "Использование: Lumetra [ФАЙЛ]\n"
    "Окно программы Lumetra: шифрует текст секретным кодом в цифровой текст и обратно.\n"
    "ФАЙЛ открывается в поле текста, каким бы ни было его расширение (так же\n"
    "открывает файл \"Открыть с помощью\" в менеджере файлов); перетащенный на окно\n"
    "файл открывается, только если его имя кончается на .txt.\n"
    "\n"
    "  -h, --help     показать эту справку и выйти\n"
    "  -V, --version  показать версию программы и выйти\n"
    "\n"
    "Подробнее: man Lumetra. Шифрование в командной строке: lumetra-cli --help.\n";

// --help and --version are answered on the terminal, before any window (and
// without a display). The status to end with, or -1 to start the window.
int AnswerOnTerminal(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (std::strcmp(word, "--") == 0) break;
    std::string text;
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0)
      text = Usage;
    else if (std::strcmp(word, "--version") == 0 || std::strcmp(word, "-V") == 0)
      text = std::string("Lumetra ") + LUMETRA_VERSION_TEXT + " (cipher constants " + lumetra::ConstantsFingerprint() +
             ")\n";
    else
      continue;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) != 0 || !written) {
      std::fputs("Lumetra: не удалось вывести текст\n", stderr);
      return 2;
    }
    return 0;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = AnswerOnTerminal(argc, argv); status >= 0) return status;
  // The fields hold the text and the code: no core file may keep them.
  lumetra::textfile::ForbidCoreDumps();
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
  QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() > 1 && arguments[1] == u"--"_qs) arguments.removeAt(1);  // a file named like an option follows
  if (arguments.size() > 1)
    QTimer::singleShot(0, &form1, [&form1, path = arguments[1]] { form1.OpenStartFile(path); });
  return application.exec();
}
