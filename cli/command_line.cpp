#include "cli/command_line.h"

#include <algorithm>
#include <string>

#include "cli/failures.h"
#include "conversion/codepage_names.h"

namespace hanverto::cli {
namespace {

unsigned codePageArgument(const std::string& name) {
  const std::optional<unsigned> number = parseCodePageName(name);
  if (!number) throw UsageError{"unknown code page '" + name + "'"};
  return *number;
}

// Whether a command has a GB side that --codepage chooses.
bool hasGbSide(Command c) {
  const CommandRow& row = commandRow(c);
  return row.from == kGbSideCodePage || row.to == kGbSideCodePage;
}

// --help: this, a line for each command, then the options.
constexpr const char* kHelpBeforeCommands =
    R"(Usage: hanverto-convert COMMAND [OPTIONS] [FILE...]
Converts Chinese text between GB (code page 936), Big5 (code page 950), UTF-8, and Simplified and
Traditional characters. Reads the FILEs in order (standard input when there are none, or for
"-") and writes the converted text, one after the other, to standard output or to OUT.

Commands:
)";


constexpr const char* kHelpAfterCommands = R"(
Options:
  -o, --output OUT   write OUT instead of standard output; a regular file is replaced only when
                     the whole run succeeds, and it may be one of the FILEs (links, devices and
                     ownership: man hanverto-convert)
  --from CP, --to CP the code pages of transcode: a number (936) or a name (gbk, cp936, big5,
                     utf-8, shift_jis, windows-1252, ...)
  --codepage CP      the code page of the GB side of gb2utf8 and utf82gb (default 936)
  --strict           a character the target lacks, or input that forms no character, is an
                     error instead of becoming '?' (or U+FFFD in UTF-8)
  -h, --help         show this help and exit
  --version          show the version and exit

Characters that could not be converted are counted on standard error. Offsets in messages count
bytes from 0 within each FILE; lines count from 1. A UTF-8 byte-order mark at the start of a FILE
is dropped.

Exit status: 0 on success, 1 when the conversion failed (OUT is then left as it was), 2 for a
wrong command line.
)";

}  // namespace

Options parseCommandLine(const std::vector<std::string>& args) {
  Options options;
  if (args.empty()) throw UsageError{"missing command (try 'hanverto-convert --help')"};
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    options.action = Options::Action::Help;
    return options;
  }
  if (first == "--version") {
    options.action = Options::Action::Version;
    return options;
  }
  const std::optional<Command> command = parseCommand(first);
  if (!command) {
    throw UsageError{(first.size() > 1 && first[0] == '-' ? "a command must come before '"
                                                          : "unknown command '") +
                     first + "' (try 'hanverto-convert --help')"};
  }
  options.request.command = *command;

  std::optional<std::string> from, to, codePage;
  bool filesOnly = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (filesOnly || arg == "-" || arg.empty() || arg[0] != '-') {
      options.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      filesOnly = true;
      continue;
    }
    // An option with a value: "--from CP", "--from=CP", "-o OUT", "-oOUT".
    std::string name = arg;
    std::optional<std::string> value;
    if (arg.compare(0, 2, "--") == 0) {
      const size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      value = arg.substr(2);
    }
    const auto takeValue = [&]() -> std::string {
      if (value) return *value;
      if (i + 1 == args.size()) throw UsageError{"option '" + name + "' needs a value"};
      return args[++i];
    };
    if (name == "-o" || name == "--output") {
      options.output = takeValue();
      if (options.output->empty()) throw UsageError{"option '" + name + "' needs a file name"};
    } else if (name == "--from") {
      from = takeValue();
    } else if (name == "--to") {
      to = takeValue();
    } else if (name == "--codepage") {
      codePage = takeValue();
    } else if ((name == "--strict" || name == "--help" || name == "-h") && !value) {
      if (name == "--strict")
        options.strict = true;
      else
        options.action = Options::Action::Help;
    } else if (name == "--version" && !value) {
      options.action = Options::Action::Version;
    } else {
      throw UsageError{"unknown option '" + arg + "' (try 'hanverto-convert --help')"};
    }
  }
  if (options.action != Options::Action::Convert) return options;

  const char* commandText = commandName(*command);
  if (*command == Command::Transcode) {
    if (!from || !to) throw UsageError{"transcode needs --from CP and --to CP"};
    options.request.from = codePageArgument(*from);
    options.request.to = codePageArgument(*to);
  } else if (from || to) {
    throw UsageError{std::string("--from and --to belong to transcode, not ") + commandText};
  }
  if (codePage) {
    if (!hasGbSide(*command)) {
      throw UsageError{std::string("--codepage belongs to gb2utf8 and utf82gb, not ") +
                       commandText};
    }
    options.request.gbCodePage = codePageArgument(*codePage);
  }
  if (options.output && *options.output == "-") options.output.reset();
  return options;
}

const char* helpText() {
  static const std::string text = [] {
    std::string t = kHelpBeforeCommands;
    for (const CommandRow& row : commands()) {
      std::string name = row.name;
      name.resize(std::max<size_t>(name.size() + 1, 12), ' ');
      t += "  " + name + row.help + "\n";
    }
    return t + kHelpAfterCommands;
  }();
  return text.c_str();
}

}  // namespace hanverto::cli
