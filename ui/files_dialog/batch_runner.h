#pragma once
// Runs a job over many files on a thread of its own, so the window keeps answering: lists the
// files (cli/batch_plan.h), detects each one's encoding for the list, converts them with the
// file engine (files/batch) or checks what converting would lose, and after a
// conversion looks again at the files listed. What the thread finds is gathered and handed
// to the GUI thread in batches: the callbacks run there, each with all that came since the last
// one, so thousands of files cost the GUI thread a few dozen updates, not one per file.
//
// One run at a time: starting another cancels the current one and starts the new one when it
// has ended (the engine allows one run per process). Cancel is a flag the thread reads between
// files and between the pieces of a file, never behind the updates waiting for the GUI thread.

#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/batch/batch_conversion.h"
#include "ui/files_dialog/file_detection.h"

namespace hanverto {

class BatchRunner : public QObject {
  Q_OBJECT
 public:
  struct Job {
    std::vector<std::string> arguments;  // the files and folders to list
    files::WalkSettings walk;
    files::BatchSettings settings;
  };
  // A file of the plan (its index) as the detector finds it, with its size.
  struct FileLook {
    size_t index = 0;
    DetectedFile found;
    uint64_t size = 0;
  };
  struct FileOutcome {
    size_t index = 0;
    files::FileResult result;
  };
  struct Callbacks {
    std::function<void(const files::BatchPlan&)> planned;
    // Each file's detection for the list, and after a conversion the files as they are now.
    std::function<void(const std::vector<FileLook>&)> looked;
    std::function<void(uint64_t doneBytes, uint64_t totalBytes)> progress;
    std::function<void(const std::vector<FileOutcome>&)> filesFinished;
    // `failure` is set when the run could not start (the output folder could not be made).
    std::function<void(const files::BatchSummary&, const std::optional<std::string>& failure)>
        finished;
  };

  explicit BatchRunner(QObject* parent = nullptr);
  ~BatchRunner() override;  // cancels the run and waits for it

  // Whether a run is going on or waiting to start.
  bool busy() const { return worker_.joinable() || next_ != nullptr; }
  void start(Job job, Callbacks callbacks);
  // The file being converted is left as it was and the run ends; a waiting run is dropped (its
  // `finished` is called at once, with a cancelled summary).
  void cancel();
  // Whether the current run has been asked to stop (read from any thread).
  bool cancelRequested() const { return cancelled_.load(); }

  // Called on the run's thread as each file starts, before any of it is read: lets a test hold
  // the run at a chosen file. Set it while no run is going on.
  void setFileStartedOnWorker(std::function<void(const files::PlannedFile&)> hook) {
    workerHook_ = std::move(hook);
  }

  // When the last run's thread finished its work (steady clock), for the benchmark that
  // measures how soon the results are shown after it.
  std::chrono::steady_clock::time_point lastWorkerEnd() const {
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(workerEnd_.load()));
  }

  // For the end of the program (a terminating signal, the display lost): asks every run of the
  // process to stop and waits for them, up to `milliseconds`, so that each removes the files it
  // was writing. Safe from any thread. True when no run is left going.
  static bool stopAllRuns(int milliseconds);

 private:
  struct Run;
  void launch(std::unique_ptr<Run> run);
  void deliver(Run* run);
  void ended();
  void dropWaiting();

  std::unique_ptr<Run> current_;
  std::unique_ptr<Run> next_;
  std::thread worker_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> working_{false};
  std::atomic<std::chrono::steady_clock::rep> workerEnd_{0};
  std::function<void(const files::PlannedFile&)> workerHook_;
};

}  // namespace hanverto
