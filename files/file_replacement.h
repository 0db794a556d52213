#pragma once
// Replacing one file atomically: the new text goes to a temporary file in the same folder, which
// is made durable and renamed over the file only when the caller commits. Until then, and after
// any failure or terminating signal, the file is as it was and no temporary file is left.
//
// The file is named by a folder descriptor and a name in it, never by a path, so nothing between
// the decision of what to replace and the rename can redirect it (see output_path.h for how a
// path becomes a folder and a name). Every way of writing a file in place uses this.
//
// The new file keeps the old one's permissions and, where the system allows, its owner and group;
// when the owner cannot be kept (the caller is not root) the group is kept if the caller belongs
// to it. When the group cannot be kept either, the group's permissions are cut to those of all
// users, so no one reads the new file who could not read the old one. The file gets a new inode:
// other hard links to it keep the old text. A new file gets 0666 less the umask, like `>`.

#include <sys/stat.h>

#include <string>

#include "files/system_calls.h"
#include "files/unique_fd.h"

namespace hanverto::files {

class FileReplacement {
 public:
  // Starts replacing `name` in `folder`. `existing` is the file being replaced, or null when
  // there is none. `outputName` is how messages name the output; `folderText` how they name the
  // folder. Throws RunFailure when the temporary file cannot be made.
  FileReplacement(UniqueFd folder, std::string folderText, std::string name,
                  const struct stat* existing, std::string outputName,
                  SystemCalls& calls = realSystemCalls());
  // Removes the temporary file unless commit() succeeded.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Where to write the new text.
  int fd() const { return file_; }
  // The temporary file's name in the folder.
  const std::string& temporaryName() const { return temp_; }

  // Makes the text durable, renames it over the file, and makes the rename durable. Throws
  // RunFailure, and then the file is as it was.
  void commit();

  // The same in steps, for many files at once with one flush of the file system for all of
  // them instead of two per file: closeWritten() closes the text without making it durable;
  // once the caller has made it durable (syncfs on folder()), renameIntoPlace() renames it over
  // the file, and the caller makes the renames durable with one more flush. Both throw
  // RunFailure, and then the file is as it was.
  void closeWritten();
  void renameIntoPlace();
  int folder() const { return folder_.get(); }

 private:
  void createTemporary();
  void takeOver(const struct stat& existing);
  void discard();
  [[noreturn]] void fail(const std::string& what, int error);

  SystemCalls& calls_;
  UniqueFd folder_;
  std::string folderText_;
  std::string name_;
  std::string outputName_;
  std::string temp_;  // empty once renamed or removed
  int file_ = -1;
};

// The temporary name for `name`: a dot, as much of `name` as fits, a dot and `random`; at most
// NAME_MAX bytes, never cutting a UTF-8 character in two.
std::string temporaryNameFor(const std::string& name, const std::string& random);

}  // namespace hanverto::files
