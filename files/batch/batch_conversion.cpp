#include "files/batch/batch_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "conversion/detection.h"
#include "conversion/encodings.h"
#include "files/batch/backup_link.h"
#include "files/byte_buffer.h"
#include "files/failures.h"
#include "files/file_replacement.h"
#include "files/loss_messages.h"
#include "files/output_path.h"
#include "files/read_size.h"
#include "files/termination_signals.h"

namespace hanverto::files {
namespace {

using Outcome = FileResult::Outcome;

// Converted files kept waiting for one flush of the disk before they are renamed into place:
// enough that the flushes cost little, few enough that temporary files stay few.
constexpr size_t kFilesPerFlush = 32;
static_assert(kFilesPerFlush < kMaxTemporaryFiles, "every waiting file has a temporary file");

// A file's failure: its result says why, and the run goes on with the next file.
struct FileFailure {
  std::string message;
  int error = 0;  // the system's reason, when it gave one
};

FileFailure systemFailure(const std::string& path, int error) {
  return FileFailure{systemFailureText(path, error), error};
}

// Descriptors or space ran out: putting the files that wait for the flush in place first frees
// both (their temporary files' descriptors, and the old texts' blocks).
bool isShortage(int error) {
  return error == EMFILE || error == ENFILE || error == ENOSPC || error == EDQUOT;
}

// A file's skip that is not a failure.
struct FileSkip {
  Outcome outcome;
  std::string message;
};

// The bytes of one unit of text in the code page: 2 for UTF-16, 4 for UTF-32, else 1.
size_t unitBytes(unsigned codePage) {
  const Encoding* e = findEncoding(codePage);
  if (e == nullptr) return 1;
  if (e->scheme == EncodingScheme::Utf32Le || e->scheme == EncodingScheme::Utf32Be) return 4;
  return isByteString(e->scheme) ? 1 : 2;
}

std::string joinedPath(const std::string& folderText, const std::string& name) {
  if (folderText == "." || folderText.empty()) return name;
  return folderText + (folderText.back() == '/' ? "" : "/") + name;
}

UniqueFd duplicate(int fd, const std::string& path) {
  UniqueFd copy(fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (!copy.valid()) throw systemFailure(path, errno);
  return copy;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The input file, opened for reading, and the folder that holds it.
struct ReachedInput {
  UniqueFd fd;
  UniqueFd folder;  // O_PATH; invalid for a file named on the command line read into a folder
  std::string folderText;
  std::string name;
  struct stat st {};
};

// Opens the folders under the path given one at a time, never following a link: a folder
// swapped for a link since the listing cannot lead the run out of the tree.
void descend(const PlannedFile& file, ReachedInput& in) {
  in.folder.reset(open(file.argument.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!in.folder.valid()) throw systemFailure(file.argument, errno);
  in.folderText = file.argument;
  for (size_t i = 0; i + 1 < file.below.size(); ++i) {
    const std::string& name = file.below[i];
    UniqueFd next(
        openat(in.folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::string text = joinedPath(in.folderText, name);
    if (!next.valid()) {
      if (errno == ENOTDIR || errno == ELOOP) {
        throw FileFailure{file.path + ": the folder " + text +
                          " is no longer a folder (a symbolic link is not followed)"};
      }
      throw systemFailure(text, errno);
    }
    in.folder = std::move(next);
    in.folderText = text;
  }
  in.name = file.below.back();
}

ReachedInput reachInput(const PlannedFile& file, bool inPlace) {
  ReachedInput in;
  std::optional<struct stat> placeFile;
  if (!file.below.empty()) {
    descend(file, in);
  } else if (inPlace) {
    OutputPlace place;
    try {
      place = findOutputPlace(file.argument);
    } catch (const RunFailure& failure) {
      throw FileFailure{failure.message};
    }
    if (place.kind != OutputPlace::Kind::File) {
      throw FileSkip{Outcome::Skipped, file.path + ": not a regular file, not replaced"};
    }
    if (!place.exists) throw FileFailure{systemFailureText(file.path, ENOENT)};
    in.folder = std::move(place.folder);
    in.folderText = place.folderText;
    in.name = place.name;
    placeFile = place.existing;
  } else {
    in.fd.reset(open(file.argument.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in.fd.valid()) throw systemFailure(file.path, errno);
  }
  if (!in.fd.valid()) {
    in.fd.reset(openat(in.folder.get(), in.name.c_str(),
                       O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!in.fd.valid()) {
      if (errno == ELOOP) {
        throw FileFailure{file.path + ": became a symbolic link since it was listed; not followed"};
      }
      throw systemFailure(file.path, errno);
    }
  }
  if (fstat(in.fd.get(), &in.st) != 0) throw systemFailure(file.path, errno);
  if (!S_ISREG(in.st.st_mode) || in.st.st_dev != file.device || in.st.st_ino != file.inode ||
      (placeFile && !sameFile(*placeFile, in.st))) {
    throw FileFailure{file.path + ": was replaced by another file since it was listed; left alone"};
  }
  if (inPlace && !file.below.empty()) {
    if (std::optional<std::string> refusal =
            refusalToReplace(in.folder.get(), in.folderText, in.name, in.st, file.path)) {
      throw FileFailure{*refusal};
    }
  }
  return in;
}

// Where a file's text goes under the output folder: its folders are made, or entered, one at a
// time without following links, so nothing written can land outside the folder.
struct OutputSpot {
  UniqueFd folder;  // invalid in a dry run when the folder does not exist yet
  std::string folderText;
  std::string name;
  std::string path;
  std::optional<struct stat> existing;
};

// The mode for the output folder made for file.mirror[i], as `cp -r` makes it: the mode of the
// input folder it stands for (less the umask, which mkdir takes off), so a private folder stays
// private; 0777 when that folder cannot be looked at.
mode_t inputFolderMode(const PlannedFile& file, size_t i) {
  const size_t fromArgument = file.mirror.size() - file.below.size();
  std::string path;
  if (i + 1 < fromArgument) {
    for (size_t k = 0; k <= i; ++k) path = joinedPath(path, file.mirror[k]);
  } else if (i + 1 == fromArgument) {
    path = file.argument;
  } else {
    path = file.argument;
    for (size_t k = 0; k + fromArgument <= i; ++k) path = joinedPath(path, file.below[k]);
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0777;
  return st.st_mode & 07777;
}

OutputSpot findOutputSpot(int root, const std::string& rootText, const PlannedFile& file,
                          const struct stat& input, bool dryRun) {
  if (file.mirror.empty()) {
    throw FileFailure{file.path + ": has no name to write under the output folder"};
  }
  OutputSpot spot;
  spot.folder = duplicate(root, rootText);
  spot.folderText = rootText;
  for (size_t i = 0; i + 1 < file.mirror.size(); ++i) {
    const std::string& name = file.mirror[i];
    const std::string text = joinedPath(spot.folderText, name);
    if (!dryRun && mkdirat(spot.folder.get(), name.c_str(), inputFolderMode(file, i)) != 0 &&
        errno != EEXIST) {
      throw systemFailure(text, errno);
    }
    UniqueFd next(
        openat(spot.folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      if (dryRun && errno == ENOENT) {
        spot.folder.reset();
        spot.folderText = text;
        for (size_t k = i + 1; k + 1 < file.mirror.size(); ++k) {
          spot.folderText = joinedPath(spot.folderText, file.mirror[k]);
        }
        spot.name = file.mirror.back();
        spot.path = joinedPath(spot.folderText, spot.name);
        return spot;
      }
      if (errno == ENOTDIR || errno == ELOOP) {
        throw FileFailure{
            file.path + ": " + text +
            " is not a folder (a symbolic link in the output folder is not followed)"};
      }
      throw systemFailure(text, errno);
    }
    spot.folder = std::move(next);
    spot.folderText = text;
  }
  spot.name = file.mirror.back();
  spot.path = joinedPath(spot.folderText, spot.name);
  struct stat st;
  if (fstatat(spot.folder.get(), spot.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return spot;
    throw systemFailure(spot.path, errno);
  }
  if (S_ISLNK(st.st_mode)) {
    throw FileFailure{file.path + ": " + spot.path +
                      " is a symbolic link; not followed out of the output folder"};
  }
  if (S_ISDIR(st.st_mode)) throw FileFailure{systemFailureText(spot.path, EISDIR)};
  if (!S_ISREG(st.st_mode)) throw FileFailure{spot.path + ": not a regular file, not replaced"};
  if (sameFile(st, input)) {
    throw FileFailure{file.path + ": would be its own output " + spot.path +
                      " (--in-place replaces files)"};
  }
  if (std::optional<std::string> refusal =
          refusalToReplace(spot.folder.get(), spot.folderText, spot.name, st, spot.path)) {
    throw FileFailure{*refusal};
  }
  spot.existing = st;
  return spot;
}

class BatchRun {
 public:
  BatchRun(const BatchPlan& plan, const BatchSettings& settings, BatchObserver& observer)
      : plan_(plan), settings_(settings), observer_(observer) {
    if (settings.outputFolder) {
      try {
        OutputFolder folder = findOutputFolder(*settings.outputFolder, !settings.dryRun);
        outputRoot_ = std::move(folder.folder);
        outputRootText_ = *settings.outputFolder;
      } catch (const RunFailure&) {
        // A dry run of a folder still to be made: nothing to check under it.
        if (!settings.dryRun) throw;
        outputRootText_ = *settings.outputFolder;
      }
    }
    // Detected files name their own; until then "-".
    encoding_ =
        settings.source.detect ? "-" : findEncoding(sourceCodePage(settings.request))->name;
  }

  BatchSummary run() {
    for (const PlannedFile& file : plan_.files) {
      // Cancelled between files: the next one is not started.
      if (!summary_.cancelled && observer_.cancelled()) summary_.cancelled = true;
      if (summary_.cancelled) break;
      observer_.fileStarted(file);
      std::optional<FileResult> result = convertOne(file);
      done_ += file.status == PlannedFile::Status::Convert ? file.size : 0;
      observer_.progress(done_);
      if (result) finished(*result);
      if (waiting_.size() >= kFilesPerFlush) putWaitingInPlace();
    }
    putWaitingInPlace();
    return summary_;
  }

 private:
  // A converted file, written and closed, waiting for the flush that comes before its rename. It
  // holds no descriptor of its own: its folder's is shared with the other files of the group in
  // that folder, and one descriptor per file system serves the flush.
  struct Waiting {
    std::unique_ptr<FileReplacement> replacement;
    std::string folderText, name;  // for the backup
    struct stat original {};
    dev_t device = 0;  // of the temporary file: which flush makes it durable
    FileResult result;
  };

  // A file system the waiting files lie on: an open file on it to flush it by.
  struct FileSystem {
    dev_t device;
    UniqueFd handle;
    int error = 0;  // what the flush gave
  };

  void finished(const FileResult& r) {
    count(r);
    observer_.fileFinished(r);
  }

  // The folder `folder` as a descriptor shared by the group's files in it.
  std::shared_ptr<UniqueFd> groupFolder(int folder, const std::string& text) {
    struct stat st;
    if (fstat(folder, &st) != 0) throw systemFailure(text, errno);
    std::shared_ptr<UniqueFd>& shared = groupFolders_[{st.st_dev, st.st_ino}];
    if (!shared) shared = std::make_shared<UniqueFd>(duplicate(folder, text));
    return shared;
  }

  // Closes the written text and adds it to the group waiting for the flush.
  void addToGroup(std::unique_ptr<FileReplacement> replacement, const ReachedInput& in,
                  FileResult&& result) {
    Waiting w;
    struct stat st;
    if (fstat(replacement->fd(), &st) != 0) throw systemFailure(result.output, errno);
    w.device = st.st_dev;
    const bool known = std::any_of(groupFileSystems_.begin(), groupFileSystems_.end(),
                                   [&](const FileSystem& f) { return f.device == st.st_dev; });
    if (!known) {
      UniqueFd handle(fcntl(replacement->fd(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
      if (!handle.valid()) throw systemFailure(result.output, errno);
      groupFileSystems_.push_back({st.st_dev, std::move(handle)});
    }
    replacement->closeWritten();
    w.replacement = std::move(replacement);
    w.folderText = in.folderText;
    w.name = in.name;
    w.original = in.st;
    w.result = std::move(result);
    waiting_.push_back(std::move(w));
  }

  // Makes the waiting texts durable with one flush per file system, renames each into place
  // (after its backup), and makes the renames durable with one more flush: two flushes for a few
  // dozen files instead of two for each, with the same guarantee: no file is renamed over before
  // its new text is on the disk.
  void putWaitingInPlace() {
    for (FileSystem& f : groupFileSystems_) {
      if (settings_.calls->syncfs(f.handle.get()) != 0) f.error = errno;
    }
    for (Waiting& w : waiting_) {
      try {
        // Not on the disk: renaming it over the file could leave an empty file after a crash.
        for (const FileSystem& f : groupFileSystems_) {
          if (f.device == w.device && f.error != 0) {
            throw RunFailure{systemFailureText(w.result.output, f.error)};
          }
        }
        putInPlace(w);
      } catch (const RunFailure& failure) {
        w.result.outcome = Outcome::Failed;
        w.result.reason = failure.message;
        w.result.backup.clear();
      }
    }
    for (const FileSystem& f : groupFileSystems_) {
      settings_.calls->syncfs(f.handle.get());  // the renames are done: nothing to undo
    }
    for (Waiting& w : waiting_) finished(w.result);
    waiting_.clear();
    groupFolders_.clear();
    groupFileSystems_.clear();
  }

  // One file of the group: replaced only if its name still holds the file read, unchanged. A
  // terminating signal waits until the backup and the rename are both done, or neither: a
  // backup beside a file left unconverted would look like a conversion that happened.
  void putInPlace(Waiting& w) {
    TerminationSignalsBlocked blocked;
    w.replacement->checkUnchanged();
    std::optional<BackupLink> backup;
    if (settings_.backupSuffix) {
      backup.emplace(w.replacement->folder(), w.folderText, w.name, w.original,
                     *settings_.backupSuffix, *settings_.calls);
      w.result.backup = backup->path();
    }
    w.replacement->renameIntoPlace();  // on failure the backup's destructor takes it away
    if (backup) backup->keep();
  }

  void count(const FileResult& r) {
    switch (r.outcome) {
      case Outcome::Converted:
        ++summary_.converted;
        break;
      case Outcome::AlreadyInTarget:
        ++summary_.alreadyInTarget;
        break;
      case Outcome::SkippedUnsure:
        ++summary_.unsure;
        ++summary_.skipped;
        break;
      case Outcome::SkippedBinary:
      case Outcome::Skipped:
        ++summary_.skipped;
        break;
      case Outcome::Failed:
        ++summary_.failed;
        break;
      case Outcome::Cancelled:
        summary_.cancelled = true;
        break;
    }
    summary_.charactersLost += r.lost;
  }

  // The file's result, or none when it waits to be put in place with others.
  std::optional<FileResult> convertOne(const PlannedFile& file) {
    FileResult result;
    result.path = file.path;
    result.encoding = encoding_;
    switch (file.status) {
      case PlannedFile::Status::Convert:
        break;
      case PlannedFile::Status::SkipLink:
      case PlannedFile::Status::SkipOther:
        result.encoding = "-";  // not read
        result.outcome = Outcome::Skipped;
        result.reason = file.path + ": " + file.reason;
        return result;
      case PlannedFile::Status::Fail:
        result.encoding = "-";
        result.outcome = Outcome::Failed;
        result.reason = file.path + ": " + file.reason;
        return result;
    }
    // In place, a file named twice (or by two hard links) is converted once: converting its
    // text a second time would garble it.
    if (!settings_.outputFolder) {
      const auto seen = seen_.emplace(std::make_pair(file.device, file.inode), file.path);
      if (!seen.second) {
        result.outcome = Outcome::Skipped;
        result.reason = file.path + ": the same file as " + seen.first->second + ", converted once";
        return result;
      }
    }
    return convertOrRetry(file, result);
  }

  // Converts the file. When descriptors or space run short while other files wait for the flush,
  // those are put in place first and the file is tried once more, so a run never fails a file
  // that converting the files one at a time would have converted.
  std::optional<FileResult> convertOrRetry(const PlannedFile& file, const FileResult& start) {
    for (bool retried = false;; retried = true) {
      FileResult result = start;
      int error = 0;
      try {
        if (convertFile(file, result)) return std::nullopt;
        return result;
      } catch (const FileFailure& failure) {
        result.outcome = Outcome::Failed;
        result.reason = failure.message;
        error = failure.error;
      } catch (const FileSkip& skip) {
        result.outcome = skip.outcome;
        result.reason = skip.message;
        return result;
      } catch (const ReplacementFailure& failure) {
        result.outcome = Outcome::Failed;
        result.reason = failure.message;
        error = failure.error;
      } catch (const RunFailure& failure) {  // from the file replacement
        result.outcome = Outcome::Failed;
        result.reason = failure.message;
      }
      if (retried || waiting_.empty() || !isShortage(error)) return result;
      putWaitingInPlace();
      if (settings_.outputFolder) written_.erase(result.output);
    }
  }

  // Reads into pending_ until it holds `want` bytes or the file ends; false at the end.
  bool readMore(int fd, const std::string& path, bool& atEnd) {
    char* room = pending_.reserveMore(kReadChunkBytes);
    for (;;) {
      const ssize_t got = read(fd, room, kReadChunkBytes);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw systemFailure(path, errno);
      }
      pending_.commit(static_cast<size_t>(got));
      atEnd = got == 0;
      readNow_ += static_cast<uint64_t>(got);
      return got > 0;
    }
  }

  // Whether the file waits in waiting_ to be put in place.
  bool convertFile(const PlannedFile& file, FileResult& result) {
    const bool inPlace = !settings_.outputFolder;
    ReachedInput in = reachInput(file, inPlace);
    // A file that failed halfway leaves its pieces behind.
    pending_.clear();
    converted_.clear();
    readNow_ = 0;

    // The start decides whether this is text at all, and in what encoding, before anything is
    // made for the output.
    bool atEnd = false;
    while (!atEnd && pending_.size() <= kSourceWindowBytes) readMore(in.fd.get(), file.path, atEnd);
    ConversionRequest request = settings_.request;
    bool copying = false;  // the text is in the target already: checked and copied unchanged
    if (judgeSource(file, in, inPlace, atEnd, request, copying, result)) return false;

    std::unique_ptr<FileReplacement> replacement;
    std::optional<OutputSpot> spot;
    if (!inPlace && outputRootText_.size() != 0) {
      if (outputRoot_.valid()) {
        spot.emplace(
            findOutputSpot(outputRoot_.get(), outputRootText_, file, in.st, settings_.dryRun));
      } else {
        spot.emplace();
        spot->path = outputRootText_;
        for (const std::string& name : file.mirror) spot->path += "/" + name;
      }
      if (!written_.insert(spot->path).second) {
        throw FileFailure{file.path + ": another file of this run went to " + spot->path +
                          "; left out"};
      }
      result.output = spot->path;
    } else {
      result.output = file.path;
    }
    if (!settings_.dryRun) replacement = startReplacement(file, in, spot);

    StreamConverter converter(request);
    uint64_t outputBytes = 0;
    bool identical = true;
    for (;;) {
      if (observer_.cancelled()) {
        throw FileSkip{Outcome::Cancelled, file.path + ": cancelled, left as it was"};
      }
      size_t used = 0;
      try {
        used = converter.convert(pending_.data(), pending_.size(), atEnd, converted_);
      } catch (const MalformedInput& bad) {
        throw FileFailure{file.path + ": not valid UTF-8 at byte " + std::to_string(bad.offset) +
                          ", line " + std::to_string(bad.line) + ": " + bad.reason};
      }
      if (copying) {
        converted_.clear();
        converted_.append(pending_.data(), used);
      }
      pending_.consumeFront(used);
      if (settings_.strict &&
          (converter.invalid().count != 0 || converter.unmappable().count != 0)) {
        throw FileFailure{strictFailureText(file.path, converter)};
      }
      if (identical) identical = sameAsInput(in.fd.get(), outputBytes, in.st);
      if (replacement) write(replacement->fd(), converted_, result.output);
      outputBytes += converted_.size();
      converted_.clear();
      observer_.progress(done_ + readNow_);
      if (atEnd) break;
      readMore(in.fd.get(), file.path, atEnd);
    }
    identical = identical && outputBytes == static_cast<uint64_t>(in.st.st_size);
    result.lost = converter.invalid().count + converter.unmappable().count;
    result.losses = lossLines(file.path, converter, settings_.request.dropLacking, copying);
    result.outcome = identical ? Outcome::AlreadyInTarget : Outcome::Converted;
    // Nothing to write, or nothing to change.
    if (!replacement || (inPlace && identical)) return false;
    addToGroup(std::move(replacement), in, std::move(result));
    return true;
  }

  // The replacement of the file in place, or of its output under the output folder: a new
  // output file gets the input's permissions, as `cp -r` gives them.
  std::unique_ptr<FileReplacement> startReplacement(const PlannedFile& file, const ReachedInput& in,
                                                    std::optional<OutputSpot>& spot) {
    if (!spot) {
      return std::make_unique<FileReplacement>(groupFolder(in.folder.get(), in.folderText),
                                               in.folderText, in.name, &in.st, file.path,
                                               *settings_.calls);
    }
    return std::make_unique<FileReplacement>(groupFolder(spot->folder.get(), spot->folderText),
                                             spot->folderText, spot->name,
                                             spot->existing ? &*spot->existing : nullptr,
                                             spot->path, *settings_.calls, in.st.st_mode & 0777);
  }

  // The window that decides the file's encoding: what was read when it holds the whole file or
  // a byte that is not ASCII, else the file is read on to such a byte.
  SourceWindow sourceWindow(const PlannedFile& file, const ReachedInput& in, bool atEnd) {
    const std::string_view start(pending_.data(), std::min(pending_.size(), kSourceWindowBytes));
    if (atEnd && pending_.size() <= kSourceWindowBytes) return {std::string(start), true};
    if (firstNonAsciiTextByte(start) < start.size()) return {std::string(start), false};
    std::optional<SourceWindow> window = readSourceWindow(in.fd.get());
    if (!window) throw FileFailure{systemFailureText(file.path, errno)};
    return std::move(*window);
  }

  // Judges the file by the rule for every source (source_check.h): sets the code page `request`
  // reads it in, or `copying` for text in the target already; true when it is left alone as
  // already in the target; throws FileSkip when it is left alone for another reason.
  bool judgeSource(const PlannedFile& file, const ReachedInput& in, bool inPlace, bool atEnd,
                   ConversionRequest& request, bool& copying, FileResult& result) {
    using Kind = SourceVerdict::Kind;
    const size_t probe = std::min(pending_.size(), kBinaryProbeBytes);
    const bool detecting = settings_.source.detect;
    if (!detecting && looksBinary(pending_.data(), probe, sourceCodePage(request))) {
      throw FileSkip{Outcome::SkippedBinary, file.path + ": binary (a NUL byte), not converted"};
    }
    if (!detecting && settings_.force) return false;
    const SourceWindow window = sourceWindow(file, in, atEnd);
    const SourceVerdict v = settings_.judge
                                ? settings_.judge(window.bytes, window.whole)
                                : checkSource(request, settings_.source, window.bytes, window.whole);
    result.verdict = v.kind;
    if (v.found != nullptr) result.encoding = v.found->name;
    if (detecting && looksBinary(pending_.data(), probe,
                                 v.codePage != 0 ? v.codePage : sourceCodePage(request))) {
      throw FileSkip{Outcome::SkippedBinary, file.path + ": binary (a NUL byte), not converted"};
    }
    switch (v.kind) {
      case Kind::Read:
        if (!detecting) return false;
        setSourceCodePage(request, v.codePage);
        result.encoding = findEncoding(v.codePage)->name;
        return false;
      case Kind::AlreadyInTarget:
        if (v.found == nullptr) result.encoding = findEncoding(v.codePage)->name;
        if (inPlace) {
          result.outcome = Outcome::AlreadyInTarget;
          return true;
        }
        copying = true;
        request = ConversionRequest{};
        request.command = Command::Transcode;
        request.from = request.to = v.codePage;
        return false;
      case Kind::OtherEncoding:
        throw FileSkip{Outcome::SkippedUnsure, file.path + ": " + v.reason + "; left alone"};
      case Kind::NotChinese:
        // Text read right that has no Chinese is no failure; a reading that is not Chinese is
        // the bytes of another encoding.
        throw FileSkip{v.codePage != 0 ? Outcome::Skipped : Outcome::SkippedUnsure,
                       file.path + ": " + v.reason + "; left alone"};
      case Kind::Unsure:
        throw FileSkip{Outcome::SkippedUnsure, file.path + ": " + v.reason + "; not converted"};
      case Kind::Binary:
        throw FileSkip{Outcome::SkippedBinary, file.path + ": " + v.reason};
    }
    return false;
  }

  // Whether the converted piece equals the input at the same offset: a file the conversion would
  // not change is left alone.
  bool sameAsInput(int fd, uint64_t offset, const struct stat& st) {
    if (converted_.empty()) return true;
    if (offset + converted_.size() > static_cast<uint64_t>(st.st_size)) return false;
    char* room = compare_.reserveMore(converted_.size());
    size_t have = 0;
    while (have < converted_.size()) {
      const ssize_t got =
          pread(fd, room + have, converted_.size() - have, static_cast<off_t>(offset + have));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      have += static_cast<size_t>(got);
    }
    return std::memcmp(room, converted_.data(), have) == 0;
  }

  static void write(int fd, const ByteBuffer& bytes, const std::string& name) {
    const char* data = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
      const ssize_t w = ::write(fd, data, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        throw systemFailure(name, errno);
      }
      data += w;
      n -= static_cast<size_t>(w);
    }
  }

  const BatchPlan& plan_;
  const BatchSettings& settings_;
  BatchObserver& observer_;
  UniqueFd outputRoot_;
  std::string outputRootText_;
  std::string encoding_;
  std::set<std::string> written_;  // output paths of this run
  std::vector<Waiting> waiting_;
  std::map<std::pair<dev_t, ino_t>, std::shared_ptr<UniqueFd>> groupFolders_;
  std::vector<FileSystem> groupFileSystems_;
  std::map<std::pair<dev_t, ino_t>, std::string> seen_;  // in place: the files taken so far
  BatchSummary summary_;
  ByteBuffer pending_;    // read and not yet converted
  ByteBuffer converted_;  // converted and not yet written
  ByteBuffer compare_;    // the input again, to compare with what it became
  uint64_t done_ = 0;     // bytes of the files finished
  uint64_t readNow_ = 0;  // bytes of the current file read
};

}  // namespace

bool looksBinary(const char* start, size_t n, unsigned sourceCodePage) {
  const size_t unit = unitBytes(sourceCodePage);
  if (unit == 1) return std::memchr(start, 0, n) != nullptr;
  static constexpr char kZeros[4] = {};
  for (size_t i = 0; i + unit <= n; i += unit) {
    if (std::memcmp(start + i, kZeros, unit) == 0) return true;
  }
  return false;
}

BatchSummary runBatch(const BatchPlan& plan, const BatchSettings& settings,
                      BatchObserver& observer) {
  return BatchRun(plan, settings, observer).run();
}

}  // namespace hanverto::files
