#pragma once
// Runs the engine that converts many files (cli/batch) on a thread of its own, so the window keeps
// answering, and hands what it reports to the GUI thread: the callbacks run there, in the order
// the engine reported. One run at a time: starting another cancels the current one and starts
// the new one when it has ended (the engine allows one run per process).

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "files/batch/batch_conversion.h"

namespace hanverto {

class BatchRunner : public QObject {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(const files::PlannedFile&)> fileStarted;
    std::function<void(uint64_t doneBytes, uint64_t totalBytes)> progress;
    std::function<void(const files::FileResult&)> fileFinished;
    // `failure` is set when the run could not start (the output folder could not be made).
    std::function<void(const files::BatchSummary&, const std::optional<std::string>& failure)>
        finished;
  };

  explicit BatchRunner(QObject* parent = nullptr);
  ~BatchRunner() override;  // cancels the run and waits for it

  // Whether a run is going on or waiting to start.
  bool busy() const { return worker_.joinable() || next_ != nullptr; }
  void start(files::BatchPlan plan, files::BatchSettings settings, Callbacks callbacks);
  // The file being converted is left as it was and the run ends; a waiting run is dropped (its
  // `finished` is called at once, with a cancelled summary).
  void cancel();

  // Called on the run's thread as each file starts, before any of it is read: lets a test hold
  // the run at a chosen file. Set it while no run is going on.
  void setFileStartedOnWorker(std::function<void(const files::PlannedFile&)> hook) {
    workerHook_ = std::move(hook);
  }

 private:
  struct Run;
  void launch(std::unique_ptr<Run> run);
  void ended();
  void dropWaiting();

  std::unique_ptr<Run> current_;
  std::unique_ptr<Run> next_;
  std::thread worker_;
  std::atomic<bool> cancelled_{false};
  std::function<void(const files::PlannedFile&)> workerHook_;
};

}  // namespace hanverto
