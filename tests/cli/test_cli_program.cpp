// hanverto-convert as users meet it: run as its own process on files in a scratch folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/engine_names.h"
#include "files/stream_converter.h"
#include "tests/cli/converter_process.h"
#include "tests/support/scratch_files.h"

namespace hanverto::cli {

using namespace hanverto::test_support;
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Runs the converter as a child process and judges it by what a user would see: exit status,
// standard output, messages, and the files left behind. Each test gets a fresh scratch folder from
// SetUp; run() puts the input in a file, forks, points the child's three standard streams at
// files, waits, and returns what they hold as an Outcome. The expectations use status 0 for
// success, even when characters were replaced, 1 for input or output that failed, and 2 for a
// command line that was refused. The stream files are shared by all runs of a test and overwritten
// by the next, so compare the returned Outcome, not the files.
struct Outcome {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

class Program : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeScratchFolder("hanverto-cli-test");
    // A fatal failure here ends SetUp and skips the test body. With an empty dir_, a path such as
    // dir_ / "a.txt" would fall in the current directory.
    ASSERT_FALSE(dir_.empty());
    // The captured streams get a subfolder of their own, so that names() can leave them out with a
    // single comparison.
    io_ = dir_ / ".io";
    fs::create_directory(io_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns the full path, ready to be passed as an argument, because run() does not change the
  // child's working directory.
  fs::path file(const std::string& name, const std::string& bytes) {
    writeFile(dir_ / name, bytes);
    return dir_ / name;
  }

  // Runs the program with `args`, `input` on standard input; standard output goes to
  // `stdoutPath` when given (then Outcome::out stays empty).
  Outcome run(const std::vector<std::string>& args, const std::string& input = "",
              const char* stdoutPath = nullptr) {
    // Written even when the input is empty: the child opens this file for reading, and an empty
    // one gives it an immediate end of input instead of the standard input of the test runner.
    writeFile(io_ / "in", input);
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open((io_ / "in").c_str(), O_RDONLY);
      // O_TRUNC clears what an earlier run in the same test wrote. A given stdoutPath is opened
      // just as it stands, which lets a test pass a device.
      const int out =
          open(stdoutPath ? stdoutPath : (io_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open((io_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // _exit skips the exit handlers and buffered output that the child inherited from the test
      // process. 126 differs from the 0, 1 and 2 that the tests expect, so a failed setup is not
      // taken for an answer of the program.
      if (in < 0 || out < 0 || err < 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      // The child must not come back from here: what follows the block is the parent's half of
      // run().
      execConverter(args);
    }
    Outcome o;
    // Waiting comes before reading, since the stream files are complete only once the child has
    // ended.
    o.status = waitExitStatus(pid);
    // With stdoutPath given, the "out" file was not touched by this run and may still hold the
    // text of an earlier one.
    if (!stdoutPath) o.out = readFile(io_ / "out");
    o.err = readFile(io_ / "err");
    return o;
  }

  // Names in the scratch folder, to show that no temporary file was left behind.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path() != io_) found.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order; sorting lets callers compare with a fixed list.
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path dir_;
  fs::path io_;
};

const std::string kGbZhongWen = "\xD6\xD0\xCE\xC4";            // 中文 in GB
const std::string kUtf8ZhongWen = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文 in UTF-8

// The program must refuse these command lines before it converts anything. The input is not empty,
// so a conversion that went ahead would show up in the captured output.
TEST_F(Program, UsageErrorsExitTwoWithOneLine) {
  // `says` is a fragment looked for anywhere in the message, so a row can check just the part that
  // matters, such as the suggested spelling. The row with empty args runs the program with no
  // arguments.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "missing command"},
      {{"gb2gbk"}, "unknown command 'gb2gbk'"},
      {{"-o", "x", "gb2big5"}, "a command must come before '-o'"},
      {{"transcode", "--from", "gbk"}, "transcode needs --from CP and --to CP"},
      {{"transcode", "--from", "gbk", "--to", "ebcdic"}, "unknown code page 'ebcdic'"},
      {{"transcode", "--from=12345", "--to=utf-8"}, "unknown code page '12345'"},
      {{"gb2utf8", "--codepage", "klingon"}, "unknown code page 'klingon'"},
      {{"gb2big5", "--from", "936"}, "--from and --to belong to transcode"},
      {{"big52gb", "--codepage", "936"}, "--codepage belongs to gb2utf8 and utf82gb"},
      {{"gb2big5", "--fast"}, "unknown option '--fast'"},
      {{"gb2big5", "-o"}, "option '-o' needs a value"},
      {{"gb2big5", "--strict=yes"}, "option '--strict' takes no value"},
      // A mistyped name gets the one meant, before or after the command.
      {{"--form", "gbk", "-t", "utf-8"}, "unknown option '--form' (did you mean '--from'?)"},
      {{"transcode", "--to", "utf-8", "--form", "gbk"}, "(did you mean '--from'?)"},
      {{"gb2utf", "x"}, "unknown command 'gb2utf' (did you mean 'gb2utf8'?)"},
      {{"chs2cht", "--encodnig=utf-8"}, "(did you mean '--encoding'?)"},
      {{"rename", "--form", "gbk", "x"}, "unknown option '--form' for rename (did you mean '--from'?)"},
      {{"-f", "GKB", "-t", "utf-8"}, "unknown code page 'GKB' (did you mean 'gbk'?)"},
      {{"chs2cht", "--phrases"}, "which GB and Big5 text cannot take"},
      {{"cht2chs", "--encoding", "utf-8", "--variant", "mo"}, "--variant takes tw"},
  };
  for (const auto& c : cases) {
    const Outcome o = run(c.args, "text");
    EXPECT_EQ(o.status, 2) << c.says;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test; the
    // same idiom is used further down.
    EXPECT_EQ(o.err.rfind("hanverto-convert: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(Program, HelpAndVersion) {
  // The first list spells out its type because the element type of the whole braced list is
  // deduced from it; the bare braces after it cannot supply one.
  for (const auto& args : {std::vector<std::string>{"--help"}, {"gb2big5", "--help"}, {"-h"}}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0);
    for (const char* word : {"Usage:", "gb2utf8", "utf82gb", "gb2big5", "big52gb", "chs2cht",
                             "cht2chs", "transcode", "--strict", "-o"}) {
      EXPECT_NE(o.out.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(o.err, "");
  }
  const Outcome v = run({"--version"});
  EXPECT_EQ(v.status, 0);
  // Only the beginning is compared, so a new version number does not break the test.
  EXPECT_EQ(v.out.rfind("hanverto-convert (Hanverto) ", 0), 0u) << v.out;
}

TEST_F(Program, EachCommandConvertsStandardInput) {
  // Literals are split where a letter follows a hex escape: "\xFAa" would read the a as another
  // hex digit. The s suffix keeps zero bytes: "a\0\xB9\xFA"s has four bytes, while a plain literal
  // turned into a string would end after the a. The utf82gb row also shows that a leading
  // byte-order mark is dropped.
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string output;
  } cases[] = {
      {{"gb2utf8"}, kGbZhongWen + "\r\n", kUtf8ZhongWen + "\r\n"},
      {{"utf82gb"}, "\xEF\xBB\xBF" + kUtf8ZhongWen, kGbZhongWen},
      {{"gb2big5"},
       "\xB9\xFA"
       "a"s,
       "\xB0\xEA"
       "a"},  // 国 -> 國 in Big5
      {{"big52gb"},
       "\xB0\xEA"
       "a"s,
       "\xB9\xFA"
       "a"},                                  // 國 -> 国 in GB
      {{"chs2cht"}, "\xB9\xFA", "\x87\xF8"},  // 国 -> 國, still GB
      {{"cht2chs"}, "\x87\xF8", "\xB9\xFA"},
      {{"transcode", "--from=big5", "--to", "UTF-8"}, "\xA4\xA4", "\xE4\xB8\xAD"},
      {{"transcode", "--from", "1252", "--to", "65001"}, "caf\xE9", "caf\xC3\xA9"},
      // The command line converts all of its input: a zero byte passes through.
      {{"gb2big5"}, "a\0\xB9\xFA"s, "a\0\xB0\xEA"s},
      {{"big52gb", "-"}, "\0\xB0\xEA\0"s, "\0\xB9\xFA\0"s},
  };
  for (const auto& c : cases) {
    const Outcome o = run(c.args, c.input);
    EXPECT_EQ(o.status, 0) << c.args[0] << ": " << o.err;
    EXPECT_EQ(o.out, c.output) << c.args[0];
    EXPECT_EQ(o.err, "") << c.args[0];
  }
}

// Each FILE is a text of its own: a character cut at the end of one file is not completed by
// the next.
TEST_F(Program, ConvertsFilesInOrderToOneOutput) {
  // D6 is the first half of a two-byte character, and standard input, read next, begins with D6
  // again. Were the inputs joined, the pairs would shift by a byte; instead the lone D6 becomes
  // U+FFFD (EF BF BD) and 中文 comes through whole.
  const fs::path a = file("a.txt", "a\xD6");
  const fs::path b = file("b.txt", "\xD0\n");
  const Outcome o = run({"gb2utf8", a, "-", b}, kGbZhongWen);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "a\xEF\xBF\xBD" + kUtf8ZhongWen + "\xEF\xBF\xBD\n");
  EXPECT_NE(o.err.find(a.string() + ": 1 invalid byte sequence in code page 936 input became "
                                    "U+FFFD (the first at byte 1, line 1)"),
            std::string::npos)
      << o.err;
  // The count starts anew for b.txt: it reports 1, not 2. The line break after its lone D0 also
  // survives in the output above, not swallowed as a second half.
  EXPECT_NE(o.err.find(b.string() + ": 1 invalid byte sequence"), std::string::npos) << o.err;
}

// More input than one read, through the program: the same as converting it whole.
TEST_F(Program, LargeInputEqualsWholeConversion) {
  // The fixed seed gives the same text on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::string text;
  // The pieces have different lengths, and the lone \x81 shifts what follows by one byte, so
  // two-byte characters can fall across the edge of a read at odd as well as even offsets.
  const std::string pieces[] = {"\xB9\xFA\xBC\xD2", "\xCD\xB7\xB7\xA2", "ab\r\n", "\xA8\xA2",
                                "\x81"};
  while (text.size() < 3 * 1024 * 1024) text += pieces[rng() % std::size(pieces)];
  const fs::path in = file("big.txt", text);
  for (Command command : {Command::Gb2Big5, Command::Gb2Utf8, Command::Chs2Cht}) {
    const Outcome o = run({commandName(command), in, "-o", (dir_ / "out.txt").string()});
    EXPECT_EQ(o.status, 0) << o.err;
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a failure from printing megabytes of
    // text.
    EXPECT_TRUE(readFile(dir_ / "out.txt") == convertWhole({command}, text))
        << commandName(command);
  }
}

// The row with good.txt before the missing file matters most: its text can already be converted
// when the failure comes, and still none of it may reach out.txt.
TEST_F(Program, MissingOrUnreadableInputFailsAndLeavesOutputAlone) {
  const fs::path good = file("good.txt", "fine");
  const fs::path out = file("out.txt", "old");
  const fs::path missing = dir_ / "missing.txt";
  fs::create_directory(dir_ / "folder");
  const struct {
    std::vector<std::string> inputs;
    std::string message;
  } cases[] = {
      {{missing}, missing.string() + ": No such file or directory"},
      {{good, missing}, missing.string() + ": No such file or directory"},
      {{(dir_ / "folder").string()}, (dir_ / "folder").string() + ": Is a directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"gb2utf8", "-o", out};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "hanverto-convert: " + c.message + "\n");
    EXPECT_EQ(readFile(out), "old");
    // The exact list shows that neither a temporary file nor an empty missing.txt was created.
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "good.txt", "out.txt"}));
  }
}

// /dev/full is a Linux device that opens normally but fails writes with "No space left on device".
// The first run receives it already open as standard output, the second opens it by name, and the
// message must name whichever was used.
TEST_F(Program, FullDiskFailsNamingTheOutput) {
  const Outcome toStdout = run({"gb2utf8"}, kGbZhongWen, "/dev/full");
  EXPECT_EQ(toStdout.status, 1);
  EXPECT_EQ(toStdout.err, "hanverto-convert: standard output: No space left on device\n");
  const Outcome toOut = run({"gb2utf8", "-o", "/dev/full"}, kGbZhongWen);
  EXPECT_EQ(toOut.status, 1);
  EXPECT_EQ(toOut.err, "hanverto-convert: /dev/full: No space left on device\n");
}

TEST_F(Program, InvalidUtf8FailsWithOffsetAndLineAndWritesNothing) {
  const fs::path in = file("in.txt",
                           "ok\r\nab\xC0\xAF"
                           "cd");
  const fs::path out = file("out.txt", "old");
  const std::string says =
      "hanverto-convert: " + in.string() + ": not valid UTF-8 at byte 6, line 2";
  const Outcome o = run({"utf82gb", in, "-o", out});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err.rfind(says, 0), 0u) << o.err;
  EXPECT_EQ(readFile(out), "old");
  EXPECT_EQ(names(), (std::vector<std::string>{"in.txt", "out.txt"}));
  const Outcome toStdout = run({"utf82gb", in});
  EXPECT_EQ(toStdout.status, 1);
  // The valid text before the bad byte must not come out either.
  EXPECT_EQ(toStdout.out, "");
}

TEST_F(Program, OutputMayNameAnInputAndKeepsItsPermissions) {
  const fs::path f = file("f.txt", "\xB9\xFA\n");
  chmod(f.c_str(), 0640);
  // The same file is output and input. Emptying it on opening for output would destroy the text
  // before it was read.
  const Outcome o = run({"chs2cht", "-o", f, f});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(readFile(f), "\x87\xF8\n");
  struct stat st;
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and keeps the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names(), std::vector<std::string>{"f.txt"});
}

TEST_F(Program, NewOutputGetsTheUsualPermissionsAndLinksAreKept) {
  const fs::path in = file("in.txt", "x");
  const Outcome o = run({"gb2utf8", in, "-o", dir_ / "new.txt"});
  EXPECT_EQ(o.status, 0) << o.err;
  // umask can be read only by setting it, so it is set to 0 and put back at once. The child
  // inherits it: with 022, a new file gets 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat((dir_ / "new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);

  // Writing through a symbolic link replaces the file it points to, not the link.
  fs::create_symlink("new.txt", dir_ / "link.txt");
  const Outcome viaLink = run({"gb2utf8", "-o", dir_ / "link.txt"}, "y");
  EXPECT_EQ(viaLink.status, 0) << viaLink.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(readFile(dir_ / "new.txt"), "y");
}

TEST_F(Program, UnmappableCharactersAreCountedOrWithStrictAnError) {
  // "ā" (GB A8 A1) has no Big5 form.
  const fs::path in = file("in.txt", "ok\n\xA8\xA1\xA8\xA1");
  // The old text shows whether a failed --strict run touched the output.
  const fs::path out = file("out.txt", "old");
  const Outcome lenient = run({"gb2big5", in});
  EXPECT_EQ(lenient.status, 0);
  EXPECT_EQ(lenient.out, "ok\n??");
  EXPECT_EQ(lenient.err, "hanverto-convert: " + in.string() +
                             ": 2 characters not in code page 950 became '?' (the first is U+0101 "
                             "at byte 3, line 2)\n");
  const Outcome strict = run({"gb2big5", "--strict", in, "-o", out});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err, "hanverto-convert: " + in.string() +
                            ": U+0101 at byte 3, line 2 is not in code page 950\n");
  EXPECT_EQ(readFile(out), "old");
  const Outcome strictInvalid = run({"gb2utf8", "--strict"}, "a\n\n\x81");
  EXPECT_EQ(strictInvalid.status, 1);
  EXPECT_EQ(strictInvalid.err,
            "hanverto-convert: standard input: not valid code page 936 text at byte 3, line 3\n");
}

// chs2cht and cht2chs on UTF-8 text: an emoji passes, invalid input is counted, or with --strict
// refused leaving the output as it was.
TEST_F(Program, ScriptCommandsOnUtf8Text) {
  const fs::path in = file("in.txt", "头发😀\n里\xFF");
  const fs::path out = file("out.txt", "old");
  Outcome o = run({"chs2cht", "--encoding", "utf-8", in});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "頭髮😀\n裡\xEF\xBF\xBD");
  EXPECT_EQ(o.err, "hanverto-convert: " + in.string() +
                       ": 1 invalid byte sequence in UTF-8 input became U+FFFD (the first at byte "
                       "14, line 2)\n");
  o = run({"chs2cht", "--encoding", "utf-8", "--strict", in, "-o", out});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "hanverto-convert: " + in.string() + ": not valid UTF-8 text at byte 14, line 2\n");
  EXPECT_EQ(readFile(out), "old");
  EXPECT_EQ(run({"cht2chs", "--encoding=utf-8"}, "頭髮😀").out, "头发😀");
  // Big5 is refused as a usage error, status 2, even though the input is empty.
  EXPECT_EQ(run({"cht2chs", "--encoding", "big5"}, "").status, 2);
}

