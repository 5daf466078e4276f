#include "cli/options.h"

#include <QStringList>

namespace lumetra::cli {

QString UsageText() {
  return QStringLiteral(
      "Usage:\n"
      "  lumetra-cli encrypt [--lines] [--groups] [--check] [--code-file CODE] [-o OUT] [--force] [INPUT]\n"
      "  lumetra-cli decrypt [--utf16] [--code-file CODE] [-o OUT] [--force] [INPUT]\n"
      "  lumetra-cli --help | --version\n"
      "\n"
      "encrypt turns a text into a digit text (the digits 1 to 9, eight per UTF-16 unit);\n"
      "decrypt turns a digit text back into the text. Anything but the digits 1 to 9 is\n"
      "ignored when decrypting.\n"
      "\n"
      "  INPUT             text or digit text file; '-' or none reads standard input\n"
      "  --code-file CODE  read the code from a file; without it the code is asked for\n"
      "                    on the terminal, never taken from the command line\n"
      "  -o OUT            write to OUT instead of standard output; an existing file is\n"
      "                    never replaced unless --force is given\n"
      "  --lines           cut the digit text into lines of 70 digits\n"
      "  --groups          write the digits in groups of five, one space between them\n"
      "  --check           end each line of 70 digits with two check letters, so that\n"
      "                    decrypt names a line with a misheard or mistyped digit\n"
      "  --utf16           write the decrypted text as UTF-16LE with a byte-order mark,\n"
      "                    which keeps every code unit (default: UTF-8)\n"
      "\n"
      "Files are read by byte-order mark (UTF-16LE, UTF-16BE, UTF-8), otherwise as UTF-8\n"
      "when valid and as windows-1251 when not. Exit status: 0 done, 1 the cipher refused,\n"
      "2 usage or file error.\n");
}

TParsed ParseOptions(const QStringList& arguments) {
  TOptions options;
  auto fail = [](const QString& message) { return TParsed{std::nullopt, message}; };
  if (arguments.isEmpty()) return fail(u"no command given (try: lumetra-cli --help)"_qs);
  const QString& command = arguments.first();
  if (command == u"--help" || command == u"-h" || command == u"help") {
    options.command = TCommand::Help;
    return {options, {}};
  }
  if (command == u"--version") {
    options.command = TCommand::Version;
    return {options, {}};
  }
  if (command == u"encrypt")
    options.command = TCommand::Encrypt;
  else if (command == u"decrypt")
    options.command = TCommand::Decrypt;
  else
    return fail(u"unknown command '%1' (use encrypt or decrypt)"_qs.arg(command));

  bool onlyPositional = false;
  QStringList positional;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    auto value = [&](QString& into) -> bool {
      if (i + 1 >= arguments.size()) return false;
      into = arguments[++i];
      return true;
    };
    if (onlyPositional || arg == u"-" || !arg.startsWith(u'-')) {
      positional << arg;
    } else if (arg == u"--") {
      onlyPositional = true;
    } else if (arg == u"--lines" && options.command == TCommand::Encrypt) {
      options.lines = true;
    } else if (arg == u"--groups" && options.command == TCommand::Encrypt) {
      options.groups = true;
    } else if (arg == u"--check" && options.command == TCommand::Encrypt) {
      options.check = true;
    } else if (arg == u"--utf16" && options.command == TCommand::Decrypt) {
      options.utf16 = true;
    } else if (arg == u"--force") {
      options.force = true;
    } else if (arg == u"--code-file") {
      if (!value(options.codeFile)) return fail(u"--code-file needs a file name"_qs);
    } else if (arg == u"-o" || arg == u"--output") {
      if (!value(options.output)) return fail(u"-o needs a file name"_qs);
    } else if (arg == u"--code" || arg.startsWith(u"--code=")) {
      return fail(
          u"the code is not taken from the command line, where others can see it; use --code-file or type it when asked"_qs);
    } else {
      return fail(u"unknown option '%1' for %2 (try: lumetra-cli --help)"_qs.arg(arg, command));
    }
  }
  if (positional.size() > 1) return fail(u"only one input file can be given"_qs);
  if (!positional.isEmpty()) options.input = positional.first();
  return {options, {}};
}

}  // namespace lumetra::cli
