// hanverto-convert as its own process on input in another encoding than the command reads, or
// that is not Chinese text: a single output refuses it and writes nothing, a run over many files
// leaves the file alone and lists it, rename leaves the name; defaults detect and never garble.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/engine_names.h"
#include "files/stream_converter.h"
#include "tests/cli/converter_process.h"
#include "tests/support/scratch_files.h"
#include "tests/support/tree_snapshot.h"

namespace hanverto::cli {

using namespace hanverto::test_support;
namespace {

namespace fs = std::filesystem;

std::string in(unsigned codePage, const std::string& utf8) {
  ConversionRequest r;
  r.command = Command::Transcode;
  r.from = kCodePageUtf8;
  r.to = codePage;
  return convertWhole(r, utf8);
}

// `line` repeated to at least `bytes` bytes (as UTF-8).
std::string repeated(const std::string& line, size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += line;
  return text;
}

const std::string kSimplified = "头发干净的中华人民共和国，我们的国家和人民。\n";
const std::string kTraditional = "頭髮乾淨的中華人民共和國，我們的國家和人民。\n";
const std::string kSubtitle = "1\n00:00:01,000 --> 00:00:02,000\n我們走吧，時間到了。\n\n";

struct Result {
  int status = -1;
  std::string out, err;
};

class SourceRule : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeScratchFolder("hanverto-source-rule");
    ASSERT_FALSE(dir_.empty());
    io_ = makeScratchFolder("hanverto-source-rule-io");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    fs::remove_all(io_);
  }

  fs::path put(const std::string& name, const std::string& bytes) {
    fs::create_directories((dir_ / name).parent_path());
    writeFile(dir_ / name, bytes);
    return dir_ / name;
  }