// What detectors name GB 18030 and UTF-16 files, and iconv's way of asking for it.
TEST_F(Program, Gb18030AndUtf16AsIconvUsersAskForThem) {
  // 表情😀 €, and a four-byte form cut short before a line break.
  const std::string gb18030 = "\xB1\xED\xC7\xE9\x94\x39\xFC\x36 \xA2\xE3\n";
  const std::string utf8 = "表情😀 €\n";
  const fs::path in = file("in.txt", gb18030);
  Outcome o = run({"transcode", "--from", "GB18030", "--to", "utf-8", in});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, utf8);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(run({"-f", "utf-8", "-t", "gb18030"}, utf8).out, gb18030);
  EXPECT_EQ(run({"gb2utf8", "--codepage", "54936", in}).out, utf8);
  EXPECT_EQ(run({"utf82gb", "--codepage", "54936"}, utf8).out, gb18030);

  // UTF-16 output: little-endian after one byte-order mark, however many files.
  const fs::path second = file("second.txt", "a");
  o = run({"-f", "gb18030", "-t", "UTF-16", in, second});
  // After the mark FF FE come 表 (68 88), 情 (C5 60), the emoji as a surrogate pair (3D D8 00 DE), a
  // space, € (AC 20) and the line break: 16 bytes. The a of the second file follows without
  // another mark. The s suffix is needed for the zero bytes.
  const std::string utf16 =
      "\xFF\xFE\x68\x88\xC5\x60\x3D\xD8\x00\xDE\x20\x00\xAC\x20\x0A\x00"
      "a\x00"s;
  EXPECT_EQ(o.out, utf16);
  // The first 16 bytes are the mark and the first file's text, so converting them back must give
  // that file again, with the mark gone.
  EXPECT_EQ(run({"-f", "utf-16", "-t", "gb18030"}, utf16.substr(0, 16)).out, gb18030);

  // -c leaves out what the target lacks and still counts it; -s keeps quiet about it.
  o = run({"-f", "gb18030", "-t", "gbk", "-c", in});
  EXPECT_EQ(o.status, 0);
  // The emoji has no form in code page 936 and leaves no trace; the € survives, as the single byte
  // 80 there instead of A2 E3. The emoji began at byte 4, after two two-byte characters.
  EXPECT_EQ(o.out, "\xB1\xED\xC7\xE9 \x80\n");
  EXPECT_EQ(o.err, "hanverto-convert: " + in.string() +
                       ": 1 character not in code page 936 was left out (the first is U+1F600 "
                       "at byte 4, line 1)\n");
  o = run({"-f", "gb18030", "-t", "gbk", "-s", in});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "\xB1\xED\xC7\xE9? \x80\n");
  EXPECT_EQ(o.err, "");
  // --strict still fails, quietly or not.
  o = run({"-f", "gb18030", "-t", "gbk", "-s", "--strict", in});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("U+1F600 at byte 4, line 1 is not in code page 936"), std::string::npos);

  // Invalid GB 18030 becomes U+FFFD, counted, and the digit after a cut four-byte form survives.
  o = run({"-f", "gb18030", "-t", "utf-8"}, "\x81\x30\n");
  // 81 30 could begin a four-byte form, but the line break cannot continue it. Just 81 is
  // replaced; 30 is the digit 0 and stays.
  EXPECT_EQ(o.out,
            "\xEF\xBF\xBD"
            "0\n");
  EXPECT_EQ(o.err,
            "hanverto-convert: standard input: 1 invalid byte sequence in GB18030 (code page "
            "54936) input became U+FFFD (the first at byte 0, line 1)\n");
  // Encodings that users know by name are named so in messages, whatever number they have.
  o = run({"-f", "utf-16le", "-t", "utf-8", "--strict"}, "a\0\0\xD8"s);
  // The units are 0061 and D800, the latter a high surrogate with no partner, starting at byte 2.
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "hanverto-convert: standard input: not valid UTF-16LE text at byte 2, line 1\n");
  // The same lone surrogate in big-endian order. Here the replacement is '?', while the UTF-16
  // target below takes U+FFFD.
  o = run({"-f", "utf-16be", "-t", "big5-hkscs"}, "\0a\xD8\0"s);
  EXPECT_EQ(o.err,
            "hanverto-convert: standard input: 1 invalid byte sequence in UTF-16BE input became "
            "'?' (the first at byte 2, line 1)\n");
  o = run({"-f", "utf-8", "-t", "utf-16"}, "a\xFF");
  EXPECT_EQ(o.err,
            "hanverto-convert: standard input: 1 invalid byte sequence in UTF-8 input became "
            "U+FFFD (the first at byte 1, line 1)\n");

  // Hong Kong characters: Big5-HKSCS has them; Big5 (950) lacks them, which --strict refuses.
  const std::string hkscs = "\x95\xDA\x9D\xF7\x9D\xCF";
  o = run({"-f", "BIG5-HKSCS", "-t", "utf-8", "--strict"}, hkscs);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "啱咗嘢");
  EXPECT_EQ(run({"-f", "utf-8", "-t", "big5-hkscs", "--strict"}, "啱咗嘢").out, hkscs);
  o = run({"-f", "utf-8", "-t", "big5", "--strict"}, "啱咗嘢");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("U+5571 at byte 0, line 1 is not in code page 950"), std::string::npos)
      << o.err;

  const Outcome list = run({"-l"});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("GB18030 54936"), std::string::npos);
  // The line breaks on both sides demand an entry of its own, which UTF-16LE or UTF-16BE would not
  // satisfy.
  EXPECT_NE(list.out.find("\nUTF-16\n"), std::string::npos);
  const Outcome v = run({"-V"});
  EXPECT_EQ(v.out.rfind("hanverto-convert (Hanverto) ", 0), 0u) << v.out;
}

}  // namespace
}  // namespace hanverto::cli
