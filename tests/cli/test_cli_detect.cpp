// hanverto-convert detect, transcode -f auto and the GB commands' check of their input, run as
// their own process on files in a scratch folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/converter_process.h"
#include "tests/support/scratch_files.h"

namespace hanverto::cli {

using namespace hanverto::test_support;
namespace {

namespace fs = std::filesystem;

// Starts the converter as a child process inside a scratch folder and judges it by its exit
// status, its output and its messages. The fixture writes the input files, redirects the three
// standard streams to files and collects the results in an Outcome. The sample constants hold the
// same sentence in several encodings, so one constant serves as the input and another as the
// expected conversion. Status 0 stands for success, 1 for input that was refused or could not be
// settled, and 2 for a wrong command line. One test uses pipes of its own instead, because it
// depends on when the output arrives.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class Detect : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeScratchFolder("hanverto-detect-test");
    // With an empty dir_ the names would resolve against the current directory. A fatal failure in
    // SetUp keeps googletest from running the test body, so nothing is written there.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string& name, const std::string& bytes) {
    writeFile(dir_ / name, bytes);
    return (dir_ / name).string();
  }

  // Runs the program in the scratch folder (so that messages name files as given).
  Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
    // The input goes through a file, so a large text cannot block the parent as a full pipe would.
    // The names .in, .out and .err are reused by each run and must not be taken by a test's own
    // files.
    writeFile(dir_ / ".in", input);
    const pid_t pid = fork();
    if (pid == 0) {
      // The child leaves with _exit so that it does not run the exit handlers or flush the
      // buffered output it inherited from the test process. Status 126 keeps a failed setup apart
      // from the 0, 1 and 2 that the tests expect of the converter.
      if (chdir(dir_.c_str()) != 0) _exit(126);
      const int in = open(".in", O_RDONLY);
      const int out = open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      execConverter(args);
    }
    Outcome o;
    // The wait must come before the reads: until the child has ended, .out and .err may be
    // incomplete.
    o.status = waitExitStatus(pid);
    o.out = readFile(dir_ / ".out");
    o.err = readFile(dir_ / ".err");
    return o;
  }

  fs::path dir_;
};

// 我们今天去北京看看，这里的天气很好。 in UTF-8, GBK and UTF-16LE; 繁體中文的檔案 in Big5.
const std::string kUtf8 =
    "\xE6\x88\x91\xE4\xBB\xAC\xE4\xBB\x8A\xE5\xA4\xA9\xE5\x8E\xBB\xE5\x8C\x97\xE4\xBA\xAC\xE7\x9C"
    "\x8B\xE7\x9C\x8B\xEF\xBC\x8C\xE8\xBF\x99\xE9\x87\x8C\xE7\x9A\x84\xE5\xA4\xA9\xE6\xB0\x94\xE5"
    "\xBE\x88\xE5\xA5\xBD\xE3\x80\x82";
// 18 characters of two bytes each, 36 bytes; the same text takes 54 bytes in UTF-8.
const std::string kGbk =
    "\xCE\xD2\xC3\xC7\xBD\xF1\xCC\xEC\xC8\xA5\xB1\xB1\xBE\xA9\xBF\xB4\xBF\xB4\xA3\xAC\xD5\xE2\xC0"
    "\xEF\xB5\xC4\xCC\xEC\xC6\xF8\xBA\xDC\xBA\xC3\xA1\xA3";
// The length 36 is 18 characters of two bytes. There is no byte-order mark here; cases that need
// one put FF FE in front.
const std::string kUtf16Le = std::string(
    "\x11\x62\xEC\x4E\xCA\x4E\x29\x59\xBB\x53\x17\x53\xAC\x4E\x0B\x77\x0B\x77\x0C\xFF\xD9\x8F\xCC"
    "\x91\x84\x76\x29\x59\x14\x6C\x88\x5F\x7D\x59\x02\x30",
    36);
const std::string kBig5 = "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5\xAA\xBA\xC0\xC9\xAE\xD7";
// Read as GBK it is U+80AE, the bytes E8 82 AE that the --fallback gbk case expects in UTF-8.
const std::string kAmbiguous = "\xB0\xB9";  // one character that GBK, Big5 and others read

