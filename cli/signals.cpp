/*
 * Two ways out share one cleanup: a handler for four signals, and a terminate handler for
 * exceptions that nothing caught. Both put the terminal back and remove the unfinished file before
 * the process ends, and neither works until InstallExitHandlers has run.
 */
#include "cli/signals.h"

#include <unistd.h>

#include <csignal>
#include <exception>
#include <new>

#include "cli/terminal.h"
#include "textfile/textfile.h"

namespace lumetra::cli {
namespace {

void Leave(int signal) {
  RestoreTerminal();
  textfile::RemoveUnfinishedFile();
  ::_exit(128 + signal);
}

[[noreturn]] void OnTerminate() {
  textfile::RemoveUnfinishedFile();
  RestoreTerminal();
  // Rethrowing is how the type of the exception is found; with none current, or with one that is
  // not bad_alloc, control reaches abort.
  try {
    if (const auto current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    constexpr std::string_view prefix = "lumetra-cli: ";
    (void)!::write(STDERR_FILENO, prefix.data(), prefix.size());
    (void)!::write(STDERR_FILENO, OutOfMemoryMessage.data(), OutOfMemoryMessage.size());
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::_exit(2);
  } catch (...) {
  }
  std::abort();
}

}  // namespace

void InstallExitHandlers() {
  struct sigaction action {};
  action.sa_handler = Leave;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &action, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
  std::set_terminate(OnTerminate);
}

}  // namespace lumetra::cli
