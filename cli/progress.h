// How far a long run has come, on one line of standard error that rewrites
// itself. Only a person at a terminal gets it: a log file or a pipe never does.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace lumetra::cli {

class TProgressLine {
 public:
  explicit TProgressLine(std::string label);
  // Takes the line away again, so that what follows starts on a clean line.
  ~TProgressLine();
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  // `done` from 0 to 1. Nothing shows before the run has taken a second: a
  // short run should not flicker.
  void Show(double done);

 private:
  std::string label_;
  bool terminal_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::milliseconds delay_;
  int shownPercent_ = -1;
  std::size_t width_ = 0;  // characters
};

}  // namespace lumetra::cli
