// The report of an error that ends a handler: its text, its box, and that the output pane is
// not written and the program carries on. Memory running out is injected by making this
// program's operator new fail for large requests.

#include <QClipboard>
#include <QPushButton>
#include <QSignalSpy>
#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "ui/window/error_report.h"
#include "window_test_support.h"

namespace {
// Requests of this many bytes or more fail while set; SIZE_MAX lets everything through.
std::atomic<size_t> failFrom{SIZE_MAX};
}  // namespace

// Every unaligned form of new and delete is replaced, so that all of them pair malloc with free
// (sanitizer builds check the pairing).
namespace {
void* allocate(std::size_t size) noexcept {
  if (size >= failFrom.load()) return nullptr;
  return std::malloc(size ? size : 1);
}
void* allocateOrThrow(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using hanverto::TForm1;

class ErrorReportTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  void fullStopRule_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("letter") << "Out of memory"
                            << "Out of memory.";
    QTest::newRow("digit") << "Error 42"
                           << "Error 42.";
    QTest::newRow("slash sorts after the full stop") << "a/"
                                                     << "a/.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("exclamation mark") << "Disk full!"
                                      << "Disk full!";
    QTest::newRow("dash sorts before the full stop") << "a-"
                                                     << "a-";
    QTest::newRow("closing parenthesis") << "(see above)"
                                         << "(see above)";
    QTest::newRow("Chinese") << QStringLiteral("内存不足") << QStringLiteral("内存不足.");
    QTest::newRow("Chinese full stop")
        << QStringLiteral("内存不足。") << QStringLiteral("内存不足。.");
  }

  void fullStopRule() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(hanverto::withFullStop(message), shown);
  }

  void errorMessages() {
    QCOMPARE(hanverto::errorMessage(std::bad_alloc()), QStringLiteral("Out of memory"));
    QCOMPARE(hanverto::errorMessage(std::bad_array_new_length()), QStringLiteral("Out of memory"));
    QCOMPARE(hanverto::errorMessage(std::runtime_error("Disk full")), QStringLiteral("Disk full"));
  }

  void outOfMemoryInACommand_data() {
    QTest::addColumn<QString>("button");
    for (const char* name : {"Button9", "Button2", "Button3", "Button4", "Button5", "Button6"})
      QTest::newRow(name) << name;
  }

  void outOfMemoryInACommand() {
    QFETCH(QString, button);
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    // 1 MiB of ASCII lines: with requests from 1.5 MiB up failing, the handler runs out of
    // memory while reading the pane or converting (each needs about 2 MiB in one piece), and
    // never gets as far as writing the output pane.
    QString input;
    for (int i = 0; i < (1 << 14); ++i) input += QString(63, u'a') + u'\n';
    form.Memo1->setPlainText(input);
    const QString before = form.Memo2->toPlainText();
    QSignalSpy written(form.Memo2, &QPlainTextEdit::textChanged);
    auto* clicked = form.findChild<QPushButton*>(button);

    bool reported = false;
    hanverto::test_support::answerNextMessageBox([&](QMessageBox* box) {
      failFrom = SIZE_MAX;
      reported = true;
      QCOMPARE(box->icon(), QMessageBox::Critical);
      QCOMPARE(box->windowTitle(), QStringLiteral("Hanverto"));
      QCOMPARE(box->text(), QStringLiteral("Out of memory."));
      QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
      QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    });
    failFrom = (3 << 20) / 2;
    QTest::mouseClick(clicked, Qt::LeftButton);
    failFrom = SIZE_MAX;
    QVERIFY(reported);
    QCOMPARE(written.count(), 0);
    QCOMPARE(form.Memo2->toPlainText(), before);

    // The program carries on: the same command now succeeds.
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCOMPARE(written.count(), 1);
    QCOMPARE(form.Memo2->toPlainText(), input);
  }

  // Memory running out once the result is made, as the output pane would take it: reported,
  // and the output pane is exactly as it was, its text, caret and undo included.
  void outOfMemoryShowingTheResult_data() { outOfMemoryInACommand_data(); }

  void outOfMemoryShowingTheResult() {
    QFETCH(QString, button);
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    QString input;
    for (int i = 0; i < (1 << 14); ++i) input += QString(63, u'a') + u'\n';
    form.Memo1->setPlainText(input);
    form.Memo2->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form.Memo2);
    form.Memo2->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.Memo2, QStringLiteral("typed"));
    const QString before = form.Memo2->toPlainText();
    const int caret = form.Memo2->textCursor().position();
    QSignalSpy written(form.Memo2, &QPlainTextEdit::textChanged);
    auto* clicked = form.findChild<QPushButton*>(button);

    bool reported = false;
    hanverto::test_support::answerNextMessageBox([&](QMessageBox* box) {
      failFrom = SIZE_MAX;
      reported = true;
      QCOMPARE(box->text(), QStringLiteral("Out of memory."));
    });
    // Reading and converting 1 MiB need pieces of 2 to 4 MiB; the output pane's document,
    // 1 MiB of text in 16384 lines, more than 8.
    failFrom = 8 << 20;
    QTest::mouseClick(clicked, Qt::LeftButton);
    failFrom = SIZE_MAX;
    QVERIFY(reported);
    QCOMPARE(written.count(), 0);
    QCOMPARE(form.Memo2->toPlainText(), before);
    QCOMPARE(form.Memo2->textCursor().position(), caret);
    QVERIFY(form.Memo2->document()->isUndoAvailable());

    QTest::mouseClick(clicked, Qt::LeftButton);
    QCOMPARE(written.count(), 1);
    QCOMPARE(form.Memo2->toPlainText(), input);
  }

  // Copying or pasting more than memory allows: reported, and the pane pasted into is as it was.
  void outOfMemoryInCopyAndPaste() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    QString big;
    for (int i = 0; i < (1 << 14); ++i) big += QString(63, u'b') + u'\n';
    form.Memo1->setPlainText(big);
    form.Memo1->selectAll();
    int reports = 0;
    auto expectReport = [&] {
      hanverto::test_support::answerNextMessageBox([&](QMessageBox* box) {
        failFrom = SIZE_MAX;
        ++reports;
        QCOMPARE(box->text(), QStringLiteral("Out of memory."));
      });
    };

    expectReport();
    failFrom = 4 << 20;
    QTest::keyClick(form.Memo1, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(reports, 1);
    failFrom = SIZE_MAX;
    QVERIFY(QApplication::clipboard()->text().isEmpty());  // nothing copied
    QCOMPARE(form.Memo1->toPlainText(), big);
    // The failed copy left a clipboard without any format; pasting it pastes nothing.
    const QString memo2 = form.Memo2->toPlainText();
    form.Memo2->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form.Memo2);
    QTest::keyClick(form.Memo2, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form.Memo2->toPlainText(), memo2);

    QApplication::clipboard()->setText(big);
    form.Memo2->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form.Memo2);
    form.Memo2->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.Memo2, QStringLiteral("typed"));
    const QString before = form.Memo2->toPlainText();
    expectReport();
    failFrom = 4 << 20;
    QTest::keyClick(form.Memo2, Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE(reports, 2);
    failFrom = SIZE_MAX;
    QCOMPARE(form.Memo2->toPlainText(), before);

    // With memory enough both work.
    form.Memo2->moveCursor(QTextCursor::End);
    QTest::keyClick(form.Memo2, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form.Memo2->toPlainText(), before + big);
    QTest::keyClick(form.Memo1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), big);
  }
};

QTEST_MAIN(ErrorReportTest)
#include "test_error_report.moc"
