/*
 * Turns the argument list into one checked Options, and builds the help and encoding-list texts
 * from the same tables the parser uses. The first word picks the path: rename goes to a parser of
 * its own, an option in iconv's manner means transcode, and other words are looked up as commands.
 * The main parser first gathers option values as plain text, then resolves them once the command
 * and the other options are known, because their meaning depends on both. The checks of one output
 * per file run last, on the finished Options. Nothing here opens a file, and a bad line ends in a
 * thrown UsageError, so a caller gets either a complete result or none.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <string>

#include "cli/engine_names.h"
#include "cli/suggestions.h"
#include "conversion/codepage_names.h"
#include "conversion/encodings.h"
#include "conversion/wording.h"
#include "files/failures.h"
#include "files/script_text_converter.h"

namespace hanverto::cli {
namespace {

unsigned codePageArgument(const std::string& name) {
  // An unknown name becomes a UsageError here, so callers get a plain number. Some then use
  // findEncoding's result for it without testing for null, so a name accepted here has to belong
  // to an encoding in the registry.
  const std::optional<unsigned> number = parseCodePageName(name);
  if (!number) throw UsageError{unknownCodePageMessage(name)};
  return *number;
}

// The encoding chs2cht and cht2chs read and write the text in, from --encoding NAME: GB takes the
// byte path, and the other encodings that hold both scripts and any other character go through
// Unicode. One that lacks either script (Big5 has few Simplified characters) would lose them.
unsigned textEncodingArgument(const std::string& name) {
  const unsigned number = codePageArgument(name);
  // GBK is asked for by itself because isScriptTextEncoding is also the test by which
  // parseCommandLine turns GB text away from --phrases. Folding the two together would change that
  // refusal too.
  if (number == kCodePageGbk || isScriptTextEncoding(number)) return number;
  throw UsageError{"--encoding '" + name +
                   "' cannot hold both Simplified and Traditional characters: use gbk, gb18030, "
                   "utf-8, utf-16, utf-16le or utf-16be (for Big5 text: big52gb, gb2big5)"};
}

// The regional wording of chs2cht or cht2chs, from --phrases and --variant tw|hk.
WordingTable wordingArgument(Command c, bool phrases, const std::optional<std::string>& variant) {
  // Taiwan stands both for no --variant and for an explicit tw, so the branches below need only
  // look for hk and for words that are neither.
  WordingRegion region = WordingRegion::Taiwan;
  if (variant && *variant == "hk") {
    region = WordingRegion::HongKong;
  } else if (variant && *variant != "tw") {
    // The comparison is exact: "TW" or an empty value ends here as well.
    throw UsageError{"--variant takes tw (Taiwan, the default) or hk (Hong Kong), not '" +
                     *variant + "'"};
  }
  // The direction comes from the command's row, true for a command whose step is ToTraditional, so
  // the same options serve both directions. The result can be WordingTable::None, which the caller
  // tests for.
  return wordingTableFor(commandRow(c).before == ScriptStep::ToTraditional, region, phrases);
}

// Whether a command changes the script alone, of text that stays in its encoding.
bool changesScriptOnly(Command c) {
  const CommandRow& row = commandRow(c);
  // Both halves are needed: a row with a script step that also names a source code page changes
  // the encoding too, and --encoding, --phrases and --variant are refused for it.
  return row.from == kNoCodePage && row.before != ScriptStep::None;
}

// Whether a command writes a code page whose missing characters -c can leave out.
bool hasTarget(Command c) { return commandRow(c).from != kNoCodePage; }

// Whether a command has a GB side that --codepage chooses.
bool hasGbSide(Command c) {
  const CommandRow& row = commandRow(c);
  // Either column can hold the GB side, since one of the two commands reads GB and the other
  // writes it.
  return row.from == kGbSideCodePage || row.to == kGbSideCodePage;
}

// --help: this, a line for each command, then the options.
constexpr const char* kHelpBeforeCommands =
    R"(Usage: hanverto-convert COMMAND [OPTIONS] [FILE...]
       hanverto-convert -f FROM -t TO [OPTIONS] [FILE...]     (as iconv: transcode)
       hanverto-convert COMMAND --in-place|--output-dir DIR|--dry-run [-r] [OPTIONS] FILE...
       hanverto-convert rename [--from CP|auto] [--chs2cht|--cht2chs] [-r] [--dry-run] PATH...
       hanverto-convert -l
       hanverto-convert detect [--full] [FILE...]
Converts Chinese text between GB (code page 936), GB 18030, Big5 (code page 950), Big5-HKSCS,
HZ, UTF-8, UTF-16, UTF-32, and Simplified and Traditional characters. Reads the FILEs in order (standard input when there
are none, or for "-") and writes the converted text, one after the other, to standard output or
to OUT.

Commands:
)";


// Apart from the command lines, which helpText takes from the table, this text is kept in step by
// hand: an option, default or limit changed in the code has to be changed here too. As a raw
// string it ends at the first closing parenthesis followed by a double quote, so the text cannot
// contain that pair.
constexpr const char* kHelpAfterCommands = R"(
Options:
  -o, --output OUT   write OUT instead of standard output; a regular file is replaced only when
                     the whole run succeeds, and it may be one of the FILEs (links, devices and
                     ownership: man hanverto-convert)
  -f, --from CP      the code pages of transcode: a number (936) or a name, any case (gbk,
  -t, --to CP        gb18030, big5, big5-hkscs, hz, utf-8, utf-16, utf-32, latin1, ascii,
                     shift_jis, windows-1252, ...: -l lists them)
  -f auto            transcode: detect each FILE's code page from its first 64 KiB; a FILE
                     already in the target is copied unchanged; when detection is unsure the
                     run fails naming the candidates, unless --fallback CP says what to use
  --fallback CP      with -f auto or --encoding auto: the code page of a FILE whose encoding
                     is unclear
  --full             detect: read whole FILEs, not their first 64 KiB
  --codepage CP      the code page of the GB side of gb2utf8 and utf82gb (default 936; 54936
                     is GB 18030)
  --encoding NAME    the encoding chs2cht and cht2chs read and write the text in: gbk (936),
                     gb18030, utf-8, utf-16le, utf-16be or utf-16 (its byte-order mark, kept,
                     decides; little-endian without one), or auto to detect it per FILE as -f
                     auto does; not given, each input's as auto finds it, GB when the
                     detector cannot tell. Characters GB lacks pass unchanged; input that
                     forms no character becomes U+FFFD and is counted
  --phrases          chs2cht and cht2chs on UTF-8, UTF-16 or GB 18030 (--encoding, named):
                     mainland words to Taiwan ones (软件 网络 打印机: 軟體 網路 印表機) and
                     back, where they stand as words
  --variant tw|hk    the Traditional side's forms: Taiwan (tw, the default) or Hong Kong (hk,
                     裏 着 衞; with --phrases Hong Kong words too); hk needs --encoding as
                     --phrases does
  -c                 leave out characters the target lacks instead of writing '?' (still
                     counted; invalid input still becomes U+FFFD or '?')
  --strict           a character the target lacks, or input that forms no character, is an
                     error instead of becoming '?' (or U+FFFD in UTF-8, UTF-16 and GB 18030)
  --force            read each input in the encoding named, even one plainly in another or
                     not Chinese text (otherwise refused: nothing converted, exit 1)
  -s, --silent       do not count on standard error what could not be converted
  -q, --quiet        no progress line on standard error (shown on a terminal after a second)
  -l, --list         list every encoding with its names and exit
  -h, --help         show this help and exit
  -V, --version      show the version and exit

Each FILE its own output (one failing file does not stop the others; each is converted whole or
left as it was; a summary line at the end; exit 1 when any failed):
  --in-place         replace each FILE as -o replaces OUT; a file the conversion would not
                     change is left alone
  --output-dir DIR   write each FILE under DIR (made when missing) at its path as given (the
                     last name only for a path that is absolute or climbs ".."); nothing is
                     written outside DIR, through links or otherwise
  --backup[=SUFFIX]  with --in-place, keep the original as FILE.bak (or FILE.SUFFIX); an earlier
                     backup is never overwritten: FILE.bak.1, FILE.bak.2, ... are taken instead;
                     with -r, files named so are earlier backups and left out
  -r, --recursive    convert the files in the folders among the FILEs, and in theirs; symbolic
                     links found there are listed and not followed
  --include GLOB     with -r, only files whose name matches GLOB (a GLOB with '/' matches the
  --exclude GLOB     path below the folder given); --exclude leaves out files and folders
  --dry-run          print for each file its encoding, what would be done and the characters
                     that would be lost, and write nothing
Files whose first 8000 bytes hold a NUL byte (a NUL unit in UTF-16) are binary, skipped and
listed. A file plainly in another encoding than the command reads, or not Chinese text for a
conversion of Chinese, is left alone and listed (already in the target when it is: copied
unchanged under --output-dir).

rename [--from CP|auto] [--to utf-8] [--chs2cht|--cht2chs] [-r] [--dry-run] PATH...
  Renames each PATH (with -r, what is in it first) whose name is not UTF-8, from the encoding CP
  (auto: detected for each name, which is skipped when that is unsure), to UTF-8, changing the script with --chs2cht or --cht2chs. A name that exists is never
  overwritten (the clash is listed); symbolic links are renamed, not followed; a folder that
  cannot be read is listed and the rest is done; when a rename fails, the run's renames are
  undone. Exit 1 when any name was skipped or failed.

Characters that could not be converted are counted on standard error. Offsets in messages count
bytes from 0 within each FILE; lines count from 1. A byte-order mark at the start of a UTF-8 or
UTF-16 FILE is dropped; for utf-16 it decides the byte order (little-endian without one), and
utf-16 output is little-endian after a byte-order mark.

detect prints a line for each FILE: its encoding and how sure it is, NAME (NN %), and for Chinese
text Simplified, Traditional or mixed; unsure with the candidates when the evidence is too weak
(A, B); binary; or empty.
Its exit status is 0 when every FILE's encoding was found, 1 otherwise. Every command refuses
input plainly in another encoding than it reads (a byte-order mark, well-formed UTF-8, the
detector sure of another, or characters the named encoding would lose), naming the command to use.

Exit status: 0 on success, 1 when the conversion failed (OUT is then left as it was), 2 for a
wrong command line.
)";

void checkBackupSuffix(const std::string& suffix) {
  // An empty suffix would give the backup the name of the file itself, and a slash would make the
  // suffix part of a path. A bare --backup arrives here as ".bak", while "--backup=" arrives empty
  // and is refused.
  if (suffix.empty() || suffix.find('/') != std::string::npos) {
    throw UsageError{"--backup=SUFFIX needs a suffix without '/'"};
  }
}

// The options of one output per FILE, against each other and against -o.
void checkManyOutputs(const Options& o) {
  // --dry-run is left out of this clash on purpose: it may stand alone or go with either of the
  // two.
  if (o.inPlace && o.outputDir)
    throw UsageError{"--in-place and --output-dir contradict each other"};
  // parseCommandLine has already cleared an output of "-", so "-o - --in-place" does not end here,
  // while "-o out --in-place" does.
  if (o.output && o.manyOutputs()) {
    throw UsageError{
        "-o writes all FILEs to one output: it does not go with --in-place, "
        "--output-dir or --dry-run"};
  }
  if (o.backupSuffix && !o.inPlace) throw UsageError{"--backup goes with --in-place"};
  // A glob counts as walking even without -r, so "--include *.txt" with one output is told first
  // that it needs a mode of many outputs. With --in-place but no -r it passes this test and meets
  // the next one.
  const bool walking = o.walk.recursive || !o.walk.include.empty() || !o.walk.exclude.empty();
  if (walking && !o.manyOutputs()) {
    throw UsageError{"-r, --include and --exclude need --in-place, --output-dir or --dry-run"};
  }
  if ((!o.walk.include.empty() || !o.walk.exclude.empty()) && !o.walk.recursive) {
    throw UsageError{"--include and --exclude choose files in folders: they need -r"};
  }
  // With one output an empty list of inputs is valid and means standard input, so the checks on
  // inputs below must not be reached then.
  if (!o.manyOutputs()) return;
  if (o.inputs.empty()) throw UsageError{"--in-place, --output-dir and --dry-run need FILEs"};
  for (const std::string& input : o.inputs) {
    // This also catches a "-" given after "--", because the list of inputs does not record how a
    // word got there. A file of that name can be given as "./-".
    if (input == "-") {
      throw UsageError{
          "standard input has no file to replace or mirror: '-' does not go with "
          "--in-place, --output-dir or --dry-run"};
    }
  }
}

}  // namespace

// iconv's way: options first, "-f FROM" or "-t TO" (or --from, --to, -l, -c, -s, -q) among them.
bool iconvStyle(const std::string& first) {
  for (const char* option :
       {"-f", "-t", "--from", "--to", "-l", "--list", "-c", "-s", "--silent", "-q", "--quiet"}) {
    const std::string o = option;
    // Only the start is compared, so a glued value still matches. "--from=GBK" starts with
    // "--from" and goes on to the test of the next character, while "-f" does not match it, its
    // second character being different.
    if (first.compare(0, o.size(), o) != 0) continue;
    // The zero character stands for "nothing follows", an exact match. For "--fromage" the next
    // character is 'a' and the option is longer than two characters, so the loop goes on and the
    // word is in the end taken for a command.
    const char next = first.size() > o.size() ? first[o.size()] : '\0';
    // "-fGBK", "--from=GBK" and "-f" itself; not "--fromage".
    if (next == '\0' || next == '=' || o.size() == 2) return true;
  }
  return false;
}

// hanverto-convert rename [--from NAME] [--to utf-8] [--chs2cht|--cht2chs] [-r] [--dry-run] PATH...
Options parseRenameLine(const std::vector<std::string>& args) {
  Options options;
  options.action = Options::Action::Rename;
  RenameSettings& r = options.rename;
  bool filesOnly = false;
  // Starts at 1 because args[0] is the word "rename" itself.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Unlike the main parser, this one has no exception for "-": before "--" it falls through to
    // the unknown-option error, since rename has no use for standard input. The empty test comes
    // first because arg[0] is read after it.
    if (filesOnly || arg.empty() || arg[0] != '-') {
      options.inputs.push_back(arg);
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    const size_t equals = arg.find('=');
    // Only long options are split, and glued short values are not taken here: "-fgbk" stays whole
    // and is refused as unknown, whereas the main parser accepts it.
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    // Without an "=" value this moves i on to the next argument, so a branch may call it only
    // once. The next argument is taken whatever it looks like, even when it starts with '-'.
    const auto takeValue = [&]() -> std::string {
      if (value) return *value;
      if (i + 1 == args.size()) throw UsageError{"option '" + name + "' needs a value"};
      return args[++i];
    };
    if (arg == "--") {
      filesOnly = true;
    } else if (name == "--from" || name == "-f") {
      const std::string from = takeValue();
      // Set afresh by each --from, so in "--from auto --from gbk" the later one turns detection
      // off again.
      r.detect = from == "auto";
      if (r.detect) continue;
      r.from = codePageArgument(from);
      // File names are strings of bytes that end at a zero byte, and in UTF-16 every ASCII letter
      // carries one, so no name could be stored in it.
      if (!isByteString(findEncoding(*r.from)->scheme)) {
        throw UsageError{"rename --from takes a code page of bytes, not UTF-16"};
      }
    } else if (name == "--to" || name == "-t") {
      // An unknown name yields an empty optional, which equals no number, so it gets this message
      // too rather than the one for unknown code pages.
      if (parseCodePageName(takeValue()) != kCodePageUtf8) {
        throw UsageError{"rename writes names in UTF-8 only (--to utf-8)"};
      }
    } else if ((name == "--chs2cht" || name == "--cht2chs") && !value) {
      const ScriptStep step =
          name == "--chs2cht" ? ScriptStep::ToTraditional : ScriptStep::ToSimplified;
      // Repeating the same option is harmless; only the opposite direction is refused.
      if (r.script != ScriptStep::None && r.script != step) {
        throw UsageError{"--chs2cht and --cht2chs contradict each other"};
      }
      r.script = step;
    } else if ((name == "-r" || name == "--recursive") && !value) {
      r.recursive = true;
    } else if (name == "--dry-run" && !value) {
      r.dryRun = true;
    } else if ((name == "--help" || name == "-h") && !value) {
      // Returns at once, so "rename -h" works without a PATH and what follows is not read. An
      // error earlier on the line has already been thrown.
      options.action = Options::Action::Help;
      return options;
    } else {
      // A flag given a value it does not take, such as "--dry-run=1", ends here as well, because
      // the flags above match only when there is no value.
      throw UsageError{unknownOptionMessage(arg, true)};
    }
  }
  if (options.inputs.empty()) throw UsageError{"rename needs a PATH"};
  // An empty argument was accepted as a path in the loop, so it is caught here, after the whole
  // line is read.
  for (const std::string& path : options.inputs) {
    if (path.empty()) throw UsageError{"rename: an empty PATH names no file"};
  }
  return options;
}

// Works in three stages: the first word decides the command, the loop records the options, and the
// checks after it resolve values and refuse combinations. The order of the later checks matters,
// since each uses what those before it have set.
Options parseCommandLine(const std::vector<std::string>& args) {
  Options options;
  if (args.empty()) throw UsageError{"missing command (try 'hanverto-convert --help')"};
  const std::string& first = args[0];
  if (first == "rename") return parseRenameLine(args);
  // These two tests come before iconvStyle, which does not list -h or -V. Without them, either as
  // the first word would be looked up as a command.
  if (first == "--help" || first == "-h") {
    options.action = Options::Action::Help;
    return options;
  }
  if (first == "--version" || first == "-V") {
    options.action = Options::Action::Version;
    return options;
  }
  const bool asIconv = iconvStyle(first);
  // detect names no conversion: it reads files with the options of transcode's source.
  const bool detect = first == "detect";
  if (detect) options.action = Options::Action::Detect;
  // For detect, Transcode only fills the place of a command: the function returns for detect
  // before anything that depends on it is checked.
  const std::optional<Command> command =
      asIconv || detect ? Command::Transcode : parseCommand(first);
  if (!command) throw UsageError{unknownCommandMessage(first)};
  options.request.command = *command;

  // Kept as text because the meaning is not settled yet: "--fallback big5" is valid for transcode
  // but not for chs2cht, and the command's other options may come later on the line. An empty
  // optional means the option was not given; a repeated option replaces the earlier value.
  std::optional<std::string> from, to, codePage, fallback, textEncoding, variant;
  bool phrases = false;
  bool filesOnly = false;
  // In iconv's manner there is no command word, so args[0] is already an option and must be read
  // by the loop.
  for (size_t i = asIconv ? 0 : 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Files and options may be mixed in any order until "--". A lone "-" is an input, meaning
    // standard input.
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
    // Stays empty unless the value is part of the same argument. The flag branches below test it,
    // so "--strict=yes" is refused as unknown instead of being taken as --strict.
    std::optional<std::string> value;
    if (arg.compare(0, 2, "--") == 0) {
      const size_t equals = arg.find('=');
      // Splits at the first '=', so "--output=a=b" gives the value "a=b".
      if (equals != std::string::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
      }
    } else if (arg.size() > 2 && (arg[1] == 'o' || arg[1] == 'f' || arg[1] == 't')) {
      // Only -o, -f and -t take a glued value. Short flags cannot be bundled: "-sq" keeps its
      // whole text as the name and ends as an unknown option.
      name = arg.substr(0, 2);
      value = arg.substr(2);
    }
    const auto takeValue = [&]() -> std::string {
      // As in rename's parser, a separate value moves i on, and may begin with '-': in "-o -c" the
      // output is a file named "-c".
      if (value) return *value;
      if (i + 1 == args.size()) throw UsageError{"option '" + name + "' needs a value"};
      return args[++i];
    };
    if (name == "-o" || name == "--output") {
      options.output = takeValue();
      if (options.output->empty()) throw UsageError{"option '" + name + "' needs a file name"};
    } else if (name == "--from" || name == "-f") {
      from = takeValue();
    } else if (name == "--to" || name == "-t") {
      to = takeValue();
    } else if (name == "--codepage") {
      codePage = takeValue();
    } else if (name == "--fallback") {
      fallback = takeValue();
    } else if (name == "--full" && !value && detect) {
      // Outside detect the condition fails and --full is reported as an unknown option.
      options.full = true;
    } else if (name == "--encoding") {
      textEncoding = takeValue();
    } else if (name == "--phrases" && !value) {
      phrases = true;
    } else if (name == "--variant") {
      variant = takeValue();
    } else if ((name == "--strict" || name == "--help" || name == "-h") && !value) {
      // Unlike rename's help, this does not stop the parsing: a later bad option is still an
      // error, and of --help, --version and --list the last one given decides the action.
      if (name == "--strict")
        options.strict = true;
      else
        options.action = Options::Action::Help;
    } else if ((name == "--version" || name == "-V") && !value) {
      options.action = Options::Action::Version;
    } else if ((name == "--list" || name == "-l") && !value) {
      options.action = Options::Action::List;
    } else if (name == "-c") {
      // Needs no test of value, because only long options and -o, -f and -t can have one by now.
      options.request.dropLacking = true;
    } else if (name == "-s" || (name == "--silent" && !value)) {
      options.silent = true;
    } else if ((name == "-q" || name == "--quiet") && !value) {
      options.quiet = true;
    } else if (name == "--force" && !value) {
      options.force = true;
    } else if (name == "--in-place" && !value) {
      options.inPlace = true;
    } else if (name == "--output-dir") {
      options.outputDir = takeValue();
      if (options.outputDir->empty()) throw UsageError{"option '--output-dir' needs a folder"};
    } else if (name == "--backup") {
      // The suffix is taken only after '='. In "--backup old f" both "old" and "f" are inputs and
      // the suffix is ".bak".
      options.backupSuffix = value ? *value : ".bak";
      checkBackupSuffix(*options.backupSuffix);
    } else if ((name == "-r" || name == "--recursive") && !value) {
      options.walk.recursive = true;
    } else if (name == "--include" || name == "--exclude") {
      (name == "--include" ? options.walk.include : options.walk.exclude).push_back(takeValue());
    } else if (name == "--dry-run" && !value) {
      options.dryRun = true;
    } else {
      throw UsageError{unknownOptionMessage(arg)};
    }
  }
  // A --help, --version or --list after detect has replaced the action by now, so those skip this
  // check and return below.
  if (options.action == Options::Action::Detect) {
    if (from || to || codePage || fallback || textEncoding || phrases || variant ||
        options.strict || options.request.dropLacking || options.output ||
        options.manyOutputs() || options.walk.recursive || options.backupSuffix ||
        options.force) {
      throw UsageError{"detect takes only --full and files"};
    }
    // Must return before the checks for transcode, which would demand the --from and --to just
    // refused.
    return options;
  }
  // Help, Version and List return with the other options unchecked, which is why "-l" alone, read
  // as transcode, is not told that --from and --to are missing.
  if (options.action != Options::Action::Convert) return options;

  const char* commandText = commandName(*command);
  if (*command == Command::Transcode) {
    if (!from || !to) throw UsageError{"transcode needs --from CP and --to CP (-f CP, -t CP)"};
    options.fromAuto = *from == "auto";
    // With auto the UTF-8 here only fills the field; the run sets the source anew from what it
    // finds in each input. "auto" has no such meaning for --to, where it is looked up like any
    // other name.
    options.request.from = options.fromAuto ? kCodePageUtf8 : codePageArgument(*from);
    options.request.to = codePageArgument(*to);
  } else if (from || to) {
    throw UsageError{std::string("--from and --to belong to transcode, not ") + commandText};
  }
  if (options.request.dropLacking && !hasTarget(*command)) {
    throw UsageError{std::string("-c belongs to the commands that write a code page, not ") +
                     commandText};
  }
  if (codePage) {
    if (!hasGbSide(*command)) {
      throw UsageError{std::string("--codepage belongs to gb2utf8 and utf82gb, not ") +
                       commandText};
    }
    options.request.gbCodePage = codePageArgument(*codePage);
    // gbCodePage stands for one side of the command whichever way it goes, so this one check
    // covers both reading and writing.
    if (!isByteString(findEncoding(options.request.gbCodePage)->scheme)) {
      throw UsageError{"--codepage takes a code page of bytes, not UTF-16 (use transcode)"};
    }
  }
  if (textEncoding) {
    if (!changesScriptOnly(*command)) {
      throw UsageError{std::string("--encoding belongs to chs2cht and cht2chs, not ") +
                       commandText};
    }
    options.encodingAuto = *textEncoding == "auto";
    // Skipped for auto, which leaves textEncoding at the request's initial value; the wording
    // check further down relies on that.
    if (!options.encodingAuto) options.request.textEncoding = textEncodingArgument(*textEncoding);
  } else if (changesScriptOnly(*command)) {
    // Each input's own encoding, written back as it was; GB when it cannot be told.
    options.encodingAuto = options.encodingDefault = true;
    // Has to come before --fallback is read, so that "--fallback gb18030" can replace it. With a
    // fallback in place, an input the detector is unsure of is read as GB rather than ending the
    // run.
    options.fallback = kCodePageGbk;
  }
  if (fallback) {
    // The two cases accept different names: transcode takes any known code page, while the script
    // commands take only an encoding that holds both scripts. The second case also covers chs2cht
    // and cht2chs without --encoding, since encodingAuto was set for them above.
    if (options.fromAuto) {
      options.fallback = codePageArgument(*fallback);
    } else if (options.encodingAuto) {
      options.fallback = textEncodingArgument(*fallback);
    } else {
      throw UsageError{"--fallback belongs to -f auto and --encoding auto"};
    }
  }
  if (phrases || variant) {
    if (!changesScriptOnly(*command)) {
      throw UsageError{std::string("--phrases and --variant belong to chs2cht and cht2chs, not ") +
                       commandText};
    }
    options.request.wording = wordingArgument(*command, phrases, variant);
    // Tests the resulting table and not the options, so a combination that needs no table is
    // accepted for GB text as well. With auto, or without --encoding, no encoding has been chosen
    // yet and the request's initial one is tested, which is why the message asks for a name.
    if (options.request.wording != WordingTable::None &&
        !isScriptTextEncoding(options.request.textEncoding)) {
      throw UsageError{"--phrases and --variant hk change words and their length, which GB and "
                       "Big5 text cannot take: name --encoding utf-8, utf-16 or gb18030 (auto "
                       "may find GB)"};
    }
  }
  // "-" and no -o at all mean the same, standard output. This has to happen before
  // checkManyOutputs, which would otherwise see an output file.
  if (options.output && *options.output == "-") options.output.reset();
  checkManyOutputs(options);
  return options;
}

std::string encodingList() {
  std::string list;
  // One line for each encoding in the registry's order, its names separated by single spaces with
  // the main name first.
  for (const Encoding& e : encodings()) {
    // Windows numbers are names too; "UTF-16", "UTF-32" and Big5-HKSCS have none.
    std::string names = e.name;
    if (isWindowsNumber(e.number)) {
      const std::string n = std::to_string(e.number);
      // Avoids printing a name twice: number 936 under the name "GBK" gives "GBK 936 CP936", while
      // an encoding named "CP850" with number 850 gives "CP850 850". The comparison still sees the
      // bare name, because the right side is worked out before anything is appended.
      names += " " + n + (names == "CP" + n ? "" : " CP" + n);
    }
    forEachWord(e.aliases, [&](std::string_view alias) { names += " " + std::string(alias); });
    list += names + "\n";
  }
  return list;
}

const char* helpText() {
  // Built once, on the first call, and kept until the program ends, so the pointer returned stays
  // valid and the caller must not free it.
  static const std::string text = [] {
    std::string t = kHelpBeforeCommands;
    for (const CommandRow& row : commands()) {
      std::string name = row.name;
      // Pads the name to 12 characters so that the descriptions line up, but leaves at least one
      // space: a name of 7 letters gets 5 spaces, one of 12 letters grows to 13.
      name.resize(std::max<size_t>(name.size() + 1, 12), ' ');
      t += "  " + name + row.help + "\n";
    }
    // detect is not a conversion and is recognised apart from parseCommand, so its line is written
    // out here, with spaces that match the 12-character column above.
    t += "  detect      the encoding of each FILE, and whether it is Simplified or Traditional\n";
    return t + kHelpAfterCommands;
  }();
  return text.c_str();
}

}  // namespace hanverto::cli
