/*
 * Turns the paths of a command line into the ordered list of files a run works on, reading folders
 * and file status but no file contents. A path given is looked up as it stands, links and all,
 * while a folder is walked through open descriptors and no link found inside is followed. An entry
 * ends in take, skip or fail, which append it to the one plan shared by the whole run, so one bad
 * path does not stop the rest. Names dropped by the globs, the backup suffix or the output folder
 * leave no entry at all.
 */
#include "files/batch/batch_plan.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/batch/folder_names.h"
#include "files/file_replacement.h"
#include "files/output_path.h"
#include "files/unique_fd.h"

namespace hanverto::files {
namespace {

// The path given, as the start of its place under an output folder.
std::vector<std::string> mirrorOf(const std::string& argument) {
  std::vector<std::string> names;
  // One ".." anywhere is enough to keep just the last name: "a/../b" gives {b}, while "a/./b"
  // gives {a, b}.
  bool climbs = !argument.empty() && argument[0] == '/';
  for (std::string& name : pathNames(argument)) {
    if (name == ".") continue;
    if (name == "..") climbs = true;
    names.push_back(std::move(name));
  }
  if (climbs) {
    // Only the last real name: "../a" and "/x/a" both go to DIR/a.
    while (!names.empty() && names.back() == "..") names.pop_back();
    // For ".." nothing remains, and the files found by the walk land directly in the output
    // folder.
    if (names.empty()) return names;
    return {names.back()};
  }
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) path += (path.empty() ? "" : "/") + name;
  return path;
}

bool matchesAny(const std::vector<std::string>& globs, const std::string& name,
                const std::string& below) {
  for (const std::string& glob : globs) {
    const bool whole = glob.find('/') != std::string::npos;
    if (fnmatch(glob.c_str(), (whole ? below : name).c_str(), whole ? FNM_PATHNAME : 0) == 0) {
      return true;
    }
  }
  return false;
}

// NAME+SUFFIX or NAME+SUFFIX.N, as backups are named (backup_link.h).
bool isBackupName(const std::string& name, const std::string& suffix) {
  // With suffix ".bak", "a.txt.bak.12" has its digits stripped to end = 10, and the four
  // characters before the dot at 9 are the suffix. A name that is nothing but the suffix is not a
  // backup.
  size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  if (end < name.size() && end > 0 && name[end - 1] == '.') {
    if (end - 1 > suffix.size() &&
        name.compare(end - 1 - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  }
  return name.size() > suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class Planner {
 public:
  Planner(const WalkSettings& settings, BatchPlan& plan) : settings_(settings), plan_(plan) {}

  void addArgument(const std::string& argument) {
    PlannedFile file;
    file.argument = argument;
    file.path = argument;
    file.mirror = mirrorOf(argument);
    struct stat st;
    // A path given is followed like any program follows it; only what walking finds is not.
    if (stat(argument.c_str(), &st) != 0) {
      fail(file, errno);
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      if (!settings_.recursive) {
        skip(file, PlannedFile::Status::SkipOther, "is a folder (-r converts the files in it)");
        return;
      }
      UniqueFd folder(open(argument.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!folder.valid()) {
        fail(file, errno);
        return;
      }
      walk(folder.get(), file, {});
      return;
    }
    if (skipTemporary(file, pathNames(argument).empty() ? "" : pathNames(argument).back())) return;
    take(file, st);
  }

 private:
  // A temporary file of a run (this program's, still going or killed) is never an input:
  // converting it would convert that run's output again, or put a half-written text in place.
  bool skipTemporary(PlannedFile& file, const std::string& name) {
    if (!isTemporaryName(name)) return false;
    skip(file, PlannedFile::Status::SkipOther,
         "a temporary file of another run of this program (or of one that was killed); not "
         "converted");
    return true;
  }

  // Depth first, in the order sortedFolderNames gives. Each level's descriptor stays open until
  // everything under it has been walked, since the names are resolved against it.
  void walk(int folder, const PlannedFile& top, const std::vector<std::string>& below) {
    const std::optional<std::vector<std::string>> names = sortedFolderNames(folder);
    if (!names) {
      PlannedFile file = entry(top, below);
      fail(file, errno);
      return;
    }
    for (const std::string& name : *names) {
      std::vector<std::string> path = below;
      path.push_back(name);
      PlannedFile file = entry(top, path);
      const std::string relative = joined(path);
      struct stat st;
      // A link to a folder shows up as a link here, not as a folder, so the walk cannot loop or
      // leave the tree through it.
      if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(file, errno);
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        // Excluding a folder prunes all below it. The include globs are not asked about folders,
        // so "*.txt" still reaches sub/a.txt.
        if (matchesAny(settings_.exclude, name, relative)) continue;
        // Device and inode recognise the output folder however its path is spelled; walking into
        // it would take converted files as inputs.
        if (settings_.hasOutputFolder && st.st_dev == settings_.outputDevice &&
            st.st_ino == settings_.outputInode) {
          continue;
        }
        // O_NOFOLLOW makes this fail if the folder was replaced by a link after the fstatat above.
        UniqueFd sub(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!sub.valid()) {
          fail(file, errno);
          continue;
        }
        walk(sub.get(), top, path);
        continue;
      }
      // These filters come before the checks that report a skip, so a link or temporary file that
      // the globs rule out is not listed.
      if (!settings_.include.empty() && !matchesAny(settings_.include, name, relative)) continue;
      if (settings_.backupSuffix && isBackupName(name, *settings_.backupSuffix)) continue;
      if (matchesAny(settings_.exclude, name, relative)) continue;
      if (skipTemporary(file, name)) continue;
      if (S_ISLNK(st.st_mode)) {
        skip(file, PlannedFile::Status::SkipLink, "symbolic link, not followed");
        continue;
      }
      take(file, st);
    }
  }

  static PlannedFile entry(const PlannedFile& top, const std::vector<std::string>& below) {
    PlannedFile file = top;
    file.below = below;
    if (!below.empty()) {
      // The argument is not empty here, because stat fails on an empty path. Both "docs" and
      // "docs/" give "docs/a".
      file.path = top.argument + (top.argument.back() == '/' ? "" : "/") + joined(below);
    }
    file.mirror.insert(file.mirror.end(), below.begin(), below.end());
    return file;
  }

  void take(PlannedFile& file, const struct stat& st) {
    // Opening a FIFO could block and a device may never end, so neither is left for the conversion
    // to read.
    if (!S_ISREG(st.st_mode)) {
      skip(file, PlannedFile::Status::SkipOther, "not a regular file");
      return;
    }
    file.device = st.st_dev;
    file.inode = st.st_ino;
    file.size = static_cast<uint64_t>(st.st_size);
    plan_.totalBytes += file.size;
    plan_.files.push_back(std::move(file));
  }

  // The entry is moved into the plan, here as in take and fail, so callers must not use `file`
  // afterwards.
  void skip(PlannedFile& file, PlannedFile::Status status, const char* reason) {
    file.status = status;
    file.reason = reason;
    plan_.files.push_back(std::move(file));
  }

  void fail(PlannedFile& file, int error) {
    file.status = PlannedFile::Status::Fail;
    file.reason = std::strerror(error);
    plan_.files.push_back(std::move(file));
  }

  const WalkSettings& settings_;
  BatchPlan& plan_;
};

}  // namespace

BatchPlan planBatch(const std::vector<std::string>& paths, const WalkSettings& settings) {
  BatchPlan plan;
  Planner planner(settings, plan);
  for (const std::string& path : paths) planner.addArgument(path);
  return plan;
}

}  // namespace hanverto::files
