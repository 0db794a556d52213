/*
 * Gives files and folders new names in UTF-8, working through directory descriptors rather than
 * whole paths. Each path given is split into a parent folder, opened once, and a last name; the
 * walk goes down first and renames on the way up, asking convertedName for the new name and the
 * RenameCalls object for the rename itself. Successful renames are recorded in order, because a
 * refusal by the system stops the walk and plays the record backwards. A name that cannot be
 * converted or is taken is only reported, and the walk goes on.
 */
#include "files/batch/name_renaming.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <set>

#include "conversion/encodings.h"
#include "conversion/script_mapping_unicode.h"
#include "files/batch/folder_names.h"
#include "files/batch/source_check.h"
#include "files/loss_messages.h"
#include "files/stream_converter.h"
#include "files/unique_fd.h"

namespace hanverto::files {

int RenameCalls::renameNoReplace(int folder, const char* oldName, const char* newName) {
  if (renameat2(folder, oldName, folder, newName, RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors lead to the fallback; any other, EEXIST among them, goes to the caller
  // in errno.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without RENAME_NOREPLACE: link fails on a name that exists just the same.
  // Folders cannot be linked; they are refused rather than renamed with a check that could be
  // overtaken.
  if (linkat(folder, oldName, folder, newName, 0) != 0) return -1;
  // The file has both names at this point. If the old one cannot go, the new one is taken away
  // again, and the caller sees the errno of the first failure.
  if (unlinkat(folder, oldName, 0) != 0) {
    const int error = errno;
    unlinkat(folder, newName, 0);
    errno = error;
    return -1;
  }
  return 0;
}

RenameCalls& realRenameCalls() {
  static RenameCalls calls;
  return calls;
}

namespace {

// `text` transcoded, or nullopt when any of it was invalid or has no place in the target.
std::optional<std::string> transcoded(const std::string& text, unsigned from, unsigned to) {
  ConversionRequest request;
  request.command = Command::Transcode;
  request.from = from;
  request.to = to;
  StreamConverter converter(request);
  ByteBuffer out;
  converter.convert(text.data(), text.size(), true, out);
  if (converter.invalid().count != 0 || converter.unmappable().count != 0) return std::nullopt;
  return std::string(out.data(), out.size());
}

std::string joinedPath(const std::string& folder, const std::string& name) {
  // A "." is left out of messages, so they say "b" and not "./b"; a folder "/" gives "/b" without
  // a second slash.
  if (folder.empty() || folder == ".") return name;
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

}  // namespace

std::optional<std::string> convertedName(const std::string& name, const RenameSettings& settings,
                                         std::string& why) {
  // From UTF-8 to UTF-8 this is a test of validity: `text` is nullopt for a name that is not
  // UTF-8, unless a reading in another encoding replaces it below.
  std::optional<std::string> text = transcoded(name, kCodePageUtf8, kCodePageUtf8);
  if (settings.from || settings.detect) {
    // The rule for every source (source_check.h), the name its text: a name that is plainly
    // UTF-8 stays, however it reads in the encoding named; one that does not read as Chinese
    // in a Chinese encoding is not renamed from it.
    ConversionRequest request;
    request.command = Command::Transcode;
    // With `detect` the check does not look at this value; UTF-8 only fills the field.
    request.from = settings.from.value_or(kCodePageUtf8);
    request.to = kCodePageUtf8;
    SourceChoice choice;
    choice.detect = settings.detect;
    const SourceVerdict v = checkSource(request, choice, name, true);
    switch (v.kind) {
      case SourceVerdict::Kind::Read:
        text = transcoded(name, v.codePage, kCodePageUtf8);
        if (!text) {
          why = "not valid " + codePageText(v.codePage);
          return std::nullopt;
        }
        break;
      // The UTF-8 reading made at the top stands.
      case SourceVerdict::Kind::AlreadyInTarget:
        break;
      case SourceVerdict::Kind::Unsure:
        why = settings.detect ? "the encoding of the name cannot be told for sure (--from names it)"
                              : v.reason;
        return std::nullopt;
      default:
        why = v.reason;
        return std::nullopt;
    }
  }
  if (!text) {
    why = "not UTF-8 (--from names the encoding it was written in)";
    return std::nullopt;
  }
  // The mapping takes UTF-8, so it has to come after the decoding.
  if (settings.script != ScriptStep::None) {
    text = mapScriptUtf8(settings.script == ScriptStep::ToTraditional ? ScriptTarget::Traditional
                                                                      : ScriptTarget::Simplified,
                         *text);
  }
  // A '/' would make the name a path, and a NUL would cut it short when it is passed as a C
  // string.
  if (text->find('/') != std::string::npos || text->find('\0') != std::string::npos ||
      text->empty()) {
    why = "would contain '/' or NUL in UTF-8";
    return std::nullopt;
  }
  // Names grow on the way: 100 Chinese characters are 200 bytes in GBK but 300 in UTF-8, over the
  // 255 that Linux allows.
  if (text->size() > NAME_MAX) {
    why = "would be longer than " + std::to_string(NAME_MAX) + " bytes in UTF-8";
    return std::nullopt;
  }
  return text;
}

namespace {

// One run over all the paths given. Entries are reached by descriptor and single name; the path
// texts serve only for reports and the dry run's clash check. Settings, report and calls are held
// by reference and must outlive the object.
class Renamer {
 public:
  Renamer(const RenameSettings& settings, const std::function<void(const RenameResult&)>& report,
          RenameCalls& calls)
      : settings_(settings), report_(report), calls_(calls) {}

  void argument(std::string path) {
    if (stopped_) return;
    if (path.empty()) {
      unreadable(path, "an empty path names no file");
      return;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // "a/b" gives parent "a" and name "b", "b" gives ".", and "/b" gives "/"; for "/" itself the
    // name is empty.
    const size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // O_PATH is enough for the calls made relative to it and needs no read permission on the
    // parent. It is shared because records of renames keep it open for undo after the next
    // argument has replaced root_.
    auto root = std::make_shared<UniqueFd>(open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root->valid()) {
      unreadable(path, std::strerror(errno));
      return;
    }
    root_ = root;
    rootText_ = slash == std::string::npos ? "" : parent;
    if (name.empty() || name == "." || name == ".." || name == "/") {
      // Not a name that can change: only what is inside it.
      if (!settings_.recursive) return;
      UniqueFd folder(openat(root->get(), name.empty() || name == "/" ? "." : name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!folder.valid()) {
        unreadable(path, std::strerror(errno));
        return;
      }
      // The chain starts with this name, even if it is ".", so that undo takes the same step from
      // the root.
      entries(folder.get(), {name.empty() || name == "/" ? "." : name}, path);
      return;
    }
    entry(root->get(), {}, name, rootText_);
  }

  RenameSummary finish() { return summary_; }

 private:
  struct Done {
    std::shared_ptr<UniqueFd> root;
    std::vector<std::string> chain;  // the folders from the root, named as they are now
    std::string oldName, newName, path, newPath;
  };

  void entry(int folder, const std::vector<std::string>& chain, const std::string& name,
             const std::string& folderText) {
    if (stopped_) return;
    const std::string path = joinedPath(folderText, name);
    struct stat st;
    // The link itself is looked at, so a link to a folder is not S_ISDIR and is renamed like a
    // file.
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      unreadable(path, std::strerror(errno));
      return;
    }
    if (settings_.recursive && S_ISDIR(st.st_mode)) {
      // O_NOFOLLOW refuses a link put in the folder's place since the check above.
      UniqueFd sub(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!sub.valid()) {
        // Its entries cannot be reached; the folder's own name still can be renamed.
        unreadable(path, std::strerror(errno));
      } else {
        std::vector<std::string> inside = chain;
        inside.push_back(name);
        entries(sub.get(), inside, path);
        // A failure inside has already undone the run; renaming this folder now would leave a
        // change behind.
        if (stopped_) return;
      }
    }
    renameOne(folder, chain, name, folderText);
  }

  void entries(int folder, const std::vector<std::string>& chain, const std::string& folderText) {
    const std::optional<std::vector<std::string>> names = sortedFolderNames(folder);
    if (!names) {
      unreadable(folderText, std::strerror(errno));
      return;
    }
    // The names were all read before the first rename, so a new name made by this loop is not
    // visited again.
    for (const std::string& name : *names) entry(folder, chain, name, folderText);
  }

  void renameOne(int folder, const std::vector<std::string>& chain, const std::string& name,
                 const std::string& folderText) {
    RenameResult result;
    result.path = joinedPath(folderText, name);
    std::string why;
    const std::optional<std::string> renamed = convertedName(name, settings_, why);
    if (!renamed) {
      skip(result, why);
      return;
    }
    if (*renamed == name) {
      ++summary_.unchanged;
      return;
    }
    // The folder part is the old one: a folder gets its own new name only after its entries.
    result.newPath = joinedPath(folderText, *renamed);
    if (settings_.dryRun) {
      struct stat st;
      // Nothing is renamed in a dry run, so two names that become the same one are found through
      // the set. It holds paths, so equal names in different folders do not clash.
      if (fstatat(folder, renamed->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
          !plannedNames_.insert(result.newPath).second) {
        skip(result, "would clash with " + result.newPath + ", which exists");
        return;
      }
    } else if (calls_.renameNoReplace(folder, name.c_str(), renamed->c_str()) != 0) {
      // A clash concerns this name alone and is skipped; other errors end the run.
      if (errno == EEXIST || errno == ENOTEMPTY) {
        skip(result, result.newPath + " exists; not overwritten");
        return;
      }
      fail(result.path,
           std::string("cannot rename to ") + result.newPath + ": " + std::strerror(errno));
      return;
    } else {
      done_.push_back(Done{root_, chain, name, *renamed, result.path, result.newPath});
    }
    ++summary_.renamed;
    result.outcome = RenameResult::Outcome::Renamed;
    report_(result);
  }

  void skip(RenameResult& result, const std::string& why) {
    result.outcome = RenameResult::Outcome::Skipped;
    result.reason = result.path + ": " + why;
    ++summary_.skipped;
    report_(result);
  }

  // A path or folder that cannot be looked at: listed, and the walk goes on.
  void unreadable(const std::string& path, const std::string& why) {
    RenameResult result;
    result.outcome = RenameResult::Outcome::Failed;
    result.path = path;
    result.reason = path.empty() ? "\"\": " + why : path + ": " + why;
    ++summary_.failed;
    report_(result);
  }

  // The system refused: the run's renames are put back, newest first, and the run ends.
  void fail(const std::string& path, const std::string& why) {
    RenameResult result;
    result.outcome = RenameResult::Outcome::Failed;
    result.path = path;
    result.reason = path + ": " + why;
    ++summary_.failed;
    report_(result);
    // Set for good: entry and argument return at once from here on, so the open recursion unwinds
    // without touching anything more.
    stopped_ = true;
    undo();
  }

  void undo() {
    // Newest first, since a folder was renamed after its entries: with "d/f", d gets its old name
    // back first, and the chain recorded for f leads through it again.
    for (auto d = done_.rbegin(); d != done_.rend(); ++d) {
      RenameResult result;
      result.path = d->path;
      result.newPath = d->newPath;
      // A duplicate, because the loop replaces the descriptor at each step while other records may
      // share the root. The 3 keeps it off the standard streams.
      UniqueFd folder(fcntl(d->root->get(), F_DUPFD_CLOEXEC, 3));
      for (const std::string& name : d->chain) {
        if (!folder.valid()) break;
        folder.reset(
            openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      }
      // Putting back does not overwrite either: an old name taken meanwhile is reported as a
      // failure.
      if (folder.valid() &&
          calls_.renameNoReplace(folder.get(), d->newName.c_str(), d->oldName.c_str()) == 0) {
        result.outcome = RenameResult::Outcome::Undone;
        // What remains counted is still renamed: of three renames with one that cannot be put
        // back, renamed ends at 1 and failed at 2, the refusal included.
        --summary_.renamed;
      } else {
        result.outcome = RenameResult::Outcome::Failed;
        result.reason =
            d->newPath + ": cannot be renamed back to " + d->path + ": " + std::strerror(errno);
        ++summary_.failed;
      }
      report_(result);
    }
    // Stays false when the refused rename was the first, with nothing to put back.
    summary_.undone = !done_.empty();
    done_.clear();
  }

  const RenameSettings& settings_;
  const std::function<void(const RenameResult&)>& report_;
  RenameCalls& calls_;
  // The parent folder of the argument being worked on, and its text for messages.
  std::shared_ptr<UniqueFd> root_;
  std::string rootText_;
  std::vector<Done> done_;
  std::set<std::string> plannedNames_;  // dry run: the new names so far
  RenameSummary summary_;
  bool stopped_ = false;
};

}  // namespace

RenameSummary renameNames(const std::vector<std::string>& paths, const RenameSettings& settings,
                          const std::function<void(const RenameResult&)>& report,
                          RenameCalls& calls) {
  // One Renamer serves all paths, so a refusal in a later one also undoes the renames of earlier
  // ones.
  Renamer renamer(settings, report, calls);
  for (const std::string& path : paths) renamer.argument(path);
  return renamer.finish();
}

}  // namespace hanverto::files
