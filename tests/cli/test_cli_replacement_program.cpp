// hanverto-convert replacing many files, run as its own process under the conditions that make
// replacement unsafe: two runs on one tree at once, few descriptors, a nearly full disk, and
// files with access control lists.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/converter_process.h"
#include "tests/support/scratch_files.h"

namespace hanverto::cli {

using namespace hanverto::test_support;
namespace {

namespace fs = std::filesystem;

const std::string kGbGuoJia = "\xB9\xFA\xBC\xD2\n";  // 国家 in GB
const std::string kUtf8GuoJia = "国家\n";

std::string repeated(const std::string& piece, size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

class ReplacementProgram : public ScratchFolderTest {
 protected:
  // Starts the program in the scratch folder, with at most `descriptors` open files; its
  // messages go to `log`.
  pid_t start(const std::vector<std::string>& args, const std::string& log,
              rlim_t descriptors = RLIM_INFINITY) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out = open((dir_ / log).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || chdir(dir_.c_str()) != 0) _exit(126);
    dup2(out, 1);
    dup2(out, 2);
    close(out);
    if (descriptors != RLIM_INFINITY) {
      const struct rlimit limit { descriptors, descriptors };
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
    }
    execConverter(args);
  }

  int run(const std::vector<std::string>& args, rlim_t descriptors = RLIM_INFINITY) {
    return waitExitStatus(start(args, "log", descriptors));
  }

  // Every file under `folder` with its text; temporary files show up by their names.
  static std::map<std::string, std::string> texts(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      if (e.is_regular_file()) found[fs::relative(e.path(), folder)] = readFile(e.path());
    }
    return found;
  }

  static int hiddenFiles(const fs::path& folder) {
    int found = 0;
    std::error_code ignored;  // the run's files come and go as the folder is read
    for (fs::recursive_directory_iterator e(folder, ignored), end; e != end; e.increment(ignored)) {
      found += e->path().filename().string()[0] == '.';
    }
    return found;
  }

  static bool hasEnded(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
  }

};

// Two runs on one tree at once: each file ends as it was or converted once, and no temporary
// file of either is left or taken for a file to convert.
TEST_F(ReplacementProgram, TwoRunsAtOnceLeaveEachFileOriginalOrConvertedOnce) {
  // 家 from GBK to Big5: converting the Big5 text again, as if it were GBK, changes it.
  const std::string original = repeated("\xBC\xD2\n", 100 * 1024);
  // --force: a second conversion must be possible to see, so the check of the source is off.
  const std::vector<std::string> command = {"-f", "gbk", "-t", "big5", "--force", "--in-place", "-r", "t"};
  put("t/reference.txt", original);
  ASSERT_EQ(run(command), 0);
  const std::string converted = readFile(dir_ / "t/reference.txt");
  ASSERT_EQ(run(command), 0);
  ASSERT_NE(readFile(dir_ / "t/reference.txt"), converted);
  ASSERT_NE(converted, original);
  int judged = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    fs::remove_all(dir_ / "t");
    for (int i = 0; i < 40; ++i)
      put("t/" + std::to_string(i % 3) + "/" + std::to_string(i), original);
    // The first is held while it writes its third temporary file and the second runs whole: it
    // lists the tree with the first's temporary files in it, finished and half-written.
    const pid_t first = start(command, "log1");
    while (hiddenFiles(dir_ / "t") < 3 && !hasEnded(first)) sched_yield();
    kill(first, SIGSTOP);
    // Held after its first group was put in place (a machine too busy to look in time), it has
    // converted files the second then rightly converts again: nothing to judge by.
    bool held = true;
    for (const auto& [name, text] : texts(dir_ / "t")) {
      if (fs::path(name).filename().string()[0] != '.') held = held && text == original;
    }
    const int status2 = waitExitStatus(start(command, "log2"));
    kill(first, SIGCONT);
    const int status1 = waitExitStatus(first);
    EXPECT_TRUE(status1 == 0 || status1 == 1) << readFile(dir_ / "log1");
    EXPECT_TRUE(status2 == 0 || status2 == 1) << readFile(dir_ / "log2");
    if (!held) continue;
    ++judged;
    const auto found = texts(dir_ / "t");
    EXPECT_EQ(found.size(), 40u);
    for (const auto& [name, text] : found) {
      EXPECT_TRUE(text == original || text == converted) << name << ": " << text.size() << " bytes";
    }
  }
  EXPECT_GT(judged, 0) << "the first run was never held before its first group was put in place";
}

