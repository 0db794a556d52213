// A pane holding a line of many thousand characters. It behaves as a short line does: it wraps
// where the toolkit's layout of the whole paragraph wraps it, the caret moves by those wrapped
// lines, a click, a selection, a copy, typing and one level of undo act on the characters
// shown. And the line that holds the caret keeps its shaped text between paints, so that the
// caret's blink and typing do not shape it all again; other lines, and the long one once the
// caret has left it, drop theirs as usual.

#include <QClipboard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <vector>

#include "window_test_support.h"

namespace {

// Mixed scripts, spaces and punctuation that may not start a line, so that the wrapped lines
// differ in length.
QString longLine() {
  QString line;
  for (int i = 0; line.size() < 50000; ++i) {
    line += QStringLiteral("中文信息处理abc ");
    if (i % 7 == 0) line += QStringLiteral("简体，繁体。internationalisation ");
  }
  return line;
}

// Where each wrapped line of `text` starts when the toolkit lays it out as one paragraph in
// the pane's font, options and width.
std::vector<int> wrappedLineStarts(const QPlainTextEdit* pane, const QString& text) {
  const QTextDocument* document = pane->document();
  QTextLayout layout(text, document->defaultFont());
  layout.setTextOption(document->defaultTextOption());
  const qreal width = pane->viewport()->width() - 2 * document->documentMargin();
  std::vector<int> starts;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    starts.push_back(line.textStart());
  }
  layout.endLayout();
  return starts;
}

}  // namespace

class LongLineTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  void init() {
    form_ = std::make_unique<hanverto::TForm1>();
    QVERIFY(hanverto::test_support::showActive(*form_));
    pane_ = form_->Memo1;
    line_ = longLine();
    pane_->setPlainText(QStringLiteral("short\n") + line_ + QStringLiteral("\nshort"));
    pane_->setFocus();
    QCoreApplication::processEvents();
    start_ = pane_->document()->firstBlock().next().position();
    starts_ = wrappedLineStarts(pane_, line_);
    QVERIFY(starts_.size() > 100);
  }

  void cleanup() { form_.reset(); }

  // The caret's place on screen moves down exactly where a wrapped line starts, and nowhere
  // else within the line.
  void wrapsWhereTheWholeParagraphWraps() {
    size_t next = 1;
    int lastTop = caretTop(start_);
    for (int offset = 1; offset < line_.size(); ++offset) {
      const int top = caretTop(start_ + offset);
      const bool wraps = next < starts_.size() && offset == starts_[next];
      if ((top != lastTop) != wraps) {
        QFAIL(qPrintable(
            QStringLiteral("offset %1: caret top %2 after %3").arg(offset).arg(top).arg(lastTop)));
      }
      if (wraps) ++next;
      lastTop = top;
    }
    QCOMPARE(next, starts_.size());
  }

  // Each row: where the caret stands (a wrapped line, the first one from the given one where
  // both places lie as far from their lines' starts, and an offset in it), the keys pressed,
  // and the wrapped line (relative) and offset the caret ends at; the selection, when Shift was
  // held, reaches from the first place to the last.
  void caretMovesByWrappedLines_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("linesMoved");
    QTest::addColumn<int>("endOffset");
    QTest::newRow("Down keeps the column") << 40 << 2 << int(Qt::Key_Down) << 0 << 1 << 2;
    QTest::newRow("Up keeps the column") << 40 << 3 << int(Qt::Key_Up) << 0 << -1 << 3;
    QTest::newRow("Home goes to the wrapped line's start")
        << 40 << 5 << int(Qt::Key_Home) << 0 << 0 << 0;
    QTest::newRow("Shift+Down selects a wrapped line")
        << 400 << 1 << int(Qt::Key_Down) << int(Qt::ShiftModifier) << 1 << 1;
    QTest::newRow("Shift+Home selects back to the wrapped line's start")
        << 400 << 4 << int(Qt::Key_Home) << int(Qt::ShiftModifier) << 0 << 0;
    QTest::newRow("Right steps one character") << 400 << 4 << int(Qt::Key_Right) << 0 << 0 << 5;
  }

  void caretMovesByWrappedLines() {
    QFETCH(int, line);
    QFETCH(int, offset);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, linesMoved);
    QFETCH(int, endOffset);
    // The place the caret ends at is as far from its line's start as the one it left.
    const QFontMetrics metrics(pane_->document()->defaultFont());
    auto width = [&](int line, int length) {
      return metrics.horizontalAdvance(line_.mid(starts_[line], length));
    };
    while (linesMoved != 0 && width(line, offset) != width(line + linesMoved, endOffset)) {
      ++line;
      QVERIFY(line + linesMoved < int(starts_.size()));
    }
    const int from = start_ + starts_[line] + offset;
    placeCaret(from);
    QTest::keyClick(pane_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const int to = start_ + starts_[line + linesMoved] + endOffset;
    QCOMPARE(pane_->textCursor().position(), to);
    if (modifiers & Qt::ShiftModifier) {
      QCOMPARE(pane_->textCursor().anchor(), from);
      QTest::keyClick(pane_, Qt::Key_C, Qt::ControlModifier);
      const QString selected = line_.mid(qMin(from, to) - start_, qAbs(to - from));
      QCOMPARE(QGuiApplication::clipboard()->text(), selected);
      // Pasted back over itself, the selection leaves the text as it was.
      QTest::keyClick(pane_, Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(pane_->document()->findBlock(start_).text(), line_);
    }
  }

  // A click on a character of the long line puts the caret before it.
  void clickPlacesTheCaret() {
    const int target = start_ + starts_[300] + 7;
    placeCaret(target);
    QTextCursor elsewhere = pane_->textCursor();
    elsewhere.setPosition(start_ + starts_[299]);
    pane_->setTextCursor(elsewhere);  // in view, so nothing scrolls
    QTextCursor atTarget(pane_->document());
    atTarget.setPosition(target);
    const QRect caret = pane_->cursorRect(atTarget);
    QVERIFY(pane_->viewport()->rect().contains(caret));
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {}, caret.center() + QPoint(1, 0));
    QCOMPARE(pane_->textCursor().position(), target);
    QVERIFY(!pane_->textCursor().hasSelection());
  }

  // Scrolling goes by wrapped lines: the line scrolled to the top is the one asked for.
  void scrollsByWrappedLines() {
    for (const int line : {1, 250, int(starts_.size()) / 2}) {
      pane_->verticalScrollBar()->setValue(1 + line);  // "short" is the first line
      QCOMPARE(pane_->verticalScrollBar()->value(), 1 + line);
      const QPoint topLeft(4, pane_->fontMetrics().height() / 2);
      QCOMPARE(pane_->cursorForPosition(topLeft).position(), start_ + starts_[line]);
    }
  }

  // Typing in the middle of the long line puts the characters at the caret, the caret after
  // them on the same wrapped line; Ctrl+Z takes the whole run back and Ctrl+Z again redoes it.
  void typingAndUndo() {
    const int at = start_ + starts_[500] + 3;
    placeCaret(at);
    const QRect before = pane_->cursorRect();
    QTest::keyClicks(pane_, QStringLiteral("xyz"));
    QCOMPARE(pane_->textCursor().position(), at + 3);
    const QRect after = pane_->cursorRect();
    QCOMPARE(after.top(), before.top());
    QCOMPARE(after.left() - before.left(),
             pane_->fontMetrics().horizontalAdvance(QStringLiteral("xyz")));
    QString typed = line_;
    typed.insert(at - start_, QStringLiteral("xyz"));
    QCOMPARE(pane_->document()->findBlock(start_).text(), typed);
    QTest::keyClick(pane_, Qt::Key_Backspace);
    typed.remove(at - start_ + 2, 1);
    QCOMPARE(pane_->document()->findBlock(start_).text(), typed);
    QTest::keyClick(pane_, Qt::Key_Z, Qt::ControlModifier);  // the Backspace
    QTest::keyClick(pane_, Qt::Key_Z, Qt::ControlModifier);  // and back
    QCOMPARE(pane_->document()->findBlock(start_).text(), typed);
    QTest::keyClick(pane_, Qt::Key_Home);
    QTest::keyClicks(pane_, QStringLiteral("ab"));
    QTest::keyClick(pane_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane_->document()->findBlock(start_).text(), typed);
    QTest::keyClick(pane_, Qt::Key_Z, Qt::ControlModifier);
    typed.insert(starts_[500], QStringLiteral("ab"));
    QCOMPARE(pane_->document()->findBlock(start_).text(), typed);
    // The whole pane as the commands read it: the edits, nothing else.
    QCOMPARE(pane_->toPlainText(), QStringLiteral("short\n") + typed + QStringLiteral("\nshort"));
  }

  void caretLineKeepsItsGlyphsOnlyWhileLongAndHoldingTheCaret() {
    const QTextBlock first = pane_->document()->firstBlock();
    const QTextBlock second = first.next(), third = second.next();
    auto placeCaretIn = [&](const QTextBlock& block, int offset) {
      placeCaret(block.position() + offset);
      pane_->viewport()->repaint();
    };

    placeCaretIn(second, 5);
    QVERIFY(second.layout()->cacheEnabled());
    QVERIFY(!first.layout()->cacheEnabled());
    // Typing keeps it: the line's layout object stays the same as its text changes.
    QTest::keyClick(pane_, Qt::Key_X);
    pane_->viewport()->repaint();
    QVERIFY(second.layout()->cacheEnabled());
    QCOMPARE(second.text().mid(5, 1), QStringLiteral("x"));

    placeCaretIn(third, 2);
    QVERIFY(!second.layout()->cacheEnabled());
    QVERIFY(!third.layout()->cacheEnabled());  // a short line, shaped afresh cheaply

    // The caret's long line scrolled out of view keeps its glyphs: its place is still looked up.
    placeCaretIn(second, 0);
    pane_->verticalScrollBar()->setValue(pane_->verticalScrollBar()->maximum());
    pane_->viewport()->repaint();
    QVERIFY(second.layout()->cacheEnabled());
  }

 private:
  void placeCaret(int position) {
    QTextCursor cursor(pane_->document());
    cursor.setPosition(position);
    pane_->setTextCursor(cursor);
    pane_->ensureCursorVisible();
  }

  int caretTop(int position) const {
    QTextCursor cursor(pane_->document());
    cursor.setPosition(position);
    return pane_->cursorRect(cursor).top();
  }

  std::unique_ptr<hanverto::TForm1> form_;
  QPlainTextEdit* pane_ = nullptr;
  QString line_;
  int start_ = 0;            // where the long line starts in the pane
  std::vector<int> starts_;  // where its wrapped lines start, from its start
};

QTEST_MAIN(LongLineTest)
#include "test_long_line.moc"