  // Runs the program in the scratch folder; with `input`, standard input is a pipe that carries it.
  Result run(const std::vector<std::string>& args, const std::string* input = nullptr) {
    int feed[2] = {-1, -1};
    if (input != nullptr && pipe(feed) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      const int o = open((io_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open((io_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || chdir(dir_.c_str()) != 0) _exit(126);
      if (input != nullptr) {
        dup2(feed[0], 0);
        close(feed[0]);
        close(feed[1]);
      }
      dup2(o, 1);
      dup2(e, 2);
      execConverter(args);
    }
    if (input != nullptr) {
      close(feed[0]);
      signal(SIGPIPE, SIG_IGN);
      size_t done = 0;
      while (done < input->size()) {
        const ssize_t w = write(feed[1], input->data() + done, input->size() - done);
        if (w <= 0) break;  // the program stopped reading
        done += size_t(w);
      }
      close(feed[1]);
    }
    Result r;
    r.status = waitExitStatus(pid);
    r.out = readFile(io_ / "out");
    r.err = readFile(io_ / "err");
    return r;
  }

  fs::path dir_, io_;
};

// A command told to read an encoding the input plainly is not in converts nothing, exits 1 and
// names what would work: through a pipe, from a FILE and into -o OUT, from two characters to
// 64 KiB. --force converts as told.
TEST_F(SourceRule, WrongEncodingIsRefusedWithNothingWritten) {
  const struct {
    std::vector<std::string> args;
    std::string line;  // the input, repeated for the long rows
    const char* says;
    int forced = 0;  // the exit status with --force
  } cases[] = {
      {{"gb2utf8"}, "头发", "the text is UTF-8, not GB: it is UTF-8 already"},
      {{"gb2big5"}, "头发", "the text is UTF-8, not GB: convert it to GB first"},
      {{"big52gb"}, in(kCodePageGbk, kSimplified), "the text is GBK, not Big5: it is GB already"},
      {{"big52gb"}, kSubtitle, "the text is UTF-8, not Big5"},
      {{"-f", "big5", "-t", "utf-8"}, kSubtitle, "the text is UTF-8, not Big5: it is UTF-8"},
      {{"gb2utf8"}, in(kCodePageBig5, kTraditional),
       "the text is Big5, not GB: use 'hanverto-convert transcode -f Big5 -t UTF-8'"},
      {{"chs2cht", "--encoding", "utf-8"}, in(kCodePageGbk, kSimplified),
       "the text is GBK, not UTF-8: use 'hanverto-convert chs2cht --encoding GBK'"},
      {{"chs2cht"}, in(kCodePageBig5, kTraditional),
       "the text is Big5, which cannot hold both Simplified and Traditional characters"},
      // Forced, utf82gb reads GBK as UTF-8, which it never takes ill-formed.
      {{"utf82gb"}, in(kCodePageGbk, kSimplified), "the text is GBK, not UTF-8: it is GBK already",
       1},
      {{"gb2utf8"}, "\xFF\xFE" + in(kCodePageUtf16Le, "头发"), "the text is UTF-16LE, not GB"},
  };
  for (const auto& c : cases) {
    for (const size_t length : {size_t(0), size_t(64 * 1024)}) {
      const std::string text = length == 0 ? c.line : repeated(c.line, length);
      SCOPED_TRACE(c.args[0] + " " + c.says + " " + std::to_string(text.size()) + " bytes");
      const Result piped = run(c.args, &text);
      EXPECT_EQ(piped.status, 1);
      EXPECT_EQ(piped.out, "");
      EXPECT_NE(piped.err.find(std::string("standard input: ") + c.says), std::string::npos)
          << piped.err;
      EXPECT_NE(piped.err.find("nothing converted"), std::string::npos) << piped.err;

      put("in.txt", text);
      std::vector<std::string> args = c.args;
      args.push_back("in.txt");
      const Result fromFile = run(args);
      EXPECT_EQ(fromFile.status, 1);
      EXPECT_EQ(fromFile.out, "");
      EXPECT_NE(fromFile.err.find(std::string("in.txt: ") + c.says), std::string::npos)
          << fromFile.err;

      put("out.txt", "old");
      args.insert(args.end(), {"-o", "out.txt"});
      EXPECT_EQ(run(args).status, 1);
      EXPECT_EQ(readFile(dir_ / "out.txt"), "old");

      args.push_back("--force");
      EXPECT_EQ(run(args).status, c.forced) << "--force converts as told";
      EXPECT_EQ(readFile(dir_ / "out.txt") == "old", c.forced != 0);
    }
  }
}

// Without --encoding, chs2cht and cht2chs read each input in its own encoding and write it back
// in it; GB where the detector cannot tell. A terminal's UTF-8 just works.
TEST_F(SourceRule, ScriptCommandsDetectTheirInput) {
  const std::string shortLine = "头发干净\n";
  Result r = run({"chs2cht"}, &shortLine);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "頭髮乾淨\n");
  EXPECT_EQ(r.err, "");
  const std::string gbk = in(kCodePageGbk, kSimplified);
  r = run({"chs2cht"}, &gbk);
  EXPECT_EQ(r.out, in(kCodePageGbk, kTraditional));
  const std::string utf16 = "\xFF\xFE" + in(kCodePageUtf16Le, kTraditional);
  r = run({"cht2chs"}, &utf16);
  EXPECT_EQ(r.out, "\xFF\xFE" + in(kCodePageUtf16Le, kSimplified));
  const std::string unsure = "\xB9\xFA";  // 国 in GB, too short to tell
  r = run({"chs2cht"}, &unsure);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\x87\xF8");  // 國 in GBK: read as GB
  // ASCII lines first, then Chinese: the ASCII is written as it comes, the rest decides.
  const std::string late = "hello\nworld\n" + kSimplified;
  r = run({"chs2cht"}, &late);
  EXPECT_EQ(r.out, "hello\nworld\n" + kTraditional);
}

// Detecting never holds a pipe's output back: an ASCII line comes out at once, and the lines that
// decide the encoding come out before the input ends (the change of script itself keeps the last
// few dozen characters back until more text or the end shows how they go on).
TEST_F(SourceRule, ScriptCommandsConvertAPipeAsItComes) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execConverter({"chs2cht"});
  }
  close(in[0]);
  close(out[1]);
  // Each line is written, and its conversion read back, while the input stays open.
  const auto exchange = [&](const std::string& line) {
    if (write(in[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      return std::string("(not written)");
    }
    pollfd ready{out[0], POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) return std::string("(no output before the input ended)");
    std::string got(256, '\0');
    const ssize_t n = read(out[0], &got[0], got.size());
    return got.substr(0, n > 0 ? size_t(n) : 0);
  };
  const std::string first = exchange("hello\n");
  const std::string second = exchange("头发干净\n" + std::string(200, '-') + "\n");
  close(in[1]);
  waitExitStatus(pid);
  close(out[0]);
  EXPECT_EQ(first, "hello\n");
  EXPECT_EQ(second.substr(0, std::string("頭髮乾淨\n").size()), "頭髮乾淨\n") << second;
}

// Finding 1: other languages' UTF-8 is never garbled by the commands that detect or read GB.
TEST_F(SourceRule, OtherLanguagesUtf8IsLeftAlone) {
  const std::string texts[] = {
      "Привет, как дела у тебя сегодня? Всё хорошо.\n",
      "Γειά σου κόσμε, τι κάνεις σήμερα;\n",
      "שלום עולם, מה שלומך היום?\n",
      "¿Dónde está la estación? Mañana, señor.\n",
      "Zażółć gęślą jaźń, prosím, děkuji.\n",
      "I had a café au lait.\n",
  };
  const std::vector<std::vector<std::string>> commands = {
      {"chs2cht", "--encoding", "auto", "--in-place"},
      {"chs2cht", "--in-place"},
      {"-f", "auto", "-t", "utf-8", "--in-place"},
      {"gb2utf8", "--in-place"},
  };
  for (const std::string& text : texts) {
    for (std::vector<std::string> args : commands) {
      SCOPED_TRACE(args[0] + " " + args[1] + " on " + text);
      put("a.txt", text);
      args.push_back("a.txt");
      const Result r = run(args);
      EXPECT_EQ(readFile(dir_ / "a.txt"), text);
      EXPECT_EQ(r.status, 0) << r.err;
      if (args[0] == "chs2cht") {
        EXPECT_NE(r.err.find("a.txt: not Chinese text; left alone"), std::string::npos) << r.err;
      }
    }
  }
}

// Western windows-1252 text is never taken for GB or Big5: the Chinese conversions leave it
// alone, and where the detector names windows-1252, -f auto and rename --from auto read it so.
TEST_F(SourceRule, WesternTextIsNeverGarbled) {
  const std::string utf8 = "Die Bücher von Herrn Müller über die Straße.\n";
  const std::string text = in(1252, utf8);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"cht2chs", "--encoding", "auto", "--in-place", "a.txt"},
        {"cht2chs", "--in-place", "a.txt"},
        {"gb2utf8", "--in-place", "a.txt"}}) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    put("a.txt", text);
    const Result r = run(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(dir_ / "a.txt"), text);
  }
  put("a.txt", text);
  const Result r = run({"-f", "auto", "-t", "utf-8", "--in-place", "a.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir_ / "a.txt"), utf8);
  fs::remove(dir_ / "a.txt");

  const std::string name = in(1252, "Müller.txt");
  put(name, "x");
  const auto before = treeSnapshot(dir_);
  EXPECT_EQ(run({"rename", "--from", "gbk", name}).status, 1);
  EXPECT_EQ(treeSnapshot(dir_), before);
  EXPECT_EQ(run({"rename", "--from", "auto", name}).status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "Müller.txt"));
  EXPECT_FALSE(fs::exists(dir_ / name));
}

