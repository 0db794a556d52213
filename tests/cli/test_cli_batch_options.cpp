// The command line of many outputs and of rename, as parsed: the forms each option takes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "conversion/encodings.h"

namespace hanverto::cli {
namespace {

// Each row goes through the parser alone, so no file or folder it names has to exist. The
// arguments start at the command word, without a program name.
TEST(ManyOutputOptions, EachFormIsRead) {
  struct Case {
    std::vector<std::string> args;
    bool inPlace;
    std::string outputDir;  // "" for none
    std::string backup;     // "" for none
    bool recursive;
    std::vector<std::string> include, exclude;
    std::vector<std::string> inputs;
  };
  // A bare --backup gives ".bak" and leaves the next word, "a", as an input; another suffix has to
  // be joined with "=", as in --backup=~. --output-dir and --include take their value either way,
  // and a repeated --include adds to the list in order. After "--", even "--backup" is an input.
  const Case cases[] = {
      {{"gb2utf8", "--in-place", "a"}, true, "", "", false, {}, {}, {"a"}},
      {{"gb2utf8", "--in-place", "--backup", "a"}, true, "", ".bak", false, {}, {}, {"a"}},
      {{"gb2utf8", "--in-place", "--backup=~", "a"}, true, "", "~", false, {}, {}, {"a"}},
      {{"gb2utf8", "--output-dir", "out", "a", "b"}, false, "out", "", false, {}, {}, {"a", "b"}},
      {{"gb2utf8", "--output-dir=out", "-r", "d"}, false, "out", "", true, {}, {}, {"d"}},
      {{"gb2utf8", "--dry-run", "--recursive", "--include", "*.txt", "--include=*.srt", "--exclude",
        "old", "d"},
       false,
       "",
       "",
       true,
       {"*.txt", "*.srt"},
       {"old"},
       {"d"}},
      {{"gb2utf8", "--in-place", "--", "--backup"}, true, "", "", false, {}, {}, {"--backup"}},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since the EXPECTs below share their lines among all
    // rows.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Options o = parseCommandLine(c.args);
    EXPECT_EQ(o.inPlace, c.inPlace);
    EXPECT_EQ(o.outputDir.value_or(""), c.outputDir);
    EXPECT_EQ(o.backupSuffix.value_or(""), c.backup);
    EXPECT_EQ(o.walk.recursive, c.recursive);
    EXPECT_EQ(o.walk.include, c.include);
    EXPECT_EQ(o.walk.exclude, c.exclude);
    EXPECT_EQ(o.inputs, c.inputs);
  }
}

TEST(RenameOptions, EachFormIsRead) {
  // "-odd name" starts with a dash, so it needs the "--" before it to be read as a path.
  const Options o = parseCommandLine({"rename", "--from=big5", "--to", "UTF-8", "--cht2chs", "-r",
                                      "--dry-run", "--", "-odd name"});
  EXPECT_EQ(o.action, Options::Action::Rename);
  EXPECT_EQ(o.rename.from, kCodePageBig5);
  EXPECT_EQ(o.rename.script, ScriptStep::ToSimplified);
  EXPECT_TRUE(o.rename.recursive);
  EXPECT_TRUE(o.rename.dryRun);
  EXPECT_EQ(o.inputs, std::vector<std::string>{"-odd name"});
  // "auto" is not a code page: it sets detect instead.
  EXPECT_TRUE(parseCommandLine({"rename", "--from", "auto", "x"}).rename.detect);
}

}  // namespace
}  // namespace hanverto::cli
