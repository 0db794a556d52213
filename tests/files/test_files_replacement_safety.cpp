// What the engine that converts many files in place does when the world moves under it: other
// runs' temporary files in the tree, a file edited between its conversion and its rename, a
// file swapped just as its backup is made, a termination signal between the backup and the
// rename, the extended attributes and access control list of a replaced file, and the modes of
// what an output folder receives.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/posix_acl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "files/batch/backup_link.h"
#include "files/batch/batch_conversion.h"
#include "files/batch/batch_plan.h"
#include "files/failures.h"
#include "files/file_attributes.h"
#include "files/file_replacement.h"
#include "files/system_calls.h"
#include "files/termination_signals.h"
#include "tests/support/scratch_files.h"
#include "tests/support/tree_snapshot.h"

namespace hanverto::files {

using namespace hanverto::test_support;
namespace {

namespace fs = std::filesystem;
using Outcome = FileResult::Outcome;

const std::string kGbGuoJia = "\xB9\xFA\xBC\xD2\n";  // 国家 in GB
const std::string kUtf8GuoJia = "国家\n";

class Results : public BatchObserver {
 public:
  void fileFinished(const FileResult& r) override { results[r.path] = r; }
  std::map<std::string, FileResult> results;
};

// Runs `before` at the chosen call, then the call itself.
class HookedCalls : public SystemCalls {
 public:
  int syncfs(int fd) override {
    if (beforeFlush) std::exchange(beforeFlush, nullptr)();
    return SystemCalls::syncfs(fd);
  }
  int linkat(int oldFolder, const char* oldName, int newFolder, const char* newName,
             int flags) override {
    if (beforeLink) std::exchange(beforeLink, nullptr)();
    const int done = SystemCalls::linkat(oldFolder, oldName, newFolder, newName, flags);
    if (afterLink) afterLink();
    return done;
  }
  std::function<void()> beforeFlush, beforeLink, afterLink;
};

class ReplacementSafety : public ScratchFolderTest {
 protected:
  BatchSummary convert(const std::vector<std::string>& paths, BatchSettings s = {},
                       std::optional<std::string> backup = std::nullopt) {
    s.request.command = Command::Gb2Utf8;
    s.backupSuffix = backup;
    WalkSettings walk;
    walk.recursive = true;
    walk.backupSuffix = backup;
    return runBatch(planBatch(paths, walk), s, results_);
  }

  // Names in `folder` that are temporary files.
  static std::vector<std::string> temporaryFiles(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      if (isTemporaryName(e.path().filename())) found.push_back(e.path());
    }
    return found;
  }

