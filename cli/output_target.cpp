#include "cli/output_target.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cli/failures.h"

namespace hanverto::cli {
namespace {

// The temporary file that a signal must not leave behind. Fixed storage: the handler may only
// make async-signal-safe calls.
char gPendingTemp[PATH_MAX + 1];

extern "C" void removeTempAndDie(int signal) {
  if (gPendingTemp[0] != '\0') unlink(gPendingTemp);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void guardTemp(const std::string& path) {
  if (path.size() > PATH_MAX) return;
  std::memcpy(gPendingTemp, path.c_str(), path.size() + 1);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, removeTempAndDie);
}

void unguardTemp() {
  for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
  gPendingTemp[0] = '\0';
}

// The file a path ends up at, following symbolic links, so that replacing it keeps the links.
std::string resolveLinks(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;  // a dangling link is replaced by the new file
  std::string resolved(real);
  std::free(real);
  return resolved;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

OutputTarget::OutputTarget() : name_("standard output"), fd_(STDOUT_FILENO) {}

OutputTarget::OutputTarget(const std::string& path) : name_(path), target_(resolveLinks(path)) {
  struct stat st;
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) throw RunFailure{systemFailureText(name_, errno)};
  if (exists && !S_ISREG(st.st_mode)) {
    fd_ = open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) throw RunFailure{systemFailureText(name_, errno)};
    ownsFd_ = true;
    return;
  }
  std::string temp = directoryOf(target_) + "/." + baseNameOf(target_) + ".XXXXXX";
  fd_ = mkostemp(&temp[0], O_CLOEXEC);
  if (fd_ < 0) throw RunFailure{systemFailureText(name_, errno)};
  ownsFd_ = true;
  temp_ = temp;
  guardTemp(temp_);
  // The new file takes the place of the old one, so it takes its permissions and, where we may,
  // its owner; a new file gets the usual permissions of a created file.
  if (exists) {
    fchmod(fd_, st.st_mode & 07777);
    if (fchown(fd_, st.st_uid, st.st_gid) != 0) {
      // Not ours to give away: the file stays ours, as it would if we had created OUT.
    }
  } else {
    fchmod(fd_, 0666 & ~currentUmask());
  }
}

OutputTarget::~OutputTarget() { discard(); }

void OutputTarget::write(const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd_, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw RunFailure{systemFailureText(name_, errno)};
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}

void OutputTarget::commit() {
  if (!ownsFd_) return;
  // A rename that reaches the disk before the data could leave an empty OUT after a crash.
  if (!temp_.empty() && fsync(fd_) != 0) throw RunFailure{systemFailureText(name_, errno)};
  const int fd = fd_;
  fd_ = -1;
  ownsFd_ = false;
  if (close(fd) != 0) throw RunFailure{systemFailureText(name_, errno)};
  if (temp_.empty()) return;
  if (rename(temp_.c_str(), target_.c_str()) != 0)
    throw RunFailure{systemFailureText(name_, errno)};
  temp_.clear();
  unguardTemp();
}

void OutputTarget::discard() {
  if (ownsFd_) {
    close(fd_);
    ownsFd_ = false;
    fd_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
    unguardTemp();
  }
}

}  // namespace hanverto::cli
