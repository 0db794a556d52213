// Typing into one long line: the input pane holds a single line of 10 MB of GB text (5 million
// characters, no line break); prints the thread CPU time of a typed key at its end and at its
// start, and the CPU the window takes in three idle seconds with that pane focused (the caret
// blinking), first for a short line, the peer.
//
// Run: QT_QPA_PLATFORM=offscreen build/hanverto-window-long-line

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "bench/bench_window/simplified_chinese_window.h"
#include "ui/main_window.h"
#include "ui/startup.h"

namespace {

double cpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double keyMilliseconds(QPlainTextEdit* pane) {
  const double start = cpuMilliseconds();
  QTest::keyClick(pane, Qt::Key_A);
  QApplication::processEvents();
  return cpuMilliseconds() - start;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!hanverto::bench::useSimplifiedChineseLocale()) return 1;
  QApplication app(argc, argv);
  hanverto::prepareApplication(app);
  hanverto::TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  // A short line first, as the peer; then one of 5 million characters.
  for (const qsizetype length : {qsizetype(16), qsizetype(5'000'000)}) {
    QString line;
    while (line.size() < length) line += QStringLiteral("中文信息处理abc ");
    form.Memo1->setPlainText(line);
    form.Memo1->setFocus();
    form.Memo1->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    const double atEnd = keyMilliseconds(form.Memo1);
    form.Memo1->moveCursor(QTextCursor::Start);
    QApplication::processEvents();
    const double atStart = keyMilliseconds(form.Memo1);
    const double before = cpuMilliseconds();
    // The event loop itself, which sleeps between events (processEvents with a time limit would
    // poll without sleeping and count its own polling).
    QEventLoop idle;
    QTimer::singleShot(3000, &idle, &QEventLoop::quit);
    idle.exec();
    std::printf(
        "one line of %lld characters: a key at its end %.1f ms, at its start %.1f ms; CPU in 3 "
        "idle seconds with the pane focused %.1f ms\n",
        static_cast<long long>(line.size()), atEnd, atStart, cpuMilliseconds() - before);
  }
  return 0;
}
