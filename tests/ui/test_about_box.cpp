// The About box: its lines, caption, icon and button, that it is modal and stays on top, and
// where the focus goes when it closes.

#include <QPushButton>

#include "ui/window/about_box.h"
#include "window_test_support.h"

using hanverto::TForm1;

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  void textHasTheDesignedLines() {
    const QString text = hanverto::aboutText();
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    // Every line break is CR LF: removing them leaves no CR or LF behind.
    QString rest = text;
    rest.remove(QStringLiteral("\r\n"));
    QVERIFY(!rest.contains(u'\r') && !rest.contains(u'\n'));

    QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.takeLast(), QString());  // after the CR LF that ends the last line
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QStringLiteral("Hanverto 1.0"));
    QCOMPARE(lines[1], QString());
    // The tool and the source of the material, with exactly three trailing spaces.
    QVERIFY(lines[2].contains(QStringLiteral("C++")) && lines[2].contains(QStringLiteral("Qt")));
    QVERIFY(lines[2].endsWith(QStringLiteral("   ")));
    QVERIFY(!lines[2].endsWith(QStringLiteral("    ")));
    QCOMPARE(lines[3], QString());
    for (int i = 4; i < 8; ++i) QVERIFY2(lines[i].startsWith("https://"), qPrintable(lines[i]));
  }

  void clickShowsTheBoxAndFocusReturns() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    bool seen = false;
    hanverto::test_support::answerNextMessageBox([&](QMessageBox* box) {
      seen = true;
      QCOMPARE(box->windowTitle(), QStringLiteral("关于本程序"));
      QCOMPARE(box->text(), hanverto::aboutText());
      QCOMPARE(box->textFormat(), Qt::PlainText);
      QCOMPARE(box->icon(), QMessageBox::Information);
      QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
      QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
      QCOMPARE(box->windowModality(), Qt::ApplicationModal);
      QCOMPARE(box->parentWidget(), &form);
      QCOMPARE(QApplication::activeModalWidget(), box);  // the window takes no input meanwhile
    });
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QVERIFY(seen);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.Button1);
  }

  void closingTheBoxSelectsNothing() {
    // With the input pane focused and a caret in it, the box comes and goes without a new
    // select-all.
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    QTextCursor cursor = form.Memo1->textCursor();
    cursor.setPosition(1);
    form.Memo1->setTextCursor(cursor);
    hanverto::test_support::answerNextMessageBox([](QMessageBox*) {});
    form.Button1Click(form.Button1);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    QVERIFY(!form.Memo1->textCursor().hasSelection());
    QCOMPARE(form.Memo1->textCursor().position(), 1);
  }
};

QTEST_MAIN(AboutBoxTest)
#include "test_about_box.moc"
