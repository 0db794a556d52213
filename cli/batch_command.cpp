/*
 * Runs the commands that work on many files: converting them and renaming them. A conversion first
 * plans the walk, which gives the total size for the progress bar, then runs the batch, which
 * reports back through an observer that prints rows, reasons and losses as files finish. Renaming
 * does the same through a callback for each result. Dry-run rows and rename lines go to standard
 * output, the rest through printMessage, and each run ends with a summary line and an exit status
 * of 0 or 1.
 */
#include "cli/batch_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/engine_names.h"
#include "cli/messages.h"
#include "cli/progress_bar.h"
#include "conversion/detection.h"
#include "conversion/encodings.h"
#include "files/batch/batch_conversion.h"
#include "files/batch/name_renaming.h"
#include "files/loss_messages.h"
#include "files/script_text_converter.h"

namespace hanverto::cli {
namespace {

// As the single-output run: a bar only for runs that take longer than this.
constexpr auto kProgressDelay = std::chrono::seconds(1);

// The longest text here, "already in target", sets kActionWidth, so a longer one needs that
// constant raised. The switch has no default, which lets compilers warn about an outcome left out.
const char* actionText(FileResult::Outcome outcome) {
  switch (outcome) {
    case FileResult::Outcome::Converted:
      return "convert";
    case FileResult::Outcome::AlreadyInTarget:
      return "already in target";
    case FileResult::Outcome::SkippedUnsure:
      return "skip: unsure";
    case FileResult::Outcome::SkippedBinary:
      return "skip: binary";
    case FileResult::Outcome::Skipped:
      return "skip";
    case FileResult::Outcome::Failed:
      return "fail";
    case FileResult::Outcome::Cancelled:
      return "cancelled";
  }
  return "";
}

void writeOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Pads on the right, counting bytes, and never cuts: a text already at or over the width comes
// back whole.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// Keeps a reference to the options, which must outlive it. The bar exists only when standard error
// is a terminal and the run is not quiet; otherwise progress() and clear() do nothing.
class CommandLineObserver : public BatchObserver {
 public:
  CommandLineObserver(const Options& options, uint64_t totalBytes) : options_(options) {
    if (!options.quiet && isatty(STDERR_FILENO)) progress_.emplace(STDERR_FILENO, totalBytes, kProgressDelay);
  }

  void progress(uint64_t doneBytes) override {
    if (progress_) progress_->update(doneBytes);
  }

  void fileFinished(const FileResult& r) override {
    // This is about the outcome, not options_.quiet: these two outcomes have no reason to print.
    const bool quiet = r.outcome == FileResult::Outcome::Converted ||
                       r.outcome == FileResult::Outcome::AlreadyInTarget;
    if (options_.dryRun) {
      printRow(r);
      if (!quiet) {
        std::fflush(stdout);  // the reason follows its row, also where both streams meet
        printMessage(r.reason);
      }
      return;
    }
    // An uneventful file returns before clear(), so the bar stays up. A reason is printed even in
    // a silent run, which drops only the loss lines.
    if (quiet && (r.losses.empty() || options_.silent)) return;
    clear();
    if (!quiet) printMessage(r.reason);
    if (!options_.silent) {
      for (const std::string& line : r.losses) printMessage(line);
    }
  }

  void clear() {
    if (progress_) progress_->clear();
  }

  // The dry run's table, a line per file as it is checked, so that a large tree neither waits
  // nor piles up in memory: columns as wide as their widest possible entry, the name last.
  void printTableHeader() {
    // Must run before the first printRow, which pads with this width. It starts at the heading's
    // own 8 characters and grows to the longest code page text or encoding name.
    encodingWidth_ = std::string("ENCODING").size();
    for (const Encoding& e : encodings()) {
      encodingWidth_ =
          std::max({encodingWidth_, codePageText(e.number).size(), std::string(e.name).size()});
    }
    writeOut(padded("ACTION", kActionWidth) + "  " + padded("ENCODING", encodingWidth_) +
             "  LOST  FILE\n");
  }

 private:
  static constexpr size_t kActionWidth = 17;  // "already in target"

  void printRow(const FileResult& r) {
    // The 4 matches the LOST heading. Escaping the path keeps a line break in a file name from
    // splitting its row.
    writeOut(padded(actionText(r.outcome), kActionWidth) + "  " +
             padded(r.encoding, encodingWidth_) + "  " + padded(std::to_string(r.lost), 4) + "  " +
             escapeControlCharacters(r.path) + "\n");
  }

