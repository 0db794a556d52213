// How the command line is read: option forms, where files and options may go, and what each
// command accepts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/engine_names.h"
#include "files/failures.h"
#include "conversion/encodings.h"

namespace hanverto::cli {
namespace {

// Feeds argument lists to parseCommandLine in the test's own process and compares the Options it
// returns, field by field, with what was expected. The lists begin with the command or an option,
// without a program name. Accepted lines are checked for the action, the command, the files and
// the code page numbers that spellings such as "Big5" or "cp950" turn into. Refused lines must end
// in a UsageError instead of an Options. The text printed by --list is checked as well, since it
// shows the encoding names to the user.
TEST(CommandLine, OptionFormsAndFilePlaces) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> inputs;
    std::optional<std::string> output;
    bool strict;
  } cases[] = {
      {{"gb2big5"}, {}, std::nullopt, false},
      {{"gb2big5", "a", "-o", "out", "b"}, {"a", "b"}, "out", false},
      {{"gb2big5", "-oout", "--strict", "a"}, {"a"}, "out", true},
      {{"gb2big5", "--output=out", "a"}, {"a"}, "out", false},
      {{"gb2big5", "--output", "-", "a"}, {"a"}, std::nullopt, false},  // "-o -": standard output
      {{"gb2big5", "-", "a", "-"}, {"-", "a", "-"}, std::nullopt, false},
      // After "--" everything is a file, even names that look like options.
      {{"gb2big5", "--", "--strict", "-o"}, {"--strict", "-o"}, std::nullopt, false},
  };
  // The rows share one command, so action and command are the same for all of them. An output of
  // nullopt stands for standard output, whether -o is absent or given as "-", while "-" among the
  // inputs is kept as an ordinary entry.
  for (const auto& c : cases) {
    const Options o = parseCommandLine(c.args);
    EXPECT_EQ(o.action, Options::Action::Convert);
    EXPECT_EQ(o.request.command, Command::Gb2Big5);
    EXPECT_EQ(o.inputs, c.inputs);
    EXPECT_EQ(o.output, c.output);
    EXPECT_EQ(o.strict, c.strict);
  }
}

TEST(CommandLine, CodePagesByNumberOrName) {
  // One value follows its option and the other is joined with "=". Both names must become numbers:
  // Big5 gives 950 and utf-8 gives 65001.
  Options o = parseCommandLine({"transcode", "--from", "Big5", "--to=utf-8"});
  EXPECT_EQ(o.request.command, Command::Transcode);
  EXPECT_EQ(o.request.from, 950u);
  EXPECT_EQ(o.request.to, 65001u);
  // The value is taken as given although 950 is Big5: --codepage replaces the default of 936
  // without insisting on a GB code page.
  o = parseCommandLine({"utf82gb", "--codepage", "cp950"});
  EXPECT_EQ(o.request.gbCodePage, 950u);
  // The GB side is code page 936 unless told otherwise, whatever the locale.
  EXPECT_EQ(parseCommandLine({"gb2utf8"}).request.gbCodePage, 936u);
}

TEST(CommandLine, EncodingOfTheScriptCommands) {
  const struct {
    std::vector<std::string> args;
    unsigned encoding;
  } cases[] = {
      {{"chs2cht"}, 936},  // GB unless told otherwise
      {{"chs2cht", "--encoding", "utf-8"}, 65001},
      {{"cht2chs", "--encoding=UTF8"}, 65001},
      {{"chs2cht", "--encoding", "gb18030"}, 54936},
      {{"cht2chs", "--encoding", "utf-16le"}, 1200},
      {{"cht2chs", "--encoding", "utf-16be"}, 1201},
      {{"chs2cht", "--encoding", "utf-16"}, kCodePageUtf16},
      {{"chs2cht", "--encoding", "gbk"}, 936},
      {{"chs2cht", "--encoding", "936"}, 936},
  };
  // The last argument is printed on failure because it holds the encoding that tells the rows
  // apart; in the first row it is the command itself.
  for (const auto& c : cases) {
    EXPECT_EQ(parseCommandLine(c.args).request.textEncoding, c.encoding) << c.args.back();
  }
}

TEST(CommandLine, HelpAndVersionWinOverTheRest) {
  // Help and version need no complete command line: "transcode" without a source and a target is
  // otherwise a usage error, yet with --help it must parse.
  EXPECT_EQ(parseCommandLine({"--help"}).action, Options::Action::Help);
  EXPECT_EQ(parseCommandLine({"transcode", "--help"}).action, Options::Action::Help);
  EXPECT_EQ(parseCommandLine({"--version"}).action, Options::Action::Version);
  EXPECT_EQ(parseCommandLine({"chs2cht", "a", "--version"}).action, Options::Action::Version);
}

