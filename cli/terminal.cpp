#include "cli/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "cipher/wiping_allocator.h"

namespace lumetra::cli {

std::optional<QString> AskCodeOnTerminal() {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty < 0) return std::nullopt;
  termios saved{};
  const bool canHide = ::tcgetattr(tty, &saved) == 0;
  if (canHide) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  const char prompt[] = "Код: ";
  (void)!::write(tty, prompt, sizeof prompt - 1);
  std::string line;
  char c = 0;
  while (::read(tty, &c, 1) == 1 && c != '\n') line.push_back(c);
  if (canHide) ::tcsetattr(tty, TCSAFLUSH, &saved);
  (void)!::write(tty, "\n", 1);
  ::close(tty);
  QString code = QString::fromUtf8(line);
  SecureWipe(line.data(), line.size());
  return code;
}

}  // namespace lumetra::cli
