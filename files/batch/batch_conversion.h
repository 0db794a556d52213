#pragma once
// Converting the files of a BatchPlan, each into a replacement of itself or into a file under an
// output folder: the engine behind --in-place, --output-dir and --dry-run, and behind any other
// front end that converts files (it prints nothing and reads no options of its own).
//
// Each file is either converted whole or left exactly as it was: the text goes to a
// FileReplacement that is committed only when the whole file converted, so a failure, a
// cancellation or a terminating signal leaves no trace. One file failing does not stop the
// others. Every file is reached again the way it was listed, folder by folder without following
// links, and must still be the file listed: a file swapped for a link or another file meanwhile
// fails instead of leading the run somewhere else. In place, a file named on the command line is
// found as -o OUT is found (output_path.h), with all its rules for links and shared folders.
//
// Converted files wait in groups for one flush of the disk before their renames. Just before its
// rename each file is checked again: a file changed since it was read (docs/file-safety.md) is
// left as it now is and fails as "changed during the run". When descriptors or space run short,
// the waiting group is put in place early and the file tried again. Temporary files of any run
// are never inputs (batch_plan.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/batch/batch_plan.h"
#include "files/batch/source_check.h"
#include "files/stream_converter.h"
#include "files/system_calls.h"

namespace hanverto::files {

struct BatchSettings {
  ConversionRequest request;
  bool strict = false;  // a character lost fails the file, which is left as it was
  // Where the output goes: none replaces each file in place; else the folder under which each
  // file's PlannedFile::mirror is written (made when missing; nothing leaves it through "..",
  // links or names of the input).
  std::optional<std::string> outputFolder;
  // In place: the original stays beside the file as NAME+SUFFIX, or NAME+SUFFIX.1, .2, ... when
  // that name is taken: an earlier backup is never overwritten.
  std::optional<std::string> backupSuffix;
  bool dryRun = false;  // everything is read and checked, nothing written
  // Named or detected: each file is judged by the rule of source_check.h before anything is made
  // for its output. A file plainly in another encoding than the one named, or not Chinese text
  // for a conversion of Chinese, is left alone and listed; detected, a file whose encoding cannot
  // be told is skipped as unsure. A transcode takes its `from` from each file, chs2cht and
  // cht2chs their `textEncoding`; a file already in the target is left alone in place and copied
  // unchanged (byte-order mark and all) under an output folder.
  SourceChoice source;
  bool force = false;  // a named source is read as named, whatever the text looks like
  // Replaces the rule's judgement of a file's window (tests give their own).
  std::function<SourceVerdict(std::string_view window, bool whole)> judge;
  // The calls that make the files durable and put them in place (tests observe them).
  SystemCalls* calls = &realSystemCalls();
};

struct FileResult {
  enum class Outcome {
    Converted,
    AlreadyInTarget,  // converting would not change a byte: left alone (copied to an output folder)
    SkippedUnsure,    // the encoding could not be told, or is plainly not the one named
    SkippedBinary,    // the content is not text
    Skipped,          // a link, a device, a folder without -r, text that is not Chinese
    Failed,           // left as it was; `reason` says why
    Cancelled,        // left as it was
  };
  Outcome outcome = Outcome::Failed;
  std::string path;      // as messages name the file
  std::string encoding;  // of the input, as messages name it; "-" when none is known
  // What the rule made of the file's text (Read when it was converted or never judged).
  SourceVerdict::Kind verdict = SourceVerdict::Kind::Read;
  std::string reason;    // skipped or failed: the message, naming the file
  std::string output;    // converted: where the text is (the file itself, or under the folder)
  std::string backup;    // the backup made, if any
  uint64_t lost = 0;     // characters lost: invalid input and characters the target lacks
  std::vector<std::string> losses;  // the messages that describe them
};

struct BatchSummary {
  uint64_t converted = 0;
  uint64_t alreadyInTarget = 0;
  uint64_t skipped = 0;  // of which `unsure` could not be told
  uint64_t unsure = 0;
  uint64_t failed = 0;
  uint64_t charactersLost = 0;
  bool cancelled = false;  // the run stopped at a file, which was left as it was
};

// What a front end sees of the run: all calls come from the thread that runs it.
class BatchObserver {
 public:
  virtual ~BatchObserver() = default;
  virtual void fileStarted(const PlannedFile&) {}
  // `doneBytes` of the plan's totalBytes have been read.
  virtual void progress(uint64_t /*doneBytes*/) {}
  // Asked between pieces of a file: true leaves the current file as it was and ends the run.
  virtual bool cancelled() { return false; }
  virtual void fileFinished(const FileResult&) {}
};

// Bytes of a file's start that decide whether it is text: a NUL byte (a NUL unit in UTF-16)
// there makes it binary, as git and grep decide.
constexpr size_t kBinaryProbeBytes = 8000;

// Converts the plan's files in order. Throws RunFailure only when the output folder cannot be
// made or opened; a file's failure is its result. One run at a time in a process: the temporary
// files are recorded for the signal handlers in a table of fixed size.
BatchSummary runBatch(const BatchPlan& plan, const BatchSettings& settings,
                      BatchObserver& observer);

// Whether the start of a file is binary for a text in code page `sourceCodePage`.
bool looksBinary(const char* start, size_t n, unsigned sourceCodePage);

}  // namespace hanverto::files
