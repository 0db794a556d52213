#pragma once
// The files a run over many files converts: the paths given, and with `recursive` the files in
// the folders among them, walked without following symbolic links. Nothing is opened for
// reading here; the conversion opens each file again the same way and checks that it is still
// the file listed (batch_conversion.h). Temporary files of this program (isTemporaryName in
// file_replacement.h), a running or a killed run's, are listed as skipped, never taken.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hanverto::files {

struct WalkSettings {
  bool recursive = false;
  // Globs (fnmatch) for the files found in folders: a glob without '/' matches the name, one with
  // '/' the path below the folder given. A file is taken when it matches an include (or there is
  // none) and no exclude; a folder that matches an exclude is not walked. Files named on the
  // command line are always taken.
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  // With backups (--backup): files found in folders whose names end in the suffix, or in it and
  // ".N", are earlier backups and are left out, so that a second run does not convert them.
  std::optional<std::string> backupSuffix;
  // A folder not to walk (the output folder of the run, which may lie inside an input folder).
  bool hasOutputFolder = false;
  dev_t outputDevice = 0;
  ino_t outputInode = 0;
};

struct PlannedFile {
  enum class Status {
    Convert,    // a regular file
    SkipLink,   // a symbolic link found in a folder: not followed
    SkipOther,  // a device, pipe or socket, or a folder without --recursive
    Fail,       // could not be looked at (reason)
  };
  Status status = Status::Convert;
  std::string reason;  // why it is skipped or failed

  std::string path;      // how messages name it: the path given, or it joined with `below`
  std::string argument;  // the path given on the command line that it was found from
  // The folders under `argument` and then the file's name; empty when `argument` is the file.
  std::vector<std::string> below;
  // Where it goes under an output folder: the path given when it is relative and climbs no
  // "..", else the last name of it, followed by `below`.
  std::vector<std::string> mirror;
  dev_t device = 0;
  ino_t inode = 0;
  uint64_t size = 0;
};

struct BatchPlan {
  std::vector<PlannedFile> files;  // in the order given, each folder's entries sorted by name
  uint64_t totalBytes = 0;         // of the files to convert
};

BatchPlan planBatch(const std::vector<std::string>& paths, const WalkSettings& settings);

}  // namespace hanverto::files
