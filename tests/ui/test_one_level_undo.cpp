// The panes keep one level of undo, as the platform's edit control does: Ctrl+Z undoes the last
// edit (a run of typing, Backspace or Delete, a paste, a cut), Ctrl+Z again redoes it, and
// nothing older can come back, so a replaced or deleted text is not kept.

#include <QClipboard>
#include <QTextDocument>
#include <functional>

#include "window_test_support.h"

class OneLevelUndoTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  // Each row: edits made on a pane holding "start" with the caret at its end, the text after
  // them, and after one, two and three Ctrl+Z.
  void ctrlZTogglesTheLastEditOnly_data() {
    using Edit = std::function<void(QPlainTextEdit*)>;
    QTest::addColumn<Edit>("edits");
    QTest::addColumn<QStringList>("texts");  // after the edits, then after each Ctrl+Z
    auto type = [](const char* keys) {
      return [keys](QPlainTextEdit* pane) { QTest::keyClicks(pane, QLatin1String(keys)); };
    };
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
      return [k, m](QPlainTextEdit* pane) { QTest::keyClick(pane, k, m); };
    };
    auto all = [](std::initializer_list<Edit> edits) {
      const std::vector<Edit> list(edits);
      return Edit([list](QPlainTextEdit* pane) {
        for (const Edit& e : list) e(pane);
      });
    };
    QTest::newRow("a run of typing")
        << all({type("hello world")})
        << QStringList{"starthello world", "start", "starthello world", "start"};
    QTest::newRow("typing after a move of the caret is a new edit")
        << all({type("abc"), key(Qt::Key_Home), type("xy")})
        << QStringList{"xystartabc", "startabc", "xystartabc", "startabc"};
    // A click moves the caret without a key that would end the run: the typing that follows
    // elsewhere is still a new edit.
    QTest::newRow("typing after a click elsewhere is a new edit")
        << all({type("abc"),
                [](QPlainTextEdit* pane) {
                  QTextCursor first(pane->document());
                  const QPoint at = pane->cursorRect(first).center() + QPoint(1, 0);
                  QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                  QCOMPARE(pane->textCursor().position(), 0);
                },
                type("xy")})
        << QStringList{"xystartabc", "startabc", "xystartabc", "startabc"};
    // Shift pressed alone, as before a capital letter, does not end the run of typing.
    QTest::newRow("Shift alone inside a run of typing")
        << all({type("ab"), key(Qt::Key_Shift),
                [](QPlainTextEdit* pane) { QTest::keyClick(pane, 'C', Qt::ShiftModifier); },
                type("d")})
        << QStringList{"startabCd", "start", "startabCd", "start"};
    QTest::newRow("a run of Backspace after typing")
        << all({type("abc"), key(Qt::Key_Backspace), key(Qt::Key_Backspace)})
        << QStringList{"starta", "startabc", "starta", "startabc"};
    QTest::newRow("typing over the whole text, then more typing elsewhere")
        << all({key(Qt::Key_A, Qt::ControlModifier), type("new"), key(Qt::Key_Home), type("x")})
        << QStringList{"xnew", "new", "xnew", "new"};
    QTest::newRow("typing over the whole text")
        << all({key(Qt::Key_A, Qt::ControlModifier), type("new")})
        << QStringList{"new", "start", "new", "start"};
    QTest::newRow("paste with Ctrl+V after typing")
        << all({type("ab"),
                [](QPlainTextEdit*) { QGuiApplication::clipboard()->setText("PASTED"); },
                key(Qt::Key_V, Qt::ControlModifier)})
        << QStringList{"startabPASTED", "startab", "startabPASTED", "startab"};
    // The editor's own cut, as its context menu calls it, lands on top of the typing: the
    // typing is dropped right after it.
    QTest::newRow("cut from the context menu after typing")
        << all({type("ab"), key(Qt::Key_Home), key(Qt::Key_Right, Qt::ShiftModifier),
                [](QPlainTextEdit* pane) {
                  pane->cut();
                  QCoreApplication::processEvents();
                }})
        << QStringList{"tartab", "startab", "tartab", "startab"};
  }

  void ctrlZTogglesTheLastEditOnly() {
    QFETCH(std::function<void(QPlainTextEdit*)>, edits);
    QFETCH(QStringList, texts);
    hanverto::TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    QPlainTextEdit* pane = form.Memo1;
    pane->setFocus();
    pane->setPlainText(QStringLiteral("start"));
    pane->moveCursor(QTextCursor::End);
    edits(pane);
    QCOMPARE(pane->toPlainText(), texts[0]);
    for (int i = 1; i < texts.size(); ++i) {
      QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
      QCoreApplication::processEvents();
      QCOMPARE(pane->toPlainText(), texts[i]);
    }
    // Undone, the last edit leaves nothing older to undo.
    pane->document()->undo();
    QCOMPARE(pane->toPlainText(), texts.last());
  }
};

QTEST_MAIN(OneLevelUndoTest)
#include "test_one_level_undo.moc"
