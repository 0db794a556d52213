#pragma once
// Shared by the window tests: the locale the tests run in, a shown window, finding components,
// and answering the message boxes the window opens.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "conversion/user_codepage.h"
#include "ui/window/main_window.h"
#include "ui/panes/pane_text.h"
#include "ui/window/startup.h"

namespace hanverto::test_support {

// Fixes the user code page as a Simplified Chinese locale does (936). Must run before anything
// asks for the user code page, which is fixed at its first use.
inline bool useSimplifiedChineseLocale() {
  qunsetenv("LC_ALL");
  qunsetenv("LC_CTYPE");
  qputenv("LANG", "zh_CN.UTF-8");
  return userCodePage() == 936;
}

// What every test program does first: the locale, then the application's start-up settings.
inline bool prepareTestApplication() {
  if (!useSimplifiedChineseLocale()) return false;
  prepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
  return true;
}

// Shows the window and waits until it is active.
inline bool showActive(TForm1& form) {
  form.show();
  return QTest::qWaitForWindowActive(&form);
}

// Puts bytes of the user code page into a pane as the user would see them, zero bytes included
// (as U+0000 characters).
inline void setPaneBytes(QPlainTextEdit* pane, const std::string& bytes) {
  QString text;
  size_t start = 0;
  for (size_t zero; (zero = bytes.find('\0', start)) != std::string::npos; start = zero + 1)
    text += fromUserCodePage(bytes.substr(start, zero - start)) + QChar(u'\0');
  text += fromUserCodePage(bytes.substr(start));
  pane->setPlainText(text);
}

// Once a modal message box is up, hands it to `inspect` and then presses its OK button. Call
// before the action that opens the box. Gives up after ten seconds without a box, so that a box
// that never came cannot be answered in a later test.
inline void answerNextMessageBox(std::function<void(QMessageBox*)> inspect) {
  auto poll = std::make_shared<std::function<void()>>();
  auto triesLeft = std::make_shared<int>(1000);
  *poll = [poll, inspect, triesLeft] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
      if (--*triesLeft > 0) {
        QTimer::singleShot(10, *poll);
      } else {
        *poll = nullptr;
      }
      return;
    }
    inspect(box);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      QTest::mouseClick(ok, Qt::LeftButton);
    } else {
      box->reject();
    }
    *poll = nullptr;  // break the self-reference
  };
  QTimer::singleShot(0, *poll);
}

}  // namespace hanverto::test_support
