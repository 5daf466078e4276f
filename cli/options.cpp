#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/platform.h"
#include "core/utf8.h"

namespace lumetra::cli {

namespace {

using TOptionError = std::optional<TMessage>;
// A switch sets a flag, a value fills a text; anything that must check its value has a function.
using TSetter = std::variant<bool TOptions::*, std::string TOptions::*, TOptionError (*)(TOptions&, const std::string&)>;

// The commands that take an option; help and version stand above the commands.
enum TTakenBy : unsigned {
  ByEncrypt = 1,
  ByDecrypt = 2,
  ByCode = 4,
  ByBoth = ByEncrypt | ByDecrypt,
  ByWriters = ByBoth | ByCode,  // every command that writes a result
  ByAll = ~0u
};

struct TOptionSpec {
  const char* name;   // the long form, without "--"
  char letter;        // the short form, 0 for none
  const char* value;  // the value's name in the usage, nullptr for a switch
  unsigned takenBy;
  const char* help;  // its lines in the usage, '\n' between them
  TSetter set;
};

// A decimal number, with spaces around it allowed: "3", " 3", "+3", not "3x".
TOptionError SetCodeFd(TOptions& options, const std::string& value) {
  constexpr std::string_view spaces = " \t\n\v\f\r";
  std::string_view number = value;
  number.remove_prefix(std::min(number.size(), number.find_first_not_of(spaces)));
  number.remove_suffix(number.size() - (number.find_last_not_of(spaces) + 1));
  if (number.starts_with('+')) number.remove_prefix(1);
  int fd = -1;
  const char* const end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, fd);
  if (number.empty() || error != std::errc{} || stop != end || fd < 0) return msg::NotADescriptor(value);
  options.codeFd = fd;
  return {};
}

// An empty name is a slip (an unset variable in `-o "$out"`), not a way to
// say standard output: that is "-" or no -o at all.
TOptionError SetOutput(TOptions& options, const std::string& value) {
  if (value.empty()) return msg::EmptyOutputName();
  options.output = value;
  return {};
}

// Adding an option takes one row here and its field in TOptions; the usage text follows.
const TOptionSpec OptionTable[] = {
    {"code-file", 0, "ФАЙЛ", ByBoth, "взять код из файла", &TOptions::codeFile},
    {"code-fd", 0, "N", ByBoth, "взять код из открытого дескриптора N,\nнапример --code-fd=3 3<code.txt", &SetCodeFd},
    {"output", 'o', "ФАЙЛ", ByWriters, "записать результат в ФАЙЛ, а не в стандартный вывод", &SetOutput},
    {"force", 0, nullptr, ByWriters, "разрешить -o заменить существующий файл", &TOptions::force},
    {"strong", 0, nullptr, ByEncrypt,
     "стойкий формат: каждый раз другие цифры, любое\nизменение и чужой код распознаются, подбор кода\n"
     "медленный (Argon2id, 64 МиБ); decrypt узнаёт\nего сам",
     &TOptions::strong},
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

std::string LongName(const TOptionSpec& spec) { return std::string("--") + spec.name; }

std::string CommandName(TCommand command) {
  return command == TCommand::Encrypt ? "encrypt" : command == TCommand::Decrypt ? "decrypt" : "code";
}

unsigned TakenByBit(TCommand command) {
  return command == TCommand::Encrypt   ? ByEncrypt
         : command == TCommand::Decrypt ? ByDecrypt
         : command == TCommand::Code    ? ByCode
                                        : ByAll;
}

// The commands an option belongs to, for the message that it is not this one's.
std::string OwnerName(unsigned takenBy) {
  return takenBy == ByEncrypt ? "encrypt" : takenBy == ByDecrypt ? "decrypt" : "encrypt и decrypt";
}

TOptionError Apply(const TOptionSpec& spec, TOptions& options, const char* value) {
  const std::string text = value ? value : "";
  if (const auto* flag = std::get_if<bool TOptions::*>(&spec.set)) {
    options.*(*flag) = true;
  } else if (const auto* field = std::get_if<std::string TOptions::*>(&spec.set)) {
    options.*(*field) = text;
  } else {
    return std::get<TOptionError (*)(TOptions&, const std::string&)>(spec.set)(options, text);
  }
  return {};
}

// A code given on the command line is refused before anything else is looked
// at, wherever it stands: no other message may come first and be read as the
// run's only problem.
bool HoldsCode(const std::vector<std::string>& arguments) {
  for (const std::string& arg : arguments) {
    if (arg == "--") return false;
    if (arg == "--code" || arg.starts_with("--code=")) return true;
  }
  return false;
}

// The arguments as getopt wants them: C strings behind a program name, kept alive here.
class TArgv {
 public:
  explicit TArgv(const std::vector<std::string>& arguments) {
    storage_.push_back("lumetra-cli");
    storage_.insert(storage_.end(), arguments.begin(), arguments.end());
    for (std::string& arg : storage_) pointers_.push_back(arg.data());
    pointers_.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(storage_.size()); }
  char** Data() { return pointers_.data(); }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

// The words that are not options: the command, then the input.
TOptionError TakeWord(const std::string& word, TOptions& options, bool& helpWord) {
  if (options.command == TCommand::None) {
    if (word == "encrypt")
      options.command = TCommand::Encrypt;
    else if (word == "decrypt")
      options.command = TCommand::Decrypt;
    else if (word == "code")
      options.command = TCommand::Code;
    else if (word == "help" && !helpWord)
      helpWord = options.help = true;
    else
      return msg::UnknownCommand(word);
    return {};
  }
  if (helpWord) return msg::UnknownCommand(word);  // "help" takes one command at most
  if (options.command == TCommand::Code) return msg::CodeTakesNoInput(word);
  if (!options.input.empty()) return msg::TooManyInputs(word);
  options.input = word;
  return {};
}

// The word that starts with '-' and `byte`: a short option is one ASCII
// letter, so a word such as "-текст.txt" is a name, and its first byte
// alone is not even a character.
std::string DashedWord(const std::vector<std::string>& arguments, int byte) {
  for (const std::string& word : arguments) {
    if (word == "--") break;
    if (word.size() > 1 && word[0] == '-' && static_cast<unsigned char>(word[1]) == byte) return word;
  }
  return {};
}

TMessage GetoptError(int result, const char* typed, TCommand command, const std::vector<std::string>& arguments) {
  // getopt hands the byte over as a char, which may be signed.
  if (const int byte = static_cast<unsigned char>(optopt); optopt != 0 && byte >= 0x80)
    if (std::string word = DashedWord(arguments, byte); !word.empty())
      return msg::DashedName(word, command == TCommand::None ? "encrypt" : CommandName(command));
  const TOptionSpec* spec = SpecOf(optopt);
  if (result == ':' && spec) return msg::MissingValue(LongName(*spec), spec->value);
  if (spec) return msg::UnexpectedValue(LongName(*spec));
  // Only the name: whatever follows '=' may be something the user would not want in a log.
  const std::string option =
      optopt ? std::string{'-', static_cast<char>(optopt)} : std::string(std::string_view(typed).substr(0, std::string_view(typed).find('=')));
  const std::string help =
      command == TCommand::None ? "lumetra-cli --help" : "lumetra-cli " + CommandName(command) + " --help";
  return msg::UnknownOption(option, help);
}

TOptionError CheckTakenBy(const std::vector<const TOptionSpec*>& given, const TOptions& options) {
  if (options.help || options.version) return {};
  if (options.command == TCommand::None) return msg::NoCommand();
  for (const TOptionSpec* spec : given)
    if (!(spec->takenBy & TakenByBit(options.command)))
      return msg::OptionNotForCommand(LongName(*spec), CommandName(options.command), OwnerName(spec->takenBy));
  if (!options.codeFile.empty() && options.codeFd >= 0) return msg::TwoCodeSources();
  return {};
}

}  // namespace

TParsed ParseOptions(const std::vector<std::string>& arguments) {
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
    TOptionError refusal;
    if (result == 1)
      refusal = TakeWord(optarg, options, helpWord);
    else if (result == '?' || result == ':')
      refusal = GetoptError(result, argv.Data()[optind - 1], options.command, arguments);
    else if (const TOptionSpec* spec = SpecOf(result)) {
      given.push_back(spec);
      refusal = Apply(*spec, options, optarg);
    }
    if (refusal) return fail(*refusal);
  }
  for (int i = optind; i < argv.Count(); ++i)  // after "--"
    if (auto refusal = TakeWord(argv.Data()[i], options, helpWord)) return fail(*refusal);
  if (auto refusal = CheckTakenBy(given, options)) return fail(*refusal);
  return {options, {}};
}

namespace {

constexpr std::size_t HelpColumn = 24;

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// `left` in the first column, `help` beside it from HelpColumn on, in characters.
std::string Described(const std::string& left, const std::string& help) {
  const std::vector<std::string> lines = LinesOf(help);
  const std::size_t width = core::CharactersIn(left);
  std::string out = left;
  std::size_t first = 0;
  if (width < HelpColumn - 1) {
    out += std::string(HelpColumn - width, ' ') + lines[0];
    first = 1;
  }
  out += '\n';
  for (std::size_t i = first; i < lines.size(); ++i) out += std::string(HelpColumn, ' ') + lines[i] + '\n';
  return out;
}

std::string OptionLines(const TOptionSpec& spec, TCommand command) {
  std::string left = spec.letter ? std::string("  -") + spec.letter + ", " : std::string("      ");
  left += LongName(spec);
  if (spec.value) left += std::string("=") + spec.value;
  std::string help = spec.help;
  // In the whole usage, an option of one command says which.
  if (command == TCommand::None && (spec.takenBy == ByEncrypt || spec.takenBy == ByDecrypt))
    help = OwnerName(spec.takenBy) + ": " + help;
  return Described(left, help);
}

std::string CommandSummary(TCommand command) {
  if (command == TCommand::Code)
    return "code пишет новый случайный код: 20 знаков из 31 (без похожих друг на друга\n"
           "0, o, 1, l, i), пятью группами по четыре; его стойкость, 99 бит, — на\n"
           "стандартном выводе ошибок.\n";
  return command == TCommand::Encrypt ? "encrypt шифрует текст в цифровой текст: цифры от 1 до 9, по восемь\n"
                                        "на каждую единицу UTF-16, или с --strong в стойком формате.\n"
                                      : "decrypt превращает цифровой текст обратно в текст; всё, кроме цифр\n"
                                        "от 1 до 9, при этом пропускается, а в тексте с контрольными буквами\n"
                                        "пропускаются и строки со словами вместе с их цифрами.\n";
}

}  // namespace

std::string UsageText(TCommand command) {
  std::string text;
  if (command == TCommand::None) {
    text = "Использование:\n"
           "  lumetra-cli encrypt [ПАРАМЕТРЫ] [ВХОД]\n"
           "  lumetra-cli decrypt [ПАРАМЕТРЫ] [ВХОД]\n"
           "  lumetra-cli code [-o ФАЙЛ] [--force]\n"
           "  lumetra-cli help [encrypt | decrypt | code]\n\n" +
           CommandSummary(TCommand::Encrypt) + CommandSummary(TCommand::Decrypt) + CommandSummary(TCommand::Code);
  } else {
    const std::string operands = command == TCommand::Code ? " [ПАРАМЕТРЫ]\n\n" : " [ПАРАМЕТРЫ] [ВХОД]\n\n";
    text = "Использование: lumetra-cli " + CommandName(command) + operands + CommandSummary(command);
  }
  text += "\nПараметры можно ставить и до команды, и после неё:\n";
  if (command != TCommand::Code)
    text += Described("  ВХОД", "файл с текстом или цифровым текстом;\n«-» или ничего — стандартный ввод");
  for (const auto& spec : OptionTable)
    // Where no descriptors are handed over, --code-fd is only refused: not offered.
    if ((spec.takenBy & TakenByBit(command)) && (os::HasDescriptors || std::string_view(spec.name) != "code-fd"))
      text += OptionLines(spec, command);
  if (os::HasDescriptors)
    text += "\n"
            "Код берётся из --code-file или --code-fd, а без них спрашивается на терминале\n"
            "без эха; из командной строки он не берётся никогда. Существующий файл -o\n"
            "заменяет только с --force, и никогда — входной файл, файл кода, файл только\n"
            "для чтения или символьную ссылку. В FIFO, терминал, /dev/null и /dev/stdout\n"
            "пишется напрямую. Файл появляется под своим именем только целиком.\n"
            "\n"
            "Файлы читаются по метке порядка байтов (UTF-16LE, UTF-16BE, UTF-8), а без неё —\n"
            "как UTF-8, если байты для него верны, иначе как windows-1251.\n"
            "\n";
  else
    text += "\n"
            "Код берётся из --code-file, а без него спрашивается в консоли без эха;\n"
            "из командной строки он не берётся никогда. Существующий файл -o заменяет\n"
            "только с --force, и никогда — входной файл, файл кода, файл только для\n"
            "чтения или символьную ссылку. В NUL и CON пишется напрямую. Файл появляется\n"
            "под своим именем только целиком.\n"
            "\n"
            "Файлы читаются по метке порядка байтов (UTF-16LE, UTF-16BE, UTF-8), а без неё —\n"
            "как UTF-8, если байты для него верны, иначе в кодовой странице ANSI системы\n"
            "(в русской Windows это windows-1251).\n"
            "\n";
  text += "Код возврата: 0 — готово, 1 — шифр отказал или контрольные буквы строки\n"
          "не сошлись с её цифрами, 2 — ошибка вызова, файла или памяти, 130 — прервано\n"
          "Ctrl-C.\n";
  return text;
}

}  // namespace lumetra::cli