  Results results_;
};

TEST(TemporaryName, IsToldFromUsersNames) {
  const struct {
    std::string name;
    bool temporary;
  } cases[] = {
      {temporaryNameFor("a.txt", "AbC123"), true},
      {temporaryNameFor(std::string(NAME_MAX, 'x'), "zzzzzz"), true},
      {temporaryNameFor(".hidden", "000000"), true},
      {".a.txt.hanverto-AbC12", false},   // five letters
      {".a.txt.hanverto-AbC12!", false},  // not a letter
      {"a.txt.hanverto-AbC123", false},   // no leading dot
      {".a.txt.AbC123", false},           // no mark
      {"a.txt", false},
      {".hanverto-", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isTemporaryName(c.name), c.temporary) << c.name;
}

// Another run's temporary file, live or left by a run that was killed, is listed and never
// converted: converting it would convert that run's output a second time or put a half-written
// text in place.
TEST_F(ReplacementSafety, TemporaryFilesAreNeverInputs) {
  const std::string stale = temporaryNameFor("b.txt", "AbC123");
  put("t/a.txt", kGbGuoJia);
  put("t/sub/" + stale, kGbGuoJia);
  const fs::path explicitly = put("u/" + stale, kGbGuoJia);
  const BatchSummary summary = convert({(dir_ / "t").string(), explicitly.string()});
  EXPECT_EQ(summary.converted, 1u);
  EXPECT_EQ(summary.skipped, 2u);
  EXPECT_EQ(readFile(dir_ / "t/a.txt"), kUtf8GuoJia);
  EXPECT_EQ(readFile(dir_ / "t/sub" / stale), kGbGuoJia);
  EXPECT_EQ(readFile(explicitly), kGbGuoJia);
  const FileResult& r = results_.results[(dir_ / "t/sub" / stale).string()];
  EXPECT_EQ(r.outcome, Outcome::Skipped);
  EXPECT_NE(r.reason.find("temporary file"), std::string::npos) << r.reason;
}

// A file changed between its conversion and the rename of its group (an editor's save, an
// append) keeps the change: it is left as it now is, listed, and its temporary file is removed;
// the other files of the group are converted.
TEST_F(ReplacementSafety, FileChangedBeforeItsRenameIsLeftAsItNowIs) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    std::string after;
  };
  const Case cases[] = {
      {"appended", [](const fs::path& a) { std::ofstream(a, std::ios::app) << "more\n"; },
       kGbGuoJia + "more\n"},
      {"saved by an editor (a new file renamed over it)",
       [](const fs::path& a) {
         writeFile(a.string() + ".new", "edited\n");
         fs::rename(a.string() + ".new", a);
       },
       "edited\n"},
      {"rewritten in place at the same size",
       [](const fs::path& a) {
         const int fd = open(a.c_str(), O_WRONLY);
         ASSERT_EQ(pwrite(fd, "\xB9\xFA\xB9\xFA", 4, 0), 4);
         const struct timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 10, 0}};
         futimens(fd, later);
         close(fd);
       },
       "\xB9\xFA\xB9\xFA\n"},
      {"removed", [](const fs::path& a) { fs::remove(a); }, ""},
  };
  for (bool backup : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (backup ? ", with a backup" : ""));
      fs::remove_all(dir_ / "t");
      const fs::path a = put("t/a.txt", kGbGuoJia);
      put("t/b.txt", kGbGuoJia);
      HookedCalls calls;
      calls.beforeFlush = [&] { c.change(a); };
      BatchSettings s;
      s.calls = &calls;
      const BatchSummary summary = convert(
          {(dir_ / "t").string()}, s, backup ? std::optional<std::string>(".bak") : std::nullopt);
      EXPECT_EQ(summary.converted, 1u);
      EXPECT_EQ(summary.failed, 1u);
      const FileResult& r = results_.results[a.string()];
      EXPECT_EQ(r.outcome, Outcome::Failed);
      EXPECT_NE(r.reason.find("changed during the run"), std::string::npos) << r.reason;
      EXPECT_EQ(fs::exists(a) ? readFile(a) : "", c.after);
      EXPECT_EQ(readFile(dir_ / "t/b.txt"), kUtf8GuoJia);
      EXPECT_FALSE(fs::exists(dir_ / "t/a.txt.bak"));
      EXPECT_EQ(temporaryFiles(dir_ / "t"), std::vector<std::string>{});
    }
  }
}

// The backup is a link to the name, so it checks that the name still holds the file converted:
// a file put there just before the link is neither backed up as the old text nor overwritten.
TEST_F(ReplacementSafety, FileSwappedJustBeforeItsBackupIsLeftAlone) {
  const fs::path a = put("t/a.txt", kGbGuoJia);
  HookedCalls calls;
  calls.beforeLink = [&] {
    writeFile(a.string() + ".new", "edited\n");
    fs::rename(a.string() + ".new", a);
  };
  BatchSettings s;
  s.calls = &calls;
  const BatchSummary summary = convert({a.string()}, s, ".bak");
  EXPECT_EQ(summary.failed, 1u);
  EXPECT_EQ(readFile(a), "edited\n");
  EXPECT_FALSE(fs::exists(dir_ / "t/a.txt.bak"));
  EXPECT_EQ(temporaryFiles(dir_ / "t"), std::vector<std::string>{});
}

