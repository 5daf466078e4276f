#pragma once

#include <QString>
#include <optional>

namespace lumetra::cli {

// Asks for the code on the controlling terminal with echo off. Empty when
// there is no terminal to ask on.
std::optional<QString> AskCodeOnTerminal();

}  // namespace lumetra::cli
