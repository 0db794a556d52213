// The table of commands, as the command line reads it: every row is found by its name, is in
// --help, and its steps, run piece by piece, give what its whole-text function gives the window.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "cli/command_line.h"
#include "cli/engine_names.h"
#include "files/stream_converter.h"
#include "conversion/commands.h"
#include "conversion/gb_utf8.h"
#include "conversion/user_codepage.h"

namespace hanverto::cli {
namespace {

TEST(CommandTable, EveryRowIsFoundByItsNameAndInTheHelp) {
  std::set<std::string> names, captions;
  const std::string help = helpText();
  int row = 0;
  for (const CommandRow& c : commands()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<int>(c.command), row++) << "rows are in the order of Command";
    EXPECT_EQ(&commandRow(c.command), &c);
    EXPECT_EQ(parseCommand(c.name), std::optional<Command>(c.command));
    EXPECT_STREQ(commandName(c.command), c.name);
    EXPECT_TRUE(names.insert(c.name).second);
    if (c.caption != nullptr) {
      EXPECT_TRUE(captions.insert(c.caption).second);
    }
    EXPECT_EQ(c.caption != nullptr, c.convert != nullptr) << "a button converts the whole text";
    EXPECT_NE(help.find("  " + std::string(c.name) + " "), std::string::npos);
    EXPECT_NE(help.find(std::string(c.help) + "\n"), std::string::npos);
    // --codepage is accepted exactly by the commands with a GB side.
    const bool gbSide = c.from == kGbSideCodePage || c.to == kGbSideCodePage;
    if (c.command != Command::Transcode) {
      if (gbSide) {
        EXPECT_EQ(parseCommandLine({c.name, "--codepage", "950"}).request.gbCodePage, 950u);
      } else {
        EXPECT_ANY_THROW(parseCommandLine({c.name, "--codepage", "950"}));
      }
    }
  }
  EXPECT_EQ(captions.size(), 6u) << "the window has six command buttons";
}

// The steps of each row, as the command line runs them, give the bytes of the row's whole-text
// function, as the window runs it, for GB, Big5 and UTF-8 text alike.
TEST(CommandTable, StepsGiveWhatTheWindowGives) {
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  ASSERT_EQ(userCodePage(), 936u);  // the GB side of both
  const WideText text = u"发展中的头发干净 abc 發展中的頭髮乾淨\r\n";
  const std::string inputs[] = {WideToCodePage(text, 936), WideToCodePage(text, 950),
                                GbToUtf8(WideToCodePage(text, 936), 936)};
  for (const CommandRow& c : commands()) {
    if (c.convert == nullptr) continue;
    for (const std::string& input : inputs) {
      if (c.strictUtf8 && !Utf8ToGb(input, 936).utf8.ok())
        continue;  // an error on the command line
      SCOPED_TRACE(std::string(c.name) + " of " + input);
      ConversionRequest request;
      request.command = c.command;
      const std::string streamed = convertWhole(request, input);
      EXPECT_EQ(streamed, c.convert(input));
      EXPECT_FALSE(streamed.empty());
    }
  }
}

}  // namespace
}  // namespace hanverto::cli
