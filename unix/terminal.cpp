// The secret typed on the terminal (core/system.h's AskSecret), on termios
// and signals: echo off, the line read whole, and the terminal handed back on
// every way out, a stop (Ctrl-Z) and a continue included.
#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/wiping_allocator.h"
#include "core/system.h"
#include "core/text_codec.h"

namespace lumetra::sys {
namespace {


// Growing it wipes the buffer it leaves, so no copy of the code stays behind.
using TSecretLine = std::vector<char, WipingAllocator<char>>;

// The terminal as the prompt found it, for RestoreTerminal, and as the
// prompt sets it, for a run that is stopped (Ctrl-Z) and continued.
int PromptFd = -1;
termios Saved{};
termios QuietSettings{};
volatile std::sig_atomic_t Quiet = 0;
// The question on screen, asked again after a stop.
const char* volatile ShownPrompt = nullptr;
volatile std::size_t ShownPromptSize = 0;

void Say(int fd, std::string_view text) { (void)!::write(fd, text.data(), text.size()); }

// The signals that stop a process from the terminal: Ctrl-Z, and reading or
// setting the terminal from the background.
constexpr int StopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The typing hidden again, if the prompt is showing and the terminal is ours
// (in the background nothing is touched: the next read stops the run with
// SIGTTIN until it is brought forward).
bool HideTypingAgain() {
  if (!Quiet || ::tcgetpgrp(PromptFd) != ::getpgrp()) return false;
  ::tcsetattr(PromptFd, TCSANOW, &QuietSettings);
  return true;
}

// A stopped prompt hands the terminal back as it found it: the shell, and
// whatever the user types there, must not be left without echo. Once
// continued (fg), the typing is hidden again and the question asked anew;
// what was typed before the stop is kept.
void OnStop(int signal) {
  const int savedErrno = errno;
  // From the background (SIGTTIN, SIGTTOU) the terminal is another job's,
  // set as that job likes it: not ours to touch.
  if (Quiet && ::tcgetpgrp(PromptFd) == ::getpgrp()) ::tcsetattr(PromptFd, TCSANOW, &Saved);
  // Stop for real, as the signal's default action would have. (A process
  // group without a shell above it is not stopped: the kernel drops the
  // signal, and the prompt simply goes on.)
  struct sigaction stop {}, ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(signal, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::pthread_sigmask(SIG_BLOCK, &only, nullptr);
  ::sigaction(signal, &ours, nullptr);
  const char* prompt = ShownPrompt;
  if (HideTypingAgain() && prompt) {
    Say(PromptFd, "\n");
    Say(PromptFd, std::string_view(prompt, ShownPromptSize));
  }
  errno = savedErrno;
}

// Continued after a stop the prompt did not see (SIGSTOP): the terminal may
// have been changed meanwhile.
void OnContinue(int) {
  const int savedErrno = errno;
  HideTypingAgain();
  errno = savedErrno;
}

// Echo off, and the line read byte by byte instead of by the terminal, whose
// line buffer silently cuts a line at 4095 bytes. Ctrl-C still interrupts.
class TQuietTerminal {
 public:
  TQuietTerminal(int fd, const termios& saved) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    PromptFd = fd;
    Saved = saved;
    QuietSettings = quiet;
    // Each handler runs with the others held, and with SIGTTOU held its
    // tcsetattr works even from the background.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (int signal : StopSignals) sigaddset(&action.sa_mask, signal);
    sigaddset(&action.sa_mask, SIGCONT);
    action.sa_flags = SA_RESTART;
    action.sa_handler = OnStop;
    for (std::size_t i = 0; i < std::size(StopSignals); ++i) ::sigaction(StopSignals[i], &action, &previous_[i]);
    action.sa_handler = OnContinue;
    ::sigaction(SIGCONT, &action, &previous_[std::size(StopSignals)]);
    Quiet = 1;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  ~TQuietTerminal() {
    if (Quiet) {
      Quiet = 0;
      ::tcsetattr(PromptFd, TCSAFLUSH, &Saved);
    }
    ShownPrompt = nullptr;
    for (std::size_t i = 0; i < std::size(StopSignals); ++i) ::sigaction(StopSignals[i], &previous_[i], nullptr);
    ::sigaction(SIGCONT, &previous_[std::size(StopSignals)], nullptr);
  }
  TQuietTerminal(const TQuietTerminal&) = delete;
  TQuietTerminal& operator=(const TQuietTerminal&) = delete;

 private:
  struct sigaction previous_[std::size(StopSignals) + 1] {};
};

// Lines from the terminal, with the erase, kill and end-of-file keys the
// terminal was set up with. Bytes typed ahead (a pasted code and its repeat)
// wait for the next line.
class TLineReader {
 public:
  TLineReader(int fd, const termios& keys) : fd_(fd), keys_(keys) {}
  ~TLineReader() { sys::WipeMemory(chunk_, sizeof chunk_); }
  TLineReader(const TLineReader&) = delete;
  TLineReader& operator=(const TLineReader&) = delete;

  // Empty when the input ends (Ctrl-D, hang-up) before a line was typed.
  std::optional<TSecretLine> ReadLine() {
    TSecretLine line;
    for (;;) {
      if (next_ == end_ && !Fill()) {
        if (line.empty()) return std::nullopt;
        return line;
      }
      const char c = chunk_[next_++];
      if (c == '\n' || c == '\r') return line;
      if (c == static_cast<char>(keys_.c_cc[VERASE]) || c == '\b') {
        EraseLastCharacter(line);
      } else if (c == static_cast<char>(keys_.c_cc[VKILL])) {
        line.clear();
      } else if (c == static_cast<char>(keys_.c_cc[VEOF])) {
        if (line.empty()) return std::nullopt;
      } else {
        line.push_back(c);
      }
    }
  }

 private:
  bool Fill() {
    for (;;) {
      const ssize_t got = ::read(fd_, chunk_, sizeof chunk_);
      if (got < 0 && errno == EINTR) continue;
      next_ = 0;
      end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
      return got > 0;
    }
  }

  // One UTF-8 character: its continuation bytes and its first byte.
  static void EraseLastCharacter(TSecretLine& line) {
    while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
    if (!line.empty()) line.pop_back();
  }

  int fd_;
  termios keys_;
  char chunk_[256] = {};
  std::size_t next_ = 0, end_ = 0;
};

std::optional<TSecretLine> Ask(int tty, TLineReader& reader, std::string_view prompt) {
  ShownPrompt = nullptr;
  ShownPromptSize = prompt.size();
  ShownPrompt = prompt.data();
  Say(tty, prompt);
  auto line = reader.ReadLine();
  Say(tty, "\n");  // the Enter the user typed was not echoed
  return line;
}

class TClosing {
 public:
  explicit TClosing(int fd) : fd_(fd) {}
  ~TClosing() { ::close(fd_); }
  TClosing(const TClosing&) = delete;
  TClosing& operator=(const TClosing&) = delete;

 private:
  int fd_;
};


// UTF-8 for UTF-16, a lone surrogate as U+FFFD, into room reserved once so
// that no copy of a secret is left behind by growing.
std::string Utf8Of(std::u16string_view text) {
  std::string utf8;
  utf8.reserve(3 * text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
      c = 0xFFFD;
    if (c < 0x80) {
      utf8.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
      utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return utf8;
}

}  // namespace

// The typed bytes are UTF-8 when they are valid UTF-8 and else windows-1251,
// as a code file's are; the secret goes up as UTF-8.
TTypedSecret AskSecret(const std::u16string& prompt, const std::u16string& again, bool confirm) {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return {TAskStatus::NoTerminal, {}};
  TClosing closing(tty);
  termios saved{};
  if (::tcgetattr(tty, &saved) != 0) return {TAskStatus::NoTerminal, {}};
  // Both questions as the terminal shows them, alive while they may be asked again.
  const std::string shownPrompt = Utf8Of(prompt);
  const std::string shownAgain = Utf8Of(again);
  TQuietTerminal quiet(tty, saved);
  TLineReader reader(tty, saved);
  const auto first = Ask(tty, reader, shownPrompt);
  if (!first) return {TAskStatus::Cancelled, {}};
  if (confirm) {
    const auto second = Ask(tty, reader, shownAgain);
    if (!second) return {TAskStatus::Cancelled, {}};
    if (*second != *first) return {TAskStatus::Mismatch, {}};
  }
  std::u16string text = core::DecodeUtf8ElseLegacy(std::string_view(first->data(), first->size()));
  TTypedSecret typed{TAskStatus::Typed, Utf8Of(text)};
  WipeMemory(text.data(), text.capacity() * sizeof(char16_t));
  return typed;
}

void RestoreTerminal() noexcept {
  if (!Quiet) return;
  Quiet = 0;
  ::tcsetattr(PromptFd, TCSAFLUSH, &Saved);
  (void)!::write(PromptFd, "\n", 1);
}

}  // namespace lumetra::sys
