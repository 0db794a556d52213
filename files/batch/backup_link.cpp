/*
 * Gives a file a second name before it is replaced, and takes that name away again unless the
 * replacement succeeds. The constructor tries numbered names through linkAs, which falls back to
 * copyAs where links cannot be made; both return false for a taken name and throw on other
 * failures. Once a name is made, backup_ and backupInode_ record it for the destructor, which acts
 * unless keep() was called first.
 */
#include "files/batch/backup_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "files/failures.h"
#include "files/unique_fd.h"

namespace hanverto::files {
namespace {

// NAME+SUFFIX.1 ... NAME+SUFFIX.999: enough for any folder a person keeps.
constexpr int kMaxNumberedBackups = 999;

bool noHardLinks(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

// A write may take only part of the data, so it goes on from where the last one stopped. On false,
// errno still holds the reason.
bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

BackupLink::BackupLink(int folder, std::string folderText, std::string name,
                       const struct stat& file, const std::string& suffix, SystemCalls& calls)
    : calls_(calls),
      folder_(folder),
      folderText_(std::move(folderText)),
      name_(std::move(name)),
      file_(file) {
  // For a.txt and .bak the names are a.txt.bak, a.txt.bak.1 and so on to a.txt.bak.999.
  for (int n = 0; n <= kMaxNumberedBackups; ++n) {
    const std::string backup = name_ + suffix + (n == 0 ? "" : "." + std::to_string(n));
    // Later names are never shorter, so none of them would fit either.
    if (backup.size() > NAME_MAX) break;
    if (linkAs(backup)) return;
  }
  throw RunFailure{path() + ": no free name for a backup of " + name_ + " (" + name_ + suffix +
                   " to " + name_ + suffix + "." + std::to_string(kMaxNumberedBackups) +
                   " are taken or too long)"};
}

BackupLink::~BackupLink() {
  if (kept_ || backup_.empty()) return;
  // Only our own backup goes: the name still holds the file we linked or copied.
  struct stat st;
  if (fstatat(folder_, backup_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
      (st.st_ino == backupInode_ && st.st_dev == file_.st_dev)) {
    unlinkat(folder_, backup_.c_str(), 0);
  }
}

std::string BackupLink::path() const {
  const std::string& name = backup_.empty() ? name_ : backup_;
  return folderText_ == "." ? name : folderText_ + "/" + name;
}

bool BackupLink::linkAs(const std::string& backup) {
  if (calls_.linkat(folder_, name_.c_str(), folder_, backup.c_str(), 0) == 0) {
    // The name is linked, not the open file: make sure it still was the file converted.
    struct stat st;
    if (fstatat(folder_, backup.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        st.st_ino != file_.st_ino || st.st_dev != file_.st_dev) {
      unlinkat(folder_, backup.c_str(), 0);  // our own new name for the other file
      // backup_ is still empty here, so path() names the file itself, not the backup.
      throw RunFailure{path() + ": was replaced by another file during the conversion"};
    }
    backup_ = backup;
    backupInode_ = file_.st_ino;
    return true;
  }
  if (errno == EEXIST) return false;
  if (noHardLinks(errno)) return copyAs(backup);
  throw RunFailure{
      systemFailureText(folderText_ == "." ? backup : folderText_ + "/" + backup, errno)};
}

bool BackupLink::copyAs(const std::string& backup) {
  const std::string text = folderText_ == "." ? backup : folderText_ + "/" + backup;
  // The mask keeps the permission bits alone: 0104755 becomes 0755, less the umask. O_EXCL turns a
  // taken name into EEXIST, and the next number is tried.
  UniqueFd out(openat(folder_, backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      file_.st_mode & 0777));
  if (!out.valid()) {
    if (errno == EEXIST) return false;
    throw RunFailure{systemFailureText(text, errno)};
  }
  struct stat made;
  fstat(out.get(), &made);
  backup_ = backup;
  // A copy has an inode of its own, unlike a link, so the destructor must compare with this one.
  backupInode_ = made.st_ino;
  UniqueFd in(openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  char buffer[64 * 1024];
  bool ok = in.valid();
  while (ok) {
    const ssize_t got = read(in.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = writeAll(out.get(), buffer, static_cast<size_t>(got));
  }
  // Saved now because the unlinkat below may change errno.
  int error = errno;
  // release() gives up ownership first, so the descriptor is closed once and the result of close
  // can be checked.
  if (ok && (fsync(out.get()) != 0 || close(out.release()) != 0)) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    // The constructor fails, so no destructor will take the half-made copy away.
    unlinkat(folder_, backup.c_str(), 0);
    backup_.clear();
    throw RunFailure{systemFailureText(text, error)};
  }
  return true;
}

}  // namespace hanverto::files
