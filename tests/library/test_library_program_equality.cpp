// Every conversion of the table gives, through the C interface, the bytes hanverto-convert writes
// for the same input and options; a strict conversion fails where the program's --strict fails.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "library_cases.h"

extern char** environ;

namespace library_test {
namespace {

struct ProgramRun {
  int exitStatus;
  std::string output;
};

// hanverto-convert ARGS < input > output, in a folder of the test's own.
ProgramRun runProgram(const std::vector<std::string>& args, const std::string& input) {
  char folder[] = "/tmp/hanverto-library-XXXXXX";
  if (mkdtemp(folder) == nullptr) return {-1, ""};
  const std::string inPath = std::string(folder) + "/in", outPath = std::string(folder) + "/out";
  std::ofstream(inPath, std::ios::binary) << input;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv{const_cast<char*>(HANVERTO_CONVERT)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, HANVERTO_CONVERT, &actions, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  std::stringstream output;
  output << std::ifstream(outPath, std::ios::binary).rdbuf();
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
  rmdir(folder);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output.str()};
}

TEST(LibraryProgramEquality, EachConversionWritesTheProgramsBytes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::string out(c.bound(c.input.size()), '\0');
    hanverto_result r{};
    const int status = c.whole(c.input.data(), c.input.size(), out.data(), out.size(), &r);
    const ProgramRun program = runProgram(c.cli, c.input);
    if (status == HANVERTO_OK) {
      EXPECT_EQ(program.exitStatus, 0);
      EXPECT_EQ(out.substr(0, r.written), program.output);
      EXPECT_EQ(r.read, c.input.size());
    } else {
      // Strict: the program refuses the text too.
      EXPECT_TRUE(status == HANVERTO_ERROR_UNMAPPABLE || status == HANVERTO_ERROR_INVALID_INPUT)
          << hanverto_status_message(status);
      EXPECT_NE(program.exitStatus, 0);
      EXPECT_EQ(r.written, 0u);
      EXPECT_LT(r.first_loss, c.input.size());
      EXPECT_EQ(r.read, r.first_loss);
    }
  }
}

}  // namespace
}  // namespace library_test
