// The six commands through the window, on a Simplified Chinese system (user code page 936):
// each reads the input pane as bytes, converts them and shows the result in the output pane.

#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include "window_test_support.h"

using hanverto::readPane;
using hanverto::TForm1;
using hanverto::test_support::setPaneBytes;

namespace {

// Text samples as bytes of the code page each one is in.
const std::string kGbZhongWen = "\xD6\xD0\xCE\xC4";                       // 中文, GB
const std::string kUtf8ZhongWen = "\xE4\xB8\xAD\xE6\x96\x87";             // 中文, UTF-8
const std::string kGbSimplified = "\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4";     // 简体中文, GB
const std::string kGbTraditional = "\xBA\x86\xF3\x77\xD6\xD0\xCE\xC4";    // 簡體中文, GB
const std::string kBig5Traditional = "\xC2\xB2\xC5\xE9\xA4\xA4\xA4\xE5";  // 簡體中文, Big5

}  // namespace

class WindowCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  void startsWithTheInitialLines() {
    TForm1 form;
    QCOMPARE(readPane(form.Memo1),
             std::string("\xD4\xAD\xCA\xBC\xCE\xC4\xB1\xBE\r\n"));  // 原始文本
    QCOMPARE(readPane(form.Memo2),
             std::string("\xD7\xAA\xBB\xBB\xBA\xF3\xCE\xC4\xB1\xBE\r\n"));  // 转换后文本
    QCOMPARE(form.Memo1->document()->blockCount(), 2);  // the caret can stand on the empty line
  }

  void convertsTheInputPane_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<std::string>("input");
    QTest::addColumn<std::string>("output");
    // GB <-> UTF-8. The UTF-8 result is shown read in code page 936, and reading the pane back
    // must give the very same bytes.
    QTest::newRow("GB to UTF-8") << "Button9" << kGbZhongWen << kUtf8ZhongWen;
    QTest::newRow("UTF-8 to GB") << "Button2" << kUtf8ZhongWen << kGbZhongWen;
    QTest::newRow("UTF-8 to GB, truncated sequence")
        << "Button2" << std::string("ab\xE4\xB8") << std::string();
    QTest::newRow("UTF-8 to GB, bad trail byte")
        << "Button2" << std::string("\xC3\x41") << std::string();
    // GB <-> Big5, changing the script on the GB side.
    QTest::newRow("GB to Big5") << "Button3" << kGbSimplified << kBig5Traditional;
    QTest::newRow("Big5 to GB") << "Button4" << kBig5Traditional << kGbSimplified;
    // The script alone, staying in GB.
    QTest::newRow("Simplified to Traditional") << "Button5" << kGbSimplified << kGbTraditional;
    QTest::newRow("Traditional to Simplified") << "Button6" << kGbTraditional << kGbSimplified;
    // Lines are read joined by CR LF and come through every conversion unchanged.
    const std::string lines = "line one\r\nline two\r\n";
    for (const char* button : {"Button9", "Button2", "Button3", "Button4", "Button5", "Button6"}) {
      QTest::addRow("%s, ASCII lines", button) << button << lines << lines;
      QTest::addRow("%s, empty input", button) << button << std::string() << std::string();
    }
    // A zero byte can come only from UTF-8 decoding; the pane shows what precedes it.
    QTest::newRow("UTF-8 to GB, zero byte")
        << "Button2" << std::string("ab\0cd", 5) << std::string("ab");
  }

  void convertsTheInputPane() {
    QFETCH(QString, button);
    QFETCH(std::string, input);
    QFETCH(std::string, output);
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    setPaneBytes(form.Memo1, input);
    QCOMPARE(readPane(form.Memo1), input);  // the sample survives the trip through the pane
    auto* clicked = form.findChild<QPushButton*>(button);
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCOMPARE(readPane(form.Memo2), output);
    QCOMPARE(readPane(form.Memo1), input);           // the input pane is never changed
    QCOMPARE(QApplication::focusWidget(), clicked);  // the click leaves the focus on the button
    // A second click converts the input afresh and gives the same output.
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCOMPARE(readPane(form.Memo2), output);
  }

  void readsWhatTheUserTyped() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    form.Memo1->clear();
    QTest::keyClicks(form.Memo1, QStringLiteral("ab"));
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    QTest::keyClicks(form.Memo1, QStringLiteral("cd"));
    QTest::keyClick(form.Memo1, Qt::Key_Return, Qt::ShiftModifier);  // a break inside the line
    QTest::keyClicks(form.Memo1, QStringLiteral("e"));
    QTest::mouseClick(form.Button9, Qt::LeftButton);
    QCOMPARE(readPane(form.Memo2), std::string("ab\r\ncd\r\ne"));
  }

  void equalResultLeavesTheOutputPaneAlone() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    QString longText;
    for (int i = 0; i < 200; ++i) longText += QStringLiteral("line %1\n").arg(i);
    form.Memo1->setPlainText(longText);
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    QTextCursor selection(form.Memo2->document());
    selection.setPosition(5);
    selection.setPosition(9, QTextCursor::KeepAnchor);
    form.Memo2->setTextCursor(selection);
    form.Memo2->verticalScrollBar()->setValue(40);
    QSignalSpy changes(form.Memo2, &QPlainTextEdit::textChanged);

    QTest::mouseClick(form.Button3, Qt::LeftButton);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(form.Memo2->textCursor().selectionStart(), 5);
    QCOMPARE(form.Memo2->textCursor().selectionEnd(), 9);
    QCOMPARE(form.Memo2->verticalScrollBar()->value(), 40);

    // A different result replaces the text.
    form.Memo1->setPlainText(QStringLiteral("other"));
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(readPane(form.Memo2), std::string("other"));
  }

  // 中 converted to UTF-8 is E4 B8 AD, shown as 涓 and a byte that forms no GB character. The
  // user's Ctrl+A, Ctrl+C, Ctrl+V carries the exact bytes into the input pane, so converting
  // them back gives 中; the clipboard holds readable text for other programs.
  void copyAndPasteKeepTheBytes() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    setPaneBytes(form.Memo1, "\xD6\xD0");
    QTest::mouseClick(form.Button9, Qt::LeftButton);
    QTest::keyClick(form.Button9, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form.Memo2);
    QTest::keyClick(form.Memo2, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.Memo2, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("涓\uFFFD"));

    QTest::keyClick(form.Memo2, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    QTest::keyClick(form.Memo1, Qt::Key_V, Qt::ControlModifier);  // twice, around a line break
    QCOMPARE(readPane(form.Memo1), std::string("\xE4\xB8\xAD\r\n\xE4\xB8\xAD"));
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QCOMPARE(readPane(form.Memo2), std::string("\xD6\xD0\r\n\xD6\xD0"));

    // Cut and undo keep them too.
    QTest::keyClick(form.Button2, Qt::Key_Tab);
    QTest::keyClick(form.Memo1, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(readPane(form.Memo1), std::string());
    QTest::keyClick(form.Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(readPane(form.Memo1), std::string("\xE4\xB8\xAD\r\n\xE4\xB8\xAD"));
  }

  // Text from other programs reads as it always did: a character code page 936 lacks, U+FFFD or a
  // lone surrogate included, becomes '?'.
  void pastedTextFromElsewhereHoldsNoBytes() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    auto* data = new QMimeData;
    data->setText(QStringLiteral("a") + QChar(0xDCAD) + QStringLiteral("b\uFFFD中"));
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(form.Memo1, Qt::Key_V, Qt::ControlModifier);  // replaces the selected text
    QCOMPARE(readPane(form.Memo1), std::string("a?b?\xD6\xD0"));
  }

  // A pane the user has emptied gives its old text up once the window is idle: nothing brings it
  // back, and the pane works on as before.
  void emptiedPaneGivesItsTextUp() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    form.Memo1->setPlainText(QString(100000, u'x'));
    QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_Delete);
    QVERIFY(form.Memo1->document()->isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!form.Memo1->document()->isUndoAvailable(), 5000);
    QTest::keyClick(form.Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(readPane(form.Memo1), std::string());
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    QTest::keyClicks(form.Memo1, QStringLiteral("ab"));
    QTest::mouseClick(form.Button9, Qt::LeftButton);
    QCOMPARE(readPane(form.Memo2), std::string("ab"));
    QCOMPARE(form.Memo1->document()->defaultFont(), form.Memo1->font());
  }

  void conversionMembersReachTheConversions() {
    QCOMPARE(TForm1::GB2Big5(kGbSimplified), kBig5Traditional);
    QCOMPARE(TForm1::Big52GB(kBig5Traditional), kGbSimplified);
    QCOMPARE(TForm1::GBChs2Cht(kGbSimplified), kGbTraditional);
    QCOMPARE(TForm1::GBCht2Chs(kGbTraditional), kGbSimplified);
  }
};

QTEST_MAIN(WindowCommandsTest)
#include "test_window_commands.moc"
