#pragma once
// hanverto-convert COMMAND [OPTIONS] [FILE...]: what the user asked for.

#include <optional>
#include <string>
#include <vector>

#include "cli/engine_names.h"
#include "files/batch/batch_plan.h"
#include "files/batch/name_renaming.h"
#include "files/stream_converter.h"

namespace hanverto::cli {

struct Options {
  enum class Action { Convert, Help, Version, List, Detect, Rename };
  Action action = Action::Convert;
  ConversionRequest request;
  std::vector<std::string> inputs;    // in order; empty or "-" means standard input
  std::optional<std::string> output;  // -o OUT; none (or "-") means standard output
  bool strict = false;                // a character that cannot be converted is an error
  bool silent = false;                // -s: no counts of what could not be converted
  bool quiet = false;                 // -q: no progress line
  bool full = false;                  // detect --full: read whole files, not their first 64 KiB
  bool fromAuto = false;              // transcode -f auto: the source is detected per file
  bool encodingAuto = false;          // chs2cht/cht2chs --encoding auto: likewise the text's
  bool encodingDefault = false;       // chs2cht/cht2chs without --encoding: as auto, GB if unsure
  bool force = false;                 // --force: read the encoding named, whatever the text is
  std::optional<unsigned> fallback;   // --fallback CP: the encoding when detection is unsure
  // Each FILE its own output (batch_conversion.h): replaced, or written under a folder.
  bool inPlace = false;
  std::optional<std::string> outputDir;
  std::optional<std::string> backupSuffix;  // --backup[=SUFFIX]
  bool dryRun = false;
  WalkSettings walk;  // -r, --include, --exclude
  // rename: the names to change and how (the paths are `inputs`).
  RenameSettings rename;

  bool manyOutputs() const { return inPlace || outputDir || dryRun; }
};

// Parses the arguments after the program name. Throws UsageError with a one-line message.
Options parseCommandLine(const std::vector<std::string>& args);

// The text of --help.
const char* helpText();

// The text of --list: every encoding with its names, from the registry.
std::string encodingList();

}  // namespace hanverto::cli
