#pragma once
// One run of the program: converts the inputs in order into the output, reports what could not
// be converted, and stops at the first failure.

#include "cli/command_line.h"

namespace hanverto::cli {

// Converts as the options say and returns the exit status; messages go to standard error.
// Throws RunFailure.
int runConversion(const Options& options);

}  // namespace hanverto::cli
