// How the command line is read: option forms, where files and options may go, and what each
// command accepts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/failures.h"

namespace hanverto::cli {
namespace {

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
  Options o = parseCommandLine({"transcode", "--from", "Big5", "--to=utf-8"});
  EXPECT_EQ(o.request.command, Command::Transcode);
  EXPECT_EQ(o.request.from, 950u);
  EXPECT_EQ(o.request.to, 65001u);
  o = parseCommandLine({"utf82gb", "--codepage", "cp950"});
  EXPECT_EQ(o.request.gbCodePage, 950u);
  // The GB side is code page 936 unless told otherwise, whatever the locale.
  EXPECT_EQ(parseCommandLine({"gb2utf8"}).request.gbCodePage, 936u);
}

TEST(CommandLine, HelpAndVersionWinOverTheRest) {
  EXPECT_EQ(parseCommandLine({"--help"}).action, Options::Action::Help);
  EXPECT_EQ(parseCommandLine({"transcode", "--help"}).action, Options::Action::Help);
  EXPECT_EQ(parseCommandLine({"--version"}).action, Options::Action::Version);
  EXPECT_EQ(parseCommandLine({"chs2cht", "a", "--version"}).action, Options::Action::Version);
}

TEST(CommandLine, WrongCommandLinesAreUsageErrors) {
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"GB2BIG5"},  // commands are lower case
      {"transcode", "--to", "936"},
      {"transcode", "--from", "936", "--to"},
      {"chs2cht", "--to", "950"},
      {"transcode", "--from", "936", "--to", "950", "--codepage", "936"},
      {"gb2utf8", "-x"},
  };
  for (const auto& args : wrong) {
    EXPECT_THROW(parseCommandLine(args), UsageError) << (args.empty() ? "" : args[0]);
  }
}

}  // namespace
}  // namespace hanverto::cli
