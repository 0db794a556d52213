#pragma once
// The command line's face of the engines in files/batch/: --in-place, --output-dir and --dry-run
// over many files, and `rename`. They print the messages, the dry run's table, the progress bar
// and the summary line, and give the exit status.

#include "cli/command_line.h"

namespace hanverto::cli {

// Converts each input into its own output as the options say. Throws RunFailure when the run
// cannot start (the output folder).
int runManyOutputs(const Options& options);

int runRename(const Options& options);

}  // namespace hanverto::cli
