#pragma once
// The backup of a file about to be replaced in place: a second name for the file as it is, made
// by a hard link, so it costs no copy and holds exactly the old bytes, owner, mode and times.
// The link is made before the replacement is renamed over the file; if the replacement then
// fails, the link is taken away again and the file is as it was.
//
// An earlier backup is never overwritten: NAME+SUFFIX is tried first, then NAME+SUFFIX.1,
// NAME+SUFFIX.2, ..., each made with linkat, which fails rather than replace a name that exists,
// so no other process can slip a file in between a check and the link. Where the file system
// has no hard links, the bytes are copied into a new file made with O_EXCL instead.

#include <sys/stat.h>

#include <string>

#include "files/system_calls.h"

namespace hanverto::files {

class BackupLink {
 public:
  // Makes the backup of `name` in `folder` (described by `file`). Throws RunFailure, also when
  // the name no longer holds that file: a backup is only ever of the file converted.
  BackupLink(int folder, std::string folderText, std::string name, const struct stat& file,
             const std::string& suffix, SystemCalls& calls = realSystemCalls());
  // Takes the backup away unless keep() was called.
  ~BackupLink();
  BackupLink(const BackupLink&) = delete;
  BackupLink& operator=(const BackupLink&) = delete;

  void keep() { kept_ = true; }
  // The backup, as messages name it.
  std::string path() const;

 private:
  bool linkAs(const std::string& backup);
  bool copyAs(const std::string& backup);

  SystemCalls& calls_;
  int folder_;
  std::string folderText_;
  std::string name_;
  struct stat file_;
  std::string backup_;  // the backup's name in the folder, once made
  ino_t backupInode_ = 0;
  bool kept_ = false;
};

}  // namespace hanverto::files
