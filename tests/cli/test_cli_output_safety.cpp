// hanverto-convert -o OUT and the standard streams against a careless or hostile user: planted
// links, open streams as OUT, closed descriptors, signals, write errors, ownership, long names,
// an input that is the output, and what messages show. Each case runs the program as its own
// process, set up as a shell or another user would leave it.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/cli/converter_process.h"
#include "tests/support/scratch_files.h"

namespace hanverto::cli {

using namespace hanverto::test_support;
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;
constexpr gid_t kSharedGroup = 4242;  // a group the tests make the unprivileged user join

const std::string kGbGuo = "\xB9\xFA";   // 国 in GB
const std::string kGbGuoT = "\x87\xF8";  // 國 in GB, what chs2cht makes of it

// How the program is started: what a shell, nohup, a limit or another user would set up.
struct Launch {
  Launch(std::vector<std::string> arguments, std::string standardInput = "")
      : args(std::move(arguments)), input(std::move(standardInput)) {}

  std::vector<std::string> args;
  std::string input;       // standard input, from a file
  int inputFd = -1;        // or this descriptor (a pipe the test writes to)
  std::string stdoutPath;  // standard output (default: a file the test reads back)
  bool appendStdout = false;
  int stdoutFd = -1;  // or this descriptor
  int stderrFd = -1;  // standard error, when not a file the test reads back
  std::vector<std::pair<int, std::string>> appendFds;  // more descriptors, opened to append
  std::vector<int> closedFds;
  std::vector<int> ignoredSignals;
  rlim_t fileSizeLimit = RLIM_INFINITY;
  std::optional<uid_t> user;  // run as this user, with `group` and `groups`
  gid_t group = kOtherGroup;
  std::vector<gid_t> groups;
};

struct Outcome {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

class OutputSafety : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeScratchFolder("hanverto-output-test");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);  // other users' runs must reach their folders inside
    signal(SIGPIPE, SIG_IGN);   // a program that ended early must not end the test with it
    io_ = dir_ / ".io";
    fs::create_directory(io_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path file(const std::string& name, const std::string& bytes) {
    writeFile(dir_ / name, bytes);
    return dir_ / name;
  }

  pid_t start(const Launch& l) {
    writeFile(io_ / "in", l.input);
    const std::string out = l.stdoutPath.empty() ? (io_ / "out").string() : l.stdoutPath;
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int in = l.inputFd >= 0 ? l.inputFd : open((io_ / "in").c_str(), O_RDONLY);
    const int o =
        l.stdoutFd >= 0
            ? l.stdoutFd
            : open(out.c_str(), O_WRONLY | O_CREAT | (l.appendStdout ? O_APPEND : O_TRUNC), 0644);
    const int e = l.stderrFd >= 0 ? l.stderrFd
                                  : open((io_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    for (const auto& [fd, path] : l.appendFds) {
      const int opened = open(path.c_str(), O_WRONLY | O_APPEND);
      if (opened < 0 || dup2(opened, fd) != fd) _exit(126);
    }
    for (int fd : l.closedFds) close(fd);
    signal(SIGPIPE, SIG_DFL);
    for (int s : l.ignoredSignals) signal(s, SIG_IGN);
    if (l.fileSizeLimit != RLIM_INFINITY) {
      const struct rlimit limit { l.fileSizeLimit, l.fileSizeLimit };
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (l.user) {
      if (setgroups(l.groups.size(), l.groups.data()) != 0 || setgid(l.group) != 0 ||
          setuid(*l.user) != 0) {
        _exit(125);
      }
    }
    execConverter(l.args);
  }

  Outcome finish(pid_t pid, const Launch& l) {
    Outcome o;
    int status = 0;
    o.status = waitExitStatus(pid, &status);
    o.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (l.stdoutPath.empty() && l.stdoutFd < 0) o.out = readFile(io_ / "out");
    if (l.stderrFd < 0) o.err = readFile(io_ / "err");
    return o;
  }

  Outcome run(const Launch& l) { return finish(start(l), l); }

  // Names in `folder` (the scratch folder by default), to show no temporary file was left.
  std::vector<std::string> names(const fs::path& folder = {}) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder.empty() ? dir_ : folder)) {
      if (entry.path() != io_) found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // Removes temporary files a run left behind (only a run of faulty code does).
  void removeTemporaryFiles() {
    for (const std::string& name : names()) {
      if (name[0] == '.') fs::remove(dir_ / name);
    }
  }

  // Waits until a temporary file of the run shows up in the scratch folder.
  bool awaitTemporaryFile() {
    for (int i = 0; i < 500; ++i) {
      for (const std::string& name : names()) {
        if (name[0] == '.') return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Can this process give children other users' identities?
  static bool canChangeUser() { return geteuid() == 0; }

  fs::path dir_;
  fs::path io_;
};

struct Pipe {
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (read >= 0) close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
  void send(const std::string& bytes) const {
    ASSERT_EQ(::write(write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int read = -1;
  int write = -1;
};

// In a sticky folder that everyone may write to, a link owned by another user is followed only
// when that user owns the folder; elsewhere, or owned by the caller, a link is followed.
TEST_F(OutputSafety, PlantedLinksInSharedFoldersAreNotFollowed) {
  if (!canChangeUser()) GTEST_SKIP() << "needs root to give links and folders to another user";
  const struct {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    const char* out;     // inside the shared folder
    const char* target;  // what the link points to, from the shared folder
    bool followed;
  } cases[] = {
      {"another user's link in a sticky folder", 01777, 0, kOtherUser, "report.txt",
       "../victim.txt", false},
      {"another user's dangling link", 01777, 0, kOtherUser, "report.txt", "../created.txt", false},
      {"another user's link to a folder on the way", 01777, 0, kOtherUser, "report.txt/x",
       "../elsewhere", false},
      {"our link to another user's link", 01777, 0, kOtherUser, "mine.txt", "../victim.txt", false},
      {"the caller's own link", 01777, 0, 0, "report.txt", "../victim.txt", true},
      {"the folder owner's link", 01777, kOtherUser, kOtherUser, "report.txt", "../victim.txt",
       true},
      {"a folder without the sticky bit", 0777, 0, kOtherUser, "report.txt", "../victim.txt", true},
      {"a sticky folder only its owner may write", 01755, 0, kOtherUser, "report.txt",
       "../victim.txt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    fs::create_directory(dir_ / "elsewhere");
    const fs::path victim = file("victim.txt", "precious");
    const fs::path report = shared / "report.txt";
    fs::create_symlink(c.target, report);
    ASSERT_EQ(lchown(report.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
    fs::create_symlink("report.txt", shared / "mine.txt");  // owned by the caller
    ASSERT_EQ(chown(shared.c_str(), c.folderOwner, 0), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);

    const Outcome o = run({{"chs2cht", "-o", (shared / c.out).string()}, kGbGuo});
    if (c.followed) {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(readFile(victim), kGbGuoT);
    } else {
      EXPECT_EQ(o.status, 1);
      EXPECT_NE(o.err.find(": refusing to follow the symbolic link " + report.string() +
                           ", which belongs to user " + std::to_string(c.linkOwner)),
                std::string::npos)
          << o.err;
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
      EXPECT_EQ(readFile(victim), "precious");
      EXPECT_FALSE(fs::exists(dir_ / "created.txt"));
      EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
    }
    EXPECT_TRUE(fs::is_symlink(report));
    EXPECT_EQ(names(shared), (std::vector<std::string>{"mine.txt", "report.txt"}));
    chmod(shared.c_str(), 0755);
    fs::remove_all(shared);
    fs::remove_all(dir_ / "elsewhere");
    fs::remove(victim);
  }
}

// Another user's file in a sticky folder that everyone may write to is not replaced, not even by
// root: it may be there to receive what we write. The folder owner's and our own are.
TEST_F(OutputSafety, OtherUsersFilesInSharedFoldersAreNotReplaced) {
  if (!canChangeUser()) GTEST_SKIP() << "needs root to give files to another user";
  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  chmod(shared.c_str(), 01777);
  const fs::path f = shared / "report.txt";
  for (const uid_t owner : {kOtherUser, uid_t{0}}) {
    SCOPED_TRACE(owner);
    writeFile(f, "planted");
    ASSERT_EQ(chown(f.c_str(), owner, 0), 0);
    chmod(f.c_str(), 0666);
    const Outcome o = run({{"chs2cht", "-o", f.string()}, kGbGuo});
    if (owner == kOtherUser) {
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err, "hanverto-convert: " + f.string() + ": refusing to replace " + f.string() +
                           ", which belongs to user 65534: in a sticky folder that everyone may " +
                           "write to (" + shared.string() +
                           "), only files of its owner or your own are replaced, as the kernel " +
                           "does\n");
      EXPECT_EQ(readFile(f), "planted");
    } else {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(readFile(f), kGbGuoT);
    }
    EXPECT_EQ(names(shared), std::vector<std::string>{"report.txt"});
  }
}

// A symbolic link as OUT stays a link and the file it names gets the text, created when it does
// not exist yet, as `>` does.
TEST_F(OutputSafety, LinksAsOutputStayLinks) {
  fs::create_directory(dir_ / "sub");
  const struct {
    const char* target;
    fs::path written;
  } cases[] = {
      {"new.txt", dir_ / "new.txt"},
      {"sub/new.txt", dir_ / "sub" / "new.txt"},
      {"sub/../sub/./existing.txt", dir_ / "sub" / "existing.txt"},
      {"chain", dir_ / "sub" / "existing.txt"},  // a link to a link
  };
  fs::create_symlink("sub/existing.txt", dir_ / "chain");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    writeFile(dir_ / "sub" / "existing.txt", "old");
    fs::create_symlink(c.target, dir_ / "link");
    const Outcome o = run({{"chs2cht", "-o", (dir_ / "link").string()}, kGbGuo});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    EXPECT_EQ(readFile(c.written), kGbGuoT);
    fs::remove(dir_ / "link");
    fs::remove(dir_ / "new.txt");
    fs::remove(dir_ / "sub" / "new.txt");
  }
  // A dangling link into a folder that does not exist fails like `>`, and changes nothing.
  fs::create_symlink("nowhere/new.txt", dir_ / "link");
  const Outcome o = run({{"chs2cht", "-o", (dir_ / "link").string()}, kGbGuo});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("No such file or directory"), std::string::npos) << o.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
}

// OUT that is an open stream is written through that stream: appending where it appends, so what
// the file held before is kept.
TEST_F(OutputSafety, OpenStreamsAsOutputAreWrittenInPlace) {
  const fs::path log = dir_ / "log";
  const fs::path other = dir_ / "other";
  fs::create_symlink("/dev/stdout", dir_ / "to-stdout");
  const struct {
    std::string out;
    fs::path written;  // the file that must end as its old text followed by the new
  } cases[] = {
      {"/dev/stdout", log},     {"/dev/fd/1", log},
      {"/proc/self/fd/1", log}, {(dir_ / "to-stdout").string(), log},
      {log.string(), log},  // the same file as standard output
      {"/dev/fd/5", other},     {"/proc/self/fd/5", other},
      {"/dev/stderr", other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    writeFile(log, "old\n");
    writeFile(other, "other\n");
    Launch l{{"chs2cht", "-o", c.out}, kGbGuo};
    l.stdoutPath = log.string();
    l.appendStdout = true;
    l.appendFds = {{5, other.string()}};
    if (c.out == "/dev/stderr") {
      l.stderrFd = open(other.c_str(), O_WRONLY | O_APPEND);
      ASSERT_GE(l.stderrFd, 0);
    }
    const Outcome o = run(l);
    if (l.stderrFd >= 0) close(l.stderrFd);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(readFile(c.written), (c.written == log ? "old\n" : "other\n") + kGbGuoT);
    EXPECT_EQ(readFile(c.written == log ? other : log), c.written == log ? "other\n" : "old\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"log", "other", "to-stdout"}));
  }
}

// A standard descriptor closed at start is not taken by a file of ours: using it fails as using a
// closed one does, and OUT gets only the text.
TEST_F(OutputSafety, ClosedStandardDescriptorsAreNotTakenByFiles) {
  const fs::path in = file("in.txt", kGbGuo + "\xA8\xA1");  // ā has no Big5 form: a loss message
  const fs::path out = dir_ / "out.txt";
  const struct {
    int closed;
    std::vector<std::string> args;
    int status;
    std::string outText;  // OUT afterwards
    std::string says;     // on standard error, when it is open
  } cases[] = {
      {2, {"gb2big5", "-o", out.string(), in.string()}, 0, "\xB0\xEA?", ""},
      {0, {"gb2big5", "-o", out.string()}, 1, "old", "standard input: Bad file descriptor"},
      {0, {"gb2big5", "-o", out.string(), "-"}, 1, "old", "standard input: Bad file descriptor"},
      {1, {"gb2big5", "-o", out.string(), in.string()}, 0, "\xB0\xEA?", "1 character not in"},
      {1, {"gb2big5", in.string()}, 1, "old", "standard output: Bad file descriptor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closed);
    writeFile(out, "old");
    Launch l{c.args};
    l.closedFds = {c.closed};
    const Outcome o = run(l);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(readFile(out), c.outText);
    if (c.closed != 2) {
      EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"in.txt", "out.txt"}));
  }
}

// Every catchable signal that ends the program removes the temporary file and leaves OUT as it
// was; the program still ends by that signal.
TEST_F(OutputSafety, TerminatingSignalsRemoveTheTemporaryFile) {
  const fs::path out = dir_ / "out.txt";
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                SIGXFSZ, SIGVTALRM, SIGPROF}) {
    SCOPED_TRACE(strsignal(s));
    writeFile(out, "old");
    Pipe input;
    Launch l{{"chs2cht", "-o", out.string()}};
    l.inputFd = input.read;
    const pid_t pid = start(l);
    input.closeRead();
    input.send(kGbGuo);
    ASSERT_TRUE(awaitTemporaryFile());
    kill(pid, s);
    input.closeWrite();  // should the signal not end it, the run ends here, not the test
    const Outcome o = finish(pid, l);
    EXPECT_EQ(o.signal, s) << "exit status " << o.status << ": " << o.err;
    EXPECT_EQ(readFile(out), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
    removeTemporaryFiles();
  }
}

// Signals ignored at start (nohup, a background job) stay ignored: the run goes on and succeeds.
TEST_F(OutputSafety, SignalsIgnoredAtStartStayIgnored) {
  const fs::path out = file("out.txt", "old");
  Pipe input;
  Launch l{{"chs2cht", "-o", out.string()}};
  l.inputFd = input.read;
  l.ignoredSignals = {SIGHUP, SIGINT, SIGQUIT, SIGUSR1};
  const pid_t pid = start(l);
  input.closeRead();
  input.send(kGbGuo);
  ASSERT_TRUE(awaitTemporaryFile());
  for (int s : l.ignoredSignals) kill(pid, s);
  std::this_thread::sleep_for(50ms);
  input.send(kGbGuo);
  input.closeWrite();
  const Outcome o = finish(pid, l);
  EXPECT_EQ(o.status, 0) << "signal " << o.signal << ": " << o.err;
  EXPECT_EQ(readFile(out), kGbGuoT + kGbGuoT);
  EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
}

// A file-size limit, a reader that went away with SIGPIPE ignored, or a full disk: an error that
// names the output, OUT as it was, no temporary file left.
TEST_F(OutputSafety, WriteErrorsAreReportedAndLeaveOutputAlone) {
  const std::string big(1 << 20, 'a');
  const fs::path out = dir_ / "out.txt";
  {
    SCOPED_TRACE("file-size limit");
    writeFile(out, "old");
    Launch l{{"chs2cht", "-o", out.string()}, big};
    l.fileSizeLimit = 64 * 1024;
    const Outcome o = run(l);
    EXPECT_EQ(o.status, 1) << "signal " << o.signal;
    EXPECT_EQ(o.err, "hanverto-convert: " + out.string() + ": File too large\n");
    EXPECT_EQ(readFile(out), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
  }
  for (const char* target : {"", "/dev/stdout"}) {
    SCOPED_TRACE(std::string("closed pipe ") + target);
    Pipe reader;
    reader.closeRead();
    Launch l{{"chs2cht"}, big};
    if (*target != '\0') l.args = {"chs2cht", "-o", target};
    l.stdoutFd = reader.write;
    l.ignoredSignals = {SIGPIPE};
    const Outcome o = run(l);
    EXPECT_EQ(o.status, 1) << "signal " << o.signal;
    EXPECT_EQ(o.err, std::string("hanverto-convert: ") +
                         (*target != '\0' ? target : "standard output") + ": Broken pipe\n");
  }
  {
    SCOPED_TRACE("full disk");
    const fs::path small = dir_ / "small";
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
      std::cerr << "[ NOTE     ] no tmpfs of our own (" << std::strerror(errno)
                << "): the full-disk case of a replaced file is not run\n";
    } else {
      writeFile(small / "out.txt", "old");
      const Outcome o = run({{"chs2cht", "-o", (small / "out.txt").string()}, big});
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err, "hanverto-convert: " + (small / "out.txt").string() +
                           ": No space left on device\n");
      EXPECT_EQ(readFile(small / "out.txt"), "old");
      EXPECT_EQ(names(small), std::vector<std::string>{"out.txt"});
      umount(small.c_str());
    }
  }
}

// The replaced file keeps its owner and group where the system lets the caller give them, and
// otherwise its group if the caller belongs to it; with neither kept, the group's permissions
// shrink to those of all users. Run as an unprivileged user where it matters.
TEST_F(OutputSafety, ReplacedFileKeepsOwnerAndGroupWherePossible) {
  if (!canChangeUser()) GTEST_SKIP() << "needs root to run as other users and give files away";
  const fs::path folder = dir_ / "folder";
  fs::create_directory(folder);
  ASSERT_EQ(chown(folder.c_str(), kOtherUser, kOtherGroup), 0);
  const fs::path f = folder / "f.txt";
  const struct {
    const char* what;
    std::optional<uid_t> caller;
    std::vector<gid_t> callerGroups;
    uid_t owner;
    gid_t group;
    mode_t mode;
    uid_t newOwner;
    gid_t newGroup;
    mode_t newMode;
  } cases[] = {
      // clang-format off
      // what                        caller      caller's groups  owner  group  mode  → owner  group  mode
      {"root keeps both",            std::nullopt, {},            kOtherUser, kSharedGroup, 0640, kOtherUser, kSharedGroup, 0640},
      {"a member keeps the group",   kOtherUser, {kSharedGroup},  0, kSharedGroup, 0664, kOtherUser, kSharedGroup, 0664},
      {"the owner keeps both",       kOtherUser, {kSharedGroup},  kOtherUser, kSharedGroup, 0640, kOtherUser, kSharedGroup, 0640},
      {"a stranger keeps neither",   kOtherUser, {},              0, kSharedGroup, 0666, kOtherUser, kOtherGroup, 0666},
      // Their group could read, all users only write: our group may not read either.
      {"a stranger's group gets no more than all", kOtherUser, {}, 0, kSharedGroup, 0662, kOtherUser, kOtherGroup, 0622},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(f, kGbGuo);
    ASSERT_EQ(chown(f.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(f.c_str(), c.mode), 0);
    Launch l{{"chs2cht", "-o", f.string()}, kGbGuo};
    l.user = c.caller;
    l.groups = c.callerGroups;
    const Outcome o = run(l);
    ASSERT_NE(o.status, 125) << "could not become user " << kOtherUser;
    EXPECT_EQ(o.status, 0) << o.err;
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.newOwner);
    EXPECT_EQ(st.st_gid, c.newGroup);
    EXPECT_EQ(st.st_mode & 07777, c.newMode);
    EXPECT_EQ(readFile(f), kGbGuoT);
    EXPECT_EQ(names(folder), std::vector<std::string>{"f.txt"});
  }
}

// A file the caller may write in a folder it may not: no temporary file can be made there, and
// the message says where and why.
TEST_F(OutputSafety, TemporaryFileFailuresNameTheFolderAndTheCause) {
  if (!canChangeUser()) GTEST_SKIP() << "needs root to run as another user";
  const fs::path folder = dir_ / "locked";
  fs::create_directory(folder);
  chmod(folder.c_str(), 0755);
  const fs::path f = folder / "f.txt";
  writeFile(f, "old");
  chmod(f.c_str(), 0666);
  Launch l{{"chs2cht", "-o", f.string()}, kGbGuo};
  l.user = kOtherUser;
  const Outcome o = run(l);
  ASSERT_NE(o.status, 125) << "could not become user " << kOtherUser;
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "hanverto-convert: " + f.string() + ": cannot create a temporary file in the " +
                       "folder " + folder.string() + ": Permission denied\n");
  EXPECT_EQ(readFile(f), "old");
}

// A file the caller may not write is refused as `>` refuses it, though the folder is the caller's.
TEST_F(OutputSafety, WriteProtectedOutputIsRefused) {
  if (!canChangeUser()) GTEST_SKIP() << "needs root to run as another user";
  const fs::path folder = dir_ / "own";
  fs::create_directory(folder);
  ASSERT_EQ(chown(folder.c_str(), kOtherUser, kOtherGroup), 0);
  const fs::path f = folder / "f.txt";
  writeFile(f, "old");
  ASSERT_EQ(chown(f.c_str(), kOtherUser, kOtherGroup), 0);
  chmod(f.c_str(), 0444);
  Launch l{{"chs2cht", "-o", f.string()}, kGbGuo};
  l.user = kOtherUser;
  const Outcome o = run(l);
  ASSERT_NE(o.status, 125) << "could not become user " << kOtherUser;
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "hanverto-convert: " + f.string() + ": Permission denied\n");
  EXPECT_EQ(readFile(f), "old");
  EXPECT_EQ(names(folder), std::vector<std::string>{"f.txt"});
}

// OUT gets a new inode: another hard link to the old file keeps the old text.
TEST_F(OutputSafety, HardLinksKeepTheOldText) {
  const fs::path f = file("f.txt", kGbGuo);
  fs::create_hard_link(f, dir_ / "g.txt");
  const Outcome o = run({{"chs2cht", "-o", f.string(), f.string()}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(readFile(f), kGbGuoT);
  EXPECT_EQ(readFile(dir_ / "g.txt"), kGbGuo);
  EXPECT_EQ(fs::hard_link_count(f), 1u);
}

// Names of up to NAME_MAX bytes work: the temporary name is shortened to fit.
TEST_F(OutputSafety, LongestNamesWork) {
  std::string chinese;
  while (chinese.size() + 3 <= NAME_MAX) chinese += "\xE4\xB8\xAD";  // 中 in UTF-8
  for (const std::string& name :
       {std::string(NAME_MAX, 'a'), chinese, std::string(NAME_MAX - 8, 'b')}) {
    SCOPED_TRACE(name.size());
    const Outcome created = run({{"chs2cht", "-o", (dir_ / name).string()}, kGbGuo});
    EXPECT_EQ(created.status, 0) << created.err;
    const Outcome replaced = run({{"chs2cht", "-o", (dir_ / name).string()}, kGbGuo + kGbGuo});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(readFile(dir_ / name), kGbGuoT + kGbGuoT);
    EXPECT_EQ(names(), std::vector<std::string>{name});
    fs::remove(dir_ / name);
  }
}

// An input that is the file written as the text comes is refused before anything is written;
// replacing an input at the end (-o) is fine.
TEST_F(OutputSafety, InputThatIsTheOutputIsRefused) {
  const fs::path f = dir_ / "f.txt";
  const fs::path other = file("other.txt", kGbGuo);
  const struct {
    std::vector<std::string> args;
    bool stdinIsF;
    std::string says;
  } cases[] = {
      {{"chs2cht", f.string()}, false, f.string()},
      {{"chs2cht", other.string(), f.string()}, false, f.string()},
      {{"chs2cht", "-"}, true, "standard input"},
      {{"chs2cht", "-o", "/dev/stdout", f.string()}, false, f.string()},
      {{"chs2cht", "-o", f.string(), f.string()}, false, f.string()},  // OUT is standard output
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    writeFile(f, kGbGuo);
    Launch l{c.args};
    l.stdoutPath = f.string();
    l.appendStdout = true;
    l.fileSizeLimit = 1 << 20;  // should it loop, it stops here and not at a full disk
    if (c.stdinIsF) l.inputFd = open(f.c_str(), O_RDONLY | O_CLOEXEC);
    const Outcome o = run(l);
    if (c.stdinIsF) close(l.inputFd);
    EXPECT_EQ(o.status, 1) << "signal " << o.signal;
    EXPECT_EQ(o.err, "hanverto-convert: " + c.says + ": input file is output file\n");
    EXPECT_EQ(readFile(f), kGbGuo);
  }
}

// One message is one line, and what a terminal would obey is shown as escapes.
TEST_F(OutputSafety, MessagesEscapeControlCharacters) {
  const std::string nasty =
      "a\x1B]0;owned\x07"
      "b\nc\rd\x9B"
      "e\xC2\x9B"
      "f\\g";
  const std::string shown = "a\\x1B]0;owned\\x07b\\nc\\rd\\x9Be\\xC2\\x9Bf\\\\g";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"chs2cht", (dir_ / nasty).string()},
       1,
       (dir_ / shown).string() + ": No such file or directory"},
      {{"chs2cht", "--" + nasty},
       2,
       "unknown option '--" + shown + "' (try 'hanverto-convert --help')"},
      {{nasty}, 2, "unknown command '" + shown + "' (try 'hanverto-convert --help')"},
      {{"transcode", "--from", nasty, "--to", "936"}, 2, "unknown code page '" + shown + "'"},
  };
  for (const auto& c : cases) {
    const Outcome o = run({c.args});
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, "hanverto-convert: " + c.err + "\n");
  }
  // Chinese names are shown as they are.
  const Outcome chinese = run({{"chs2cht", (dir_ / "中文.txt").string()}});
  EXPECT_EQ(chinese.err,
            "hanverto-convert: " + (dir_ / "中文.txt").string() + ": No such file or directory\n");
}

// An empty OUT is a wrong command line, found before any input is read or file made.
TEST_F(OutputSafety, EmptyOutputNameIsAUsageError) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"chs2cht", "-o", "", "missing.txt"},
        {"chs2cht", "--output="},
        {"chs2cht", "--output", ""}}) {
    const Outcome o = run({args, kGbGuo});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err.rfind("hanverto-convert: option '-", 0), 0u) << o.err;
    EXPECT_NE(o.err.find("needs a file name"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(names().empty());
  }
}

class ProgressOnTerminal : public OutputSafety {
 protected:
  // What a run shows on a terminal: the converter with `l`'s arguments, standard error on a
  // pseudo-terminal, fed a character every 20 ms for 1.5 s, longer than the bar's delay.
  std::string drawnOnTerminal(Launch l, int* status);
};

std::string ProgressOnTerminal::drawnOnTerminal(Launch l, int* status) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(terminal, 0);
  Pipe input;
  l.inputFd = input.read;
  l.stderrFd = terminal;
  const pid_t pid = start(l);
  input.closeRead();
  close(terminal);
  const auto until = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < until) {
    input.send(kGbGuo);
    std::this_thread::sleep_for(20ms);
  }
  input.closeWrite();
  *status = finish(pid, l).status;
  std::string drawn;
  char buffer[4096];
  fcntl(master, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) drawn.append(buffer, n);
  close(master);
  return drawn;
}

