#include "files/output_path.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <optional>

#include "files/failures.h"

namespace hanverto::files {
namespace {

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

std::optional<int> descriptorNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The names of open descriptors that need no /proc to be understood.
std::optional<int> wellKnownDescriptor(const std::string& path) {
  if (path == "/dev/stdin") return STDIN_FILENO;
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  if (path.compare(0, 8, "/dev/fd/") == 0) return descriptorNumber(path.substr(8));
  return std::nullopt;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isStandardOutput(const struct stat& st) {
  struct stat out;
  return fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) && sameFile(out, st);
}

// Is `folder` this process's /proc/self/fd (or its thread's)?
bool isOwnDescriptorFolder(int folder) {
  struct stat st, own;
  if (fstat(folder, &st) != 0) return false;
  for (const char* path : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    if (stat(path, &own) == 0 && sameFile(st, own)) return true;
  }
  return false;
}

bool onProcFileSystem(int folder) {
  struct statfs fs;
  return fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The open descriptor `fd`, as a copy that shares its file offset and its appending.
OutputPlace streamPlace(int fd, const std::string& path) {
  OutputPlace place;
  place.kind = OutputPlace::Kind::Stream;
  place.stream.reset(fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (!place.stream.valid()) throw RunFailure{systemFailureText(path, errno)};
  return place;
}

class Walk {
 public:
  explicit Walk(const std::string& path) : path_(path), names_(pathNames(path)) {
    startAt(!path.empty() && path[0] == '/' ? "/" : ".");
  }

  // The folder the path leads to, making the folders that are missing when `create`.
  OutputFolder runToFolder(bool create) {
    for (;;) {
      if (names_.empty()) {
        OutputFolder found;
        found.folder = std::move(folder_);
        found.folderText = folderText_;
        return found;
      }
      const std::string name = names_.front();
      names_.pop_front();
      if (name == "." || name == "..") {
        enterFolder(name);
        continue;
      }
      struct stat st;
      if (fstatat(folder_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || !create) fail(errno);
        if (mkdirat(folder_.get(), name.c_str(), 0777) != 0 && errno != EEXIST) fail(errno);
        names_.push_front(name);  // look again: another process may have put something there
        continue;
      }
      if (S_ISLNK(st.st_mode)) {
        if (onProcFileSystem(folder_.get())) fail(ENOTDIR);
        followLink(name, st, false);
        continue;
      }
      enterFolder(name);
    }
  }

  OutputPlace run() {
    for (;;) {
      if (names_.empty()) fail(EISDIR);  // the path ends at a folder
      const std::string name = names_.front();
      names_.pop_front();
      const bool last = names_.empty();
      if (name == "." || name == "..") {
        enterFolder(name);
        continue;
      }
      struct stat st;
      if (fstatat(folder_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (last && errno == ENOENT) return filePlace(name, nullptr);
        fail(errno);
      }
      if (S_ISLNK(st.st_mode)) {
        if (std::optional<OutputPlace> place = followLink(name, st, last)) return std::move(*place);
        continue;
      }
      if (!last) {
        enterFolder(name);
        continue;
      }
      if (S_ISDIR(st.st_mode)) fail(EISDIR);
      if (S_ISREG(st.st_mode)) {
        if (isStandardOutput(st)) return streamPlace(STDOUT_FILENO, path_);
        // A file we may not write is protected from `>`, and so from us, though the folder
        // would let us replace it.
        if (std::optional<std::string> refusal =
                refusalToReplace(folder_.get(), folderText_, name, st, path_)) {
          throw RunFailure{*refusal};
        }
        return filePlace(name, &st);
      }
      return openAsItIs(name);
    }
  }

 private:
  [[noreturn]] void fail(int error) { throw RunFailure{systemFailureText(path_, error)}; }

  std::string textOf(const std::string& name) const {
    if (folderText_ == ".") return name;
    return folderText_ == "/" ? "/" + name : folderText_ + "/" + name;
  }

  void startAt(const char* root) {
    folder_.reset(open(root, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder_.valid()) fail(errno);
    folderText_ = root;
  }

  void enterFolder(const std::string& name, int followFlag = O_NOFOLLOW) {
    UniqueFd next(
        openat(folder_.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | followFlag));
    if (!next.valid()) fail(errno == ELOOP ? ENOTDIR : errno);
    folder_ = std::move(next);
    folderText_ = textOf(name);
  }

  std::optional<OutputPlace> followLink(const std::string& name, const struct stat& link,
                                        bool last) {
    if (++links_ > kMaxLinks) fail(ELOOP);
    // The links of /proc (/proc/self, /proc/PID/fd/N, /proc/PID/cwd) name open files and
    // processes, not paths: only the kernel can follow them. No other user can plant them.
    if (onProcFileSystem(folder_.get())) {
      if (!last) {
        enterFolder(name, 0);
        return std::nullopt;
      }
      if (isOwnDescriptorFolder(folder_.get())) {
        if (std::optional<int> fd = descriptorNumber(name)) return streamPlace(*fd, path_);
      }
      UniqueFd fd(openat(folder_.get(), name.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC));
      if (!fd.valid()) fail(errno);
      OutputPlace place;
      place.kind = OutputPlace::Kind::Stream;
      place.stream = std::move(fd);
      return place;
    }
    struct stat folder;
    if (fstat(folder_.get(), &folder) != 0) fail(errno);
    // The process's file-system user: its effective user, since it never changes it.
    if (!mayFollowLink(geteuid(), link.st_uid, folder.st_mode, folder.st_uid)) {
      throw RunFailure{path_ + ": refusing to follow the symbolic link " + textOf(name) +
                       ", which belongs to user " + std::to_string(link.st_uid) +
                       ": in a sticky folder that everyone may write to (" + folderText_ +
                       "), only links of its owner or your own are followed, as the kernel does"};
    }
    char target[PATH_MAX];
    const ssize_t n = readlinkat(folder_.get(), name.c_str(), target, sizeof target);
    if (n < 0) fail(errno);
    if (n == 0) fail(ENOENT);
    if (static_cast<size_t>(n) == sizeof target) fail(ENAMETOOLONG);
    const std::string text(target, static_cast<size_t>(n));
    if (text[0] == '/') startAt("/");
    std::deque<std::string> more = pathNames(text);
    names_.insert(names_.begin(), more.begin(), more.end());
    return std::nullopt;
  }

  OutputPlace filePlace(const std::string& name, const struct stat* existing) {
    OutputPlace place;
    place.kind = OutputPlace::Kind::File;
    place.folder = std::move(folder_);
    place.folderText = folderText_;
    place.name = name;
    place.exists = existing != nullptr;
    if (existing != nullptr) place.existing = *existing;
    return place;
  }

  // A device, a pipe or a socket: written as it is, as `>` would. O_NOFOLLOW: a link put in its
  // place since it was looked at is not followed.
  OutputPlace openAsItIs(const std::string& name) {
    UniqueFd fd(openat(folder_.get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) fail(errno);
    struct stat st;
    if (fstat(fd.get(), &st) != 0) fail(errno);
    if (S_ISREG(st.st_mode)) {
      throw RunFailure{path_ + ": was replaced by a regular file while it was being opened"};
    }
    OutputPlace place;
    place.kind = OutputPlace::Kind::Stream;
    place.stream = std::move(fd);
    return place;
  }

  const std::string& path_;
  std::deque<std::string> names_;
  UniqueFd folder_;
  std::string folderText_;
  int links_ = 0;
};

}  // namespace

std::deque<std::string> pathNames(const std::string& path) {
  std::deque<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (!path.empty() && path.back() == '/' && !names.empty()) names.push_back(".");
  return names;
}

bool mayFollowLink(uid_t follower, uid_t linkOwner, mode_t folderMode, uid_t folderOwner) {
  if (follower == linkOwner) return true;
  if ((folderMode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return folderOwner == linkOwner;
}

std::optional<std::string> refusalToReplace(int folder, const std::string& folderText,
                                            const std::string& name, const struct stat& file,
                                            const std::string& path) {
  // A file we may not write is protected from `>`, and so from us, though the folder would let
  // us replace it.
  if (faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) return systemFailureText(path, errno);
  // Another user's file in a shared folder may have been put there for us to write into (the
  // kernel's protected_regular rule refuses `>` the same): it gets our text, and keeps its owner.
  struct stat st;
  if (fstat(folder, &st) != 0) return systemFailureText(path, errno);
  if (mayFollowLink(geteuid(), file.st_uid, st.st_mode, st.st_uid)) return std::nullopt;
  const std::string text = folderText == "."   ? name
                           : folderText == "/" ? "/" + name
                                               : folderText + "/" + name;
  return path + ": refusing to replace " + text + ", which belongs to user " +
         std::to_string(file.st_uid) + ": in a sticky folder that everyone may write to (" +
         folderText + "), only files of its owner or your own are replaced, as the kernel does";
}

OutputFolder findOutputFolder(const std::string& path, bool create) {
  return Walk(path).runToFolder(create);
}

OutputPlace findOutputPlace(const std::string& path) {
  if (std::optional<int> fd = wellKnownDescriptor(path)) return streamPlace(*fd, path);
  return Walk(path).run();
}

}  // namespace hanverto::files
