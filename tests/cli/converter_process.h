#pragma once
// Running hanverto-convert as a separate process from the program tests, whose CMake rule gives
// its path in HANVERTO_CONVERT.

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace hanverto::cli {

// The program, opened when the test starts: a child that has become another user runs it
// through this descriptor, so the checkout may lie in a folder only the tester can enter.
inline const int kConverterFd = open(HANVERTO_CONVERT, O_PATH | O_CLOEXEC);

// In a forked child whose descriptors are set up: becomes hanverto-convert with these arguments,
// or exits with 127 when it cannot.
[[noreturn]] inline void execConverter(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(HANVERTO_CONVERT)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (kConverterFd >= 0) execveat(kConverterFd, "", argv.data(), environ, AT_EMPTY_PATH);
  execv(HANVERTO_CONVERT, argv.data());
  _exit(127);
}

// Waits for a child: its exit status, or -1 when a signal ended it (*rawStatus gets waitpid's).
inline int waitExitStatus(pid_t pid, int* rawStatus = nullptr) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (rawStatus != nullptr) *rawStatus = status;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace hanverto::cli