TEST_F(Detect, PrintsALinePerFileAndExitsOneUnlessAllWereFound) {
  // `out` may be just the beginning of the output, as in "unsure (", where the candidates that
  // follow are left open. Plain ASCII and an empty file count as found and keep the status at 0;
  // one unsure or binary file makes it 1.
  const struct {
    std::vector<std::pair<std::string, std::string>> files;
    std::string out;
    int status;
  } cases[] = {
      {{{"a", kUtf8}, {"b", kGbk}}, "a: UTF-8 (100 %) Simplified\nb: GBK (100 %) Simplified\n", 0},
      {{{"c", kBig5}, {"d", "\xFF\xFE" + kUtf16Le}},
       "c: Big5 (100 %) Traditional\nd: UTF-16LE (100 %) Simplified, byte-order mark\n",
       0},
      {{{"e", kUtf16Le}, {"f", "plain\n"}, {"g", ""}},
       "e: UTF-16LE (100 %) Simplified\nf: ASCII (100 %)\ng: empty\n",
       0},
      {{{"h", kGbk}, {"i", kAmbiguous}}, "h: GBK (100 %) Simplified\ni: unsure (", 1},
      {{{"j", std::string("\x7F"
                          "ELF\x02\x01\x01\0\0\0\0\0",
                          12)}},
       "j: binary\n",
       1},
      {{{"new\nline\x1B", kGbk}}, "new\\nline\\x1B: GBK (100 %) Simplified\n", 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"detect"};
    for (const auto& [name, bytes] : c.files) {
      file(name, bytes);
      args.push_back(name);
    }
    SCOPED_TRACE(args.back());
    const Outcome o = run(args);
    EXPECT_EQ(o.status, c.status) << o.err;
    // If the program prints less than expected, substr returns the shorter text and the comparison
    // still fails.
    EXPECT_EQ(o.out.substr(0, c.out.size()), c.out);
  }
}

TEST_F(Detect, ReadsStandardInputAndReportsUnreadableFiles) {
  Outcome o = run({"detect"}, kGbk);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "standard input: GBK (100 %) Simplified\n");
  file("ok", kUtf8);
  // The missing file must not stop the run: the file after it is still reported, and the failure
  // shows in the messages and the status.
  o = run({"detect", "missing", "ok"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "ok: UTF-8 (100 %) Simplified\n");
  EXPECT_NE(o.err.find("missing"), std::string::npos);
  EXPECT_EQ(run({"detect", "--strict", "ok"}).status, 2);
}

// Only the first 64 KiB count unless --full: a file that turns to Big5 after them.
TEST_F(Detect, FullReadsThePastTheWindow) {
  // Exactly 65536 bytes, so the first Big5 byte is the first one past the window. One letter fewer
  // would let the default run see it.
  const std::string ascii(64 * 1024, 'a');
  file("late", ascii + kBig5);
  EXPECT_EQ(run({"detect", "late"}).out, "late: ASCII (100 %)\n");
  EXPECT_EQ(run({"detect", "--full", "late"}).out, "late: Big5 (100 %) Traditional\n");
}

TEST_F(Detect, TranscodesFromTheDetectedEncoding) {
  // A byte-order mark is dropped when the text is converted, as in the UTF-16LE to GBK case, but
  // kept when source and target agree.
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string out;
  } cases[] = {
      {{"transcode", "-f", "auto", "-t", "utf-8"}, kGbk, kUtf8},
      {{"-f", "auto", "-t", "gbk"}, kUtf8, kGbk},
      {{"-f", "auto", "-t", "gbk"}, "\xFF\xFE" + kUtf16Le, kGbk},
      {{"-f", "auto", "-t", "utf-8"}, kUtf16Le, kUtf8},
      // Already in the target: copied byte for byte, a byte-order mark included.
      {{"-f", "auto", "-t", "utf-8"}, "\xEF\xBB\xBF" + kUtf8, "\xEF\xBB\xBF" + kUtf8},
      {{"-f", "auto", "-t", "utf-16"}, "\xFF\xFE" + kUtf16Le, "\xFF\xFE" + kUtf16Le},
      {{"-f", "auto", "-t", "big5"}, kBig5, kBig5},
      {{"-f", "auto", "-t", "gbk"}, "plain\n", "plain\n"},
      {{"-f", "auto", "-t", "utf-8", "--fallback", "gbk"}, kAmbiguous, "\xE8\x82\xAE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Outcome o = run(c.args, c.input);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
  }
}

// A long ASCII start says nothing: -f auto reads on to the first other byte and detects there.
TEST_F(Detect, AutoLooksPastALongAsciiStart) {
  const std::string ascii(100 * 1024, 'a');
  // The 100 KiB of letters exceed the 64 KiB that detect looks at, so the source cannot be settled
  // from the first window. The letters after the Big5 text check that conversion goes on to the
  // end: the 14 bytes in the middle become 21, and both ends stay as they were.
  const Outcome o = run({"-f", "auto", "-t", "utf-8"}, ascii + kBig5 + "\n" + ascii);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(
      o.out,
      ascii +
          "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87\xE7\x9A\x84\xE6\xAA\x94\xE6\xA1\x88\n" +
          ascii);
}