  const Options& options_;
  std::optional<ProgressBar> progress_;
  size_t encodingWidth_ = 0;
};

std::string summaryText(const BatchSummary& s, bool dryRun) {
  std::string text = std::to_string(s.converted) + (dryRun ? " to convert, " : " converted, ") +
                     std::to_string(s.alreadyInTarget) + " already in the target, " +
                     std::to_string(s.skipped) + " skipped";
  // With 3 converted, 1 in the target, 2 skipped, 1 unsure and 1 character lost, the text reads "3
  // converted, 1 already in the target, 2 skipped (1 unsure), 0 failed, 1 character lost".
  if (s.unsure != 0) text += " (" + std::to_string(s.unsure) + " unsure)";
  text += ", " + std::to_string(s.failed) + " failed, " + std::to_string(s.charactersLost) +
          (s.charactersLost == 1 ? " character" : " characters") +
          (dryRun ? " would be lost" : " lost");
  return text;
}

}  // namespace

int runManyOutputs(const Options& options) {
  WalkSettings walk = options.walk;
  walk.backupSuffix = options.backupSuffix;
  struct stat st;
  // An output folder inside a folder being walked is not walked itself.
  if (options.outputDir && stat(options.outputDir->c_str(), &st) == 0) {
    // Device and inode together identify the folder by whatever path the walk reaches it. If stat
    // fails, the walk gets no folder to leave out.
    walk.hasOutputFolder = true;
    walk.outputDevice = st.st_dev;
    walk.outputInode = st.st_ino;
  }
  const BatchPlan plan = planBatch(options.inputs, walk);
  BatchSettings settings;
  settings.request = options.request;
  settings.strict = options.strict;
  settings.outputFolder = options.outputDir;
  settings.backupSuffix = options.backupSuffix;
  settings.dryRun = options.dryRun;
  settings.source.detect = options.fromAuto || options.encodingAuto;
  settings.source.fallback = options.fallback;
  settings.force = options.force;
  CommandLineObserver observer(options, plan.totalBytes);
  if (options.dryRun) observer.printTableHeader();
  BatchSummary summary;
  try {
    summary = runBatch(plan, settings, observer);
  } catch (...) {
    // The bar is cleared before the exception travels on, so that it is not left on the terminal
    // beside whatever is reported next.
    observer.clear();
    throw;
  }
  observer.clear();
  // The flush sends buffered rows out ahead of the summary and is where a failed write, such as to
  // a full disk, can show up.
  if (std::fflush(stdout) != 0) printMessage("standard output: cannot write the table");
  printMessage(summaryText(summary, options.dryRun));
  // Plain skips leave the status at 0, but one unsure file makes it 1, as does a failure or a
  // cancelled run.
  return summary.failed != 0 || summary.unsure != 0 || summary.cancelled ? 1 : 0;
}

int runRename(const Options& options) {
  const RenameSettings& settings = options.rename;
  const RenameSummary summary = renameNames(options.inputs, settings, [&](const RenameResult& r) {
    switch (r.outcome) {
      case RenameResult::Outcome::Renamed:
        writeOut((settings.dryRun ? "would rename " : "renamed ") +
                 escapeControlCharacters(r.path) + " -> " + escapeControlCharacters(r.newPath) +
                 "\n");
        break;
      case RenameResult::Outcome::Undone:
        // The names read in reverse here: the file had become newPath and is back at path.
        printMessage("undone: " + r.newPath + " is " + r.path + " again");
        break;
      case RenameResult::Outcome::Skipped:
      case RenameResult::Outcome::Failed:
        printMessage(r.reason);
        break;
    }
  });
  std::fflush(stdout);
  printMessage(std::to_string(summary.renamed) + (settings.dryRun ? " to rename, " : " renamed, ") +
               std::to_string(summary.unchanged) + " left as they were, " +
               std::to_string(summary.skipped) + " skipped, " + std::to_string(summary.failed) +
               " failed" + (summary.undone ? "; every rename of the run was undone" : ""));
  // Stricter than runManyOutputs: a single skipped name already gives 1.
  return summary.failed != 0 || summary.skipped != 0 ? 1 : 0;
}

}  // namespace hanverto::cli
