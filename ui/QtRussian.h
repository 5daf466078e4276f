// Qt's own texts (the fields' context menu, the file, font and colour
// dialogs, the message box buttons) in Russian, like the rest of the window.
#pragma once

class QCoreApplication;

namespace lumetra::ui {

// False when Qt's Russian translations are not installed; the texts stay English then.
bool InstallQtRussian(QCoreApplication& application);

}  // namespace lumetra::ui
