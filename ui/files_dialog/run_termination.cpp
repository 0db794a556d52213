#include "ui/files_dialog/run_termination.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "files/termination_signals.h"
#include "ui/files_dialog/batch_runner.h"

namespace hanverto {
namespace {

// Signals whose default ends the program and that someone else sends (not those the kernel
// raises for a fault of this program, nor SIGPIPE and SIGXFSZ, which a failed write raises).
constexpr int kTaken[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                          SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

// How long the end of the program waits for the runs to stop.
constexpr int kStopMilliseconds = 3000;

void stopRunsAndRemoveTheirFiles() {
  BatchRunner::stopAllRuns(kStopMilliseconds);
  files::removeTemporaryFiles();
}

[[noreturn]] void endBy(int signal) {
  stopRunsAndRemoveTheirFiles();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
  raise(signal);  // delivered here: the program ends by it
  _exit(128 + signal);
}

}  // namespace

void takeTerminationSignals() {
  sigset_t taken;
  sigemptyset(&taken);
  for (int s : kTaken) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&taken, s);
  }
  pthread_sigmask(SIG_BLOCK, &taken, nullptr);
  std::thread([taken] {
    int signal = 0;
    while (sigwait(&taken, &signal) != 0) {
    }
    endBy(signal);
  }).detach();
}

void cleanUpRunsAtExit() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(stopRunsAndRemoveTheirFiles);
}

}  // namespace hanverto
