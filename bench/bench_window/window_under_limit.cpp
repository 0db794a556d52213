// The window under an address-space limit, as a user drives it: "short" pastes 1,000,000 lines of
// "中文" into the input pane and clicks each of the six commands; "long" pastes 30 MB of ordinary
// text, copies it (Ctrl+A, Ctrl+C) and pastes it into the output pane. Message boxes are answered
// as they come. Prints after each step the panes' lengths and the "Out of memory." reports so
// far, and "survived" at the end; a crash ends it early with the signal's exit status.
//
// Run: QT_QPA_PLATFORM=offscreen prlimit --as=$((1229 << 20)) build/hanverto-window-under-limit
// short
//      QT_QPA_PLATFORM=offscreen prlimit --as=$((520 << 20)) build/hanverto-window-under-limit long

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "bench/bench_window/simplified_chinese_window.h"
#include "ui/window/main_window.h"
#include "ui/window/startup.h"

namespace {

int reports = 0;

void step(const char* what, const hanverto::TForm1& form) {
  std::printf("%-22s input pane %9d units, output pane %9d units, reports %d\n", what,
              form.Memo1->document()->characterCount() - 1,
              form.Memo2->document()->characterCount() - 1, reports);
}

QString text(bool shortLines) {
  QString text;
  if (shortLines) {
    for (int i = 0; i < 1000000; ++i) text += QStringLiteral("中文\n");
    return text;
  }
  while (text.size() < 15'000'000)
    text += QStringLiteral(
        "中文信息处理是计算机应用的重要领域，简体字与繁体字的转换涉及一对多的映射关系。"
        "GB2312 收录 6763 个汉字\n");
  return text;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // what was printed survives a crash
  if (argc < 2 || (std::strcmp(argv[1], "short") != 0 && std::strcmp(argv[1], "long") != 0)) {
    std::fprintf(stderr, "usage: hanverto-window-under-limit short|long\n");
    return 2;
  }
  const bool shortLines = std::strcmp(argv[1], "short") == 0;
  if (!hanverto::bench::useSimplifiedChineseLocale()) return 1;
  QApplication app(argc, argv);
  hanverto::prepareApplication(app);
  hanverto::TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (qobject_cast<QMessageBox*>(modal) != nullptr) ++reports;
      modal->close();
    }
  });
  answer.start(50);

  QGuiApplication::clipboard()->setText(text(shortLines));
  form.Memo1->setFocus();
  QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(form.Memo1, Qt::Key_V, Qt::ControlModifier);
  QApplication::processEvents();
  step("pasted", form);
  if (shortLines) {
    for (QPushButton* button :
         {form.Button9, form.Button2, form.Button3, form.Button4, form.Button5, form.Button6}) {
      button->click();
      QApplication::processEvents();
      step(qPrintable(button->text()), form);
    }
  } else {
    QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_C, Qt::ControlModifier);
    QApplication::processEvents();
    step("copied", form);
    form.Memo2->setFocus();
    QTest::keyClick(form.Memo2, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    step("pasted into the output", form);
  }
  std::printf("survived\n");
  return 0;
}
