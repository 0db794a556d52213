#pragma once
// The window leaves no temporary file behind when it is ended in the middle of converting files:
// by a signal that ends programs (SIGTERM, SIGHUP, SIGINT, ...), or by losing its display (the
// toolkit then calls exit()). Either way the runs over files are asked to stop and waited for,
// a short while, so that each removes what it was writing; the temporary files still recorded
// (files/termination_signals.h) are then removed.
//
// The signals are taken by a thread of their own (sigwait), not by a handler that interrupts
// whatever thread it lands on: that thread may wait for the runs, which a signal handler may
// not. A signal ignored when the program started (nohup) stays ignored. After the cleanup the
// program ends by the same signal, so its parent still sees how it ended.

namespace hanverto {

// Call first, before any other thread is started: the signals are blocked in every thread
// made afterwards and taken by the thread started here.
void takeTerminationSignals();

// Call once the application object exists: at exit() the runs are stopped and their files
// removed before the toolkit's own cleanup.
void cleanUpRunsAtExit();

}  // namespace hanverto
