#include "files/termination_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace hanverto::files {
namespace {

// Every signal whose default action ends the process and that can be caught.
constexpr int kTerminating[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                                SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// The temporary files in use, in fixed storage: the handler may only make async-signal-safe calls.
struct TemporaryFile {
  std::atomic<int> used;
  int folder;
  char name[NAME_MAX + 1];
};
TemporaryFile gTemporaryFiles[kMaxTemporaryFiles];

// Steps held together by TerminationSignalsBlocked, in any thread. The thread that runs one has
// the signals blocked, so a handler that runs meanwhile runs in another thread (a window's, say,
// while a worker converts) and waits for the steps to end.
std::atomic<int> gStepsHeld{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

sigset_t terminatingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kTerminating) sigaddset(&set, s);
  return set;
}

extern "C" void onTerminatingSignal(int signal, siginfo_t* info, void*) {
  if (signal == SIGXFSZ && info != nullptr && info->si_code == SI_USER &&
      info->si_pid == getpid()) {
    return;  // the kernel's notice of the file-size limit: the write fails with EFBIG
  }
  const int savedErrno = errno;
  removeTemporaryFiles();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  raise(signal);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);  // the signal is delivered here and ends the program
  errno = savedErrno;
}

}  // namespace

void removeTemporaryFiles() {
  // Steps another thread holds together (the re-check, the backup link and the rename) end
  // first, so that no file is left half replaced.
  while (gStepsHeld.load() > 0) {
    const struct timespec pause { 0, 1000000 };
    nanosleep(&pause, nullptr);
  }
  for (TemporaryFile& t : gTemporaryFiles) {
    if (t.used) unlinkat(t.folder, t.name, 0);
  }
}

void installTerminationHandlers() {
  for (int s : kTerminating) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_sigaction = onTerminatingSignal;
    handler.sa_flags = SA_SIGINFO | SA_RESTART;
    handler.sa_mask = terminatingSet();
    sigaction(s, &handler, nullptr);
  }
}

void rememberTemporaryFile(int folder, const char* name) {
  const size_t length = std::strlen(name);
  if (length > NAME_MAX) throw std::length_error("temporary file name too long");
  for (TemporaryFile& t : gTemporaryFiles) {
    if (t.used.load()) continue;
    t.folder = folder;
    std::memcpy(t.name, name, length + 1);
    t.used.store(1);
    return;
  }
  throw std::length_error("too many temporary files at once");
}

void forgetTemporaryFile(int folder, const char* name) {
  for (TemporaryFile& t : gTemporaryFiles) {
    if (t.used.load() && t.folder == folder && std::strcmp(t.name, name) == 0) t.used.store(0);
  }
}

TerminationSignalsBlocked::TerminationSignalsBlocked() {
  const sigset_t set = terminatingSet();
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
  gStepsHeld.fetch_add(1);
}

TerminationSignalsBlocked::~TerminationSignalsBlocked() {
  gStepsHeld.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace hanverto::files
