// The code typed on the terminal, for runs without --code-file.
#pragma once

#include <string>

namespace lumetra::cli {

enum class TAskStatus { Typed, NoTerminal, Cancelled, Mismatch };

struct TTypedCode {
  TAskStatus status = TAskStatus::NoTerminal;
  std::u16string code;  // a secret: the caller wipes it when done
};

// Asks for the code on the controlling terminal (the console on Windows)
// with echo off, and with `confirm` a second time, since a mistyped code
// would make the digit text undecryptable. The line is read whole, however
// long; erase and kill keys edit it as usual. Every buffer that held the
// typed bytes is wiped.
TTypedCode AskCodeOnTerminal(bool confirm);

}  // namespace lumetra::cli