// Finding 3: a file's encoding is decided on the text past its ASCII start, however long.
TEST_F(SourceRule, EncodingIsDecidedPastALongAsciiStart) {
  const std::string ascii = repeated("just ASCII for a while\n", 70 * 1024);
  put("utf8.txt", ascii + kSimplified);
  Result r = run({"chs2cht", "--encoding", "auto", "--in-place", "utf8.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir_ / "utf8.txt"), ascii + kTraditional);
  put("gbk.txt", ascii + in(kCodePageGbk, kSimplified));
  r = run({"-f", "auto", "-t", "utf-8", "--in-place", "gbk.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("1 converted"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir_ / "gbk.txt"), ascii + kSimplified);
  // One file, past the 16 MiB a stream is searched.
  const std::string far = repeated("just ASCII for a while\n", (16 << 20) + 4096);
  put("far.txt", far + kSimplified);
  r = run({"-f", "auto", "-t", "gbk", "far.txt", "-o", "far.gbk"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(readFile(dir_ / "far.gbk") == far + in(kCodePageGbk, kSimplified));
}

// Finding 6: an explicit source leaves alone, and lists, a file plainly in another encoding.
TEST_F(SourceRule, ExplicitSourceLeavesOtherEncodingsAlone) {
  const struct {
    std::vector<std::string> args;
    std::string text;
    const char* says;
  } cases[] = {
      {{"big52gb", "--in-place"}, kSubtitle, "a.srt: the text is UTF-8, not Big5"},
      {{"-f", "big5", "-t", "gbk", "--in-place"}, kSubtitle, "a.srt: the text is UTF-8, not Big5"},
      {{"chs2cht", "--encoding", "utf-8", "--in-place"}, in(kCodePageGbk, kSimplified),
       "a.srt: the text is GBK, not UTF-8"},
      {{"gb2utf8", "--in-place"}, in(kCodePageBig5, kTraditional),
       "a.srt: the text is Big5, not GB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    put("a.srt", c.text);
    std::vector<std::string> args = c.args;
    args.push_back("a.srt");
    const Result r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(dir_ / "a.srt"), c.text);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("left alone"), std::string::npos) << r.err;
    args.push_back("--force");
    EXPECT_EQ(run(args).status, 0);
    EXPECT_NE(readFile(dir_ / "a.srt"), c.text);
  }
}

// Finding 11: GBK names that happen to be well-formed UTF-8 are renamed from GBK.
TEST_F(SourceRule, RenameFromGbkTakesGbkNamesThatLookLikeUtf8) {
  for (const char* name : {"图片", "学习", "目录", "通讯录"}) {
    put(in(kCodePageGbk, name) + ".txt", "x");
  }
  put("Müller.txt", "x");
  put("Привет.txt", "x");
  const Result r = run({"rename", "--from", "gbk", "-r", "."});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* name :
       {"图片.txt", "学习.txt", "目录.txt", "通讯录.txt", "Müller.txt", "Привет.txt"}) {
    EXPECT_TRUE(fs::exists(dir_ / name)) << name << "\n" << r.out << r.err;
  }
}

// Findings 12 and 13: text already in the target goes into an output folder as a copy, byte-order
// mark and all, as -o copies it; several FILEs never put a mark in the middle of the output.
TEST_F(SourceRule, TextInTheTargetIsCopiedWithItsMark) {
  const std::string marked = "\xEF\xBB\xBF" + kSimplified;
  put("in/a.txt", marked);
  put("in/b.txt", kSimplified);
  Result r = run({"gb2utf8", "--output-dir", "out", "-r", "in"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir_ / "out/in/a.txt"), marked);
  EXPECT_EQ(readFile(dir_ / "out/in/b.txt"), kSimplified);
  EXPECT_NE(r.err.find("0 converted, 2 already in the target"), std::string::npos) << r.err;
  r = run({"-f", "auto", "-t", "utf-8", "--output-dir", "auto", "-r", "in"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir_ / "auto/in/a.txt"), marked);
  r = run({"-f", "auto", "-t", "utf-8", "in/a.txt", "-o", "one.txt"});
  EXPECT_EQ(readFile(dir_ / "one.txt"), marked);
  r = run({"-f", "auto", "-t", "utf-8", "in/a.txt", "in/a.txt", "-o", "two.txt"});
  EXPECT_EQ(readFile(dir_ / "two.txt"), marked + kSimplified);
}

// Finding 18: the reason a Big5 file is skipped by chs2cht is its encoding, and the dry run's
// table shows no encoding for what it does not read.
TEST_F(SourceRule, SkippedFilesAreToldTruly) {
  put("t/big5.txt", in(kCodePageBig5, kTraditional));
  fs::create_symlink("big5.txt", dir_ / "t/link.txt");
  const Result r = run({"chs2cht", "--encoding", "auto", "--dry-run", "-r", "t"});
  EXPECT_NE(r.err.find("t/big5.txt: the text is Big5, which cannot hold both"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("cannot be told"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Big5"), std::string::npos) << r.out;
  const size_t link = r.out.find("t/link.txt");
  ASSERT_NE(link, std::string::npos) << r.out;
  const std::string row = r.out.substr(r.out.rfind('\n', link) + 1, link - r.out.rfind('\n', link));
  EXPECT_EQ(row.find("GBK"), std::string::npos) << row;
  EXPECT_NE(row.find(" - "), std::string::npos) << row;
}

// Finding 19: -c leaves out a U+FFFD of the text, which GBK lacks, as it says; input that forms
// no character still becomes '?'.
TEST_F(SourceRule, LeavingOutLeavesOutTheReplacementCharacter) {
  const std::string replacement = "a\xEF\xBF\xBD" "b\n";
  Result r = run({"-f", "utf-8", "-t", "gbk", "-c"}, &replacement);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ab\n");
  EXPECT_NE(r.err.find("1 character not in code page 936 was left out (the first is U+FFFD"),
            std::string::npos)
      << r.err;
  const std::string invalid = "a\xFF" "b\xEF\xBF\xBD\n";
  r = run({"-f", "utf-8", "-t", "gbk", "-c"}, &invalid);
  EXPECT_EQ(r.out, "a?b\n");
  EXPECT_NE(r.err.find("1 invalid byte sequence in UTF-8 input became '?'"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("1 character not in code page 936 was left out"), std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace hanverto::cli
