// How much a command adds on top of showing its result: each command runs on an input pane of
// 4 MiB of the text it is made for (GB text in Simplified characters; for "BIG5 转 GB2312" the
// same text as Big5 bytes, shown as a GB window shows them; for "繁体 => 简体" in Traditional
// characters), and its whole handler (reading the pane, converting, writing the output
// pane) is timed against the output pane's own setPlainText of the same result, in one run.
// Both are timed twice: alone, and together with the event processing that follows (layout
// and painting of the pane), which is what the user waits for. Medians of several rounds; the
// handler's three steps are printed beside it: the conversion's own share, reading the input
// pane, and writing the result into the (empty) output pane, whose setPlainText is the peer. Times
// are the CPU time of the user-interface thread, which other programs busy on the same machine
// hardly change (wall-clock times on a loaded machine vary by a factor of two from round to round).
//
// The last column counts the page faults of the handler (thousands, median): memory the process
// takes fresh from the system, which on some virtual machines costs more than the work done in it.
//
// Run: QT_QPA_PLATFORM=offscreen build/hanverto-window-bench [rounds]

#include <sys/resource.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/bench_window/simplified_chinese_window.h"
#include "conversion/gb_utf8.h"
#include "conversion/user_codepage.h"
#include "ui/window/main_window.h"
#include "ui/panes/pane_text.h"
#include "ui/window/startup.h"

namespace {

using hanverto::AnsiText;
using hanverto::TForm1;

constexpr size_t kInputBytes = 4u << 20;

// Simplified Chinese prose with ASCII digits and punctuation, in lines of ordinary length.
const char16_t kLine[] =
    u"中文信息处理是计算机应用的重要领域，简体字与繁体字的转换涉及一对多的映射关系，"
    u"例如“发”可对应“發”或“髮”。GB2312 收录 6763 个汉字，BIG5 收录 13060 个。";

QString inputText() {
  QString text;
  const QString line = QString::fromUtf16(kLine);
  const size_t lineBytes = hanverto::toUserCodePage(line).size() + 2;
  for (size_t bytes = 0; bytes < kInputBytes; bytes += lineBytes) text += line + u'\n';
  return text;
}

double threadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double threadPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

template <typename F>
double millisecondsOf(F&& f) {
  const double start = threadCpuMilliseconds();
  f();
  return threadCpuMilliseconds() - start;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// What a command's input pane holds, made from the Simplified GB text.
enum class Input { kSimplifiedGb, kBig5Bytes, kTraditionalGb };

struct Command {
  const char* name;
  void (TForm1::*handler)(QObject*);
  AnsiText (*convert)(AnsiText);
  Input input;
};

QString paneText(Input input, const AnsiText& simplified) {
  switch (input) {
    case Input::kSimplifiedGb:
      return hanverto::fromUserCodePage(simplified);
    case Input::kBig5Bytes:
      return hanverto::fromUserCodePage(TForm1::GB2Big5(simplified));
    case Input::kTraditionalGb:
      return hanverto::fromUserCodePage(TForm1::GBChs2Cht(simplified));
  }
  return {};
}

// As Button9Click converts.
AnsiText gbToUtf8(AnsiText t) { return hanverto::GbToUtf8(t, hanverto::userCodePage()); }

}  // namespace

int main(int argc, char* argv[]) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!hanverto::bench::useSimplifiedChineseLocale()) return 1;
  QApplication app(argc, argv);
  hanverto::prepareApplication(app);
  TForm1 form;
  form.Timer1->stop();  // keep the timer's relayouts out of the figures
  form.show();
  QApplication::processEvents();
  form.Memo1->setPlainText(inputText());
  const AnsiText simplified = hanverto::readPane(form.Memo1);

  const Command commands[] = {
      {"GB2312 -> UTF8 (Button9)", &TForm1::Button9Click, gbToUtf8, Input::kSimplifiedGb},
      {"GB2312 -> BIG5 (Button3)", &TForm1::Button3Click, TForm1::GB2Big5, Input::kSimplifiedGb},
      {"BIG5 -> GB2312 (Button4)", &TForm1::Button4Click, TForm1::Big52GB, Input::kBig5Bytes},
      {"Simplified -> Traditional (Button5)", &TForm1::Button5Click, TForm1::GBChs2Cht,
       Input::kSimplifiedGb},
      {"Traditional -> Simplified (Button6)", &TForm1::Button6Click, TForm1::GBCht2Chs,
       Input::kTraditionalGb},
  };
  std::printf("input pane: %zu bytes; medians of %d rounds, ms\n", simplified.size(), rounds);
  std::printf("%-37s %8s %8s %6s | %8s %8s %6s | %8s %8s %9s | %8s\n", "command", "handler",
              "setPlain", "ratio", "+events", "+events", "ratio", "convert", "readPane",
              "writePane", "faults/k");
  double worst = 0, worstWithEvents = 0;
  for (const Command& c : commands) {
    form.Memo1->setPlainText(paneText(c.input, simplified));
    const AnsiText input = hanverto::readPane(form.Memo1);
    std::vector<double> handler, show, handlerEvents, showEvents, convert, read, write, faults;
    for (int round = 0; round < rounds; ++round) {
      auto clearOutput = [&] {
        form.Memo2->clear();
        QApplication::processEvents();
      };
      clearOutput();
      const double faultsBefore = threadPageFaults();
      handler.push_back(millisecondsOf([&] { (form.*c.handler)(nullptr); }));
      faults.push_back((threadPageFaults() - faultsBefore) / 1e3);
      const QString result = form.Memo2->toPlainText();
      clearOutput();
      show.push_back(millisecondsOf([&] { form.Memo2->setPlainText(result); }));
      clearOutput();
      handlerEvents.push_back(millisecondsOf([&] {
        (form.*c.handler)(nullptr);
        QApplication::processEvents();
      }));
      clearOutput();
      showEvents.push_back(millisecondsOf([&] {
        form.Memo2->setPlainText(result);
        QApplication::processEvents();
      }));
      AnsiText copy = input;  // the handler hands its bytes over; copying is not its cost
      AnsiText resultBytes;
      convert.push_back(millisecondsOf([&] { resultBytes = c.convert(std::move(copy)); }));
      read.push_back(millisecondsOf([&] { hanverto::readPane(form.Memo1); }));
      clearOutput();
      write.push_back(millisecondsOf([&] { hanverto::writePane(form.Memo2, resultBytes); }));
    }
    const double ratio = median(handler) / median(show);
    const double ratioEvents = median(handlerEvents) / median(showEvents);
    worst = std::max(worst, ratio);
    worstWithEvents = std::max(worstWithEvents, ratioEvents);
    std::printf("%-37s %8.1f %8.1f %6.2f | %8.1f %8.1f %6.2f | %8.1f %8.1f %9.1f | %8.1f\n", c.name,
                median(handler), median(show), ratio, median(handlerEvents), median(showEvents),
                ratioEvents, median(convert), median(read), median(write), median(faults));
  }
  std::printf("worst ratio %.2f, with event processing %.2f (target: at most 1.25)\n", worst,
              worstWithEvents);
  return 0;
}
