// How lumetra-cli ends when it is interrupted or runs out of memory.
#pragma once

#include <string_view>

namespace lumetra::cli {

inline constexpr std::string_view OutOfMemoryMessage = "Не хватает памяти, ничего не записано.";

// SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program with status 128 + the
// signal's number, after putting the terminal back and removing a half-written
// output file. A file-size limit makes the write fail with a message instead
// of killing the program (SIGXFSZ is ignored). Memory that runs out where the
// exception cannot be caught still ends in the one-line message and status 2.
void InstallExitHandlers();

}  // namespace lumetra::cli
