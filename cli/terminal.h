// The code typed on the terminal, for runs without --code-file.
#pragma once

#include <QString>

namespace lumetra::cli {

enum class TAskStatus { Typed, NoTerminal, Cancelled, Mismatch };

struct TTypedCode {
  TAskStatus status = TAskStatus::NoTerminal;
  QString code;  // a secret: the caller wipes it when done
};

// Asks for the code on the controlling terminal with echo off, and with
// `confirm` a second time, since a mistyped code would make the digit text
// undecryptable. The line is read whole, however long; erase and kill keys
// edit it as usual. Every buffer that held the typed bytes is wiped.
TTypedCode AskCodeOnTerminal(bool confirm);

// Puts the terminal back as the prompt found it, if a prompt is showing.
// Safe in a signal handler.
void RestoreTerminal() noexcept;

}  // namespace lumetra::cli
