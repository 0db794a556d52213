#pragma once
// Where the converted text goes: standard output, or -o OUT. OUT is found by findOutputPlace
// (output_path.h): a regular file is replaced atomically by a FileReplacement, so a failed or
// interrupted run leaves it as it was and OUT may also be one of the inputs; an open stream, a
// device or a pipe is written as it is.

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>

#include "files/file_replacement.h"
#include "files/unique_fd.h"

namespace hanverto::files {

class OutputTarget {
 public:
  // Standard output, written as the text is converted.
  OutputTarget();
  // -o `path`. Throws RunFailure when it cannot be written.
  explicit OutputTarget(const std::string& path);
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // Throws RunFailure naming the output and the system's reason (a full disk, ...).
  void write(const char* data, size_t n);
  // Makes the written text durable and puts it in place of OUT. Throws RunFailure.
  void commit();
  // Whether commit() waits for the text to reach the disk: only for a file replaced at the end,
  // not for a pipe, a terminal, a device or a stream written as it comes.
  bool commitWritesToDisk() const { return replacement_.has_value(); }

  // How messages name this output: "standard output" or OUT as given.
  const std::string& name() const { return name_; }
  // The regular file written as the text comes (standard output redirected to a file, for
  // instance), which therefore must not also be an input; none when OUT is replaced at the end.
  std::optional<struct stat> fileWrittenInPlace() const;

 private:
  std::string name_;
  UniqueFd stream_;  // OUT written as it is
  std::optional<FileReplacement> replacement_;
  int fd_ = -1;
};

}  // namespace hanverto::files
