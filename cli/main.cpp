// hanverto-convert: the conversions of Hanverto for files, pipes and scripts.

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/conversion_run.h"
#include "cli/failures.h"

#ifndef HANVERTO_VERSION
#define HANVERTO_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  using namespace hanverto::cli;
  try {
    const Options options = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
      case Options::Action::Help:
        std::fputs(helpText(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
      case Options::Action::Version:
        std::printf("hanverto-convert (Hanverto) %s\n", HANVERTO_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
      case Options::Action::Convert:
        return runConversion(options);
    }
  } catch (const UsageError& e) {
    std::fprintf(stderr, "hanverto-convert: %s\n", e.message.c_str());
    return 2;
  } catch (const std::bad_alloc&) {
    std::fputs("hanverto-convert: out of memory\n", stderr);
    return 1;
  } catch (const RunFailure& e) {
    std::fprintf(stderr, "hanverto-convert: %s\n", e.message.c_str());
    return 1;
  }
  return 1;
}
