// The progress of a long encryption or decryption, shown over the command
// panel once the run has taken half a second, and Esc to stop the run.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <atomic>

class QProgressBar;
class QWidget;

namespace lumetra::ui {

class TRunProgress : public QObject {
 public:
  explicit TRunProgress(QWidget* panel);
  ~TRunProgress() override;
  TRunProgress(const TRunProgress&) = delete;
  TRunProgress& operator=(const TRunProgress&) = delete;

  // The share of the run done, 0 to 1; lets pending events through.
  void Report(double share);
  // The same without letting events through, for a run on a worker while
  // the interface thread runs its own event loop.
  void Show(double share);
  // Whether the user has pressed Esc since the run began; a worker may ask.
  bool Stopped() const { return stopped_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* panel_;
  QProgressBar* bar_ = nullptr;
  QElapsedTimer clock_;
  std::atomic<bool> stopped_{false};
};

}  // namespace lumetra::ui
