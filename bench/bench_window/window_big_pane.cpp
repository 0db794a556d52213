// A 40 MB pane (20 million characters of Chinese text in lines of 40): selecting all of it (by
// the call and by Ctrl+A),
// clicking into it from the other pane (which selects all of it), and pasting 40 MB into it.
// Prints each in milliseconds. On a real X server the selection is also offered as the
// primary selection, so run it there too:
//
// Then both panes are emptied with Ctrl+A and Delete and the window left idle: its resident
// memory against the start (target: at most twice).
//
// Run: QT_QPA_PLATFORM=offscreen build/hanverto-window-big-pane
//      xvfb-run -a build/hanverto-window-big-pane

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench_window/simplified_chinese_window.h"
#include "ui/window/main_window.h"
#include "ui/window/startup.h"

namespace {

double residentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

void idle(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

template <typename F>
long long timed(F f) {
  QElapsedTimer timer;
  timer.start();
  f();
  QApplication::processEvents();
  return timer.elapsed();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!hanverto::bench::useSimplifiedChineseLocale()) return 1;
  QApplication app(argc, argv);
  hanverto::prepareApplication(app);
  hanverto::TForm1 form;
  form.show();
  form.activateWindow();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  idle(3000);
  const double start = residentMiB();

  const QString line = QStringLiteral("中文信息处理是计算机应用的重要领域，简体字与繁体字的转换。0123\n");
  QString text;
  while (text.size() < 20'000'000) text += line;
  form.Memo1->setPlainText(text);
  QApplication::processEvents();

  form.Memo2->setFocus();
  QApplication::processEvents();
  const long long selectAll = timed([&] { form.Memo1->selectAll(); });
  form.Memo1->moveCursor(QTextCursor::Start);
  form.Memo1->setFocus();
  QApplication::processEvents();
  const long long ctrlA = timed([&] { QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier); });
  form.Memo1->moveCursor(QTextCursor::Start);
  form.Memo2->setFocus();
  QApplication::processEvents();
  const long long click = timed([&] {
    QTest::mouseClick(form.Memo1->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  });
  QApplication::clipboard()->setText(text);
  form.Memo2->setFocus();
  form.Memo2->clear();
  QApplication::processEvents();
  const long long paste = timed([&] { QTest::keyClick(form.Memo2, Qt::Key_V, Qt::ControlModifier); });
  const long long pasteOver = timed([&] {
    form.Memo1->setFocus();
    form.Memo1->selectAll();
    QTest::keyClick(form.Memo1, Qt::Key_V, Qt::ControlModifier);
  });
  std::printf(
      "40 MB pane: select all %lld ms, Ctrl+A %lld ms, a click into it from the other pane %lld ms, paste of 40 MB "
      "into an empty pane %lld ms, over the whole text %lld ms (%d and %d characters)\n",
      selectAll, ctrlA, click, paste, pasteOver, int(form.Memo1->document()->characterCount()),
      int(form.Memo2->document()->characterCount()));
  // Both panes emptied as the user empties them, with keys, and the window left idle.
  for (QPlainTextEdit* pane : {form.Memo1, form.Memo2}) {
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Delete);
  }
  QApplication::clipboard()->clear();  // what the user copied is the clipboard's to keep
  text.clear();
  idle(8000);
  const double emptied = residentMiB();
  std::printf("resident MiB: at start %.0f, both panes emptied and idle %.0f (%.2f times; target at "
              "most 2)\n",
              start, emptied, emptied / start);
  return 0;
}
