// A pane holding paragraphs of some 200,000 characters, far past the length from which a
// paragraph is too long to lay out whole on every edit. Whatever lays such a paragraph out, the
// pane behaves as the toolkit's layout of the whole paragraph makes it behave: the lines wrap
// where that layout wraps them, and the caret, the keys, the mouse, editing, undo, scrolling,
// the clipboard and the input method act on the characters where that layout shows them.
//
// The pane is observed only as a user and the toolkit's own calls see it: the caret's
// rectangle, the position under a point, keys, clicks, the scroll bar, the clipboard and the
// document's text. What it should show comes from a layout of the paragraph on its own
// (ParagraphOracle), placed below the short paragraph above it.

#include <QClipboard>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/panes/pane_edit.h"
#include "window_test_support.h"

namespace {

using hanverto::PaneEdit;

const QString kEmoji = QStringLiteral("\U0001F600");  // a surrogate pair

// Mixed scripts, spaces, punctuation that may not start a line and characters outside the
// Basic Multilingual Plane, so that the wrapped lines differ in length and in what ends them.
QString veryLongLine(int length = 200000) {
  QString line;
  for (int i = 0; line.size() < length; ++i) {
    line += QStringLiteral("中文信息处理abc ");
    if (i % 7 == 0) line += QStringLiteral("简体，繁体。 internationalisation ");
    if (i % 11 == 0) line += kEmoji + QStringLiteral("表情 ");
  }
  return line;
}

// The toolkit's layout of one paragraph on its own, in the pane's font, text options and width,
// its lines stacked as the pane stacks them: where each wrapped line starts, how far below the
// paragraph's top it lies, and where the caret stands on it.
class ParagraphOracle {
 public:
  ParagraphOracle(const PaneEdit* pane, const QString& text)
      : layout_(std::make_unique<QTextLayout>(text, pane->document()->defaultFont())) {
    const QTextDocument* document = pane->document();
    layout_->setTextOption(document->defaultTextOption());
    layout_->setCacheEnabled(true);
    const qreal width = pane->viewport()->width() - 2 * document->documentMargin();
    qreal top = 0;
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
      line.setLeadingIncluded(true);
      line.setLineWidth(width);
      line.setPosition(QPointF(0, top));
      top += line.height();
      starts_.push_back(line.textStart());
    }
    layout_->endLayout();
  }

  QString text() const { return layout_->text(); }
  int lineCount() const { return int(starts_.size()); }
  int lineStart(int line) const { return starts_[line]; }
  // The wrapped line that shows the caret at `offset` (the line an offset at a wrap starts).
  int lineOf(int offset) const {
    return int(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
  }
  int lineEnd(int line) const {
    return line + 1 < lineCount() ? starts_[line + 1] : int(layout_->text().size());
  }
  int lineTop(int line) const { return qRound(layout_->lineAt(line).y()); }
  int lineHeight(int line) const { return qRound(layout_->lineAt(line).height()); }
  // How far below the paragraph's top the next one starts (the last line's height not rounded
  // up, as it is between lines).
  qreal height() const { return layout_->boundingRect().height(); }
  // The caret's distance from the paragraph's left edge at `offset`.
  qreal caretX(int offset) const { return layout_->lineAt(lineOf(offset)).cursorToX(offset); }
  // Where the caret goes on `line` for a distance `x` from the left edge.
  int offsetAt(int line, qreal x) const { return layout_->lineAt(line).xToCursor(x); }
  int nextWord(int offset) const {
    return layout_->nextCursorPosition(offset, QTextLayout::SkipWords);
  }
  int previousWord(int offset) const {
    return layout_->previousCursorPosition(offset, QTextLayout::SkipWords);
  }

 private:
  std::unique_ptr<QTextLayout> layout_;
  std::vector<int> starts_;
};

}  // namespace

// How the caret is expected to move in caretKeysMoveByWrappedLines.
enum class Move {
  kLines,         // `count` wrapped lines down (up when negative), keeping the caret's distance
                  // from the left edge, across paragraphs
  kLineStart,     // to the start of the wrapped line
  kLineEnd,       // to its end, before the space it wraps at
  kUnits,         // `count` UTF-16 units right (left when negative)
  kNextWord,      // to the start of the next word, as the paragraph's layout tells words
  kPreviousWord,  // to the start of the word before
  kDocumentStart,
  kDocumentEnd,
  kPage,  // a page down (up when `count` is negative), keeping the place on screen
};
Q_DECLARE_METATYPE(Move)

// What the mouse does in mouseActsOnTheCharacterUnderIt.
enum class Mouse { kClick, kDrag, kDoubleClick, kShiftClick };
Q_DECLARE_METATYPE(Mouse)

class VeryLongLineTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  void init() {
    form_ = std::make_unique<hanverto::TForm1>();
    QVERIFY(hanverto::test_support::showActive(*form_));
    settlePanes();
    pane_ = static_cast<PaneEdit*>(form_->Memo1);
    line_ = veryLongLine();
    setPaneText({QStringLiteral("short"), line_, QStringLiteral("short")});
  }

  void cleanup() { form_.reset(); }

  // The caret's place on screen is where the paragraph's own layout shows it: its top moves
  // down exactly where a wrapped line starts, by that line's height, the first line right below
  // the short paragraph above; and the paragraph after comes right below the last line.
  void wrapsWhereTheWholeParagraphWraps() {
    const ParagraphOracle oracle(pane_, line_);
    QVERIFY(oracle.lineCount() > 1000);
    const qreal top = unscrolledParagraphTop(1);
    QVERIFY2(checkEveryOffset(1, oracle, top, 0, line_.size()), qPrintable(failure_));
    QCOMPARE(caretTop(blockStart(2)), qRound(top + oracle.height()));

    // The same with the caret in the middle of the long line, scrolled to it: around it, at the
    // start and at the end.
    const int middle = oracle.lineStart(oracle.lineCount() / 2) + 3;
    placeCaret(blockStart(1) + middle);
    const qreal scrolledTop =
        caretTop(0) + ParagraphOracle(pane_, QStringLiteral("short")).height();
    for (const int from : {0, middle - 2000, int(line_.size()) - 2000}) {
      QVERIFY2(checkEveryOffset(1, oracle, scrolledTop, from, from + 2000), qPrintable(failure_));
    }
  }

  // Each row: where the caret stands (a paragraph and a place in it, as placeIn reads it), the
  // key pressed and how the caret is expected to move.
  // With Shift, the selection reaches from the first place to the last, and copies as such.
  void caretKeysMoveByWrappedLines_data() {
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<Move>("move");
    QTest::addColumn<int>("count");
    const int none = 0, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    const QString word = QStringLiteral("internationalisation");
    auto row = [](const char* name) { return &QTest::newRow(name); };
    *row("Down keeps the column") << 1 << 40 << QString() << 5 << int(Qt::Key_Down) << none
                                  << Move::kLines << 1;
    *row("Up keeps the column") << 1 << 1500 << QString() << 9 << int(Qt::Key_Up) << none
                                << Move::kLines << -1;
    *row("Down from the paragraph above into the first line")
        << 0 << 0 << QString() << 4 << int(Qt::Key_Down) << none << Move::kLines << 1;
    *row("Up from the first line into the paragraph above")
        << 1 << 0 << QString() << 30 << int(Qt::Key_Up) << none << Move::kLines << -1;
    *row("Down from the last line into the paragraph below")
        << 1 << -1 << QString() << 2 << int(Qt::Key_Down) << none << Move::kLines << 1;
    *row("Up from the paragraph below into the last line")
        << 2 << 0 << QString() << 3 << int(Qt::Key_Up) << none << Move::kLines << -1;
    *row("Home goes to the wrapped line's start")
        << 1 << 700 << QString() << 12 << int(Qt::Key_Home) << none << Move::kLineStart << 0;
    *row("End goes to the wrapped line's end")
        << 1 << 700 << QString() << 12 << int(Qt::Key_End) << none << Move::kLineEnd << 0;
    *row("End on the last line goes to the paragraph's end")
        << 1 << -1 << QString() << 1 << int(Qt::Key_End) << none << Move::kLineEnd << 0;
    *row("Right steps one character")
        << 1 << 900 << QString() << 3 << int(Qt::Key_Right) << none << Move::kUnits << 1;
    *row("Left steps back onto the line before")
        << 1 << 900 << QString() << 0 << int(Qt::Key_Left) << none << Move::kUnits << -1;
    *row("Right steps over a surrogate pair whole")
        << 1 << 900 << kEmoji << 0 << int(Qt::Key_Right) << none << Move::kUnits << 2;
    *row("Left steps over a surrogate pair whole")
        << 1 << 900 << kEmoji << 2 << int(Qt::Key_Left) << none << Move::kUnits << -2;
    *row("Ctrl+Right goes to the next word")
        << 1 << 1200 << word << 3 << int(Qt::Key_Right) << ctrl << Move::kNextWord << 0;
    *row("Ctrl+Left goes to the word's start")
        << 1 << 1200 << word << 3 << int(Qt::Key_Left) << ctrl << Move::kPreviousWord << 0;
    *row("Ctrl+Right from a line's last character")
        << 1 << 1300 << QString() << -2 << int(Qt::Key_Right) << ctrl << Move::kNextWord << 0;
    *row("Ctrl+Left from a line's start")
        << 1 << 1301 << QString() << 0 << int(Qt::Key_Left) << ctrl << Move::kPreviousWord << 0;
    *row("PageDown goes a page down")
        << 1 << 200 << QString() << 7 << int(Qt::Key_PageDown) << none << Move::kPage << 1;
    *row("PageUp goes a page up") << 1 << 2000 << QString() << 7 << int(Qt::Key_PageUp) << none
                                  << Move::kPage << -1;
    *row("Ctrl+End goes to the end")
        << 1 << 1000 << QString() << 7 << int(Qt::Key_End) << ctrl << Move::kDocumentEnd << 0;
    *row("Ctrl+Home goes to the start")
        << 1 << 1000 << QString() << 7 << int(Qt::Key_Home) << ctrl << Move::kDocumentStart << 0;
    *row("Shift+Down selects a wrapped line")
        << 1 << 400 << QString() << 1 << int(Qt::Key_Down) << shift << Move::kLines << 1;
    *row("Shift+Up selects into the paragraph above")
        << 1 << 0 << QString() << 3 << int(Qt::Key_Up) << shift << Move::kLines << -1;
    *row("Shift+End selects to the wrapped line's end")
        << 1 << 400 << QString() << 4 << int(Qt::Key_End) << shift << Move::kLineEnd << 0;
    *row("Shift+Left selects a surrogate pair")
        << 1 << 900 << kEmoji << 2 << int(Qt::Key_Left) << shift << Move::kUnits << -2;
    *row("Shift+Ctrl+Right selects a word")
        << 1 << 1200 << word << 0 << int(Qt::Key_Right) << (shift | ctrl) << Move::kNextWord << 0;
    *row("Shift+PageDown selects a page")
        << 1 << 1000 << QString() << 2 << int(Qt::Key_PageDown) << shift << Move::kPage << 1;
    *row("Shift+Ctrl+Home selects to the start") << 1 << 30 << QString() << 2 << int(Qt::Key_Home)
                                                 << (shift | ctrl) << Move::kDocumentStart << 0;
  }

  void caretKeysMoveByWrappedLines() {
    QFETCH(int, block);
    QFETCH(int, line);
    QFETCH(QString, find);
    QFETCH(int, offset);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(Move, move);
    QFETCH(int, count);
    const std::vector<ParagraphOracle> oracles = paragraphOracles();
    const ParagraphOracle& oracle = oracles[block];
    const int at = placeIn(oracle, line, find, offset);
    QVERIFY(at >= 0);
    line = oracle.lineOf(at);
    const int from = blockStart(block) + at;
    placeCaret(from);
    const int screenTop = pane_->cursorRect().top();

    int to = -1;
    switch (move) {
      case Move::kLines: {
        // The first paragraph's line reached, the offset on it as far from the left edge.
        int toBlock = block, toLine = line + count;
        while (toLine < 0) toLine += oracles[--toBlock].lineCount();
        while (toLine >= oracles[toBlock].lineCount()) toLine -= oracles[toBlock++].lineCount();
        to = blockStart(toBlock) + oracles[toBlock].offsetAt(toLine, oracle.caretX(at));
        break;
      }
      case Move::kLineStart:
        to = blockStart(block) + oracle.lineStart(line);
        break;
      case Move::kLineEnd: {
        int end = oracle.lineEnd(line);
        if (line + 1 < oracle.lineCount() && oracle.text().at(end - 1).isSpace()) --end;
        to = blockStart(block) + end;
        break;
      }
      case Move::kUnits:
        to = from + count;
        break;
      case Move::kNextWord:
        to = blockStart(block) + oracle.nextWord(at);
        break;
      case Move::kPreviousWord:
        to = blockStart(block) + oracle.previousWord(at);
        break;
      case Move::kDocumentStart:
        to = 0;
        break;
      case Move::kDocumentEnd:
        to = pane_->document()->characterCount() - 1;
        break;
      case Move::kPage: {
        // As many lines as fit in the pane whole, the caret on the same line on screen.
        const int lines = pane_->viewport()->height() / oracle.lineHeight(line);
        to = blockStart(block) + oracle.offsetAt(line + count * lines, oracle.caretX(at));
        break;
      }
    }
    QVERIFY(to != from);
    QTest::keyClick(pane_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(pane_->textCursor().position(), to);
    QVERIFY(caretVisible());
    if (move == Move::kPage)
      QVERIFY(qAbs(pane_->cursorRect().top() - screenTop) < pane_->cursorRect().height());
    if (modifiers & Qt::ShiftModifier) {
      QCOMPARE(pane_->textCursor().anchor(), from);
      QTest::keyClick(pane_, Qt::Key_C, Qt::ControlModifier);
      const QString text = pane_->toPlainText();
      QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(qMin(from, to), qAbs(to - from)));
    } else {
      QVERIFY(!pane_->textCursor().hasSelection());
    }
  }

  // Each row: a place in the long line (as placeIn reads it; with `split`, the line is first
  // split in two at wrapped line 1700, and the place is in the paragraph `block`), what is done
  // there (keys typed, or a key, after putting `paste` on the clipboard when given) and the edit
  // expected: `removed` units from `removeFrom` units after the caret replaced by `inserted`.
  // Then Ctrl+Z takes the edit back and `redo` does it again.
  void editsChangeTheTextAtTheCaret_data() {
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("paste");
    QTest::addColumn<int>("removeFrom");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QKeySequence>("redo");
    const QString none;
    const QKeySequence undoAgain(Qt::CTRL | Qt::Key_Z), ctrlY(Qt::CTRL | Qt::Key_Y),
        ctrlShiftZ(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    const QString pasted = QStringLiteral("一二\nthree four\n") + kEmoji + QStringLiteral("五");
    auto key = [](const char* name, int block, int line, const QString& find, int offset, int key,
                  int modifiers, int removeFrom, int removed, const QString& inserted,
                  const QKeySequence& redo, bool split = false) {
      QTest::newRow(name) << split << block << line << find << offset << QString() << key
                          << modifiers << QString() << removeFrom << removed << inserted << redo;
    };
    QTest::newRow("typing") << false << 1 << 500 << none << 3 << QStringLiteral("xyz") << 0 << 0
                            << none << 0 << 0 << QStringLiteral("xyz") << undoAgain;
    QTest::newRow("typing at a wrapped line's start")
        << false << 1 << 501 << none << 0 << QStringLiteral("汉字") << 0 << 0 << none << 0 << 0
        << QStringLiteral("汉字") << ctrlY;
    QTest::newRow("typing before a wrapped line's last character")
        << false << 1 << 502 << none << -2 << QStringLiteral("mmmm") << 0 << 0 << none << 0 << 0
        << QStringLiteral("mmmm") << ctrlShiftZ;
    key("Backspace", 1, 600, none, 5, Qt::Key_Backspace, 0, -1, 1, none, undoAgain);
    key("Backspace at a wrapped line's start", 1, 601, none, 0, Qt::Key_Backspace, 0, -1, 1, none,
        ctrlY);
    key("Backspace after a surrogate pair", 1, 602, kEmoji, 2, Qt::Key_Backspace, 0, -2, 2, none,
        ctrlShiftZ);
    key("Delete", 1, 700, none, 4, Qt::Key_Delete, 0, 0, 1, none, undoAgain);
    key("Delete before a surrogate pair", 1, 700, kEmoji, 0, Qt::Key_Delete, 0, 0, 2, none, ctrlY);
    key("Enter splits the paragraph", 1, 1700, none, 10, Qt::Key_Return, 0, 0, 0,
        QStringLiteral("\n"), undoAgain);
    key("Shift+Enter breaks the line within the paragraph", 1, 1700, none, 10, Qt::Key_Return,
        Qt::ShiftModifier, 0, 0, QString(QChar::LineSeparator), ctrlY);
    key("Backspace at the second half's start joins the halves", 2, 0, none, 0, Qt::Key_Backspace,
        0, -1, 1, none, undoAgain, true);
    key("Delete at the first half's end joins the halves", 1, -1, none, -1, Qt::Key_Delete, 0, 0, 1,
        none, ctrlShiftZ, true);
    QTest::newRow("pasting lines")
        << false << 1 << 1000 << none << 6 << none << int(Qt::Key_V) << int(Qt::ControlModifier)
        << pasted << 0 << 0 << pasted << ctrlY;
  }

  void editsChangeTheTextAtTheCaret() {
    QFETCH(bool, split);
    QFETCH(int, block);
    QFETCH(int, line);
    QFETCH(QString, find);
    QFETCH(int, offset);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, paste);
    QFETCH(int, removeFrom);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(QKeySequence, redo);
    if (split) {
      const int at = ParagraphOracle(pane_, line_).lineStart(1700) + 10;
      setPaneText(
          {QStringLiteral("short"), line_.left(at), line_.mid(at), QStringLiteral("short")});
    }
    const QString before = paneParagraphs().join(u'\n');
    const int at = placeIn(ParagraphOracle(pane_, paneParagraphs()[block]), line, find, offset);
    QVERIFY(at >= 0);
    const int caret = blockStart(block) + at;
    placeCaret(caret);
    if (!paste.isEmpty()) QGuiApplication::clipboard()->setText(paste);

    typeText(typed);
    if (key != 0) QTest::keyClick(pane_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const int editStart = caret + removeFrom;
    QString after = before;
    after.replace(editStart, removed, inserted);
    QCOMPARE(paneParagraphs().join(u'\n'), after);
    QCOMPARE(pane_->textCursor().position(), editStart + int(inserted.size()));
    QVERIFY(caretVisible());
    QVERIFY2(checkWrapsAround(editStart), qPrintable(failure_));
    QVERIFY2(checkWrapsAround(editStart + int(inserted.size())), qPrintable(failure_));

    QTest::keyClick(pane_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(paneParagraphs().join(u'\n'), before);
    QCOMPARE(pane_->textCursor().position(), editStart + removed);
    QVERIFY(caretVisible());
    QVERIFY2(checkWrapsAround(editStart), qPrintable(failure_));
    QVERIFY2(checkWrapsAround(editStart + removed), qPrintable(failure_));

    QTest::keySequence(pane_, redo);
    QCOMPARE(paneParagraphs().join(u'\n'), after);
    QCOMPARE(pane_->textCursor().position(), editStart + int(inserted.size()));
    QVERIFY(caretVisible());
    QVERIFY2(checkWrapsAround(editStart + int(inserted.size())), qPrintable(failure_));
  }

  // A fixed series of random edits in the longest paragraph, many at or next to the start of a
  // wrapped line, some with surrogate pairs, a few splitting it near one end or joining it with
  // the next; some typed and some made through the pane's cursor. After each the text is as
  // expected, and after every few the caret's top at the edit and at random places lies where
  // a fresh layout of the paragraph edited puts it. (Whether the caret is in view is not asked:
  // after a split the toolkit's scroll range lags behind until the new paragraphs are laid out,
  // and a cursor set from outside can be left out of view.)
  void randomEditsKeepTextAndWrapping() {
    QRandomGenerator random(20261215);
    const QString pieces[] = {QStringLiteral("x"),
                              QStringLiteral("中文"),
                              QStringLiteral("abc "),
                              QStringLiteral("，"),
                              kEmoji,
                              QStringLiteral("internationalisation"),
                              QStringLiteral("    "),
                              QStringLiteral("繁體。") + kEmoji};
    QString expected = pane_->toPlainText();
    std::unique_ptr<ParagraphOracle> oracle;  // of the paragraph last checked
    int oracleStart = 0;
    for (int edit = 0; edit < 200; ++edit) {
      // The longest paragraph, and a place in it.
      int start = 0, length = 0;
      for (int from = 0; from <= expected.size();) {
        const int next = int(expected.indexOf(u'\n', from));
        const int end = next < 0 ? int(expected.size()) : next;
        if (end - from > length) start = from, length = end - from;
        from = end + 1;
      }
      int at = start + int(random.bounded(length));
      int removed = edit % 4 == 1 ? 0 : int(random.bounded(40));
      QString inserted = edit % 4 == 2 ? QString() : pieces[random.bounded(8)];
      if (edit % 25 == 7) {
        // A split within the first or the last fifth, so that the paragraph stays long.
        const int from = int(random.bounded(length / 5));
        at = edit % 2 ? start + from : start + length - from;
        removed = 0;
        inserted = edit % 3 ? QStringLiteral("\n") : QStringLiteral("一\n二 ");
      } else if (edit % 50 == 19) {
        // A join with the paragraph after (or before, for the last one).
        at = start + length < expected.size() ? start + length : start - 1;
        removed = 1;
      } else if (edit % 3 == 0 && oracle) {
        const int line = int(random.bounded(oracle->lineCount()));
        at = qBound(0, oracleStart + oracle->lineStart(line) + int(random.bounded(3)) - 1,
                    int(expected.size()));
      }
      // Never inside a surrogate pair.
      auto unitStart = [&](int position) {
        const bool inside =
            position > 0 && position < expected.size() && expected.at(position).isLowSurrogate();
        return inside ? position - 1 : position;
      };
      at = unitStart(at);
      const int end = unitStart(qMin(int(expected.size()), at + removed));
      if (edit % 5 == 0 && end == at) {
        placeCaret(at);
        typeText(inserted);
      } else {
        QTextCursor cursor = pane_->textCursor();
        cursor.setPosition(at);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.insertText(inserted);
        pane_->setTextCursor(cursor);
      }
      expected.replace(at, end - at, inserted);
      QVERIFY2(pane_->toPlainText() == expected, qPrintable(QStringLiteral("edit %1").arg(edit)));
      QCOMPARE(pane_->textCursor().position(), at + int(inserted.size()));
      if (edit % 4 != 3) continue;

      // The paragraph edited, at the edit and at random places in it.
      const QTextBlock block = pane_->document()->findBlock(at);
      oracle = std::make_unique<ParagraphOracle>(pane_, block.text());
      oracleStart = block.position();
      const int top = caretTop(block.position());
      const int edited = at - block.position();
      std::vector<int> offsets = {edited, block.length() - 1};
      for (int line = qMax(0, oracle->lineOf(edited) - 1);
           line <= qMin(oracle->lineCount() - 1, oracle->lineOf(edited) + 1); ++line) {
        offsets.push_back(oracle->lineStart(line));
        if (line > 0) offsets.push_back(oracle->lineStart(line) - 1);
      }
      for (int i = 0; i < 8; ++i) offsets.push_back(int(random.bounded(block.length())));
      for (const int offset : offsets) {
        const int line = oracle->lineOf(offset);
        QVERIFY2(caretTop(block.position() + offset) == top + oracle->lineTop(line),
                 qPrintable(QStringLiteral("edit %1, paragraph at %2, offset %3 (line %4)")
                                .arg(edit)
                                .arg(block.position())
                                .arg(offset)
                                .arg(line)));
      }
    }
    // The line was split and joined, and the paragraph edited last is still long.
    QVERIFY(pane_->document()->blockCount() > 3);
    QVERIFY(oracle->text().size() >= 0x10000);
  }

  // Each row: the mouse acts on a character of the long line, found as placeIn reads it, and
  // for a drag or a Shift+click on a second one `lines` wrapped lines below at `offset2`.
  void mouseActsOnTheCharacterUnderIt_data() {
    QTest::addColumn<Mouse>("action");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("offset2");
    const QString word = QStringLiteral("internationalisation");
    QTest::newRow("a click puts the caret before the character")
        << Mouse::kClick << 800 << QString() << 9 << 0 << 0;
    QTest::newRow("a click at a wrapped line's start")
        << Mouse::kClick << 801 << QString() << 0 << 0 << 0;
    QTest::newRow("a click before a surrogate pair")
        << Mouse::kClick << 802 << kEmoji << 0 << 0 << 0;
    QTest::newRow("a drag selects from press to release")
        << Mouse::kDrag << 1500 << QString() << 4 << 3 << 11;
    QTest::newRow("a double-click selects a word")
        << Mouse::kDoubleClick << 2500 << word << 5 << 0 << 0;
    QTest::newRow("Shift+click extends the selection")
        << Mouse::kShiftClick << 3000 << QString() << 2 << 5 << 1;
  }

  void mouseActsOnTheCharacterUnderIt() {
    QFETCH(Mouse, action);
    QFETCH(int, line);
    QFETCH(QString, find);
    QFETCH(int, offset);
    QFETCH(int, lines);
    QFETCH(int, offset2);
    const ParagraphOracle oracle(pane_, line_);
    const int at = placeIn(oracle, line, find, offset);
    QVERIFY(at >= 0);
    const int first = blockStart(1) + at;
    const int second = blockStart(1) + oracle.lineStart(oracle.lineOf(at) + lines) + offset2;
    const int topLine = oracle.lineOf(at) - 2;
    pane_->verticalScrollBar()->setValue(1 + topLine);  // below "short"
    const QPoint from = pointOf(1, oracle, at, topLine);
    const QPoint to = pointOf(1, oracle, second - blockStart(1), topLine);
    QVERIFY(pane_->viewport()->rect().contains(from));
    QVERIFY(pane_->viewport()->rect().contains(to));
    QWidget* viewport = pane_->viewport();
    int anchor = first, position = first;
    switch (action) {
      case Mouse::kClick:
        QTest::mouseClick(viewport, Qt::LeftButton, {}, from);
        break;
      case Mouse::kDrag:
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        position = second;
        break;
      case Mouse::kDoubleClick:
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, from);
        anchor = first - offset;
        position = anchor + int(find.size());
        break;
      case Mouse::kShiftClick:
        placeCaret(first);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, to);
        position = second;
        break;
    }
    QCOMPARE(pane_->textCursor().anchor(), anchor);
    QCOMPARE(pane_->textCursor().position(), position);
  }

  // Scrolling goes by wrapped lines: the line scrolled to is at the top; the scroll bar reaches
  // as far as the toolkit's own editor lets the same text scroll, which shows the last line; and a
  // narrower or wider pane wraps as the paragraph's own layout does at that width.
  void scrollsByWrappedLinesAndRewrapsOnResize() {
    const ParagraphOracle oracle(pane_, line_);
    QScrollBar* bar = pane_->verticalScrollBar();
    const QPoint topLeft(int(pane_->document()->documentMargin()) + 1, 2);
    for (const int line : {1, 2000, oracle.lineCount() / 2, bar->maximum() - 1}) {
      bar->setValue(1 + line);  // "short" is the first line
      QCOMPARE(bar->value(), 1 + line);
      const int start = blockStart(1) + oracle.lineStart(line);
      QCOMPARE(pane_->cursorForPosition(topLeft).position(), start);
      QVERIFY(qAbs(caretTop(start)) <= 1);  // 0 or 1 as the paragraph's top rounds
    }
    const int end = pane_->document()->characterCount() - 1;
    bar->setValue(bar->maximum());
    QVERIFY(pane_->viewport()->rect().contains(caretRect(end)));
    const std::unique_ptr<QPlainTextEdit> reference = toolkitEditor();
    QCOMPARE(reference->viewport()->size(), pane_->viewport()->size());
    QCOMPARE(bar->maximum(), reference->verticalScrollBar()->maximum());

    for (const int change : {-200, 300}) {
      const int width = pane_->viewport()->width();
      form_->resize(form_->width() + change, form_->height());
      settlePanes();
      QCOMPARE(pane_->viewport()->width(), width + change);
      bar->setValue(0);
      const ParagraphOracle rewrapped(pane_, line_);
      const int top = qRound(unscrolledParagraphTop(1)), middle = int(line_.size()) / 2;
      for (const int from : {0, middle - 1500, int(line_.size()) - 3000}) {
        QVERIFY2(checkEveryOffset(1, rewrapped, top, from, from + 3000), qPrintable(failure_));
      }
      QCOMPARE(caretTop(blockStart(2)), qRound(top + rewrapped.height()));
    }
  }

  // In a pane of short and long paragraphs, Down goes through every wrapped line of each in
  // turn keeping the caret's distance from the left edge and the caret in view, and a click in each
  // lands on the character under it.
  void severalLongParagraphs() {
    const QString second = QStringLiteral("繁體 ") + veryLongLine(70000);
    setPaneText({QStringLiteral("short"), veryLongLine(70000), QStringLiteral("a short one"),
                 second, QStringLiteral("short")});
    const std::vector<ParagraphOracle> oracles = paragraphOracles();
    QVERIFY(oracles[1].text().size() >= 0x10000 && oracles[3].text().size() >= 0x10000);
    placeCaret(3);
    const qreal x = oracles[0].caretX(3);
    for (int block = 0; block < int(oracles.size()); ++block) {
      for (int line = block == 0 ? 1 : 0; line < oracles[block].lineCount(); ++line) {
        QTest::keyClick(pane_, Qt::Key_Down);
        const int expected = blockStart(block) + oracles[block].offsetAt(line, x);
        if (pane_->textCursor().position() != expected || !caretVisible()) {
          QFAIL(qPrintable(QStringLiteral("paragraph %1, line %2: caret at %3 (%5), not %4")
                               .arg(block)
                               .arg(line)
                               .arg(pane_->textCursor().position())
                               .arg(expected)
                               .arg(caretVisible() ? "in view" : "out of view")));
        }
      }
    }

    int linesAbove = 0;
    for (int block = 0; block < int(oracles.size()); ++block) {
      const ParagraphOracle& oracle = oracles[block];
      const int line = oracle.lineCount() / 2,
                at = oracle.lineStart(line) + qMin(5, int(oracle.text().size()));
      pane_->verticalScrollBar()->setValue(linesAbove + line);
      const QPoint point = pointOf(block, oracle, at, line);
      QVERIFY(pane_->viewport()->rect().contains(point));
      QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {}, point);
      QCOMPARE(pane_->textCursor().position(), blockStart(block) + at);
      linesAbove += oracle.lineCount();
    }
  }

  // The pane paints what the toolkit's own editor paints for the same text at the same scroll
  // position, pixel for pixel but for the part of a pixel the editor's scrolling leaves over:
  // the long line's characters on the wrapped lines where that editor draws them, and a
  // selection of several of its lines in the same place. (Neither
  // has the focus, so that no caret blinks in the pictures; the selection shows unfocused in
  // both.)
  void paintsAsTheToolkitEditorDoes() {
    QPalette palette = pane_->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
      palette.setBrush(QPalette::Inactive, role, palette.brush(QPalette::Active, role));
    pane_->setPalette(palette);
    const std::unique_ptr<QPlainTextEdit> reference = toolkitEditor();
    reference->setPalette(palette);
    QCOMPARE(reference->viewport()->size(), pane_->viewport()->size());
    pane_->clearFocus();
    const ParagraphOracle oracle(pane_, line_);
    auto compare = [&](const char* what) {
      for (const int value : {0, 1500, pane_->verticalScrollBar()->maximum() / 2 + 7,
                              pane_->verticalScrollBar()->maximum()}) {
        pane_->verticalScrollBar()->setValue(value);
        reference->verticalScrollBar()->setValue(value);
        const QImage shown = pane_->viewport()->grab().toImage();
        const QImage expected = reference->viewport()->grab().toImage();
        QVERIFY(hasText(expected));
        QVERIFY2(sameButForAPixelRow(shown, expected),
                 qPrintable(QStringLiteral("%1 at line %2").arg(what).arg(value)));
      }
    };
    compare("the text");
    if (QTest::currentTestFailed()) return;
    QTextCursor selection(pane_->document());
    selection.setPosition(blockStart(1) + oracle.lineStart(1500) + 3);
    selection.setPosition(blockStart(1) + oracle.lineStart(1504) + 9, QTextCursor::KeepAnchor);
    pane_->setTextCursor(selection);
    QTextCursor same(reference->document());
    same.setPosition(selection.anchor());
    same.setPosition(selection.position(), QTextCursor::KeepAnchor);
    reference->setTextCursor(same);
    compare("a selection");
  }

  // Ctrl+A and Ctrl+C copy the whole text; Ctrl+X cuts a selection of several wrapped lines out
  // of the long line and Ctrl+V puts it back further on.
  void copyCutAndPaste() {
    QTest::keyClick(pane_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pane_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), pane_->toPlainText());

    const ParagraphOracle oracle(pane_, line_);
    const int from = blockStart(1) + oracle.lineStart(300) + 4;
    const int to = blockStart(1) + oracle.lineStart(305) + 9;
    QTextCursor selection(pane_->document());
    selection.setPosition(from);
    selection.setPosition(to, QTextCursor::KeepAnchor);
    pane_->setTextCursor(selection);
    const QString before = pane_->toPlainText(), cut = before.mid(from, to - from);
    QTest::keyClick(pane_, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), cut);
    QString expected = before;
    expected.remove(from, to - from);
    QCOMPARE(pane_->toPlainText(), expected);
    QCOMPARE(pane_->textCursor().position(), from);
    QVERIFY(caretVisible());
    QVERIFY2(checkWrapsAround(from), qPrintable(failure_));

    const int at = blockStart(1) + oracle.lineStart(2000) + 1;
    placeCaret(at);
    QTest::keyClick(pane_, Qt::Key_V, Qt::ControlModifier);
    expected.insert(at, cut);
    QCOMPARE(pane_->toPlainText(), expected);
    QCOMPARE(pane_->textCursor().position(), at + int(cut.size()));
    QVERIFY(caretVisible());
    QVERIFY2(checkWrapsAround(at), qPrintable(failure_));
    QVERIFY2(checkWrapsAround(at + int(cut.size())), qPrintable(failure_));
  }

  // The input method is told where the caret is; a composition in progress shows at the caret
  // and leaves the text, and where it is shown, as they are; and what the input method commits
  // goes in at the caret in its place.
  void inputMethodWritesAtTheCaret() {
    const ParagraphOracle oracle(pane_, line_);
    const QString committed = QStringLiteral("汉字") + kEmoji;
    QString expected = pane_->toPlainText();
    for (const int at :
         {blockStart(1) + 3, blockStart(1) + oracle.lineStart(1750) + 2, blockStart(2) - 1}) {
      placeCaret(at);
      QCOMPARE(pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect(), pane_->cursorRect());
      const QString composing(30, QChar(u'字'));
      QInputMethodEvent composition(
          composing, {{QInputMethodEvent::Cursor, int(composing.size()), 1, QVariant()}});
      QCoreApplication::sendEvent(pane_, &composition);
      QCOMPARE(pane_->toPlainText(), expected);
      // In a long paragraph the composition is shown over the text at the caret, which keeps
      // its place and its wrapping until the composition is committed.
      QVERIFY2(checkWrapsAround(at), qPrintable(failure_));
      QCOMPARE(pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect(), pane_->cursorRect());

      QInputMethodEvent event;
      event.setCommitString(committed);
      QCoreApplication::sendEvent(pane_, &event);
      expected.insert(at, committed);
      QCOMPARE(pane_->toPlainText(), expected);
      QCOMPARE(pane_->textCursor().position(), at + int(committed.size()));
      QVERIFY(caretVisible());
      QCOMPARE(pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect(), pane_->cursorRect());
      QVERIFY2(checkWrapsAround(at + int(committed.size())), qPrintable(failure_));
    }
  }

 private:
  // Gives the panes the sizes the window's timer keeps them at, so that a tick of it during a
  // test cannot change the pane's size under it.
  void settlePanes() {
    form_->Timer1Timer(form_->Timer1);
    QCoreApplication::processEvents();
  }

  // The offset in `oracle`'s paragraph of a place given as a wrapped line (counted from the end
  // when negative) and an offset from the line's start (from its end when negative, -1 at the
  // end), or from the first `find` from the line's start on when given; -1 when not found.
  static int placeIn(const ParagraphOracle& oracle, int line, const QString& find, int offset) {
    if (line < 0) line += oracle.lineCount();
    if (!find.isEmpty()) {
      const int found = int(oracle.text().indexOf(find, oracle.lineStart(line)));
      return found < 0 ? -1 : found + offset;
    }
    return offset < 0 ? oracle.lineEnd(line) + offset + 1 : oracle.lineStart(line) + offset;
  }

  // Puts `paragraphs` into the pane, the caret at its start.
  void setPaneText(const QStringList& paragraphs) {
    pane_->setPlainText(paragraphs.join(u'\n'));
    pane_->setFocus();
    QCoreApplication::processEvents();
  }

  QStringList paneParagraphs() const {
    QStringList paragraphs;
    for (QTextBlock block = pane_->document()->findBlockByNumber(0); block.isValid();
         block = block.next())
      paragraphs << block.text();
    return paragraphs;
  }

  std::vector<ParagraphOracle> paragraphOracles() const {
    std::vector<ParagraphOracle> oracles;
    for (const QString& paragraph : paneParagraphs()) oracles.emplace_back(pane_, paragraph);
    return oracles;
  }

  int blockStart(int block) const { return pane_->document()->findBlockByNumber(block).position(); }

  // The top of paragraph `block` on screen while the pane shows the start of its text: the
  // paragraphs above, each as high as its own layout, below the document's margin.
  qreal unscrolledParagraphTop(int block) const {
    qreal top = pane_->document()->documentMargin();
    const QStringList paragraphs = paneParagraphs();
    for (int above = 0; above < block; ++above)
      top += ParagraphOracle(pane_, paragraphs[above]).height();
    return top;
  }

  // Whether the caret's top at each offset from `from` to `to` in paragraph `block` lies where
  // `oracle` puts it below `top`, the paragraph's top; says where it does not in failure_.
  bool checkEveryOffset(int block, const ParagraphOracle& oracle, qreal top, int from, int to) {
    const int start = blockStart(block);
    for (int offset = from; offset <= to; ++offset) {
      const int line = oracle.lineOf(offset);
      const int expected = qRound(top + oracle.lineTop(line));
      const int actual = caretTop(start + offset);
      if (actual != expected) {
        failure_ = QStringLiteral("offset %1 (wrapped line %2 of %3): caret top %4, not %5")
                       .arg(offset)
                       .arg(line)
                       .arg(oracle.lineCount())
                       .arg(actual)
                       .arg(expected);
        return false;
      }
    }
    return true;
  }

  // Whether the caret's top around `position` lies where a fresh layout of its paragraph puts
  // it: at and next to the starts of the wrapped lines near it, and at the paragraph's end;
  // and whether the paragraph lies right below the one before and right above the one after.
  // Says where it does not in failure_.
  bool checkWrapsAround(int position) {
    const QTextBlock block = pane_->document()->findBlock(position);
    const ParagraphOracle oracle(pane_, block.text());
    const int start = block.position(), length = block.length() - 1;
    const int top = caretTop(start);
    const int near = oracle.lineOf(position - start);
    std::vector<int> offsets = {position - start, length};
    for (int line = qMax(0, near - 2); line <= qMin(oracle.lineCount() - 1, near + 2); ++line) {
      for (int step : {-1, 0, 1}) {
        const int offset = oracle.lineStart(line) + step;
        if (offset >= 0 && offset <= length) offsets.push_back(offset);
      }
    }
    for (const int offset : offsets) {
      const int expected = top + oracle.lineTop(oracle.lineOf(offset));
      if (caretTop(start + offset) != expected) {
        failure_ = QStringLiteral(
                       "paragraph at %1, offset %2 (wrapped line %3): caret top %4, "
                       "not %5")
                       .arg(start)
                       .arg(offset)
                       .arg(oracle.lineOf(offset))
                       .arg(caretTop(start + offset))
                       .arg(expected);
        return false;
      }
    }
    const QTextBlock previous = block.previous(), next = block.next();
    if (previous.isValid()) {
      const qreal below =
          caretTop(previous.position()) + ParagraphOracle(pane_, previous.text()).height();
      if (qAbs(top - below) >= 1) {
        failure_ = QStringLiteral(
                       "paragraph at %1 starts at %2, the one before it at %3 and "
                       "ends at %4")
                       .arg(start)
                       .arg(top)
                       .arg(caretTop(previous.position()))
                       .arg(below);
        return false;
      }
    }
    if (next.isValid() && qAbs(caretTop(next.position()) - top - oracle.height()) >= 1) {
      failure_ = QStringLiteral("paragraph at %1 starts at %2 and ends at %3, the next at %4")
                     .arg(start)
                     .arg(top)
                     .arg(top + oracle.height())
                     .arg(caretTop(next.position()));
      return false;
    }
    return true;
  }

  // Whether, while `composing` is being composed at `position`, the caret's top in its
  // paragraph lies where a layout of the paragraph with the composition in it puts it: the
  // characters before it where they were, those after it moved on by it, and the input
  // method's caret at its end. Says where it does not in failure_.
  // The same picture, or the same moved up or down by one row of pixels (the editor scrolls by
  // whole pixels and keeps the part of a pixel left over, which a paragraph laid out in pieces
  // does not always share), the rows that move in and out aside.
  static bool sameButForAPixelRow(const QImage& shown, const QImage& expected) {
    if (shown == expected) return true;
    if (shown.size() != expected.size()) return false;
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    for (const int shift : {-1, 1}) {
      bool same = true;
      for (int y = 1; y + 1 < a.height() && same; ++y) {
        same = std::memcmp(a.constScanLine(y), b.constScanLine(y + shift),
                           size_t(a.bytesPerLine())) == 0;
      }
      if (same) return true;
    }
    return false;
  }

  // The toolkit's own editor, set up as the pane is, as large as it is and holding the same
  // text, shown.
  std::unique_ptr<QPlainTextEdit> toolkitEditor() const {
    auto reference = std::make_unique<QPlainTextEdit>();
    reference->setFont(pane_->font());
    reference->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    reference->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reference->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QTextDocument* document = reference->document();
    document->setDefaultFont(pane_->document()->defaultFont());
    document->setDefaultTextOption(pane_->document()->defaultTextOption());
    document->setDocumentMargin(pane_->document()->documentMargin());
    reference->resize(pane_->size());
    reference->setPlainText(pane_->toPlainText());
    reference->show();
    QCoreApplication::processEvents();
    return reference;
  }

  // Whether `image` shows something in each of its top and bottom halves: pixels of more than
  // one colour.
  static bool hasText(const QImage& image) {
    if (image.isNull()) return false;
    for (const int top : {0, image.height() / 2}) {
      bool mixed = false;
      for (int y = top; y < top + image.height() / 2 && !mixed; ++y) {
        for (int x = 0; x < image.width() && !mixed; ++x)
          mixed = image.pixel(x, y) != image.pixel(0, top);
      }
      if (!mixed) return false;
    }
    return true;
  }

  // Types `text` at the caret, a key for each character (Enter for a line break), a surrogate
  // pair as one.
  void typeText(const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
      const int units = text.at(i).isHighSurrogate() ? 2 : 1;
      if (text.at(i) == u'\n') {
        QTest::keyClick(pane_, Qt::Key_Return);
      } else {
        QTest::sendKeyEvent(QTest::Click, pane_, Qt::Key_unknown, text.mid(i, units), {});
      }
      i += units - 1;
    }
  }

  // A point a little inside the character at `offset` of paragraph `block`, which `oracle` lays
  // out, while the pane shows the paragraph's wrapped line `topLine` at its top: as far below
  // that line's start, as the pane shows it, as the layout puts it. (Lines shown are the
  // reference, not paragraphs out of view.)
  QPoint pointOf(int block, const ParagraphOracle& oracle, int offset, int topLine) const {
    const int top = caretTop(blockStart(block) + oracle.lineStart(topLine));
    const int line = oracle.lineOf(offset);
    return QPoint(
        qRound(pane_->document()->documentMargin() + oracle.caretX(offset)) + 1,
        top + oracle.lineTop(line) - oracle.lineTop(topLine) + oracle.lineHeight(line) / 2);
  }

  void placeCaret(int position) {
    QTextCursor cursor(pane_->document());
    cursor.setPosition(position);
    pane_->setTextCursor(cursor);
    pane_->ensureCursorVisible();
  }

  QRect caretRect(int position) const {
    QTextCursor cursor(pane_->document());
    cursor.setPosition(position);
    return pane_->cursorRect(cursor);
  }

  int caretTop(int position) const { return caretRect(position).top(); }

  bool caretVisible() const { return pane_->viewport()->rect().contains(pane_->cursorRect()); }

  std::unique_ptr<hanverto::TForm1> form_;
  PaneEdit* pane_ = nullptr;
  QString line_;
  QString failure_;  // what a check found wrong
};

QTEST_MAIN(VeryLongLineTest)
#include "test_very_long_line.moc"
