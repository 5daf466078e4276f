#include "ui/QtRussian.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lumetra::ui {

bool InstallQtRussian(QCoreApplication& application) {
  auto* translator = new QTranslator(&application);
  // The window speaks Russian whatever the desktop's language is.
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), u"qtbase"_qs, u"_"_qs,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace lumetra::ui