TEST_F(Detect, RefusesAnUnclearSourceNamingTheCandidates) {
  Outcome o = run({"-f", "auto", "-t", "utf-8"}, kAmbiguous);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("the encoding is unclear (Big5, GBK"), std::string::npos) << o.err;
  // The literal is split after \x7F because a hex escape takes in all hex digits that follow, and
  // the E of ELF is one. The length 10 keeps the zero bytes, at which a plain C string would end.
  o = run({"-f", "auto", "-t", "utf-8"}, std::string("\x7F"
                                                     "ELF\x02\x01\x01\0\0\0",
                                                     10));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("binary"), std::string::npos) << o.err;
  // A fallback makes sense when the source is detected; next to a named source it is a usage
  // error.
  EXPECT_EQ(run({"-f", "gbk", "-t", "utf-8", "--fallback", "big5"}).status, 2);
}

// Past the window the rest is still checked: invalid input is reported, and --strict fails.
TEST_F(Detect, ChecksTheRestOfACopiedFile) {
  // A line is 54 bytes of text and a newline, so the loop stops at 1304 lines or 71720 bytes. The
  // FF added next therefore lies beyond the 65536 bytes that detection reads.
  std::string text;
  while (text.size() < 70 * 1024) text += kUtf8 + "\n";
  const std::string bad = text + "\xFF\n";
  Outcome o = run({"-f", "auto", "-t", "utf-8"}, bad);
  EXPECT_EQ(o.status, 0);
  // Without --strict the invalid byte must come out as it went in, neither dropped nor replaced.
  EXPECT_EQ(o.out, bad);
  EXPECT_NE(o.err.find("copied unchanged"), std::string::npos) << o.err;
  o = run({"-f", "auto", "-t", "utf-8", "--strict"}, bad);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("not valid UTF-8"), std::string::npos) << o.err;
}

// A command that reads GB, given text plainly in another encoding, converts nothing: it exits 1,
// names the command that would work and leaves -o OUT as it was; --force converts as told.
TEST_F(Detect, GbCommandsRefuseTextThatIsPlainlyNotGb) {
  const struct {
    std::vector<std::string> args;
    std::string input;
    const char* says;  // nullptr: converted
  } cases[] = {
      {{"gb2utf8"}, kUtf8, "the text is UTF-8, not GB: it is UTF-8 already"},
      {{"gb2utf8"},
       "\xFF\xFE" + kUtf16Le,
       "the text is UTF-16LE, not GB: use 'hanverto-convert transcode -f UTF-16LE -t UTF-8'"},
      {{"gb2big5"},
       kUtf8,
       "the text is UTF-8, not GB: convert it to GB first with 'hanverto-convert transcode -f "
       "UTF-8 -t GBK'"},
      {{"chs2cht", "--encoding", "gbk"},
       kUtf8,
       "the text is UTF-8, not GB: use 'hanverto-convert chs2cht --encoding UTF-8'"},
      {{"chs2cht", "--encoding", "utf-8"}, kUtf8, nullptr},
      {{"chs2cht"}, kUtf8, nullptr},  // detected
      {{"cht2chs", "--encoding", "gbk"}, kUtf16Le, "the text is UTF-16LE, not GB"},
      {{"gb2utf8"}, kGbk, nullptr},
      {{"chs2cht"}, "plain\n", nullptr},
      {{"big52gb"}, kUtf8, "the text is UTF-8, not Big5"},
      // Too short to overrule the command: "a", a zero byte and 国 read as UTF-16LE too.
      {{"gb2big5"}, std::string("a\0\xB9\xFA", 4), nullptr},
  };
  // Each row runs three times: to standard output, to an existing file, and to that file with
  // --force. The order matters, since the forced run overwrites the file that the second run is
  // checked against.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.input);
    const Outcome o = run(c.args, c.input);
    EXPECT_EQ(o.status, c.says ? 1 : 0) << o.err;
    if (c.says) {
      EXPECT_NE(o.err.find(std::string("standard input: ") + c.says), std::string::npos) << o.err;
      EXPECT_EQ(o.out, "");
    } else {
      EXPECT_EQ(o.err.find("not GB"), std::string::npos) << o.err;
    }
    auto refused = c.args;
    refused.push_back("-o");
    refused.push_back("kept");
    // Written anew for each row, because the forced run of the row before has replaced its text.
    file("kept", "old");
    EXPECT_EQ(run(refused, c.input).status, c.says ? 1 : 0);
    // Compares two truth values: the file must still hold "old" if the row is a refusal and must
    // have changed if it is a conversion.
    EXPECT_EQ(readFile(dir_ / "kept") == "old", c.says != nullptr);
    refused.push_back("--force");
    EXPECT_EQ(run(refused, c.input).status, 0);
  }
}

