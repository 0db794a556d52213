// Replacing a file through a folder descriptor: the order of the calls that make it survive a
// crash, observed through the system-call seam, what a failing call leaves, the temporary name,
// and the link rule that decides which paths lead to a file to replace.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/failures.h"
#include "files/file_replacement.h"
#include "cli/engine_names.h"
#include "cli/messages.h"
#include "files/output_path.h"
#include "tests/support/scratch_files.h"

namespace hanverto::cli {

using namespace hanverto::test_support;
namespace {

namespace fs = std::filesystem;

// Passes every call on to the system and notes it: "fsync file", "fsync folder", "close",
// "rename". `failing` names one call to fail instead, with `error`.
class RecordingCalls : public SystemCalls {
 public:
  int fsync(int fd) override {
    struct stat st;
    fstat(fd, &st);
    return note(S_ISDIR(st.st_mode) ? "fsync folder" : "fsync file") ? SystemCalls::fsync(fd) : -1;
  }
  int close(int fd) override {
    if (note("close")) return SystemCalls::close(fd);
    SystemCalls::close(fd);
    return -1;
  }
  int renameat(int oldFolder, const char* oldName, int newFolder, const char* newName) override {
    return note("rename") ? SystemCalls::renameat(oldFolder, oldName, newFolder, newName) : -1;
  }

  std::vector<std::string> calls;
  std::string failing;
  int error = EIO;

 private:
  bool note(const std::string& call) {
    calls.push_back(call);
    if (call != failing) return true;
    errno = error;
    return false;
  }
};

class Replacement : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeScratchFolder("hanverto-replace-test");
    ASSERT_FALSE(dir_.empty());
    std::ofstream(dir_ / "f.txt") << "old";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      found.push_back(entry.path().filename().string());
    }
    return found;
  }

  // Replaces f.txt with "new" through `calls`; returns the failure message, if any.
  std::string replace(RecordingCalls& calls) {
    struct stat st;
    EXPECT_EQ(stat((dir_ / "f.txt").c_str(), &st), 0);
    UniqueFd folder(open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    try {
      FileReplacement r(std::move(folder), dir_.string(), "f.txt", &st, "OUT", calls);
      EXPECT_EQ(write(r.fd(), "new", 3), 3);
      r.commit();
    } catch (const RunFailure& failure) {
      return failure.message;
    }
    return "";
  }

  fs::path dir_;
};

size_t positionOf(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) - calls.begin();
}

// The text reaches the disk before the rename that makes it OUT, and the rename reaches the disk
// before the run reports success: a crash at any point leaves the old file or the whole new one.
TEST_F(Replacement, TextIsDurableBeforeTheRenameAndTheRenameBeforeSuccess) {
  RecordingCalls calls;
  EXPECT_EQ(replace(calls), "");
  EXPECT_EQ(readFile(dir_ / "f.txt"), "new");
  const std::vector<std::string>& c = calls.calls;
  ASSERT_LT(positionOf(c, "fsync file"), c.size());
  ASSERT_LT(positionOf(c, "rename"), c.size());
  ASSERT_LT(positionOf(c, "fsync folder"), c.size());
  EXPECT_LT(positionOf(c, "fsync file"), positionOf(c, "close"));
  EXPECT_LT(positionOf(c, "close"), positionOf(c, "rename"));
  EXPECT_LT(positionOf(c, "rename"), positionOf(c, "fsync folder"));
  EXPECT_EQ(names(), std::vector<std::string>{"f.txt"});
}

// A call that fails before the rename leaves the old file and no temporary one, and says why; a
// failed rename also names the folder.
TEST_F(Replacement, FailuresBeforeTheRenameLeaveTheOldFile) {
  const struct {
    const char* failing;
    int error;
    std::string message;
  } cases[] = {
      {"fsync file", EIO, "OUT: Input/output error"},
      {"close", ENOSPC, "OUT: No space left on device"},
      {"rename", EXDEV, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    RecordingCalls calls;
    calls.failing = c.failing;
    calls.error = c.error;
    const std::string message = replace(calls);
    if (c.message.empty()) {
      EXPECT_EQ(message.rfind("OUT: cannot rename the temporary file .f.txt.", 0), 0u) << message;
      EXPECT_NE(
          message.find(" to f.txt in the folder " + dir_.string() + ": Invalid cross-device link"),
          std::string::npos)
          << message;
    } else {
      EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(readFile(dir_ / "f.txt"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"f.txt"});
  }
}

TEST(TemporaryName, FitsInNameMaxWithoutCuttingACharacter) {
  std::string chinese;
  while (chinese.size() + 3 <= NAME_MAX) chinese += "\xE4\xB8\xAD";  // 中
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {"f.txt", ".f.txt.hanverto-ABCDEF"},
      {std::string(NAME_MAX, 'a'), "." + std::string(NAME_MAX - 17, 'a') + ".hanverto-ABCDEF"},
      // 238 bytes of room: 79 whole characters (237 bytes), not 79 and a third.
      {chinese, "." + chinese.substr(0, 237) + ".hanverto-ABCDEF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(temporaryNameFor(c.name, "ABCDEF"), c.expected);
    EXPECT_LE(temporaryNameFor(c.name, "ABCDEF").size(), static_cast<size_t>(NAME_MAX));
  }
}

// The kernel's protected_symlinks rule, case by case.
TEST(LinkRule, FollowsAsTheKernelDoes) {
  const struct {
    uid_t follower, linkOwner;
    mode_t folderMode;
    uid_t folderOwner;
    bool follows;
  } cases[] = {
      {0, 1000, 01777, 0, false},     // another user's link in /tmp, even for root
      {1000, 0, 01777, 2000, false},  // root's link in someone else's shared folder
      {1000, 1000, 01777, 0, true},   // one's own link
      {0, 1000, 01777, 1000, true},   // the folder owner's link
      {0, 1000, 0777, 0, true},       // not sticky
      {0, 1000, 01775, 0, true},      // sticky, but not everyone may write
      {0, 1000, 01770, 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mayFollowLink(c.follower, c.linkOwner, c.folderMode, c.folderOwner), c.follows)
        << c.follower << " " << c.linkOwner << " " << std::oct << c.folderMode;
  }
}

TEST(MessageText, EscapesWhatATerminalWouldObey) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"\xE4\xB8\xAD\xE6\x96\x87.txt", "\xE4\xB8\xAD\xE6\x96\x87.txt"},  // 中文 stays
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1B[2J\x7F", "\\x1B[2J\\x7F"},
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},                    // C1 CSI in UTF-8
      {"\xC2\xA0", "\xC2\xA0"},             // no-break space: a character, not a control
      {"\x9B\xD6\xD0", "\\x9B\\xD6\\xD0"},  // not UTF-8 (GB text, a raw C1 byte)
      {"\xE4\xB8", "\\xE4\\xB8"},           // a cut character
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"back\\slash", "back\\\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControlCharacters(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace hanverto::cli
