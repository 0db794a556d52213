// How much a command adds on top of showing its result: each command runs on an input pane of
// 4 MiB of GB text, and its whole handler (reading the pane, converting, writing the output
// pane) is timed against the output pane's own setPlainText of the same result, in one run.
// Prints the median of each and their ratio per command.
//
// Run: QT_QPA_PLATFORM=offscreen build/hanverto-window-bench

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "conversion/user_codepage.h"
#include "ui/main_window.h"
#include "ui/pane_text.h"
#include "ui/startup.h"

namespace {

using hanverto::TForm1;
using Clock = std::chrono::steady_clock;

constexpr size_t kInputBytes = 4u << 20;
constexpr int kRounds = 5;

// Simplified Chinese prose with ASCII digits and punctuation, in lines of ordinary length.
const char16_t kLine[] =
    u"中文信息处理是计算机应用的重要领域，简体字与繁体字的转换涉及一对多的映射关系，"
    u"例如“发”可对应“發”或“髮”。GB2312 收录 6763 个汉字，BIG5 收录 13060 个。";

QString inputText() {
  QString text;
  const QString line = QString::fromUtf16(kLine);
  size_t bytes = 0;
  const size_t lineBytes = hanverto::toUserCodePage(line).size() + 2;
  while (bytes < kInputBytes) {
    text += line;
    text += u'\n';
    bytes += lineBytes;
  }
  return text;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Command {
  const char* name;
  void (TForm1::*handler)(QObject*);
};

}  // namespace

int main(int argc, char* argv[]) {
  // The panes hold GB text: fix the user code page as a Simplified Chinese locale would.
  qunsetenv("LC_ALL");
  qunsetenv("LC_CTYPE");
  qputenv("LANG", "zh_CN.UTF-8");
  if (hanverto::userCodePage() != 936) {
    std::fprintf(stderr, "the user code page is %u, not 936\n", hanverto::userCodePage());
    return 1;
  }
  QApplication app(argc, argv);
  hanverto::prepareApplication(app);
  TForm1 form;
  form.Timer1->stop();  // keep the timer's relayouts out of the figures
  form.show();
  QApplication::processEvents();
  form.Memo1->setPlainText(inputText());

  const Command commands[] = {
      {"GB2312 -> UTF8 (Button9)", &TForm1::Button9Click},
      {"GB2312 -> BIG5 (Button3)", &TForm1::Button3Click},
      {"BIG5 -> GB2312 (Button4)", &TForm1::Button4Click},
      {"Simplified -> Traditional (Button5)", &TForm1::Button5Click},
      {"Traditional -> Simplified (Button6)", &TForm1::Button6Click},
  };
  std::printf("input pane: %zu bytes of GB text\n", hanverto::readPane(form.Memo1).size());
  std::printf("%-38s %12s %14s %7s\n", "command", "handler ms", "setPlainText ms", "ratio");
  double worst = 0;
  for (const Command& command : commands) {
    std::vector<double> handler, show;
    for (int round = 0; round < kRounds; ++round) {
      form.Memo2->clear();
      QApplication::processEvents();
      auto start = Clock::now();
      (form.*command.handler)(nullptr);
      handler.push_back(seconds(Clock::now() - start));
      const QString result = form.Memo2->toPlainText();

      form.Memo2->clear();
      QApplication::processEvents();
      start = Clock::now();
      form.Memo2->setPlainText(result);
      show.push_back(seconds(Clock::now() - start));
      QApplication::processEvents();
    }
    const double ratio = median(handler) / median(show);
    worst = std::max(worst, ratio);
    std::printf("%-38s %12.1f %14.1f %7.2f\n", command.name, median(handler) * 1e3,
                median(show) * 1e3, ratio);
  }
  std::printf("worst ratio %.2f (target: at most 1.25)\n", worst);
  return 0;
}
