// hanverto-convert: the conversions of Hanverto for files, pipes and scripts.

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "cli/command_line.h"
#include "cli/conversion_run.h"
#include "cli/detect_command.h"
#include "cli/engine_names.h"
#include "cli/known_names.h"
#include "cli/messages.h"
#include "cli/standard_descriptors.h"
#include "files/failures.h"
#include "files/termination_signals.h"

#ifndef HANVERTO_VERSION
// Used when the build defines no version; any definition must be a string, as --version prints it
// through %s.
#define HANVERTO_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  using namespace hanverto::cli;
  // Must precede whatever opens a file: open returns the lowest free number, so with descriptor 1
  // closed, a file could become standard output and receive printed text.
  if (!occupyClosedStandardDescriptors()) return 1;  // with no standard error to say why
  installTerminationHandlers();
  try {
    // The shells' completion scripts ask for the names they offer: --list-commands,
    // --list-options, --list-encodings (not in --help: they are for scripts).
    if (argc == 2) {
      // Any other lone argument, such as --help, yields nullopt and goes on to the parser.
      if (const auto list = completionList(argv[1])) {
        std::fputs(list->c_str(), stdout);
        // Standard output may be buffered, so a full disk can show up only at this flush; it then
        // gives status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
      }
    }
    const Options options = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
      case Options::Action::Help:
        std::fputs(helpText(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
      case Options::Action::Version:
        std::printf("hanverto-convert (Hanverto) %s\n", HANVERTO_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
      case Options::Action::List:
        std::fputs(encodingList().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
      case Options::Action::Detect:
        return runDetect(options);
      case Options::Action::Convert:
        return options.manyOutputs() ? runManyOutputs(options) : runConversion(options);
      case Options::Action::Rename:
        return runRename(options);
    }
  } catch (const UsageError& e) {
    printMessage(e.message);
    // Status 2 tells a wrong command line from a run that failed, which gives 1.
    return 2;
  } catch (const std::bad_alloc&) {
    printMessage("out of memory");
    return 1;
  } catch (const RunFailure& e) {
    printMessage(e.message);
    return 1;
  }
  // Reached only if action holds none of the values above, since each case returns.
  return 1;
}
