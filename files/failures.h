#pragma once
// The two ways a run ends early. Each carries the one line the user sees (without the program's
// name in front); main() prints it and exits with the code the kind implies.

#include <string>

namespace hanverto::files {

// The command line is wrong: exit status 2.
struct UsageError {
  std::string message;
};

// The conversion could not be done (a file, the disk, the input): exit status 1.
struct RunFailure {
  std::string message;
};

// "NAME: <the system's reason for errno>".
std::string systemFailureText(const std::string& name, int error);

}  // namespace hanverto::files
