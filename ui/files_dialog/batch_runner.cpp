#include "ui/files_dialog/batch_runner.h"

#include <QMetaObject>
#include <QPointer>

#include "files/failures.h"

namespace hanverto {

struct BatchRunner::Run {
  files::BatchPlan plan;
  files::BatchSettings settings;
  Callbacks callbacks;
  files::BatchSummary summary;
  std::optional<std::string> failure;
};

namespace {

// On the run's thread: posts each report to the runner on the GUI thread. Progress is passed on
// only when it moved by a thousandth of the whole, so a run over many small pieces does not flood
// the event queue.
class PostingObserver : public files::BatchObserver {
 public:
  PostingObserver(QObject* runner, const BatchRunner::Callbacks& callbacks, uint64_t total,
                  const std::atomic<bool>& cancelled,
                  const std::function<void(const files::PlannedFile&)>& hook)
      : runner_(runner), callbacks_(callbacks), total_(total), cancelled_(cancelled), hook_(hook) {}

  void fileStarted(const files::PlannedFile& file) override {
    if (callbacks_.fileStarted) {
      post([cb = callbacks_.fileStarted, file] { cb(file); });
    }
    if (hook_) hook_(file);
  }

  void progress(uint64_t done) override {
    if (!callbacks_.progress ||
        (done != total_ && done - posted_ < total_ / 1000 + 1 && posted_ != 0)) {
      return;
    }
    posted_ = done;
    post([cb = callbacks_.progress, done, total = total_] { cb(done, total); });
  }

  bool cancelled() override { return cancelled_.load(); }

  void fileFinished(const files::FileResult& result) override {
    if (callbacks_.fileFinished) post([cb = callbacks_.fileFinished, result] { cb(result); });
  }

 private:
  template <typename F>
  void post(F f) {
    QMetaObject::invokeMethod(runner_, std::move(f), Qt::QueuedConnection);
  }

  QObject* runner_;
  const BatchRunner::Callbacks& callbacks_;
  uint64_t total_;
  uint64_t posted_ = 0;
  const std::atomic<bool>& cancelled_;
  const std::function<void(const files::PlannedFile&)>& hook_;
};

}  // namespace

BatchRunner::BatchRunner(QObject* parent) : QObject(parent) {}

BatchRunner::~BatchRunner() {
  next_.reset();
  cancelled_ = true;
  if (worker_.joinable()) worker_.join();
}

void BatchRunner::start(files::BatchPlan plan, files::BatchSettings settings, Callbacks callbacks) {
  auto run = std::make_unique<Run>();
  run->plan = std::move(plan);
  run->settings = std::move(settings);
  run->callbacks = std::move(callbacks);
  if (worker_.joinable()) {
    dropWaiting();
    next_ = std::move(run);
    cancelled_ = true;
    return;
  }
  launch(std::move(run));
}

void BatchRunner::cancel() {
  dropWaiting();
  if (worker_.joinable()) cancelled_ = true;
}

void BatchRunner::launch(std::unique_ptr<Run> run) {
  cancelled_ = false;
  current_ = std::move(run);
  worker_ = std::thread([this, run = current_.get()] {
    PostingObserver observer(this, run->callbacks, run->plan.totalBytes, cancelled_, workerHook_);
    try {
      run->summary = files::runBatch(run->plan, run->settings, observer);
    } catch (const files::RunFailure& failure) {
      run->failure = failure.message;
    } catch (const std::exception& e) {
      run->failure = e.what();
    }
    QMetaObject::invokeMethod(
        this, [this] { ended(); }, Qt::QueuedConnection);
  });
}

void BatchRunner::dropWaiting() {
  // Its front end hears that it ended, cancelled before any file, as a run that started would.
  std::unique_ptr<Run> dropped = std::move(next_);
  if (dropped && dropped->callbacks.finished) {
    files::BatchSummary summary;
    summary.cancelled = true;
    dropped->callbacks.finished(summary, std::nullopt);
  }
}

void BatchRunner::ended() {
  worker_.join();
  std::unique_ptr<Run> run = std::move(current_);
  if (next_) launch(std::move(next_));
  if (run->callbacks.finished) run->callbacks.finished(run->summary, run->failure);
}

}  // namespace hanverto
