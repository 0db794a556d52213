#pragma once
// Renaming files whose names were written in a legacy encoding (GBK, Big5, ...) to UTF-8, and
// optionally to the other script: the engine behind `hanverto-convert rename`.
//
// - A name that is already valid UTF-8 in the target script is left alone.
// - A new name that is taken is never overwritten: the rename is made with RENAME_NOREPLACE, or
//   where the file system lacks it with link and unlink (both fail on a name that exists), so no
//   check can be overtaken by another process. The clash is reported and the name left as it is.
// - A symbolic link is renamed itself and never followed; recursive runs do not enter links.
// - Recursive runs rename a folder's entries before the folder, through descriptors held open.
// - A name or folder that cannot be looked at or read (no permission, gone meanwhile) is listed
//   as failed and the walk goes on with the rest of the tree; nothing is undone for it.
// - A rename that the system refuses undoes every rename of the run, newest first, and ends the
//   run: the tree is left as it was found.
// - An empty path names nothing: it is a failure, never the current folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/commands.h"

namespace hanverto::files {

struct RenameSettings {
  std::optional<unsigned> from;  // the legacy encoding; none: names not in UTF-8 are skipped
  bool detect = false;           // --from auto: each name's encoding is detected (a short text:
                                 // names the detector is unsure of are skipped)
  ScriptStep script = ScriptStep::None;
  bool recursive = false;
  bool dryRun = false;
};

struct RenameResult {
  enum class Outcome {
    Renamed,  // (or would be, in a dry run)
    Skipped,  // a clash, or a name that cannot be read in the encoding; `reason` says which
    Failed,   // could not be looked at (listed, the run goes on), or the system refused the
              // rename (the run's renames are undone)
    Undone,   // renamed, then put back because a later rename failed
  };
  Outcome outcome = Outcome::Renamed;
  std::string path;     // the old path, as messages name it
  std::string newPath;  // the new path (Renamed, Undone)
  std::string reason;
};

struct RenameSummary {
  uint64_t renamed = 0;
  uint64_t unchanged = 0;
  uint64_t skipped = 0;
  uint64_t failed = 0;
  bool undone = false;  // a failure put every rename of the run back
};

// The renames, behind an interface a test can make fail.
class RenameCalls {
 public:
  virtual ~RenameCalls() = default;
  // renameat2(..., RENAME_NOREPLACE), or link and unlink where that is not supported: 0, or -1
  // with errno (EEXIST when the new name is taken).
  virtual int renameNoReplace(int folder, const char* oldName, const char* newName);
};

RenameCalls& realRenameCalls();

// The new name of `name` (bytes as the directory holds them), or `name` itself when it is to be
// left alone; nullopt with `why` set when it cannot be read in the encoding or cannot be made.
std::optional<std::string> convertedName(const std::string& name, const RenameSettings& settings,
                                         std::string& why);

RenameSummary renameNames(const std::vector<std::string>& paths, const RenameSettings& settings,
                          const std::function<void(const RenameResult&)>& report,
                          RenameCalls& calls = realRenameCalls());

}  // namespace hanverto::files
