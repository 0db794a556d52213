#include "files/file_replacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "files/failures.h"
#include "files/file_attributes.h"
#include "files/termination_signals.h"

namespace hanverto::files {
namespace {

constexpr int kRandomLetters = 6;
// Between the name and the random letters: what tells a temporary file from a user's.
constexpr char kTemporaryMark[] = ".hanverto-";
constexpr size_t kTemporaryMarkSize = sizeof kTemporaryMark - 1;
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
  const size_t room = NAME_MAX - 1 - kTemporaryMarkSize - random.size();
  size_t keep = name.size() < room ? name.size() : room;
  // Not in the middle of a UTF-8 character: back up over continuation bytes.
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
    --keep;
  return "." + name.substr(0, keep) + kTemporaryMark + random;
}

bool isTemporaryName(const std::string& name) {
  const size_t tail = kTemporaryMarkSize + kRandomLetters;
  if (name.size() < 1 + tail || name[0] != '.') return false;
  const size_t mark = name.size() - tail;
  if (name.compare(mark, kTemporaryMarkSize, kTemporaryMark) != 0) return false;
  for (size_t i = mark + kTemporaryMarkSize; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool unchangedSince(const struct stat& then, const struct stat& now) {
  return then.st_dev == now.st_dev && then.st_ino == now.st_ino && then.st_size == now.st_size &&
         then.st_mtim.tv_sec == now.st_mtim.tv_sec && then.st_mtim.tv_nsec == now.st_mtim.tv_nsec &&
         then.st_ctim.tv_sec == now.st_ctim.tv_sec && then.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
}

FileReplacement::FileReplacement(UniqueFd folder, std::string folderText, std::string name,
                                 const struct stat* existing, std::string outputName,
                                 SystemCalls& calls, mode_t newMode)
    : FileReplacement(std::make_shared<UniqueFd>(std::move(folder)), std::move(folderText),
                      std::move(name), existing, std::move(outputName), calls, newMode) {}

FileReplacement::FileReplacement(std::shared_ptr<UniqueFd> folder, std::string folderText,
                                 std::string name, const struct stat* existing,
                                 std::string outputName, SystemCalls& calls, mode_t newMode)
    : calls_(calls),
      folder_(std::move(folder)),
      folderText_(std::move(folderText)),
      name_(std::move(name)),
      outputName_(std::move(outputName)) {
  createTemporary();
  if (existing != nullptr) {
    existing_ = *existing;
    takeOver(*existing);
  } else {
    fchmod(file_, newMode & 07777 & ~currentUmask());
  }
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::createTemporary() {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string temp = temporaryNameFor(name_, randomLetters());
    TerminationSignalsBlocked blocked;
    const int fd = openat(folder_->get(), temp.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      ReplacementFailure failure;
      failure.error = errno;
      failure.message = outputName_ + ": cannot create a temporary file in the folder " +
                        folderText_ + ": " + std::strerror(errno);
      throw failure;
    }
    try {
      rememberTemporaryFile(folder_->get(), temp.c_str());
    } catch (...) {
      unlinkat(folder_->get(), temp.c_str(), 0);
      ::close(fd);
      throw;
    }
    struct stat st;
    if (fstat(fd, &st) == 0) {
      tempDevice_ = st.st_dev;
      tempInode_ = st.st_ino;
    }
    file_ = fd;
    temp_ = temp;
    return;
  }
  ReplacementFailure failure;
  failure.error = EEXIST;
  failure.message = outputName_ + ": cannot create a temporary file in the folder " + folderText_ +
                    ": " + std::strerror(EEXIST);
  throw failure;
}

// The new file takes the place of the old one, so it takes what it can of its owner, group and
// permissions. The owner goes first: a change of owner clears the set-user-ID and set-group-ID
// bits. Its extended attributes come before the mode, which then sets the access control
// list's mask as the old file's was.
void FileReplacement::takeOver(const struct stat& existing) {
  mode_t mode = existing.st_mode & 07777;
  // The old file, reached again without following a link; only its attributes are read.
  UniqueFd old(openat(folder_->get(), name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!old.valid() && (errno == EMFILE || errno == ENFILE)) fail("", errno);
  const bool same = old.valid() && fstat(old.get(), &st) == 0 && st.st_dev == existing.st_dev &&
                    st.st_ino == existing.st_ino;
  if (fchown(file_, existing.st_uid, existing.st_gid) != 0) {
    mode &= ~S_ISUID;  // the file stays ours: no set-user-ID of someone else's program as ours
    if (fchown(file_, static_cast<uid_t>(-1), existing.st_gid) != 0) {
      mode &= ~S_ISGID;
      // Our own group replaces theirs: its members may not read more than everyone could.
      mode &= ~(S_IRWXG & ~((mode & S_IRWXO) << 3));
    }
  }
  if (same) copyExtendedAttributes(old.get(), file_, mode);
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
  const int folder = openat(folder_->get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  if (!temporaryIsOurs()) {
    forgetTemporaryFile(folder_->get(), temp_.c_str());
    temp_.clear();  // not ours to remove either
    ReplacementFailure failure;
    failure.message = outputName_ + ": the temporary file was replaced by another process; " +
                      name_ + " is left as it is";
    throw failure;
  }
  if (calls_.renameat(folder_->get(), temp_.c_str(), folder_->get(), name_.c_str()) != 0) {
    fail("cannot rename the temporary file " + temp_ + " to " + name_ + " in the folder " +
             folderText_,
         errno);
  }
  forgetTemporaryFile(folder_->get(), temp_.c_str());
  temp_.clear();
}

void FileReplacement::checkUnchanged() const {
  struct stat now;
  const bool there = fstatat(folder_->get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (!there && errno != ENOENT) {
    ReplacementFailure failure;
    failure.error = errno;
    failure.message = systemFailureText(outputName_, errno);
    throw failure;
  }
  if (existing_ ? there && unchangedSince(*existing_, now) : !there) return;
  ChangedDuringRun changed;
  changed.message = outputName_ + (existing_ ? ": changed during the run; left as it now is"
                                             : ": made by another process during the run; left "
                                               "as it is");
  throw changed;
}

bool FileReplacement::temporaryIsOurs() const {
  struct stat st;
  return fstatat(folder_->get(), temp_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         st.st_dev == tempDevice_ && st.st_ino == tempInode_;
}

void FileReplacement::fail(const std::string& what, int error) {
  discard();
  ReplacementFailure failure;
  failure.error = error;
  failure.message = outputName_ + ": " + (what.empty() ? "" : what + ": ") + std::strerror(error);
  throw failure;
}

void FileReplacement::discard() {
  if (file_ >= 0) {
    ::close(file_);
    file_ = -1;
  }
  if (!temp_.empty()) {
    TerminationSignalsBlocked blocked;
    if (temporaryIsOurs()) unlinkat(folder_->get(), temp_.c_str(), 0);
    forgetTemporaryFile(folder_->get(), temp_.c_str());
    temp_.clear();
  }
}

}  // namespace hanverto::files
