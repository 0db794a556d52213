#pragma once
// Where a path given for output leads, found the way the kernel would for `> PATH`, but one step
// at a time on folder descriptors, so that what is finally replaced is a name in a folder that is
// held open, not a path that could change under us.
//
// - A symbolic link is followed, by reading it, unless the kernel's protected_symlinks rule
//   forbids it: a link in a sticky folder that everyone may write to (/tmp) is followed only when
//   it belongs to the caller or to the folder's owner. Otherwise another user could make a run of
//   ours, perhaps as root, replace any file they point it at. The rule is applied whether the
//   kernel's own switch is on or not, and to every link on the way.
// - By the same rule (the kernel's protected_regular), a regular file in such a folder is
//   replaced only when it belongs to the caller or to the folder's owner: another user may have
//   left it there to receive what we write.
// - A dangling link leads to the file it names, which is created; the link stays.
// - /dev/stdout, /dev/stderr, /dev/stdin, /dev/fd/N and /proc/self/fd/N (however reached) are the
//   open descriptor itself, as is any path to the same file as standard output: the text is
//   written to that descriptor, appending where it appends. Another process's /proc/PID/fd/N is
//   opened for appending.
// - A regular file must be writable, as for `>`: write protection is kept even where the folder
//   would allow replacing the file.
// - A device, a pipe or a socket is opened and written as it is.
// - A folder is an error ("Is a directory").

#include <sys/stat.h>

#include <deque>
#include <optional>
#include <string>

#include "files/unique_fd.h"

namespace hanverto::files {

// The names of a path, in order; a trailing slash asks for a folder, which a last "." stands for.
std::deque<std::string> pathNames(const std::string& path);

struct OutputPlace {
  enum class Kind { Stream, File };
  Kind kind = Kind::File;

  // Stream: an open descriptor to write to as it is.
  UniqueFd stream;

  // File: the regular file `name` in `folder`, to be replaced (FileReplacement).
  UniqueFd folder;
  std::string folderText;  // the folder as messages name it
  std::string name;
  bool exists = false;
  struct stat existing {};
};

// Throws RunFailure naming `path`, with the reason a link was not followed.
OutputPlace findOutputPlace(const std::string& path);

// A folder that output goes into, reached by the same rules for links.
struct OutputFolder {
  UniqueFd folder;  // O_PATH
  std::string folderText;
};

// The folder `path` leads to; with `create`, the folders missing on the way are made (0777 less
// the umask, like mkdir -p). Throws RunFailure naming `path`.
OutputFolder findOutputFolder(const std::string& path, bool create);

// Why the regular file `name` (described by `file`) in `folder` must not be replaced, as `>
// PATH` would refuse it, or none: a file we may not write, or another user's file in a sticky
// folder that everyone may write to. `path` names the output in the message.
std::optional<std::string> refusalToReplace(int folder, const std::string& folderText,
                                            const std::string& name, const struct stat& file,
                                            const std::string& path);

// The kernel's protected_symlinks rule: may a process whose file-system user is `follower`
// follow a link owned by `linkOwner` in a folder with `folderMode` owned by `folderOwner`? The
// same rule decides whether such a process may replace a regular file there.
bool mayFollowLink(uid_t follower, uid_t linkOwner, mode_t folderMode, uid_t folderOwner);

}  // namespace hanverto::files
