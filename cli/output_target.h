#pragma once
// Where the converted text goes: standard output, or a file given with -o that is replaced
// atomically. The new text is written to a temporary file beside OUT and renamed over it only
// when the whole run has succeeded, so a failed or interrupted run leaves OUT as it was, and OUT
// may also be one of the inputs.

#include <cstddef>
#include <string>

namespace hanverto::cli {

class OutputTarget {
 public:
  // Standard output, written as the text is converted.
  OutputTarget();
  // The file `path`. A path that names something other than a regular file (a terminal,
  // /dev/null, a pipe) cannot be replaced and is written directly. Throws RunFailure when the
  // temporary file cannot be made.
  explicit OutputTarget(const std::string& path);
  // Removes the temporary file unless commit() succeeded.
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // Throws RunFailure naming the output and the system's reason (a full disk, ...).
  void write(const char* data, size_t n);
  // Makes the written text durable and puts it in place of OUT. Throws RunFailure.
  void commit();

  // How messages name this output: "standard output" or OUT as given.
  const std::string& name() const { return name_; }

 private:
  void discard();

  std::string name_;
  std::string target_;  // the file renamed over (symbolic links resolved)
  std::string temp_;    // empty when written directly
  int fd_ = -1;
  bool ownsFd_ = false;
};

}  // namespace hanverto::cli
