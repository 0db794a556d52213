#pragma once
// hanverto-convert detect [--full] [FILE...]: the encoding of each file, one line each.

#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "conversion/detection.h"

namespace hanverto::cli {

// Bytes detection reads from the start of a file, unless detect --full.
constexpr size_t kDetectionWindowBytes = 64 * 1024;
// -f auto on a text whose first window is ASCII reads on, up to this much, for the first other
// byte, and detects from there: a long ASCII start says nothing of the encoding.
constexpr size_t kAsciiLookaheadBytes = size_t{16} << 20;
// What detect --full reads at most: an endless input (a device, a pipe that never ends) must not
// fill the memory.
constexpr size_t kFullDetectionBytes = size_t{256} << 20;

// Prints a line per input on standard output and returns the exit status: 0 when every input's
// encoding was found, 1 otherwise. Inputs that cannot be read are reported on standard error.
int runDetect(const Options& options);

// What detect prints after "FILE: ".
std::string detectionText(const Detection& d);

// "GBK, Big5": the candidates of an unsure detection.
std::string candidateList(const Detection& d);

}  // namespace hanverto::cli