// The GB commands look only at what the first read brings: text that arrives a line at a time
// through a pipe is converted as it comes, not once 64 KiB have gathered.
TEST_F(Detect, GbCommandsStillConvertAPipeAsItComes) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // Without this the child would itself hold the writing end of its input and would not see the
    // end of it once the parent closes its own.
    close(in[1]);
    close(out[0]);
    execl(HANVERTO_CONVERT, HANVERTO_CONVERT, "gb2utf8", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  const std::string line = kGbk + "\n";
  // The writing end stays open after this line, so the converter has one line and no end of input
  // when the parent starts to wait.
  ASSERT_EQ(write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  pollfd ready{out[0], POLLIN, 0};
  // Output within these ten seconds shows that the converter did not wait for more input.
  const int polled = poll(&ready, 1, 10000);
  std::string got(256, '\0');
  // Reads only if poll reported something, since a read on an empty pipe would block the test for
  // as long as the child waits for input.
  const ssize_t n = polled == 1 ? read(out[0], &got[0], got.size()) : -1;
  // Closing the input lets the child finish; waitpid before this could wait forever.
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  // Checked after the child is reaped and the pipes are closed, so a failure leaves neither
  // behind. It also guards the next line, where the -1 of a skipped read would become a huge
  // length.
  ASSERT_EQ(polled, 1) << "no output before the input ended";
  EXPECT_EQ(got.substr(0, static_cast<size_t>(n)), kUtf8 + "\n");
}

// --encoding auto converts as naming the detected encoding does.
TEST_F(Detect, ScriptCommandsDetectTheTextsEncoding) {
  const struct {
    std::string command;
    std::string input;
    const char* encoding;  // what --encoding auto must act as
  } cases[] = {
      {"chs2cht", kUtf8, "utf-8"},
      {"chs2cht", kGbk, "gbk"},
      {"chs2cht", "\xFF\xFE" + kUtf16Le, "utf-16le"},
      {"cht2chs", kUtf16Le, "utf-16le"},
      {"cht2chs", "plain\n", "gbk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " as " + c.encoding);
    // The expected bytes are not written out: the run that names the encoding supplies them, so
    // the test checks detection and not the conversion tables.
    const Outcome automatic = run({c.command, "--encoding", "auto"}, c.input);
    const Outcome named = run({c.command, "--encoding", c.encoding}, c.input);
    EXPECT_EQ(automatic.status, 0) << automatic.err;
    EXPECT_EQ(automatic.err, "");
    EXPECT_EQ(automatic.out, named.out);
    // Equal outputs would also match if both runs did nothing. For chs2cht the result must
    // therefore differ from its Simplified input; for cht2chs, whose inputs may rightly stay
    // unchanged, it must merely not be empty.
    EXPECT_NE(automatic.out, c.command == "chs2cht" && c.input != "plain\n" ? c.input : "");
  }
  // Status 1 marks a text that cannot be handled, 2 a combination of options that is wrong
  // whatever the text.
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    const char* says;
  } refusals[] = {
      {{"cht2chs", "--encoding", "auto"}, kBig5, 1, "the text is Big5, which cannot hold both"},
      {{"chs2cht", "--encoding", "auto"}, kAmbiguous, 1, "the encoding is unclear (Big5, GBK"},
      {{"chs2cht", "--encoding", "auto", "--fallback", "big5"}, kAmbiguous, 2, "--encoding 'big5'"},
      {{"gb2big5", "--fallback", "gbk"}, kGbk, 2, "--fallback belongs to -f auto and --encoding"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(testing::PrintToString(r.args));
    const Outcome o = run(r.args, r.input);
    EXPECT_EQ(o.status, r.status);
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
  }
  const Outcome fallback = run({"chs2cht", "--encoding", "auto", "--fallback", "gbk"}, kAmbiguous);
  EXPECT_EQ(fallback.status, 0) << fallback.err;
  // Without --encoding an unclear text is read as GB, so the plain command must give what the GBK
  // fallback gives.
  EXPECT_EQ(fallback.out, run({"chs2cht"}, kAmbiguous).out);
}

}  // namespace
}  // namespace hanverto::cli
