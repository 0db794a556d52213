// A pane holding a line of many thousand characters: the line that holds the caret keeps its
// shaped text between paints, so that the caret's blink and typing do not shape it all again;
// other lines, and the long one once the caret has left it, drop theirs as usual.

#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "window_test_support.h"

class LongLineTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(hanverto::testing::prepareTestApplication()); }

  void caretLineKeepsItsGlyphsOnlyWhileLongAndHoldingTheCaret() {
    hanverto::TForm1 form;
    QVERIFY(hanverto::testing::showActive(form));
    QPlainTextEdit* pane = form.Memo1;
    QString longLine;
    while (longLine.size() < 50000) longLine += QStringLiteral("中文信息处理abc ");
    pane->setPlainText(QStringLiteral("short\n") + longLine + QStringLiteral("\nshort"));
    pane->setFocus();
    const QTextBlock first = pane->document()->firstBlock();
    const QTextBlock second = first.next(), third = second.next();
    auto placeCaret = [&](const QTextBlock& block, int offset) {
      QTextCursor cursor(block);
      cursor.setPosition(block.position() + offset);
      pane->setTextCursor(cursor);
      pane->viewport()->repaint();
    };

    placeCaret(second, 5);
    QVERIFY(second.layout()->cacheEnabled());
    QVERIFY(!first.layout()->cacheEnabled());
    // Typing keeps it: the line's layout object stays the same as its text changes.
    QTest::keyClick(pane, Qt::Key_X);
    pane->viewport()->repaint();
    QVERIFY(second.layout()->cacheEnabled());
    QCOMPARE(second.text().mid(5, 1), QStringLiteral("x"));

    placeCaret(third, 2);
    QVERIFY(!second.layout()->cacheEnabled());
    QVERIFY(!third.layout()->cacheEnabled());  // a short line, shaped afresh cheaply

    // The caret's long line scrolled out of view keeps its glyphs: its place is still looked up.
    placeCaret(second, 0);
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
    pane->viewport()->repaint();
    QVERIFY(second.layout()->cacheEnabled());
  }
};

QTEST_MAIN(LongLineTest)
#include "test_long_line.moc"
