#include "cli/options.h"

#include <getopt.h>

#include <variant>
#include <vector>

namespace lumetra::cli {

namespace {

using TRefusal = std::optional<TMessage>;
// A switch sets a flag, a value fills a text; anything that must check its value has a function.
using TSetter = std::variant<bool TOptions::*, QString TOptions::*, TRefusal (*)(TOptions&, const QString&)>;

// The commands that take an option; help and version stand above the commands.
enum TTakenBy : unsigned { ByEncrypt = 1, ByDecrypt = 2, ByBoth = ByEncrypt | ByDecrypt, ByAll = ~0u };

struct TOptionSpec {
  const char* name;   // the long form, without "--"
  char letter;        // the short form, 0 for none
  const char* value;  // the value's name in the usage, nullptr for a switch
  unsigned takenBy;
  const char* help;  // its lines in the usage, '\n' between them
  TSetter set;
};

TRefusal SetCodeFd(TOptions& options, const QString& value) {
  bool ok = false;
  const int fd = value.toInt(&ok);
  if (!ok || fd < 0) return msg::NotADescriptor(value);
  options.codeFd = fd;
  return {};
}

// An empty name is a slip (an unset variable in `-o "$out"`), not a way to
// say standard output: that is "-" or no -o at all.
TRefusal SetOutput(TOptions& options, const QString& value) {
  if (value.isEmpty()) return msg::EmptyOutputName();
  options.output = value;
  return {};
}

// Adding an option takes one row here and its field in TOptions; the usage text follows.
const TOptionSpec OptionTable[] = {
    {"code-file", 0, "ФАЙЛ", ByBoth, "взять код из файла", &TOptions::codeFile},
    {"code-fd", 0, "N", ByBoth, "взять код из открытого дескриптора N,\nнапример --code-fd=3 3<code.txt", &SetCodeFd},
    {"output", 'o', "ФАЙЛ", ByBoth, "записать результат в ФАЙЛ, а не в стандартный вывод", &SetOutput},
    {"force", 0, nullptr, ByBoth, "разрешить -o заменить существующий файл", &TOptions::force},
    {"lines", 0, nullptr, ByEncrypt, "разбить цифровой текст на строки по 70 цифр", &TOptions::lines},
    {"groups", 0, nullptr, ByEncrypt, "писать цифры группами по пять через пробел", &TOptions::groups},
    {"check", 0, nullptr, ByEncrypt,
     "строки по 70 цифр, в конце каждой две\nконтрольные буквы: decrypt назовёт строку\nс ошибкой в цифрах",
     &TOptions::check},
    {"utf16", 0, nullptr, ByDecrypt,
     "записать UTF-16LE с меткой порядка байтов:\nтак сохраняется каждая единица UTF-16", &TOptions::utf16},
    {"lf", 0, nullptr, ByDecrypt, "переводы строк LF и LF в конце, как в файлах\nLinux (без него — CR LF, как в окне)",
     &TOptions::lf},
    {"help", 'h', nullptr, ByAll, "показать эту справку (после команды — о ней одной)", &TOptions::help},
    {"version", 'V', nullptr, ByAll, "показать версию и отпечаток констант шифра", &TOptions::version},
};

// getopt_long's code for a long option without a short form: past every character.
constexpr int FirstLongCode = 256;

int CodeOf(const TOptionSpec& spec) {
  return spec.letter ? spec.letter : FirstLongCode + static_cast<int>(&spec - OptionTable);
}

const TOptionSpec* SpecOf(int code) {
  for (const auto& spec : OptionTable)
    if (CodeOf(spec) == code) return &spec;
  return nullptr;
}

QString LongName(const TOptionSpec& spec) { return u"--"_qs + QString::fromUtf8(spec.name); }

QString CommandName(TCommand command) { return command == TCommand::Encrypt ? u"encrypt"_qs : u"decrypt"_qs; }

unsigned TakenByBit(TCommand command) {
  return command == TCommand::Encrypt ? ByEncrypt : command == TCommand::Decrypt ? ByDecrypt : ByAll;
}

TRefusal Apply(const TOptionSpec& spec, TOptions& options, const char* value) {
  const QString text = value ? QString::fromLocal8Bit(value) : QString();
  if (const auto* flag = std::get_if<bool TOptions::*>(&spec.set)) {
    options.*(*flag) = true;
  } else if (const auto* field = std::get_if<QString TOptions::*>(&spec.set)) {
    options.*(*field) = text;
  } else {
    return std::get<TRefusal (*)(TOptions&, const QString&)>(spec.set)(options, text);
  }
  return {};
}

// A code given on the command line is refused before anything else is looked
// at, wherever it stands: no other message may come first and be read as the
// run's only problem.
bool HoldsCode(const QStringList& arguments) {
  for (const QString& arg : arguments) {
    if (arg == u"--") return false;
    if (arg == u"--code" || arg.startsWith(u"--code=")) return true;
  }
  return false;
}

// The arguments as getopt wants them: C strings behind a program name, kept alive here.
class TArgv {
 public:
  explicit TArgv(const QStringList& arguments) {
    storage_.push_back("lumetra-cli");
    for (const QString& arg : arguments) storage_.push_back(arg.toLocal8Bit());
    for (QByteArray& arg : storage_) pointers_.push_back(arg.data());
    pointers_.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(storage_.size()); }
  char** Data() { return pointers_.data(); }

