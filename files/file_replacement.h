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
// other hard links to it keep the old text. Its extended attributes and access control list
// are carried over as `cp -a` carries them, never widening anyone's rights (file_attributes.h).
// A new file gets 0666 less the umask, like `>`, or the mode the caller gives less the umask.
//
// Temporary files are named so that anyone can tell them from the files a user keeps
// (isTemporaryName): a run over a folder never takes another run's temporary file, or one a
// killed run left behind, for a file to convert.

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "files/failures.h"
#include "files/system_calls.h"
#include "files/unique_fd.h"

namespace hanverto::files {

// A failure of the replacement, with the system's reason (errno) when there is one, so that a
// caller can tell a shortage of descriptors or of space from other failures.
struct ReplacementFailure : RunFailure {
  int error = 0;
};

// The file to be replaced was changed, or another file put under its name, since it was read:
// it is left as it now is.
struct ChangedDuringRun : RunFailure {};

class FileReplacement {
 public:
  // Starts replacing `name` in `folder`. `existing` is the file being replaced, or null when
  // there is none. `outputName` is how messages name the output; `folderText` how they name the
  // folder. A new file gets `newMode` less the umask. Throws ReplacementFailure when the
  // temporary file cannot be made.
  FileReplacement(UniqueFd folder, std::string folderText, std::string name,
                  const struct stat* existing, std::string outputName,
                  SystemCalls& calls = realSystemCalls(), mode_t newMode = 0666);
  // The same with a folder shared by the replacements of many files in it, so that each holds
  // no descriptor of its own once its text is written.
  FileReplacement(std::shared_ptr<UniqueFd> folder, std::string folderText, std::string name,
                  const struct stat* existing, std::string outputName,
                  SystemCalls& calls = realSystemCalls(), mode_t newMode = 0666);
  // Removes the temporary file unless commit() succeeded.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Where to write the new text.
  int fd() const { return file_; }
  // The temporary file's name in the folder.
  const std::string& temporaryName() const { return temp_; }

  // Makes the text durable, renames it over the file, and makes the rename durable. Throws
  // ReplacementFailure, and then the file is as it was.
  void commit();

  // The same in steps, for many files at once with one flush of the file system for all of
  // them instead of two per file: closeWritten() closes the text without making it durable;
  // once the caller has made it durable (syncfs on folder()), renameIntoPlace() renames it over
  // the file, and the caller makes the renames durable with one more flush. Both throw
  // ReplacementFailure, and then the file is as it was. The temporary file that renameIntoPlace
  // renames must still be the one this made: one put in its place is never renamed.
  void closeWritten();
  void renameIntoPlace();
  int folder() const { return folder_->get(); }

  // Throws ChangedDuringRun unless the name still holds the file given as `existing` (the same
  // device and inode, size, modification and change times), or still nothing when there was
  // none: an editor's save or an append since the file was read must not be overwritten. The
  // caller calls it just before renameIntoPlace (and before a backup of the file is made).
  void checkUnchanged() const;

 private:
  void createTemporary();
  void takeOver(const struct stat& existing);
  void discard();
  bool temporaryIsOurs() const;
  [[noreturn]] void fail(const std::string& what, int error);

  SystemCalls& calls_;
  std::shared_ptr<UniqueFd> folder_;
  std::string folderText_;
  std::string name_;
  std::string outputName_;
  std::optional<struct stat> existing_;
  std::string temp_;  // empty once renamed or removed
  dev_t tempDevice_ = 0;
  ino_t tempInode_ = 0;
  int file_ = -1;
};

// The temporary name for `name`: a dot, as much of `name` as fits, ".hanverto-" and `random`; at
// most NAME_MAX bytes, never cutting a UTF-8 character in two.
std::string temporaryNameFor(const std::string& name, const std::string& random);

// Whether `name` is such a temporary name (of any run, live or killed).
bool isTemporaryName(const std::string& name);

// Whether two descriptions are of the same file with the same size and the same modification
// and change times: nothing written, appended or swapped in between.
bool unchangedSince(const struct stat& then, const struct stat& now);

}  // namespace hanverto::files
