// "Did you mean": the known name nearest to a mistyped one, and the names it is chosen from.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli/known_names.h"
#include "cli/suggestions.h"

namespace hanverto::cli {
namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(Suggestions, NearestKnownName) {
  const std::vector<std::string> options = knownOptions();
  const struct {
    const char* typed;
    std::optional<std::string> meant;
  } cases[] = {
      {"--form", "--from"},           // neighbours swapped
      {"--quite", "--quiet"},         // likewise, at the end
      {"--encodng", "--encoding"},    // a letter left out
      {"--in-placee", "--in-place"},  // one added
      {"--strickt", "--strict"},
      {"--dry", "--dry-run"},         // the beginning of one option alone
      {"-from", "--from"},            // one dash
      {"--in", std::nullopt},         // the beginning of --in-place and --include
      {"--fats", std::nullopt},       // two edits from --fast, which is no option, and --full
      {"-x", std::nullopt},           // too short to guess: any letter is one edit from -c
      {"--zzzzzzz", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nearestName(c.typed, options), c.meant) << c.typed;
  }
  EXPECT_EQ(nearestName("chs2chs", knownCommands()), "chs2cht");  // nearest; ties to the first
  EXPECT_EQ(nearestName("GKB", encodingNames(), true), "gbk");
  EXPECT_EQ(nearestName("GKB", encodingNames()), std::nullopt);
}

// The names come from --help, the commands' table and the registry, so a new option, command or
// encoding is offered without a list to keep up.
TEST(Suggestions, NamesComeFromTheirTables) {
  const std::vector<std::string> options = knownOptions();
  for (const char* o : {"-o", "--output", "-f", "--from", "--encoding", "--in-place", "--backup",
                        "--dry-run", "-q", "--quiet", "-V", "--version", "--full"}) {
    EXPECT_TRUE(contains(options, o)) << o;
  }
  for (const char* notOption : {"-", "--", "-convert", "--list-encodings", "-16le"}) {
    EXPECT_FALSE(contains(options, notOption)) << notOption;
  }
  EXPECT_EQ(renameOptions(), (std::vector<std::string>{"--from", "--to", "--chs2cht", "--cht2chs",
                                                       "-r", "--dry-run", "-h", "--help"}));
  const std::vector<std::string> commands = knownCommands();
  for (const char* c : {"gb2utf8", "cht2chs", "transcode", "detect", "rename"}) {
    EXPECT_TRUE(contains(commands, c)) << c;
  }
  const std::vector<std::string> encodings = encodingNames();
  for (const char* e : {"gbk", "936", "cp936", "gb18030", "big5", "big5-hkscs", "utf-8",
                        "utf-16", "utf-16le", "shift_jis"}) {
    EXPECT_TRUE(contains(encodings, e)) << e;
  }
  EXPECT_EQ(std::count(encodings.begin(), encodings.end(), "gbk"), 1);
}

TEST(Suggestions, Messages) {
  EXPECT_EQ(unknownOptionMessage("--form=gbk"), "unknown option '--form=gbk' (did you mean '--from'?)");
  EXPECT_EQ(unknownOptionMessage("--zzzzzzz"),
            "unknown option '--zzzzzzz' (try 'hanverto-convert --help')");
  EXPECT_EQ(unknownOptionMessage("--strict=1"),
            "option '--strict' takes no value (try 'hanverto-convert --help')");
  EXPECT_EQ(unknownOptionMessage("--full"),
            "option '--full' does not go here (try 'hanverto-convert --help')");
  EXPECT_EQ(unknownOptionMessage("--in-place", true),
            "unknown option '--in-place' for rename (try 'hanverto-convert --help')");
  EXPECT_EQ(unknownCommandMessage("-o"),
            "a command must come before '-o' (try 'hanverto-convert --help')");
  EXPECT_EQ(unknownCommandMessage("--form"), "unknown option '--form' (did you mean '--from'?)");
  EXPECT_EQ(unknownCommandMessage("utf8gb"), "unknown command 'utf8gb' (did you mean 'utf82gb'?)");
  EXPECT_EQ(unknownCodePageMessage("utf8"), "unknown code page 'utf8' (did you mean 'utf-8'?)");
  EXPECT_EQ(unknownCodePageMessage("9360"), "unknown code page '9360'");  // a number: no guess
}

}  // namespace
}  // namespace hanverto::cli