// iconv's habits: "-f FROM -t TO" alone means transcode; -c, -s, -l, -V.
TEST(CommandLine, IconvHabits) {
  // With no command word, "a" must be read as the first input and not as an unknown command.
  Options o = parseCommandLine({"-f", "GB18030", "-t", "UTF-8", "a", "b"});
  EXPECT_EQ(o.action, Options::Action::Convert);
  EXPECT_EQ(o.request.command, Command::Transcode);
  EXPECT_EQ(o.request.from, 54936u);
  EXPECT_EQ(o.request.to, 65001u);
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(o.request.dropLacking);
  EXPECT_FALSE(o.silent);
  // Values may be glued to short options, and the target may come before the source: "-tUTF-16"
  // and "-fgbk" must not be mixed up by their order.
  o = parseCommandLine({"-tUTF-16", "-c", "-s", "-fgbk", "-o", "out"});
  EXPECT_EQ(o.request.from, 936u);
  EXPECT_EQ(o.request.to, kCodePageUtf16);
  EXPECT_TRUE(o.request.dropLacking);
  EXPECT_TRUE(o.silent);
  EXPECT_EQ(o.output, std::optional<std::string>("out"));
  o = parseCommandLine({"--from=utf-16le", "--to", "big5", "--silent"});
  EXPECT_EQ(o.request.from, 1200u);
  EXPECT_EQ(o.request.to, 950u);
  EXPECT_TRUE(o.silent);
  // The short options mean the same after an explicit transcode, so both ways of writing it fill
  // the same request fields.
  o = parseCommandLine({"transcode", "-f", "utf-8", "-t", "gb18030", "-c"});
  EXPECT_EQ(o.request.to, 54936u);
  EXPECT_TRUE(o.request.dropLacking);
  EXPECT_EQ(parseCommandLine({"gb2utf8", "--codepage", "54936"}).request.gbCodePage, 54936u);
  EXPECT_EQ(parseCommandLine({"gb2big5", "-s"}).silent, true);
  EXPECT_EQ(parseCommandLine({"-l"}).action, Options::Action::List);
  EXPECT_EQ(parseCommandLine({"--list"}).action, Options::Action::List);
  EXPECT_EQ(parseCommandLine({"-V"}).action, Options::Action::Version);
  EXPECT_EQ(parseCommandLine({"gb2big5", "-V"}).action, Options::Action::Version);
}

TEST(CommandLine, ListNamesEveryEncodingOfTheRegistry) {
  const std::string list = encodingList();
  // A pattern that ends in a newline fixes the last alias of its line; one without it, such as the
  // CP949 pattern, leaves room for further aliases. "UTF-16" is followed directly by the newline
  // because it has no number.
  for (const char* line :
       {"GB18030 54936 CP54936\n", "UTF-16LE 1200 CP1200\n", "UTF-16BE 1201 CP1201\n", "UTF-16\n",
        "UTF-8 65001 CP65001\n", "GBK 936 CP936 GB2312 EUC-CN MS936\n", "CP949 949 UHC EUC-KR"}) {
    EXPECT_NE(list.find(line), std::string::npos) << line;
  }
  // The newline on both sides demands a line with this name alone, with no number or alias.
  EXPECT_NE(list.find("\nBIG5-HKSCS\n"), std::string::npos);
  for (const char* line : {"\nUTF-32\n", "\nUTF-32LE 12000 CP12000\n", "\nHZ-GB-2312 52936 CP52936 HZ",
                           "\nISO-8859-1 28591 CP28591 LATIN1", "\nUS-ASCII 20127 CP20127 ASCII"}) {
    EXPECT_NE(list.find(line), std::string::npos) << line;
  }
  // Lines are counted by their newlines, so an encoding added to or removed from the list changes
  // this number.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 26);
}

TEST(CommandLine, WrongCommandLinesAreUsageErrors) {
  // Several rows are one step away from a valid line, so that the refusal has a single cause. The
  // last one, for example, would be accepted without its --encoding, and the row with --codepage
  // already has a complete source and target.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"GB2BIG5"},  // commands are lower case
      {"transcode", "--to", "936"},
      {"transcode", "--from", "936", "--to"},
      {"chs2cht", "--to", "950"},
      {"transcode", "--from", "936", "--to", "950", "--codepage", "936"},
      {"gb2utf8", "-x"},
      {"-f", "gbk"},                   // -t missing
      {"-f", "gbk", "-t", "utf-7"},    // not supported
      {"-f", "gbk", "-t", "1201200"},  // "UTF-16" has no number
      {"chs2cht", "-c"},               // writes no code page of its choosing
      {"gb2big5", "-f", "936"},
      {"--fromage"},
      {"gb2utf8", "--codepage", "utf-16le"},  // the GB side is a code page of bytes
      // --encoding: both scripts must fit, and only the script commands keep an encoding.
      {"cht2chs", "--encoding", "big5"},
      {"chs2cht", "--encoding", "big5-hkscs"},
      {"chs2cht", "--encoding", "windows-1252"},
      {"chs2cht", "--encoding", "utf-32"},
      {"chs2cht", "--encoding"},
      {"gb2utf8", "--encoding", "utf-8"},
      {"transcode", "-f", "gbk", "-t", "utf-8", "--encoding", "utf-8"},
  };
  for (const auto& args : wrong) {
    // The empty list is one of the rows, and args[0] on an empty vector is undefined behaviour,
    // hence the test before printing.
    EXPECT_THROW(parseCommandLine(args), UsageError) << (args.empty() ? "" : args[0]);
  }
}

}  // namespace
}  // namespace hanverto::cli
