#include "cli/progress.h"

#include <unistd.h>

#include <QtGlobal>
#include <algorithm>
#include <cstdio>

namespace lumetra::cli {

namespace {

// LUMETRA_PROGRESS_DELAY_MS moves the second of silence, so that a test (or a
// user who wants it sooner) need not wait for a long run.
std::chrono::milliseconds Delay() {
  bool set = false;
  const int value = qEnvironmentVariableIntValue("LUMETRA_PROGRESS_DELAY_MS", &set);
  return std::chrono::milliseconds(set && value >= 0 ? value : 1000);
}

}  // namespace

TProgressLine::TProgressLine(QString label)
    : label_(std::move(label)),
      terminal_(::isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      delay_(Delay()) {}

TProgressLine::~TProgressLine() {
  if (shownPercent_ >= 0) Write(u'\r' + QString(width_, u' ') + u'\r');
}

void TProgressLine::Show(double done) {
  if (!terminal_ || std::chrono::steady_clock::now() - start_ < delay_) return;
  const int percent = static_cast<int>(done * 100);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  const QString line = u"%1: %2%"_qs.arg(label_).arg(percent);
  width_ = std::max(width_, line.size());
  Write(u'\r' + line);
}

void TProgressLine::Write(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

}  // namespace lumetra::cli
