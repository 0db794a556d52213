// What the window gives back: resident memory at start, with a 64 MiB input pane, after a
// command on it, and once both panes are cleared as the user clears them (select all, Delete)
// and the window has been idle for a few seconds. Prints each in MiB and the last one's excess
// over the start (target: at most 32 MiB). Then the peak of a command on 50 MB of GB text
// against the memory of the two panes' text as the toolkit holds it (target: at most 3 times).
//
// Run: QT_QPA_PLATFORM=offscreen build/hanverto-window-memory

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/bench_window/simplified_chinese_window.h"
#include "ui/window/main_window.h"
#include "ui/window/startup.h"

namespace {

double statusMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024;
  }
  return 0;
}

double residentMiB() { return statusMiB("VmRSS:"); }

void idle(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

void clearAsTheUserDoes(QPlainTextEdit* pane) {
  QTextCursor all(pane->document());
  all.select(QTextCursor::Document);
  all.removeSelectedText();
}

// Makes the peak resident size start again from the present one.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A command on `text` in the input pane (the output pane empty): the peak resident memory
// above what was resident before, against the two panes' text as the toolkit holds it (UTF-16).
void measurePeak(hanverto::TForm1& form, const char* name, const QString& text,
                 void (hanverto::TForm1::*handler)(QObject*)) {
  form.Memo2->clear();
  idle(3000);  // the idle release runs
  const double empty = residentMiB();
  form.Memo1->setPlainText(text);
  idle(3000);
  const double before = residentMiB();
  resetPeak();
  (form.*handler)(nullptr);
  const double peak = statusMiB("VmHWM:") - before;
  idle(3000);
  const double held = residentMiB() - empty;  // both panes' documents
  const double panes =
      2.0 * (form.Memo1->document()->characterCount() + form.Memo2->document()->characterCount()) /
      (1 << 20);
  std::printf(
      "%s: panes' text %.0f MiB (UTF-16), their documents %.0f MiB; the command's peak %.0f MiB "
      "above before: %.2f times the text, %.2f times the documents\n",
      name, panes, held, peak, peak / panes, peak / held);
  form.Memo1->clear();
  form.Memo2->clear();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!hanverto::bench::useSimplifiedChineseLocale()) return 1;
  QApplication app(argc, argv);
  hanverto::prepareApplication(app);
  hanverto::TForm1 form;
  form.show();
  idle(500);
  const double start = residentMiB();

  const QString line =
      QStringLiteral("中文信息处理是计算机应用的重要领域，简体字与繁体字的转换。0123456789\n");
  QString text;
  while (text.size() * 2 < (64 << 20)) text += line;  // 64 MiB as the pane holds it
  form.Memo1->setPlainText(text);
  text.clear();
  idle(200);
  const double filled = residentMiB();
  form.Button5Click(nullptr);
  idle(200);
  const double converted = residentMiB();
  clearAsTheUserDoes(form.Memo1);
  clearAsTheUserDoes(form.Memo2);
  idle(5000);
  const double cleared = residentMiB();
  std::printf(
      "resident MiB: start %.0f, input pane filled %.0f, after Simplified -> Traditional %.0f, "
      "both panes cleared and idle %.0f (%.0f over the start; target at most 32)\n",
      start, filled, converted, cleared, cleared - start);

  // A command on 50 MB of GB text, of ordinary lines and of short ones.
  QString ordinary, shortLines;
  while (ordinary.size() < 25'000'000) ordinary += line;
  while (shortLines.size() < 25'000'000) shortLines += QStringLiteral("中文\n");
  measurePeak(form, "Simplified -> Traditional, 50 MB of ordinary lines", ordinary,
              &hanverto::TForm1::Button5Click);
  measurePeak(form, "GB2312 -> UTF8, 50 MB of ordinary lines", ordinary,
              &hanverto::TForm1::Button9Click);
  measurePeak(form, "Simplified -> Traditional, 50 MB of short lines", shortLines,
              &hanverto::TForm1::Button5Click);
  return 0;
}
