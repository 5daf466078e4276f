// The command line of lumetra-cli: GNU-style options (getopt_long), which may
// stand before or after the command, and the usage text made from the same
// table, so the two cannot drift apart.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "cli/messages.h"

namespace lumetra::cli {

enum class TCommand { None, Encrypt, Decrypt };

struct TOptions {
  TCommand command = TCommand::None;
  bool help = false;  // also "lumetra-cli help [COMMAND]"
  bool version = false;
  bool lines = false;
  bool utf16 = false;
  bool lf = false;
  bool force = false;
  QString codeFile;  // neither this nor codeFd: ask on the terminal
  int codeFd = -1;
  QString output;  // empty or "-": standard output
  QString input;   // empty or "-": standard input
};

struct TParsed {
  std::optional<TOptions> options;
  TMessage error;  // when options is empty
};

// `arguments` without the program name.
TParsed ParseOptions(const QStringList& arguments);
// The whole usage, or one command's when `command` is given.
QString UsageText(TCommand command = TCommand::None);

}  // namespace lumetra::cli
