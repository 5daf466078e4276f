#include <QDir>
#include <cerrno>

#include "textfile/textfile.h"

namespace lumetra::textfile {

QString ExistsMessage() { return u"Файл с таким именем  уже существует. Замените имя файла"_qs; }

QString Quoted(const QString& path) { return u"«"_qs + QDir::toNativeSeparators(path) + u"»"_qs; }

QString ReasonOf(int error) {
  switch (error) {
    case ENOENT:
      return u"нет такого файла или папки"_qs;
    case EACCES:
    case EPERM:
      return u"нет доступа"_qs;
    case ENOSPC:
      return u"на диске нет места"_qs;
    case EDQUOT:
      return u"исчерпана дисковая квота"_qs;
    case EFBIG:
      return u"файл больше разрешённого размера"_qs;
    case EISDIR:
      return u"это папка"_qs;
    case ENOTDIR:
      return u"часть пути — не папка"_qs;
    case ELOOP:
      return u"символьные ссылки образуют петлю"_qs;
    case ENAMETOOLONG:
      return u"слишком длинное имя"_qs;
    case EROFS:
      return u"файловая система только для чтения"_qs;
    case EEXIST:
      return u"файл с таким именем уже существует"_qs;
    case EIO:
      return u"ошибка ввода-вывода"_qs;
    case ENOMEM:
      return u"не хватает памяти"_qs;
    case EMFILE:
    case ENFILE:
      return u"открыто слишком много файлов"_qs;
    case EBUSY:
    case ETXTBSY:
      return u"файл занят"_qs;
    case EPIPE:
      return u"читающая сторона канала закрыта"_qs;
    case ENXIO:
    case ENODEV:
      return u"нет такого устройства"_qs;
    case EOPNOTSUPP:
    case EXDEV:
      return u"файловая система этого не поддерживает"_qs;
    case EBADF:
      return u"дескриптор закрыт или открыт не для этого"_qs;
    case EAGAIN:
      return u"дескриптор в неблокирующем режиме, а данных пока нет"_qs;
    case EINVAL:
      return u"этот файл так не читается и не пишется"_qs;
    case EMLINK:
      return u"у файла или папки слишком много ссылок"_qs;
    case EOVERFLOW:
      return u"файл слишком велик"_qs;
    case ESTALE:
      return u"сетевой файл больше недоступен"_qs;
    case ETIMEDOUT:
      return u"истекло время ожидания"_qs;
    case ECONNRESET:
    case ENOTCONN:
      return u"соединение разорвано"_qs;
    default:
      return u"ошибка системы с кодом %1"_qs.arg(error);
  }
}

}  // namespace lumetra::textfile
