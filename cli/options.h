// The command line of lumetra-cli: GNU-style options (getopt_long), which may
// stand before or after the command, and the usage text made from the same
// table, so the two cannot drift apart.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"

namespace lumetra::cli {

enum class TCommand { None, Encrypt, Decrypt, Code };

struct TOptions {
  TCommand command = TCommand::None;
  bool help = false;  // also "lumetra-cli help [COMMAND]"
  bool version = false;
  bool lines = false;
  bool groups = false;  // groups of five digits
  bool check = false;   // two check letters after each line; lines of 70
  bool strong = false;  // the strong format (authenticated, randomised, Argon2id)
  bool utf16 = false;
  bool lf = false;
  bool force = false;
  std::string codeFile;  // neither this nor codeFd: ask on the terminal
  int codeFd = -1;
  std::string output;  // empty or "-": standard output
  std::string input;   // empty or "-": standard input
};

struct TParsed {
  std::optional<TOptions> options;
  TMessage error;  // when options is empty
};

// `arguments` without the program name, as cli/platform.h has them.
TParsed ParseOptions(const std::vector<std::string>& arguments);
// The whole usage, or one command's when `command` is given.
std::string UsageText(TCommand command = TCommand::None);

}  // namespace lumetra::cli
