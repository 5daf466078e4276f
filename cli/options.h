#pragma once

#include <QString>
#include <optional>

namespace lumetra::cli {

enum class TCommand { Encrypt, Decrypt, Help, Version };

struct TOptions {
  TCommand command = TCommand::Help;
  bool lines = false;
  bool groups = false;  // groups of five digits
  bool check = false;   // two check letters after each line; lines of 70
  bool utf16 = false;
  bool force = false;
  QString codeFile;  // empty: ask on the terminal
  QString output;    // empty: standard output
  QString input;     // empty or "-": standard input
};

struct TParsed {
  std::optional<TOptions> options;
  QString error;  // one line when options is empty
};

TParsed ParseOptions(const QStringList& arguments);
QString UsageText();

}  // namespace lumetra::cli
