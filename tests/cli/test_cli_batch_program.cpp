// hanverto-convert over many files, run as its own process: the command lines it refuses, a
// full disk in the middle of a run, a file it may not read, the dry run's table, the summary
// line and the exit status.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/converter_process.h"
#include "tests/support/scratch_files.h"
#include "tests/support/tree_snapshot.h"

namespace hanverto::cli {

using namespace hanverto::test_support;
namespace {

namespace fs = std::filesystem;

const std::string kGbGuoJia = "\xB9\xFA\xBC\xD2\n";  // 国家 in GB
const std::string kUtf8GuoJia = "国家\n";
constexpr uid_t kOtherUser = 65534;  // nobody

struct Result {
  int status = -1;
  std::string out, err;
};

class BatchProgram : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeScratchFolder("hanverto-batch-program");
    ASSERT_FALSE(dir_.empty());
    io_ = makeScratchFolder("hanverto-batch-io");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    fs::remove_all(io_);
  }

  fs::path put(const std::string& relative, const std::string& bytes) {
    fs::create_directories((dir_ / relative).parent_path());
    writeFile(dir_ / relative, bytes);
    return dir_ / relative;
  }

  // Runs the program in the scratch folder, with a limit on the size of files it writes and as
  // another user when asked.
  Result run(const std::vector<std::string>& args, rlim_t fileSizeLimit = RLIM_INFINITY,
             std::optional<uid_t> user = std::nullopt) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int o = open((io_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open((io_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || chdir(dir_.c_str()) != 0) _exit(126);
      dup2(o, 1);
      dup2(e, 2);
      const struct rlimit limit { fileSizeLimit, fileSizeLimit };
      setrlimit(RLIMIT_FSIZE, &limit);
      if (user && (setgid(*user) != 0 || setuid(*user) != 0)) _exit(125);
      execConverter(args);
    }
    Result r;
    r.status = waitExitStatus(pid);
    r.out = readFile(io_ / "out");
    r.err = readFile(io_ / "err");
    return r;
  }

  fs::path dir_, io_;
};

TEST_F(BatchProgram, ContradictoryCommandLinesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"gb2utf8", "-o", "x", "--in-place", "f"}, "-o writes all FILEs to one output"},
      {{"gb2utf8", "--dry-run", "-o", "x", "f"}, "-o writes all FILEs to one output"},
      {{"gb2utf8", "--in-place", "--output-dir", "d", "f"}, "contradict"},
      {{"gb2utf8", "--backup", "f"}, "--backup goes with --in-place"},
      {{"gb2utf8", "--output-dir", "d", "--backup", "f"}, "--backup goes with --in-place"},
      {{"gb2utf8", "--in-place", "--backup=", "f"}, "needs a suffix"},
      {{"gb2utf8", "--in-place", "--backup=a/b", "f"}, "needs a suffix"},
      {{"gb2utf8", "-r", "d"}, "need --in-place, --output-dir or --dry-run"},
      {{"gb2utf8", "--in-place", "--include", "*.txt", "d"}, "they need -r"},
      {{"gb2utf8", "--in-place"}, "need FILEs"},
      {{"gb2utf8", "--in-place", "-"}, "standard input"},
      {{"gb2utf8", "--output-dir="}, "needs a folder"},
      {{"rename"}, "rename needs a PATH"},
      {{"rename", "--to", "gbk", "x"}, "UTF-8 only"},
      {{"rename", "--chs2cht", "--cht2chs", "x"}, "contradict"},
      {{"rename", "-o", "x"}, "unknown option"},
      {{"rename", "-r", ""}, "an empty PATH names no file"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(c.args);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// The disk fills up (a file-size limit stands in for it) while one file is written: that file
// is as it was, with no temporary file left, and the files before and after it are converted.
TEST_F(BatchProgram, FullDiskFailsOneFileAndNotTheOthers) {
  std::string big;
  while (big.size() < 200 * 1024) big += kGbGuoJia;
  put("t/1.txt", kGbGuoJia);
  put("t/2.txt", big);
  put("t/3.txt", kGbGuoJia);
  const Result r = run({"gb2utf8", "--in-place", "--backup", "-r", "t"}, 100 * 1024);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(readFile(dir_ / "t/1.txt"), kUtf8GuoJia);
  EXPECT_EQ(readFile(dir_ / "t/2.txt"), big);
  EXPECT_EQ(readFile(dir_ / "t/3.txt"), kUtf8GuoJia);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ / "t")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1.txt", "1.txt.bak", "2.txt", "3.txt", "3.txt.bak"}));
  EXPECT_NE(r.err.find("t/2.txt: File too large"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 converted, 0 already in the target, 0 skipped, 1 failed"),
            std::string::npos)
      << r.err;
}

// A file the user may not read fails alone (root reads everything, so another user runs it).
TEST_F(BatchProgram, UnreadableFileFailsAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  put("t/a.txt", kGbGuoJia);
  put("t/b.txt", kGbGuoJia);
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_exec);
  ASSERT_EQ(chown((dir_ / "t").c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(chown((dir_ / "t/b.txt").c_str(), kOtherUser, kOtherUser), 0);
  chmod((dir_ / "t/a.txt").c_str(), 0600);  // root's, for root only
  const Result r = run({"gb2utf8", "--in-place", "-r", "t"}, RLIM_INFINITY, kOtherUser);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("t/a.txt: Permission denied"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir_ / "t/a.txt"), kGbGuoJia);
  EXPECT_EQ(readFile(dir_ / "t/b.txt"), kUtf8GuoJia);
}

// The dry run prints what it would do and changes nothing; the exit status says whether all
// would go well.
TEST_F(BatchProgram, DryRunTableAndExitStatus) {
  put("t/a.txt", kGbGuoJia);
  put("t/ascii.txt", "plain\n");
  put("t/bin", std::string("\x89PNG\0\0", 6));
  put("t/lossy.txt", "\xB9\xFA\x81\x20\n");
  fs::create_symlink("a.txt", dir_ / "t/link");
  const auto before = treeSnapshot(dir_);
  const Result r = run({"gb2utf8", "--dry-run", "-r", "t"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(treeSnapshot(dir_), before);
  EXPECT_EQ(r.out,
            "ACTION             ENCODING                   LOST  FILE\n"
            "convert            GBK                        0     t/a.txt\n"
            "already in target  GBK                        0     t/ascii.txt\n"
            "skip: binary       GBK                        0     t/bin\n"
            "skip               -                          0     t/link\n"
            "convert            GBK                        1     t/lossy.txt\n");
  EXPECT_NE(r.err.find("2 to convert, 1 already in the target, 2 skipped, 0 failed, 1 character "
                       "would be lost"),
            std::string::npos)
      << r.err;

  // A folder without -r is listed, not converted; a missing file fails the run.
  const Result missing = run({"gb2utf8", "--dry-run", "t", "nothing.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("t: is a folder"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("nothing.txt: No such file or directory"), std::string::npos);
}

// A terminating signal at any moment leaves each file either as it was or converted, and no
// temporary file behind, though a few dozen wait for their rename at a time.
TEST_F(BatchProgram, SignalMidRunLeavesEachFileWholeAndNoTemporaryFile) {
  std::string text;
  while (text.size() < 64 * 1024) text += kGbGuoJia;
  std::string converted;
  while (converted.size() < text.size() / 5 * 7) converted += kUtf8GuoJia;
  for (int i = 0; i < 300; ++i) put("t/" + std::to_string(i), text);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (chdir(dir_.c_str()) != 0) _exit(126);
    execl(HANVERTO_CONVERT, HANVERTO_CONVERT, "gb2utf8", "--in-place", "-r", "t", nullptr);
    _exit(127);
  }
  usleep(40 * 1000);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  int done = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "t")) {
    const std::string name = e.path().filename();
    EXPECT_NE(name[0], '.') << "temporary file left: " << name;
    const std::string now = readFile(e.path());
    EXPECT_TRUE(now == text || now == converted) << name;
    done += now == converted;
  }
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
  } else {
    EXPECT_EQ(done, 300);  // the run was quicker than the signal
  }
}

// The output folder inside a folder being walked is not walked again, on the first run or on
// the next.
TEST_F(BatchProgram, OutputFolderInsideTheTreeIsNotWalked) {
  put("t/a.txt", kGbGuoJia);
  for (int run_ = 0; run_ < 2; ++run_) {
    const Result r = run({"gb2utf8", "--output-dir", "t/out", "-r", "t"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("1 converted"), std::string::npos) << r.err;
  }
  EXPECT_EQ(readFile(dir_ / "t/out/t/a.txt"), kUtf8GuoJia);
  EXPECT_FALSE(fs::exists(dir_ / "t/out/t/out"));
}

// Each file's encoding is detected: a file already in the target keeps its inode, one the
// detector cannot tell is listed and left alone (exit 1) unless --fallback names its encoding.
TEST_F(BatchProgram, DetectedEncodingPerFile) {
  const std::string gb =
      "\xD6\xD0\xBB\xAA\xC8\xCB\xC3\xF1\xB9\xB2\xBA\xCD\xB9\xFA\xB5\xC4"
      "\xC8\xCB\xC3\xF1\n";  // 中华人民共和国的人民
  const std::string utf8 = "中华人民共和国的人民\n";
  const std::string ambiguous = "\xB0\xB9";  // GBK, Big5 and others all read it
  put("t/gb.txt", gb);
  put("t/utf8.txt", utf8);
  put("t/ambiguous.txt", ambiguous);
  struct stat before;
  ASSERT_EQ(stat((dir_ / "t/utf8.txt").c_str(), &before), 0);
  const Result r = run({"-f", "auto", "-t", "utf-8", "--in-place", "-r", "t"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(readFile(dir_ / "t/gb.txt"), utf8);
  EXPECT_EQ(readFile(dir_ / "t/ambiguous.txt"), ambiguous);
  struct stat after;
  ASSERT_EQ(stat((dir_ / "t/utf8.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_NE(r.err.find("t/ambiguous.txt: the encoding cannot be told"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 converted, 1 already in the target, 1 skipped (1 unsure)"),
            std::string::npos)
      << r.err;

  const Result fallback =
      run({"transcode", "-f", "auto", "-t", "utf-8", "--fallback", "gbk", "--in-place", "-r", "t"});
  EXPECT_EQ(fallback.status, 0) << fallback.err;
  EXPECT_EQ(readFile(dir_ / "t/ambiguous.txt"), "\xE8\x82\xAE");  // 肮, GBK's reading

  // chs2cht reads each file in the encoding found and writes it back in the same.
  put("s/gb.txt", gb);
  put("s/utf8.txt", utf8);
  const Result script = run({"chs2cht", "--encoding", "auto", "--in-place", "-r", "s"});
  EXPECT_EQ(script.status, 0) << script.err;
  EXPECT_EQ(readFile(dir_ / "s/utf8.txt"), "中華人民共和國的人民\n");
  EXPECT_NE(readFile(dir_ / "s/gb.txt"), gb);
  EXPECT_EQ(readFile(dir_ / "s/gb.txt").size(), gb.size());
}

TEST_F(BatchProgram, RenameExitsWithOneOnAClash) {
  put("t/\xB9\xFA", "legacy");
  put("t/国", "taken");
  put("t/\xBC\xD2", "legacy");
  const Result r = run({"rename", "--from", "gbk", "-r", "t"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "renamed t/\\xBC\\xD2 -> t/家\n");
  EXPECT_NE(r.err.find("t/\\xB9\\xFA: t/国 exists; not overwritten"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir_ / "t/国"), "taken");
}

}  // namespace
}  // namespace hanverto::cli
