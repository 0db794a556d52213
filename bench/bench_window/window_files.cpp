// The files dialog on the jobs it exists for, offscreen: 2,000 small files dropped on the window
// (a folder of them), then converted, then converted back and cancelled part way. Prints:
//   - the time from the drop until every file is listed, detected and its losses counted
//     (target: within 3 s), with the longest the dialog went without handling events and how
//     often the list was painted meanwhile (repainting throughout: no stall near a second);
//   - the time from the end of the conversion's thread until its results are shown (target:
//     within 1 s);
//   - how many files started after Cancel was clicked (target: none).
//
// Run: QT_QPA_PLATFORM=offscreen build/hanverto-window-files [FILES]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "bench/bench_window/simplified_chinese_window.h"
#include "ui/files_dialog/batch_runner.h"
#include "ui/files_dialog/file_opening.h"
#include "ui/files_dialog/files_dialog.h"
#include "ui/window/main_window.h"
#include "ui/window/startup.h"

namespace {

// The longest time between two turns of the event loop while it is watched, and the paints of
// the list's viewport.
class Watch : public QObject {
 public:
  explicit Watch(QWidget* viewport) {
    viewport->installEventFilter(this);
    tick_.setInterval(5);
    connect(&tick_, &QTimer::timeout, this, [this] {
      longest = std::max(longest, sinceTick_.restart());
    });
  }
  void start() {
    longest = 0;
    paints = 0;
    sinceTick_.start();
    tick_.start();
  }
  void stop() { tick_.stop(); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  qint64 longest = 0;
  int paints = 0;

 private:
  QTimer tick_;
  QElapsedTimer sinceTick_;
};

bool waitForRunEnd(hanverto::FilesDialog* dialog) {
  return QTest::qWaitFor([dialog] { return !dialog->busy(); }, 600000);
}

int convertedRows(hanverto::FilesDialog* dialog) {
  int n = 0;
  for (const hanverto::FileRow& row : dialog->list()->rows()) n += row.converted;
  return n;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!hanverto::bench::useSimplifiedChineseLocale()) return 1;
  const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
  QApplication app(argc, argv);
  hanverto::prepareApplication(app);

  // Small GB files of a few lines each.
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("files"));
  QDir().mkpath(folder);
  const QByteArray line = QStringLiteral("中文信息处理是计算机应用的重要领域，简体字与繁体字。\n")
                              .toUtf8();  // written as GB below
  hanverto::files::ConversionRequest toGb;
  toGb.command = hanverto::Command::Transcode;
  toGb.from = hanverto::kCodePageUtf8;
  toGb.to = hanverto::kCodePageGbk;
  for (int i = 0; i < count; ++i) {
    QByteArray text;
    for (int k = 0; k < 10 + i % 30; ++k) text += line;
    QFile f(folder + QStringLiteral("/%1.txt").arg(i, 5, 10, QLatin1Char('0')));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::fromStdString(hanverto::files::convertWhole(toGb, text.toStdString())));
  }

  hanverto::TForm1 form;
  form.show();
  QTest::qWait(300);
  auto* opening = form.findChild<hanverto::FileOpening*>();

  // The drop.
  QElapsedTimer clock;
  clock.start();
  hanverto::FilesDialog* dialog = opening->openDialog({QFile::encodeName(folder)});
  Watch watch(dialog->files()->viewport());
  watch.start();
  if (!waitForRunEnd(dialog)) return 1;
  const qint64 listed = clock.elapsed();
  watch.stop();
  std::printf(
      "%d files dropped: listed, detected and their losses counted in %lld ms (target 3000); "
      "the dialog's longest time without handling events %lld ms; the list painted %d times\n",
      dialog->list()->rowCount(), static_cast<long long>(listed),
      static_cast<long long>(watch.longest), watch.paints);

  // The conversion: results shown after the end of the run's thread.
  watch.start();
  clock.restart();
  QTest::mouseClick(dialog->convertButton(), Qt::LeftButton);
  if (!waitForRunEnd(dialog)) return 1;
  const auto shown = std::chrono::steady_clock::now();
  watch.stop();
  const auto afterWorker = std::chrono::duration_cast<std::chrono::milliseconds>(
      shown - dialog->runner()->lastWorkerEnd());
  std::printf(
      "converted %d files in %lld ms; results shown %lld ms after the run's thread ended "
      "(target 1000); longest time without handling events %lld ms; the list painted %d times\n",
      convertedRows(dialog), static_cast<long long>(clock.elapsed()),
      static_cast<long long>(afterWorker.count()), static_cast<long long>(watch.longest),
      watch.paints);

  // Back to GB, cancelled once 128 files have started.
  dialog->conversions()->setCurrentIndex(
      dialog->conversions()->findText(QStringLiteral("UTF8 转 GB2312")));
  if (!waitForRunEnd(dialog)) return 1;
  std::atomic<int> started{0}, startedAfterCancel{0};
  dialog->runner()->setFileStartedOnWorker([&](const hanverto::files::PlannedFile&) {
    ++started;
    if (dialog->runner()->cancelRequested()) ++startedAfterCancel;
  });
  int startedAtClick = 0;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (started < 128) return;
    poll.stop();
    startedAtClick = started;
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  });
  QTest::mouseClick(dialog->convertButton(), Qt::LeftButton);
  poll.start();
  if (!waitForRunEnd(dialog)) return 1;
  std::printf(
      "Cancel clicked when %d files had started: %d started after the click (target 0), %d "
      "started in all\n",
      startedAtClick, startedAfterCancel.load(), started.load());
  dialog->close();
  return 0;
}
