// The progress of a long encryption or decryption, shown over the command
// panel once the run has taken half a second, and Esc to stop the run.
#pragma once

#include <QElapsedTimer>
#include <atomic>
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
  // The same for a run on another thread, from an event loop that lets the events through.
  void Show(double share);
  // Whether the user has pressed Esc since the run began; asked from the run's thread too.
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
