#include "cli/progress.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "cli/platform.h"
#include "core/utf8.h"

namespace lumetra::cli {

namespace {

// LUMETRA_PROGRESS_DELAY_MS moves the second of silence, so that a test (or a
// user who wants it sooner) need not wait for a long run.
// The number is read as C reads one (spaces around it, a sign, 0x for hex),
// since it is typed by hand into a shell; anything else keeps the second.
std::chrono::milliseconds Delay() {
  if (const char* set = std::getenv("LUMETRA_PROGRESS_DELAY_MS")) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(set, &end, 0);
    while (end != set && *end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (end != set && *end == '\0' && errno == 0 && value >= 0 && value <= std::numeric_limits<int>::max())
      return std::chrono::milliseconds(value);
  }
  return std::chrono::milliseconds(1000);
}

}  // namespace

TProgressLine::TProgressLine(std::string label)
    : label_(std::move(label)),
      terminal_(os::StandardErrorIsTerminal()),
      start_(std::chrono::steady_clock::now()),
      delay_(Delay()) {}

TProgressLine::~TProgressLine() {
  if (shownPercent_ >= 0) os::WriteStandardError('\r' + std::string(width_, ' ') + '\r');
}

void TProgressLine::Show(double done) {
  if (!terminal_ || std::chrono::steady_clock::now() - start_ < delay_) return;
  const int percent = static_cast<int>(done * 100);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  const std::string line = label_ + ": " + std::to_string(percent) + "%";
  width_ = std::max(width_, core::CharactersIn(line));
  os::WriteStandardError('\r' + line);
}

}  // namespace lumetra::cli
