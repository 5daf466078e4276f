#include "ui/WorkerRun.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <thread>

#include "ui/BusyCursor.h"
#include "ui/RunProgress.h"

namespace lumetra::ui {
namespace {

// Often enough for the bar to move smoothly, rarely enough to cost nothing.
constexpr int PollMs = 50;

}  // namespace

void ExecuteOnWorker(core::TCipherRun& run, TRunProgress& progress) {
  TBusyCursor busy;
  std::atomic<double> share{0.0};
  core::TRunHooks hooks;
  // No widget is touched from the worker: it only leaves its share and reads
  // the Esc flag; the interface thread draws the bar.
  hooks.Progress = [&share](double done) { share = done; };
  hooks.Stopped = [&progress] { return progress.Stopped(); };
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] { progress.Show(share); });
  poll.start(PollMs);
  std::thread worker([&] {
    run.Execute(hooks);  // never throws: a failure is kept for RunEnded
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
}

}  // namespace lumetra::ui
