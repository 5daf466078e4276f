#include "ui/QtRussian.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lumetra::ui {
namespace {

// Words of Qt 6.4's file dialog that its Russian translation (Debian 12's
// qt6-translations-l10n) does not hold yet: they moved to a context of their own.
class TFileTypeWords : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
    static const struct {
      const char* english;
      const char16_t* russian;
    } words[] = {{"Folder", u"Папка"},  {"File Folder", u"Папка"}, {"Drive", u"Диск"},
                 {"Shortcut", u"Ярлык"}, {"Alias", u"Ссылка"},     {"Unknown", u"Неизвестно"}};
    for (const auto& word : words)
      if (qstrcmp(source, word.english) == 0) return QString::fromUtf16(word.russian);
    return {};
  }
};

}  // namespace

bool InstallQtRussian(QCoreApplication& application) {
  // The window speaks Russian whatever the desktop's language is: Qt's own
  // words, and the dates, numbers and file types its dialogs show.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  QCoreApplication::installTranslator(new TFileTypeWords(&application));
  auto* translator = new QTranslator(&application);
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), u"qtbase"_qs, u"_"_qs,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace lumetra::ui
