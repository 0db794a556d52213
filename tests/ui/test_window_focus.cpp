// Focus and keyboard: select-all when a pane is entered, Tab between the panes, arrows and
// Enter in the button column, and no new selection when the window merely gets the focus back.

#include <QPushButton>

#include "window_test_support.h"

using hanverto::TForm1;

namespace {

bool wholeTextSelected(const QPlainTextEdit* pane) {
  const QTextCursor cursor = pane->textCursor();
  // The document's character count includes the paragraph separator that ends the last block, so
  // the last caret position is one less: "new" counts 4 and is wholly selected from 0 to 3. An
  // empty pane gives false, because 0 to 0 is no selection.
  return cursor.selectionStart() == 0 &&
         cursor.selectionEnd() == pane->document()->characterCount() - 1 && cursor.hasSelection();
}

void placeCaret(QPlainTextEdit* pane, int position) {
  // textCursor() returns a copy, so the pane changes only when the cursor is set back. Moving it
  // without KeepAnchor also drops any selection.
  QTextCursor cursor = pane->textCursor();
  cursor.setPosition(position);
  pane->setTextCursor(cursor);
}

// Whether any pixel of the pane's text area has the colour of a focused selection.
bool showsSelection(QPlainTextEdit* pane) {
  // The match is exact and uses the Active colour group, so a selection painted in a different
  // inactive colour does not count. Grabbing the viewport leaves out the scroll bars and the
  // frame.
  const QColor highlight = pane->palette().color(QPalette::Active, QPalette::Highlight);
  const QImage image = pane->viewport()->grab().toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == highlight) return true;
  return false;
}

}  // namespace

