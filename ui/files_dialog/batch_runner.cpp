#include "ui/files_dialog/batch_runner.h"

#include <sys/stat.h>

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "files/failures.h"

namespace hanverto {

// What the run's thread found and the GUI thread has not taken yet.
struct Outbox {
  std::mutex mutex;
  std::optional<files::BatchPlan> plan;
  std::vector<BatchRunner::FileLook> looks;
  std::vector<BatchRunner::FileOutcome> outcomes;
  std::optional<uint64_t> done;
  bool posted = false;  // a delivery is on its way to the GUI thread
};

struct BatchRunner::Run {
  Job job;
  Callbacks callbacks;
  files::BatchPlan plan;
  Outbox outbox;
  files::BatchSummary summary;
  std::optional<std::string> failure;
};

namespace {

// The runners alive in the process, for stopAllRuns.
std::mutex gRunnersMutex;
std::vector<BatchRunner*> gRunners;
std::atomic<bool> gStopping{false};  // the program is ending: no run starts any more

// On the run's thread: gathers the engine's reports into the outbox, and asks the GUI thread to
// take them when no such request is on its way already.
class GatheringObserver : public files::BatchObserver {
 public:
  GatheringObserver(const files::BatchPlan& plan, Outbox& outbox,
                    const std::function<void()>& post, const std::atomic<bool>& cancelled,
                    const std::function<void(const files::PlannedFile&)>& hook)
      : plan_(plan), outbox_(outbox), post_(post), cancelled_(cancelled), hook_(hook) {}

  void fileStarted(const files::PlannedFile& file) override {
    started_[file.path].push_back(size_t(&file - plan_.files.data()));
    if (hook_) hook_(file);
  }

  void progress(uint64_t done) override {
    std::lock_guard lock(outbox_.mutex);
    outbox_.done = done;
    postLocked();
  }

  bool cancelled() override { return cancelled_.load(); }

  void fileFinished(const files::FileResult& result) override {
    // A file converted waits for others before it is put in place, so its result comes after
    // later files started: the oldest file of that name still open. Any other result is of the
    // file just started.
    std::deque<size_t>& open = started_[result.path];
    size_t index = 0;
    if (!open.empty()) {
      const bool waited = result.outcome == files::FileResult::Outcome::Converted;
      index = waited ? open.front() : open.back();
      waited ? open.pop_front() : open.pop_back();
    }
    std::lock_guard lock(outbox_.mutex);
    outbox_.outcomes.push_back({index, result});
    postLocked();
  }

 private:
  void postLocked() {
    if (outbox_.posted) return;
    outbox_.posted = true;
    post_();
  }

  const files::BatchPlan& plan_;
  Outbox& outbox_;
  const std::function<void()>& post_;
  const std::atomic<bool>& cancelled_;
  const std::function<void(const files::PlannedFile&)>& hook_;
  std::unordered_map<std::string, std::deque<size_t>> started_;
};

}  // namespace

BatchRunner::BatchRunner(QObject* parent) : QObject(parent) {
  std::lock_guard lock(gRunnersMutex);
  gRunners.push_back(this);
}

BatchRunner::~BatchRunner() {
  {
    std::lock_guard lock(gRunnersMutex);
    gRunners.erase(std::remove(gRunners.begin(), gRunners.end(), this), gRunners.end());
  }
  next_.reset();
  cancelled_ = true;
  if (worker_.joinable()) worker_.join();
}

bool BatchRunner::stopAllRuns(int milliseconds) {
  gStopping = true;
  std::lock_guard lock(gRunnersMutex);
  for (BatchRunner* runner : gRunners) runner->cancelled_ = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    bool going = false;
    for (BatchRunner* runner : gRunners) going = going || runner->working_.load();
    if (!going) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void BatchRunner::start(Job job, Callbacks callbacks) {
  auto run = std::make_unique<Run>();
  run->job = std::move(job);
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
  cancelled_ = gStopping.load();
  working_ = true;
  current_ = std::move(run);
  worker_ = std::thread([this, run = current_.get()] {
    const std::function<void()> post = [this, run] {
      QMetaObject::invokeMethod(
          this, [this, run] { deliver(run); }, Qt::QueuedConnection);
    };
    auto hand = [&](auto&& put) {
      std::lock_guard lock(run->outbox.mutex);
      put();
      if (!run->outbox.posted) {
        run->outbox.posted = true;
        post();
      }
    };
    try {
      run->plan = files::planBatch(run->job.arguments, run->job.walk);
      hand([&] { run->outbox.plan = run->plan; });
      const std::vector<files::PlannedFile>& files = run->plan.files;
      for (size_t i = 0; i < files.size() && !cancelled_; ++i) {
        if (files[i].status != files::PlannedFile::Status::Convert) continue;
        FileLook look{i, detectFile(files[i].path, files[i].below.empty()), files[i].size};
        hand([&] { run->outbox.looks.push_back(std::move(look)); });
      }
      GatheringObserver observer(run->plan, run->outbox, post, cancelled_, workerHook_);
      run->summary = files::runBatch(run->plan, run->job.settings, observer);
      if (!run->job.settings.dryRun) {
        // The files listed, as they are now: converted in place, or reached through a link to
        // one that was.
        for (size_t i = 0; i < files.size(); ++i) {
          if (files[i].status != files::PlannedFile::Status::Convert) continue;
          FileLook look{i, detectFile(files[i].path, files[i].below.empty()), files[i].size};
          struct stat st;
          if (stat(files[i].path.c_str(), &st) == 0) look.size = uint64_t(st.st_size);
          hand([&] { run->outbox.looks.push_back(std::move(look)); });
        }
      }
    } catch (const files::RunFailure& failure) {
      run->failure = failure.message;
    } catch (const std::bad_alloc&) {
      run->failure = "out of memory";
    } catch (const std::exception& e) {
      run->failure = e.what();
    }
    workerEnd_ = std::chrono::steady_clock::now().time_since_epoch().count();
    working_ = false;
    QMetaObject::invokeMethod(
        this, [this] { ended(); }, Qt::QueuedConnection);
  });
}

void BatchRunner::deliver(Run* run) {
  std::optional<files::BatchPlan> plan;
  std::vector<FileLook> looks;
  std::vector<FileOutcome> outcomes;
  std::optional<uint64_t> done;
  {
    std::lock_guard lock(run->outbox.mutex);
    plan = std::move(run->outbox.plan);
    run->outbox.plan.reset();
    looks.swap(run->outbox.looks);
    outcomes.swap(run->outbox.outcomes);
    done = run->outbox.done;
    run->outbox.done.reset();
    run->outbox.posted = false;
  }
  const Callbacks& cb = run->callbacks;
  if (plan && cb.planned) cb.planned(*plan);
  if (!looks.empty() && cb.looked) cb.looked(looks);
  if (!outcomes.empty() && cb.filesFinished) cb.filesFinished(outcomes);
  if (done && cb.progress) cb.progress(*done, run->plan.totalBytes);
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
  deliver(run.get());  // what came after the last delivery
  if (next_) launch(std::move(next_));
  if (run->callbacks.finished) run->callbacks.finished(run->summary, run->failure);
}

}  // namespace hanverto
