// Stands in for a file manager in the real-X test: a small window that, when
// pressed, drags the files named on its command line, offering both a copy
// and a move as a file manager does, and the addresses as text too. It
// prints what the drop target made of the drag: copy, move or ignore.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <cstdio>

namespace {

void Say(const char* word) {
  std::printf("%s\n", word);
  std::fflush(stdout);
}

class TDragSource : public QLabel {
 public:
  explicit TDragSource(QList<QUrl> urls) : QLabel(u"drag source"_qs), urls_(std::move(urls)) {}

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* data = new QMimeData;
    data->setUrls(urls_);
    QStringList addresses;
    for (const QUrl& url : urls_) addresses << url.toString();
    data->setText(addresses.join(u'\n'));
    // On the heap and kept: on X11 the target fetches the data after exec() has returned.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Qt lets the drag go once the target reports the drop handled.
    connect(drag, &QObject::destroyed, [] { Say("finished"); });
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    Say(done == Qt::CopyAction ? "copy" : done == Qt::MoveAction ? "move" : "ignore");
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QList<QUrl> urls;
  for (const QString& path : QCoreApplication::arguments().mid(1)) urls << QUrl::fromLocalFile(path);
  TDragSource source(urls);
  source.setWindowTitle(u"drag-source"_qs);
  source.setGeometry(0, 0, 160, 80);
  source.show();
  return application.exec();
}
