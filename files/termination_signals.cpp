#include "files/termination_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace hanverto::files {
namespace {

// Every signal whose default action ends the process and that can be caught.
constexpr int kTerminating[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                                SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// The temporary files in use, in fixed storage: the handler may only make async-signal-safe calls.
struct TemporaryFile {
  volatile sig_atomic_t used;
  int folder;
  char name[NAME_MAX + 1];
};
TemporaryFile gTemporaryFiles[kMaxTemporaryFiles];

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
    if (t.used) continue;
    t.folder = folder;
    std::memcpy(t.name, name, length + 1);
    t.used = 1;
    return;
  }
  throw std::length_error("too many temporary files at once");
}

void forgetTemporaryFile(int folder, const char* name) {
  for (TemporaryFile& t : gTemporaryFiles) {
    if (t.used && t.folder == folder && std::strcmp(t.name, name) == 0) t.used = 0;
  }
}

TerminationSignalsBlocked::TerminationSignalsBlocked() {
  const sigset_t set = terminatingSet();
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

TerminationSignalsBlocked::~TerminationSignalsBlocked() {
  sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace hanverto::files
