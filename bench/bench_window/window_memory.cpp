// What the window gives back: resident memory at start, with a 64 MiB input pane, after a
// command on it, and once both panes are cleared as the user clears them (select all, Delete)
// and the window has been idle for a few seconds. Prints each in MiB and the last one's excess
// over the start (target: at most 32 MiB).
//
// Run: QT_QPA_PLATFORM=offscreen build/hanverto-window-memory

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <cstdio>
#include <fstream>
#include <string>

#include "conversion/user_codepage.h"
#include "ui/main_window.h"
#include "ui/startup.h"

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

void clearAsTheUserDoes(QPlainTextEdit* pane) {
  QTextCursor all(pane->document());
  all.select(QTextCursor::Document);
  all.removeSelectedText();
}

}  // namespace

int main(int argc, char* argv[]) {
  qunsetenv("LC_ALL");
  qunsetenv("LC_CTYPE");
  qputenv("LANG", "zh_CN.UTF-8");
  if (hanverto::userCodePage() != 936) return 1;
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
  return 0;
}