// Each test builds its own window, so text, caret and focus never carry over between tests or data
// rows. Only the application settings made in initTestCase() are shared.
class WindowFocusTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  void startsInTheInputPaneWithAllSelected() {
    TForm1 form;
    // The window must be active first: QApplication::focusWidget() is null while no window of the
    // application has the focus.
    QVERIFY(hanverto::test_support::showActive(form));
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    QVERIFY(wholeTextSelected(form.Memo1));
  }

  void tabMovesBetweenThePanesOnly() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    QTest::keyClick(form.Memo1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Memo2);
    QVERIFY(wholeTextSelected(form.Memo2));
    QTest::keyClick(form.Memo2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the backward steps send that
    // and not Key_Tab.
    QTest::keyClick(form.Memo1, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form.Memo2);
    QTest::keyClick(form.Memo2, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    // Each entry selects the whole text, so a typed tab would have replaced it rather than just
    // been added.
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("原始文本\n"));  // no tab typed
  }

  void tabFromAButton_data() {
    QTest::addColumn<QString>("button");
    for (const char* name :
         {"Button2", "Button3", "Button4", "Button5", "Button6", "Button9", "Button1"})
      QTest::newRow(name) << name;
  }

  void tabFromAButton() {
    QFETCH(QString, button);
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    auto* start = form.findChild<QPushButton*>(button);
    // Forward to the input pane, with all of its text selected so typing replaces it.
    start->setFocus(Qt::MouseFocusReason);
    // Showing the window already selected all of Memo1. Clearing that here means the selection
    // checked below can only come from the Tab key.
    placeCaret(form.Memo1, 1);
    QTest::keyClick(start, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    QVERIFY(wholeTextSelected(form.Memo1));
    // Backward to the output pane.
    start->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(start, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form.Memo2);
    QVERIFY(wholeTextSelected(form.Memo2));
  }

  void tabAfterACommandSelectsTheInput() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    // The caret leaves no selection in Memo1, so the one found after the click and the Tab is new.
    // Typing "new" then has to replace everything, with none of the old text left around it.
    placeCaret(form.Memo1, 2);
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), form.Button3);
    QTest::keyClick(form.Button3, Qt::Key_Tab);
    QVERIFY(wholeTextSelected(form.Memo1));
    QTest::keyClicks(form.Memo1, QStringLiteral("new"));
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("new"));
  }

  void arrowsWalkTheButtonColumn_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("forward");
    QTest::newRow("Right") << int(Qt::Key_Right) << true;
    QTest::newRow("Down") << int(Qt::Key_Down) << true;
    QTest::newRow("Left") << int(Qt::Key_Left) << false;
    QTest::newRow("Up") << int(Qt::Key_Up) << false;
  }

  void arrowsWalkTheButtonColumn() {
    QFETCH(int, key);
    QFETCH(bool, forward);
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    // This is the walking order, not the order on screen: Button9 stands at the top of the column
    // but comes between Button6 and Button1.
    QList<QPushButton*> order = {form.Button2, form.Button3, form.Button4, form.Button5,
                                 form.Button6, form.Button9, form.Button1};
    if (!forward) std::reverse(order.begin(), order.end());
    order.front()->setFocus(Qt::MouseFocusReason);
    // Once round the column and back to the start.
    for (int step = 1; step <= order.size(); ++step) {
      // The key goes to whichever button has the focus now, so each step starts where the last one
      // ended.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
      // With seven buttons, step 7 gives index 0, which checks the wrap from the last button to
      // the first.
      QCOMPARE(QApplication::focusWidget(), order[step % order.size()]);
    }
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("转换后文本\n"));  // nothing clicked
  }

  void enterClicksTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
  }

  void enterClicksTheFocusedButton() {
    QFETCH(int, key);
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    // Button2 is reached with the arrow keys, so Enter is tested on a button focused from the
    // keyboard and not by a click.
    form.Button9->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form.Button9, Qt::Key_Right);  // to Button1 ...
    QTest::keyClick(form.Button1, Qt::Key_Right);  // ... and round to Button2 (UTF-8 to GB)
    QCOMPARE(QApplication::focusWidget(), form.Button2);
    // ASCII text has the same bytes in UTF-8 and GB, so the conversion must give it back
    // unchanged.
    form.Memo1->setPlainText(QStringLiteral("plain"));
    QTest::keyClick(form.Button2, Qt::Key(key));
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("plain"));
    QCOMPARE(QApplication::focusWidget(), form.Button2);
  }

  void reactivationKeepsTheCaret() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    placeCaret(form.Memo1, 2);
    QWidget other;
    other.setGeometry(50, 50, 200, 100);
    other.show();
    other.activateWindow();
    // Waiting here makes sure the form has really lost activation. Otherwise the later wait for
    // the form could succeed at once and nothing would have been tested.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    QVERIFY(!form.Memo1->textCursor().hasSelection());
    QCOMPARE(form.Memo1->textCursor().position(), 2);
  }

  void clickIntoAPanePlacesTheCaret() {
    // The pane selects all as the focus arrives, then handles the click itself, which puts the
    // caret where the user clicked.
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    form.Memo2->setPlainText(QStringLiteral("abcdefgh"));
    QTest::mouseClick(form.Button4, Qt::LeftButton);
    // A new cursor on the document stands at position 0. cursorRect() answers in viewport
    // coordinates, which is why the click below goes to the viewport and not to the pane.
    const QRect firstChar = form.Memo2->cursorRect(QTextCursor(form.Memo2->document()));
    QTest::mouseClick(form.Memo2->viewport(), Qt::LeftButton, {}, firstChar.center());
    QCOMPARE(QApplication::focusWidget(), form.Memo2);
    QVERIFY(!form.Memo2->textCursor().hasSelection());
  }

  void selectionShowsOnlyWithTheFocus() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    QTest::keyClick(form.Memo1, Qt::Key_Tab);  // Memo2 entered: all of it selected
    QVERIFY(wholeTextSelected(form.Memo2));
    QVERIFY(showsSelection(form.Memo2));
    QTest::keyClick(form.Memo2, Qt::Key_Tab);  // back to Memo1; Memo2 keeps its selection ...
    // This has to hold before the next check means anything: without a selection, the missing
    // highlight would prove nothing.
    QVERIFY(wholeTextSelected(form.Memo2));
    QVERIFY(!showsSelection(form.Memo2));  // ... but does not show it
    QVERIFY(showsSelection(form.Memo1));
  }

  void enterStartsANewLine() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    // Removes the selection made at start, which Enter would otherwise replace. At position 2 the
    // key splits the first line into two halves of two characters.
    placeCaret(form.Memo1, 2);
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("原始\n文本\n"));
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
  }
};

// Creates the QApplication that initTestCase() then configures, and runs the slots. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(WindowFocusTest)
#include "test_window_focus.moc"
