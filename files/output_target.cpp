/*
 * Carries converted text to standard output, an open stream or a file replacement. The constructor
 * settles on one descriptor, which write() then uses alike for all three; commit() ends the output
 * and clears that descriptor, except for standard output, which stays open.
 */
#include "files/output_target.h"

#include <unistd.h>

#include <cerrno>

#include "files/failures.h"
#include "files/output_path.h"

namespace hanverto::files {

OutputTarget::OutputTarget() : name_("standard output"), fd_(STDOUT_FILENO) {}

OutputTarget::OutputTarget(const std::string& path) : name_(path) {
  OutputPlace place = findOutputPlace(path);
  if (place.kind == OutputPlace::Kind::Stream) {
    stream_ = std::move(place.stream);
    fd_ = stream_.get();
    return;
  }
  replacement_.emplace(std::move(place.folder), place.folderText, place.name,
                       place.exists ? &place.existing : nullptr, name_);
  fd_ = replacement_->fd();
}

void OutputTarget::write(const char* data, size_t n) {
  while (n > 0) {
    // A write may take only part: if 4 of 10 bytes go out, the next round sends 6 from data + 4.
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
  if (replacement_) {
    replacement_->commit();
    fd_ = -1;
  } else if (stream_.valid()) {
    // Cleared before closing, so a failed close leaves no stale number.
    fd_ = -1;
    if (close(stream_.release()) != 0) throw RunFailure{systemFailureText(name_, errno)};
  }
}

std::optional<struct stat> OutputTarget::fileWrittenInPlace() const {
  struct stat st;
  if (replacement_ || fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st;
}

}  // namespace hanverto::files
