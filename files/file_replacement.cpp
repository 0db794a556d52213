#include "files/file_replacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "files/failures.h"
#include "files/termination_signals.h"

namespace hanverto::files {
namespace {

constexpr int kRandomLetters = 6;
constexpr int kCreateAttempts = 100;

std::string randomLetters() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomLetters];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy yet (early boot): the name need only differ from its neighbours', and O_EXCL
    // makes a clash a retry, not a danger.
    static unsigned counter = 0;
    unsigned long long seed = static_cast<unsigned long long>(time(nullptr)) * 2654435761u ^
                              static_cast<unsigned long long>(getpid()) << 20 ^ ++counter * 40503u;
    for (unsigned char& b : bytes) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      b = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string letters;
  for (unsigned char b : bytes) letters += kAlphabet[b % (sizeof kAlphabet - 1)];
  return letters;
}

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

std::string temporaryNameFor(const std::string& name, const std::string& random) {
  const size_t room = NAME_MAX - 2 - random.size();
  size_t keep = name.size() < room ? name.size() : room;
  // Not in the middle of a UTF-8 character: back up over continuation bytes.
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
    --keep;
  return "." + name.substr(0, keep) + "." + random;
}

FileReplacement::FileReplacement(UniqueFd folder, std::string folderText, std::string name,
                                 const struct stat* existing, std::string outputName,
                                 SystemCalls& calls)
    : calls_(calls),
      folder_(std::move(folder)),
      folderText_(std::move(folderText)),
      name_(std::move(name)),
      outputName_(std::move(outputName)) {
  createTemporary();
  if (existing != nullptr) {
    takeOver(*existing);
  } else {
    fchmod(file_, 0666 & ~currentUmask());
  }
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::createTemporary() {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string temp = temporaryNameFor(name_, randomLetters());
    TerminationSignalsBlocked blocked;
    const int fd = openat(folder_.get(), temp.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw RunFailure{outputName_ + ": cannot create a temporary file in the folder " +
                       folderText_ + ": " + std::strerror(errno)};
    }
    try {
      rememberTemporaryFile(folder_.get(), temp.c_str());
    } catch (...) {
      unlinkat(folder_.get(), temp.c_str(), 0);
      ::close(fd);
      throw;
    }
    file_ = fd;
    temp_ = temp;
    return;
  }
  throw RunFailure{outputName_ + ": cannot create a temporary file in the folder " + folderText_ +
                   ": " + std::strerror(EEXIST)};
}

// The new file takes the place of the old one, so it takes what it can of its owner, group and
// permissions. The owner goes first: a change of owner clears the set-user-ID and set-group-ID
// bits.
void FileReplacement::takeOver(const struct stat& existing) {
  mode_t mode = existing.st_mode & 07777;
  if (fchown(file_, existing.st_uid, existing.st_gid) != 0) {
    mode &= ~S_ISUID;  // the file stays ours: no set-user-ID of someone else's program as ours
    if (fchown(file_, static_cast<uid_t>(-1), existing.st_gid) != 0) {
      mode &= ~S_ISGID;
      // Our own group replaces theirs: its members may not read more than everyone could.
      mode &= ~(S_IRWXG & ~((mode & S_IRWXO) << 3));
    }
  }
  fchmod(file_, mode);
}

void FileReplacement::commit() {
  // A rename that reaches the disk before the data could leave an empty OUT after a crash.
  if (calls_.fsync(file_) != 0) fail("", errno);
  closeWritten();
  renameIntoPlace();
  // The rename itself must reach the disk too, or a crash could bring the old file back. The
  // folder may not be readable (a folder we may only write and search): then the file system's
  // own schedule has to do.
  const int folder = openat(folder_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    calls_.fsync(folder);  // the new text is in place: a failure here cannot be undone
    ::close(folder);
  }
}

void FileReplacement::closeWritten() {
  const int fd = file_;
  file_ = -1;
  if (calls_.close(fd) != 0) fail("", errno);
}

void FileReplacement::renameIntoPlace() {
  TerminationSignalsBlocked blocked;
  if (calls_.renameat(folder_.get(), temp_.c_str(), folder_.get(), name_.c_str()) != 0) {
    fail("cannot rename the temporary file " + temp_ + " to " + name_ + " in the folder " +
             folderText_,
         errno);
  }
  forgetTemporaryFile(folder_.get(), temp_.c_str());
  temp_.clear();
}

void FileReplacement::fail(const std::string& what, int error) {
  discard();
  throw RunFailure{outputName_ + ": " + (what.empty() ? "" : what + ": ") + std::strerror(error)};
}

void FileReplacement::discard() {
  if (file_ >= 0) {
    ::close(file_);
    file_ = -1;
  }
  if (!temp_.empty()) {
    TerminationSignalsBlocked blocked;
    unlinkat(folder_.get(), temp_.c_str(), 0);
    forgetTemporaryFile(folder_.get(), temp_.c_str());
    temp_.clear();
  }
}

}  // namespace hanverto::files
