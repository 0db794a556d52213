// Keys in one long line: the input pane holds a single line of 10 MB of GB text (5 million
// characters, no line break); prints the process CPU time of a typed key at its end and at its
// start, of Backspace, Right and Down there (medians of three keys, each with the events it
// brings about), of the first Right after a typed key (the caret's first move after an edit),
// right away and after half a second, and the CPU the window takes in three idle seconds with that pane focused
// (the caret blinking); first for a short line, the peer, then the long one and the ratios of
// the two.
//
// Run: QT_QPA_PLATFORM=offscreen build/hanverto-window-long-line

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "bench/bench_window/simplified_chinese_window.h"
#include "ui/window/main_window.h"
#include "ui/window/startup.h"

namespace {

double cpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double keyMilliseconds(QPlainTextEdit* pane, Qt::Key key) {
  const double start = cpuMilliseconds();
  QTest::keyClick(pane, key);
  QApplication::processEvents();
  return cpuMilliseconds() - start;
}

double medianOfThree(QPlainTextEdit* pane, Qt::Key key) {
  std::array<double, 3> times{};
  for (double& time : times) time = keyMilliseconds(pane, key);
  std::sort(times.begin(), times.end());
  return times[1];
}

struct Figures {
  long long characters = 0;
  double keyAtEnd = 0, keyAtStart = 0, backspace = 0, right = 0, down = 0, idle = 0;
  double firstRight = 0;  // the first move of the caret after a typed key
  double rightAfterPause = 0;  // the same after half a second's pause
};

Figures measure(QPlainTextEdit* pane, qsizetype length) {
  Figures figures;
  QString line;
  while (line.size() < length) line += QStringLiteral("中文信息处理abc ");
  figures.characters = line.size();
  pane->setPlainText(line);
  pane->setFocus();
  pane->moveCursor(QTextCursor::End);
  QApplication::processEvents();
  figures.keyAtEnd = medianOfThree(pane, Qt::Key_A);
  pane->moveCursor(QTextCursor::Start);
  QApplication::processEvents();
  figures.keyAtStart = medianOfThree(pane, Qt::Key_A);
  figures.backspace = medianOfThree(pane, Qt::Key_Backspace);
  figures.right = medianOfThree(pane, Qt::Key_Right);
  figures.down = medianOfThree(pane, Qt::Key_Down);
  keyMilliseconds(pane, Qt::Key_A);
  figures.firstRight = keyMilliseconds(pane, Qt::Key_Right);
  keyMilliseconds(pane, Qt::Key_A);
  QTest::qWait(500);
  figures.rightAfterPause = keyMilliseconds(pane, Qt::Key_Right);
  const double before = cpuMilliseconds();
  // The event loop itself, which sleeps between events (processEvents with a time limit would
  // poll without sleeping and count its own polling).
  QEventLoop idle;
  QTimer::singleShot(3000, &idle, &QEventLoop::quit);
  idle.exec();
  figures.idle = cpuMilliseconds() - before;
  return figures;
}

void print(const char* name, const Figures& f) {
  std::printf(
      "%s (%lld characters), ms: key at its end %.1f, at its start %.1f, Backspace %.1f, "
      "Right %.1f, Down %.1f, the first Right after a typed key %.1f (after a pause of 0.5 s "
      "%.1f); CPU in 3 idle seconds with the pane focused %.1f\n",
      name, f.characters, f.keyAtEnd, f.keyAtStart, f.backspace, f.right, f.down, f.firstRight,
      f.rightAfterPause, f.idle);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!hanverto::bench::useSimplifiedChineseLocale()) return 1;
  QApplication app(argc, argv);
  hanverto::prepareApplication(app);
  hanverto::TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  const Figures shortLine = measure(form.Memo1, 16);
  print("short line", shortLine);
  const Figures longLine = measure(form.Memo1, 5'000'000);
  print("long line", longLine);
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  std::printf(
      "long line / short line: key at its end %.0f, at its start %.0f, Backspace %.0f, Right "
      "%.0f, Down %.0f; idle CPU %.1f\n",
      ratio(longLine.keyAtEnd, shortLine.keyAtEnd),
      ratio(longLine.keyAtStart, shortLine.keyAtStart),
      ratio(longLine.backspace, shortLine.backspace), ratio(longLine.right, shortLine.right),
      ratio(longLine.down, shortLine.down), ratio(longLine.idle, shortLine.idle));
  return 0;
}
