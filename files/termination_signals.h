#pragma once
// Signals that end the program must not leave a temporary file behind. A handler for every
// catchable signal whose default is to end the program removes the temporary files in use and
// then ends the program by the same signal, so the caller still sees how it ended. Signals that
// were ignored when the program started (nohup, background jobs) stay ignored.
//
// SIGXFSZ that the kernel raises because a write went past the file-size limit only makes that
// write fail with EFBIG, which is reported like any other write error; SIGXFSZ sent by anyone
// else ends the program.
//
// Any front end uses it the same way: call installTerminationHandlers() once at start, before
// any thread is started (main() of the command line does; a window's main() does the same).
// FileReplacement and the batch engine then record and forget their temporary files themselves.
// Steps that must not be cut in two (a temporary file made and recorded, a backup linked and the
// file renamed) are held together in whichever thread runs them: a signal that arrives meanwhile
// waits for them, also when its handler runs in another thread.

#include <signal.h>

namespace hanverto::files {

// Temporary files that can be in use at once: a run over many files keeps a few dozen written
// and waiting for one flush of the disk before they are renamed into place.
constexpr int kMaxTemporaryFiles = 64;

// Call once at start.
void installTerminationHandlers();

// While the handled signals are blocked (see below), records or forgets a temporary file to
// remove: `name` in the folder open as `folder`. The descriptor must stay open until forgotten.
// Up to kMaxTemporaryFiles at a time; throws std::length_error beyond that.
void rememberTemporaryFile(int folder, const char* name);
void forgetTemporaryFile(int folder, const char* name);

// Removes the temporary files recorded now, after the steps other threads hold together have
// ended; async-signal-safe. For a front end that ends the
// program its own way (the window, when it loses its display or handles the signals itself).
void removeTemporaryFiles();

// Holds the handled signals back for a few steps that must not be cut in two, such as creating a
// temporary file and remembering it, or linking a backup and renaming the new file into place: in
// this thread they are blocked, and a handler running in another thread waits for the steps.
class TerminationSignalsBlocked {
 public:
  TerminationSignalsBlocked();
  ~TerminationSignalsBlocked();
  TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
  TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace hanverto::files