// On a terminal, a run long enough to show the bar keeps it up, saying it is writing to disk,
// until the output is in place; then it is erased.
TEST_F(ProgressOnTerminal, StaysUpWhileWritingToDisk) {
  int status = -1;
  const std::string drawn =
      drawnOnTerminal(Launch{{"chs2cht", "-o", (dir_ / "out.txt").string()}}, &status);
  EXPECT_EQ(status, 0);
  const size_t writing = drawn.rfind("writing to disk...\033[K");
  ASSERT_NE(writing, std::string::npos) << drawn;
  EXPECT_EQ(drawn.substr(writing), "writing to disk...\033[K\r\033[K");
}

// -q draws nothing at all; the bar says it is writing to disk only where a file replaced at the
// end is flushed, never for standard output or a device.
TEST_F(ProgressOnTerminal, QuietAndWithoutADisk) {
  const std::string out = (dir_ / "out.txt").string();
  struct Case {
    std::vector<std::string> args;
    bool bar;
    bool writingToDisk;
  } cases[] = {
      {{"chs2cht", "-o", out, "-q"}, false, false},
      {{"--quiet", "-f", "gbk", "-t", "utf-8", "-o", out}, false, false},
      {{"chs2cht"}, true, false},  // standard output: the test's file, written as it comes
      {{"chs2cht", "-o", "/dev/null"}, true, false},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string drawn = drawnOnTerminal(Launch{c.args}, &status);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(drawn.find("\r") != std::string::npos, c.bar) << drawn;
    EXPECT_EQ(drawn.find("writing to disk") != std::string::npos, c.writingToDisk) << drawn;
  }
}

}  // namespace
}  // namespace hanverto::cli