// A terminating signal that arrives once the backup is linked waits for the rename: the run
// never ends with NAME.bak beside a file left unconverted, nor with a temporary file.
TEST_F(ReplacementSafety, SignalAfterTheBackupWaitsForTheRename) {
  const fs::path a = put("t/a.txt", kGbGuoJia);
  const pid_t pid = fork();
  if (pid == 0) {
    installTerminationHandlers();
    HookedCalls calls;
    calls.afterLink = [] { kill(getpid(), SIGTERM); };
    BatchSettings s;
    s.calls = &calls;
    convert({a.string()}, s, ".bak");
    _exit(0);  // only when the signal was lost
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended without the signal";
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(readFile(dir_ / "t/a.txt.bak"), kGbGuoJia);
  EXPECT_EQ(readFile(a), kUtf8GuoJia);
  EXPECT_EQ(temporaryFiles(dir_ / "t"), std::vector<std::string>{});
}

// A front end that converts in a worker thread: a signal whose handler runs in another thread
// waits for the steps the worker holds together, and ends the program once they are done.
TEST_F(ReplacementSafety, SignalInAnotherThreadWaitsForHeldSteps) {
  const fs::path done = dir_ / "done";
  const pid_t pid = fork();
  if (pid == 0) {
    installTerminationHandlers();
    std::thread worker([&] {
      TerminationSignalsBlocked held;
      kill(getpid(), SIGTERM);  // taken by the main thread, which does not block it
      const struct timespec pause { 0, 200 * 1000 * 1000 };
      nanosleep(&pause, nullptr);  // steps that take a while
      writeFile(done, "done");
    });
    worker.join();
    pause();  // the signal, once the steps are done, ends the program
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(readFile(done), "done");
}

// The owning group's rights in an access control list's extended-attribute form.
TEST(AccessList, OwningGroupRightsAreMaskedGroupEntry) {
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  const auto encode = [](std::vector<Entry> entries) {
    std::string bytes("\x02\0\0\0", 4);
    for (const Entry& e : entries) {
      bytes += static_cast<char>(e.tag & 0xFF);
      bytes += static_cast<char>(e.tag >> 8);
      bytes += static_cast<char>(e.perm);
      bytes += '\0';
      for (int k = 0; k < 4; ++k) bytes += static_cast<char>(e.id >> (8 * k) & 0xFF);
    }
    return bytes;
  };
  const struct {
    const char* name;
    std::string value;
    int rights;
  } cases[] = {
      {"group r, a named group rw, mask rw",
       encode({{ACL_USER_OBJ, 6, 0},
               {ACL_GROUP_OBJ, 4, 0},
               {ACL_GROUP, 6, 1},
               {ACL_MASK, 6, 0},
               {ACL_OTHER, 0, 0}}),
       040},
      {"group rw cut by mask r",
       encode({{ACL_USER_OBJ, 6, 0},
               {ACL_GROUP_OBJ, 6, 0},
               {ACL_USER, 6, 7},
               {ACL_MASK, 4, 0},
               {ACL_OTHER, 0, 0}}),
       040},
      {"no mask", encode({{ACL_USER_OBJ, 6, 0}, {ACL_GROUP_OBJ, 5, 0}, {ACL_OTHER, 0, 0}}), 050},
      {"no group entry", encode({{ACL_USER_OBJ, 6, 0}, {ACL_OTHER, 0, 0}}), -1},
      {"wrong version", std::string("\x01\0\0\0", 4), -1},
      {"cut short", encode({{ACL_GROUP_OBJ, 6, 0}}).substr(0, 9), -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(owningGroupRights(c.value.data(), c.value.size()), c.rights) << c.name;
  }
}

// The user.* attributes of a file replaced in place are kept, as `cp -a` keeps them.
TEST_F(ReplacementSafety, ExtendedAttributesAreKept) {
  const fs::path a = put("a.txt", kGbGuoJia);
  if (setxattr(a.c_str(), "user.origin", "scanner", 7, 0) != 0) {
    GTEST_SKIP() << "the file system takes no user attributes: " << std::strerror(errno);
  }
  EXPECT_EQ(convert({a.string()}).converted, 1u);
  char value[16] = {};
  EXPECT_EQ(getxattr(a.c_str(), "user.origin", value, sizeof value), 7);
  EXPECT_STREQ(value, "scanner");
}

// Under an output folder a new file and the folders made for it keep the input's permissions,
// as `cp -r` keeps them: a private file in a private folder stays private.
TEST_F(ReplacementSafety, OutputFolderKeepsPrivateModes) {
  const mode_t mask = umask(022);
  put("in/private/p.txt", kGbGuoJia);
  put("in/shared/s.txt", kGbGuoJia);
  chmod((dir_ / "in/private/p.txt").c_str(), 0600);
  chmod((dir_ / "in/private").c_str(), 0700);
  chmod((dir_ / "in/shared/s.txt").c_str(), 0664);
  chmod((dir_ / "in/shared").c_str(), 0775);
  BatchSettings s;
  s.outputFolder = (dir_ / "out").string();
  EXPECT_EQ(convert({(dir_ / "in").string()}, s).converted, 2u);
  umask(mask);
  const auto mode = [](const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode(dir_ / "out/in/private"), 0700u);
  EXPECT_EQ(mode(dir_ / "out/in/private/p.txt"), 0600u);
  EXPECT_EQ(mode(dir_ / "out/in/shared"), 0755u);  // less the umask, as cp -r makes it
  EXPECT_EQ(mode(dir_ / "out/in/shared/s.txt"), 0644u);
  EXPECT_EQ(readFile(dir_ / "out/in/private/p.txt"), kUtf8GuoJia);
}

}  // namespace
}  // namespace hanverto::files