 private:
  std::vector<QByteArray> storage_;
  std::vector<char*> pointers_;
};

// The words that are not options: the command, then the input.
TRefusal TakeWord(const QString& word, TOptions& options, bool& helpWord) {
  if (options.command == TCommand::None) {
    if (word == u"encrypt")
      options.command = TCommand::Encrypt;
    else if (word == u"decrypt")
      options.command = TCommand::Decrypt;
    else if (word == u"help" && !helpWord)
      helpWord = options.help = true;
    else
      return msg::UnknownCommand(word);
    return {};
  }
  if (helpWord) return msg::UnknownCommand(word);  // "help" takes one command at most
  if (!options.input.isEmpty()) return msg::TooManyInputs(word);
  options.input = word;
  return {};
}

TMessage GetoptError(int result, const char* typed, TCommand command) {
  const TOptionSpec* spec = SpecOf(optopt);
  if (result == ':' && spec) return msg::MissingValue(LongName(*spec), QString::fromUtf8(spec->value));
  if (spec) return msg::UnexpectedValue(LongName(*spec));
  // Only the name: whatever follows '=' may be something the user would not want in a log.
  const QString option = optopt ? u"-"_qs + QChar(optopt) : QString::fromLocal8Bit(typed).section(u'=', 0, 0);
  const QString help =
      command == TCommand::None ? u"lumetra-cli --help"_qs : u"lumetra-cli %1 --help"_qs.arg(CommandName(command));
  return msg::UnknownOption(option, help);
}

TRefusal CheckTakenBy(const std::vector<const TOptionSpec*>& given, const TOptions& options) {
  if (options.help || options.version) return {};
  if (options.command == TCommand::None) return msg::NoCommand();
  for (const TOptionSpec* spec : given)
    if (!(spec->takenBy & TakenByBit(options.command)))
      return msg::OptionNotForCommand(LongName(*spec), CommandName(options.command),
                                      CommandName(spec->takenBy == ByEncrypt ? TCommand::Encrypt : TCommand::Decrypt));
  if (!options.codeFile.isEmpty() && options.codeFd >= 0) return msg::TwoCodeSources();
  return {};
}

}  // namespace

TParsed ParseOptions(const QStringList& arguments) {
  auto fail = [](TMessage message) { return TParsed{std::nullopt, std::move(message)}; };
  if (HoldsCode(arguments)) return fail(msg::CodeOnCommandLine());

  // '-' hands over the other words in their place, whatever POSIXLY_CORRECT says;
  // ':' leaves the error messages to us.
  std::string shortOptions = "-:";
  std::vector<option> longOptions;
  for (const auto& spec : OptionTable) {
    longOptions.push_back({spec.name, spec.value ? required_argument : no_argument, nullptr, CodeOf(spec)});
    if (!spec.letter) continue;
    shortOptions += spec.letter;
    if (spec.value) shortOptions += ':';
  }
  longOptions.push_back({});

  TArgv argv(arguments);
  TOptions options;
  bool helpWord = false;
  std::vector<const TOptionSpec*> given;
  optind = 0;  // glibc: start afresh
  opterr = 0;
  for (int result;
       (result = getopt_long(argv.Count(), argv.Data(), shortOptions.c_str(), longOptions.data(), nullptr)) != -1;) {
    TRefusal refusal;
    if (result == 1)
      refusal = TakeWord(QString::fromLocal8Bit(optarg), options, helpWord);
    else if (result == '?' || result == ':')
      refusal = GetoptError(result, argv.Data()[optind - 1], options.command);
    else if (const TOptionSpec* spec = SpecOf(result)) {
      given.push_back(spec);
      refusal = Apply(*spec, options, optarg);
    }
    if (refusal) return fail(*refusal);
  }
  for (int i = optind; i < argv.Count(); ++i)  // after "--"
    if (auto refusal = TakeWord(QString::fromLocal8Bit(argv.Data()[i]), options, helpWord)) return fail(*refusal);
  if (auto refusal = CheckTakenBy(given, options)) return fail(*refusal);
  return {options, {}};
}

namespace {

constexpr qsizetype HelpColumn = 24;

QString Described(QString left, const QString& help) {
  QStringList lines = help.split(u'\n');
  QString out =
      left.size() < HelpColumn - 1 ? left.leftJustified(HelpColumn) + lines.takeFirst() + u'\n' : left + u'\n';
  for (const QString& line : lines) out += QString(HelpColumn, u' ') + line + u'\n';
  return out;
}

QString OptionLines(const TOptionSpec& spec, TCommand command) {
  QString left = spec.letter ? u"  -%1, "_qs.arg(QChar(spec.letter)) : u"      "_qs;
  left += LongName(spec);
  if (spec.value) left += u'=' + QString::fromUtf8(spec.value);
  QString help = QString::fromUtf8(spec.help);
  // In the whole usage, an option of one command says which.
  if (command == TCommand::None && spec.takenBy != ByBoth && spec.takenBy != ByAll)
    help.prepend(CommandName(spec.takenBy == ByEncrypt ? TCommand::Encrypt : TCommand::Decrypt) + u": "_qs);
  return Described(left, help);
}

QString CommandSummary(TCommand command) {
  return command == TCommand::Encrypt ? u"encrypt шифрует текст в цифровой текст: цифры от 1 до 9, по восемь\n"
                                        u"на каждую единицу UTF-16.\n"_qs
                                      : u"decrypt превращает цифровой текст обратно в текст; всё, кроме цифр\n"
                                        u"от 1 до 9, при этом пропускается, а в тексте с контрольными буквами\n"
                                        u"пропускаются и строки со словами вместе с их цифрами.\n"_qs;
}

}  // namespace

QString UsageText(TCommand command) {
  QString text;
  if (command == TCommand::None) {
    text =
        u"Использование:\n"
        u"  lumetra-cli encrypt [ПАРАМЕТРЫ] [ВХОД]\n"
        u"  lumetra-cli decrypt [ПАРАМЕТРЫ] [ВХОД]\n"
        u"  lumetra-cli help [encrypt | decrypt]\n\n"_qs +
        CommandSummary(TCommand::Encrypt) + CommandSummary(TCommand::Decrypt);
  } else {
    text =
        u"Использование: lumetra-cli %1 [ПАРАМЕТРЫ] [ВХОД]\n\n"_qs.arg(CommandName(command)) + CommandSummary(command);
  }
  text += u"\nПараметры можно ставить и до команды, и после неё:\n"_qs;
  text += Described(u"  ВХОД"_qs, u"файл с текстом или цифровым текстом;\n«-» или ничего — стандартный ввод"_qs);
  for (const auto& spec : OptionTable)
    if (spec.takenBy & TakenByBit(command)) text += OptionLines(spec, command);
  text += u"\n"
          u"Код берётся из --code-file или --code-fd, а без них спрашивается на терминале\n"
          u"без эха; из командной строки он не берётся никогда. Существующий файл -o\n"
          u"заменяет только с --force, и никогда — входной файл, файл кода, файл только\n"
          u"для чтения или символьную ссылку. В FIFO, терминал, /dev/null и /dev/stdout\n"
          u"пишется напрямую. Файл появляется под своим именем только целиком.\n"
          u"\n"
          u"Файлы читаются по метке порядка байтов (UTF-16LE, UTF-16BE, UTF-8), а без неё —\n"
          u"как UTF-8, если байты для него верны, иначе как windows-1251.\n"
          u"\n"
          u"Код возврата: 0 — готово, 1 — шифр отказал или контрольные буквы строки\n"
          u"не сошлись с её цифрами, 2 — ошибка вызова, файла или памяти, 130 — прервано\n"
          u"Ctrl-C.\n"_qs;
  return text;
}

}  // namespace lumetra::cli