// Few descriptors: files waiting for the group's flush hold none of their own, and when
// descriptors run out anyway the group is put in place early and the file tried again.
TEST_F(ReplacementProgram, ManyFilesConvertUnderFewDescriptors) {
  const struct {
    const char* name;
    rlim_t descriptors;
    bool folderEach;
  } cases[] = {
      {"64 descriptors, one folder", 64, false},
      {"64 descriptors, a folder each", 64, true},
      {"20 descriptors, a folder each", 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "t");
    for (int i = 0; i < 100; ++i) {
      put("t/" + (c.folderEach ? std::to_string(i) + "/" : std::string()) + std::to_string(i),
          kGbGuoJia);
    }
    EXPECT_EQ(run({"gb2utf8", "--in-place", "--backup", "-r", "t"}, c.descriptors), 0)
        << readFile(dir_ / "log");
    const auto found = texts(dir_ / "t");
    EXPECT_EQ(found.size(), 200u);
    for (const auto& [name, text] : found) {
      EXPECT_EQ(text, name.find(".bak") == std::string::npos ? kUtf8GuoJia : kGbGuoJia) << name;
    }
  }
}

// A nearly full disk: the files fit when replaced one at a time, not all of a group at once.
// The run puts the group in place when space runs out and goes on, converting every file.
TEST_F(ReplacementProgram, NearlyFullDiskConvertsWhatOneAtATimeWould) {
  const fs::path small = dir_ / "small";
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") != 0) {
    GTEST_SKIP() << "no tmpfs of our own: " << std::strerror(errno);
  }
  // 16 files of 60 KiB that become 84 KiB each: 384 KiB more in the end, 1.3 MiB of temporary
  // files if a whole group waited at once; 600 KiB are free.
  const std::string original = repeated(kGbGuoJia, 60 * 1024);
  fs::create_directory(small / "t");
  for (int i = 0; i < 16; ++i) writeFile(small / "t" / std::to_string(i), original);
  writeFile(small / "filler", std::string(2048 * 1024 - 16 * 60 * 1024 - 600 * 1024, 'x'));
  const int status = run({"gb2utf8", "--in-place", "-r", (small / "t").string()});
  const auto found = texts(small / "t");
  umount(small.c_str());
  EXPECT_EQ(status, 0) << readFile(dir_ / "log");
  std::string converted;
  for (size_t n = 0; n < original.size() / kGbGuoJia.size(); ++n) converted += kUtf8GuoJia;
  for (const auto& [name, text] : found) {
    EXPECT_TRUE(text == converted) << name << ": " << text.size() << " bytes";
  }
  EXPECT_EQ(found.size(), 16u);
}

// A file's access control list is kept when it is replaced, in place and as -o OUT, as
// `cp -a` keeps it: a group it gave less than the mask keeps less, and the users and groups
// it named keep their rights.
TEST_F(ReplacementProgram, AccessControlListsAreKept) {
  put("in.txt", kGbGuoJia);
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* replaced;
  } cases[] = {
      {"in place", {"gb2utf8", "--in-place", "a.txt"}, "a.txt"},
      {"-o OUT", {"gb2utf8", "in.txt", "-o", "a.txt"}, "a.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path a = put(c.replaced, kGbGuoJia);
    chmod(a.c_str(), 0640);
    const std::string quoted = "'" + a.string() + "'";
    const int set = system(
        ("setfacl -m u:nobody:rw,g:daemon:r " + quoted + " 2>" + (dir_ / "setfacl.err").string())
            .c_str());
    if (set != 0 && readFile(dir_ / "setfacl.err").find("not supported") != std::string::npos) {
      GTEST_SKIP() << "the file system takes no access control lists";
    }
    ASSERT_EQ(set, 0) << "setfacl (Debian package acl) is needed: "
                      << readFile(dir_ / "setfacl.err");
    const std::string show = "getfacl -cp " + quoted + " > ";
    ASSERT_EQ(system((show + (dir_ / "before").string()).c_str()), 0);
    struct stat before {};
    stat(a.c_str(), &before);
    ASSERT_EQ(run(c.args), 0) << readFile(dir_ / "log");
    ASSERT_EQ(system((show + (dir_ / "after").string()).c_str()), 0);
    struct stat after {};
    stat(a.c_str(), &after);
    EXPECT_EQ(readFile(a), kUtf8GuoJia);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(readFile(dir_ / "after"), readFile(dir_ / "before"));
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

}  // namespace
}  // namespace hanverto::cli
