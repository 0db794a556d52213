#pragma once
// One run of the program: converts the inputs in order into the output, reports what could not
// be converted, and stops at the first failure.

#include "cli/command_line.h"

namespace hanverto::cli {

// Bytes read from an input at a time: large enough that system calls cost little, small enough
// that a piece and its output stay in the processor's cache.
constexpr size_t kReadChunkBytes = 64 * 1024;

// Converts as the options say and returns the exit status; messages go to standard error.
// Throws RunFailure.
int runConversion(const Options& options);

}  // namespace hanverto::cli
