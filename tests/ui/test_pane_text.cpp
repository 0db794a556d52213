// A pane's text as the commands see it, on a Simplified Chinese system (user code page 936):
// reading long texts whose line breaks and surrogate pairs fall anywhere, and writing a result
// only when it differs from what the pane shows.

#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>

#include "ui/panes/byte_markers.h"
#include "window_test_support.h"

using hanverto::readPane;
using hanverto::writePane;

class PaneTextTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  // A pane is read in pieces of a few thousand units; whatever stands at a piece's edge must
  // come out as it does anywhere else.
  void readsBreaksAndPairsAtAnyOffset() {
    struct Case {
      const char* name;
      QString inserted;
      std::string bytes;
    };
    const Case cases[] = {
        {"paragraph break", QStringLiteral("\n"), "\r\n"},
        {"break inside a paragraph", QString(QChar::LineSeparator), "\r\n"},
        {"two breaks", QStringLiteral("\n\n"), "\r\n\r\n"},
        // U+20000 is outside code page 936: the pair is one missing character, one '?'.
        {"surrogate pair", QString::fromUcs4(U"\U00020000"), "?"},
        {"lone high surrogate", QString(QChar(0xD800)), "?"},
        {"GB character", QStringLiteral("中"), "\xD6\xD0"},
    };
    QPlainTextEdit pane;
    for (const Case& c : cases) {
      for (int before : {0, 1, 4093, 4094, 4095, 4096, 4097, 8190, 8191, 8192, 12287}) {
        pane.setPlainText(QString(before, u'a') + c.inserted + QStringLiteral("b"));
        const std::string expected = std::string(before, 'a') + c.bytes + "b";
        if (readPane(&pane) != expected) {
          QFAIL(qPrintable(QStringLiteral("%1 after %2 units").arg(c.name).arg(before)));
        }
      }
    }
  }

  void readsLongTextBackAsWritten() {
    std::string bytes;
    for (int line = 0; bytes.size() < 100000; ++line) {
      bytes += "\xBC\xF2\xCC\xE5 " + std::to_string(line);  // 简体 and a number
      bytes += line % 7 == 0 ? "\r\n\r\n" : "\r\n";
    }
    QPlainTextEdit pane;
    writePane(&pane, bytes);
    QCOMPARE(readPane(&pane), bytes);
  }

  // Whatever bytes a command writes, reading the pane gives them back, bytes that form no GB
  // character included; each shows as U+FFFD.
  void readsBackEveryByteWritten_data() {
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<int>("replacementsShown");
    QTest::newRow("UTF-8 of 中: a lead byte at the end") << std::string("\xE4\xB8\xAD") << 1;
    QTest::newRow("a lead byte before a line break")
        << std::string("\xE4\xB8\xAD\r\nabc\xE6\x96\x87\r\n") << 2;
    QTest::newRow("a lead byte before an ASCII byte that is no trail byte")
        << std::string("\xD6\x30\xD0") << 2;
    QTest::newRow("a lead byte before a byte that is none of a character")
        << std::string("x\x81\xFFy") << 2;
    // Single bytes of code page 936: the euro sign and U+F8F5.
    QTest::newRow("80 and FF are characters") << std::string("\x80\xFF") << 0;
    std::string all = "\t\r\n";  // a lone CR or LF would read back as CR LF
    for (int b = 0x20; b < 256; ++b) all += static_cast<char>(b);
    QTest::newRow("every byte once") << all + all << -1;
    std::string longText;
    for (int i = 0; longText.size() < 300000; ++i) {
      longText += i % 3 ? "\xE4\xB8\xAD\xE6\x96\x87 " : "\xE4\xB8\xAD ";
      if (i % 10 == 0) longText += "\r\n";
    }
    QTest::newRow("long UTF-8 text") << longText << -1;
  }

  void readsBackEveryByteWritten() {
    QFETCH(std::string, bytes);
    QFETCH(int, replacementsShown);
    QPlainTextEdit pane;
    writePane(&pane, bytes);
    QCOMPARE(readPane(&pane), bytes);
    QCOMPARE(hanverto::toUserCodePage(hanverto::fromUserCodePage(bytes)), bytes);
    const QString shown = hanverto::readableText(pane.toPlainText());
    if (replacementsShown >= 0) QCOMPARE(shown.count(QChar(0xFFFD)), replacementsShown);
    // Valid characters show as they always did.
    QString plain = QString::fromUtf8(QByteArray::fromStdString(bytes));
    if (!plain.contains(QChar(0xFFFD)) && replacementsShown == 0) QCOMPARE(shown, plain);
  }

  // The second half of a surrogate pair is no marker, whatever range it is in: the pair is one
  // character, which code page 936 lacks.
  void pairIsNoByte() {
    QPlainTextEdit pane;
    pane.setPlainText(QStringLiteral("a") + QChar(0xD800) + QChar(0xDCAD) + QStringLiteral("b"));
    QCOMPARE(readPane(&pane), std::string("a?b"));
  }

  // Writing leaves a pane alone only when it already shows the result, where any line break
  // matches any other.
  void writesOnlyADifferentText_data() {
    QTest::addColumn<std::string>("shown");
    QTest::addColumn<std::string>("result");
    QTest::addColumn<bool>("replaced");
    std::string lines;
    for (int i = 0; i < 50; ++i) lines += "line " + std::to_string(i) + "\r\n";
    QTest::newRow("same lines") << lines << lines << false;
    QTest::newRow("other line breaks")
        << std::string("a\r\nb\rc\nd") << std::string("a\nb\r\nc\rd") << false;
    QTest::newRow("up to a zero byte") << std::string("ab") << std::string("ab\0cd", 5) << false;
    QTest::newRow("both empty") << std::string() << std::string() << false;
    QTest::newRow("the same undecodable byte")
        << std::string("\xE4\xB8\xAD") << std::string("\xE4\xB8\xAD") << false;
    // Both bytes show as U+FFFD, yet they differ.
    QTest::newRow("another undecodable byte")
        << std::string("\xE4\xB8\xAD") << std::string("\xE4\xB8\xAE") << true;
    // Same length and first line, the last character differs.
    QTest::newRow("last character") << lines + "x" << lines + "y" << true;
    // Same length, the first line differs.
    QTest::newRow("first line") << "x" + lines << "y" + lines << true;
    // Same length: a character where the other has a line break.
    QTest::newRow("break for a character") << std::string("a\r\nb") << std::string("a-b") << true;
    QTest::newRow("one more break") << lines << lines + "\r\n" << true;
    QTest::newRow("one break less") << lines + "\r\n" << lines << true;
    QTest::newRow("emptied") << lines << std::string() << true;
    QTest::newRow("filled") << std::string() << lines << true;
  }

  void writesOnlyADifferentText() {
    QFETCH(std::string, shown);
    QFETCH(std::string, result);
    QFETCH(bool, replaced);
    QPlainTextEdit pane;
    hanverto::test_support::setPaneBytes(&pane, shown);
    const std::string before = readPane(&pane);  // its line breaks as CR LF
    QSignalSpy changes(&pane, &QPlainTextEdit::textChanged);
    writePane(&pane, result);
    QCOMPARE(changes.count(), replaced ? 1 : 0);
    QCOMPARE(readPane(&pane), replaced ? result : before);
  }

  // A written pane is in the state QPlainTextEdit::setPlainText leaves: the text, caret and
  // selection, scroll position, undo and redo history, modified flag, character format, and one
  // textChanged. Each row starts two equal panes from the same state; one is written, the other
  // given the same text by setPlainText.
  void writesAsSetPlainTextDoes_data() {
    QTest::addColumn<int>("start");
    QTest::newRow("initial line") << 0;
    QTest::newRow("typed text, caret inside a selection") << 1;
    QTest::newRow("scrolled to the end") << 2;
    QTest::newRow("an undone edit to redo") << 3;
    QTest::newRow("empty") << 4;
  }

  void writesAsSetPlainTextDoes() {
    QFETCH(int, start);
    std::string result;
    for (int i = 0; i < 300; ++i) result += "\xD6\xD0\xCE\xC4 line " + std::to_string(i) + "\r\n";
    const QString resultText = hanverto::fromUserCodePage(result);

    struct Seen {
      QString text;
      int position, anchor, scroll, undoSteps, textChanges;
      bool undo, redo, modified;
      QTextCharFormat caretFormat, lastFormat;
    };
    auto run = [&](bool written) {
      QPlainTextEdit pane;
      pane.resize(300, 120);
      pane.setPlainText(QStringLiteral("原始文本\r\n"));
      pane.show();
      if (!QTest::qWaitForWindowExposed(&pane)) return Seen{};
      pane.setFocus();
      if (start == 1) {
        QTest::keyClicks(&pane, QStringLiteral("typed"));
        QTextCursor selection = pane.textCursor();
        selection.setPosition(2);
        selection.setPosition(4, QTextCursor::KeepAnchor);
        pane.setTextCursor(selection);
      } else if (start == 2) {
        QString lines;
        for (int i = 0; i < 200; ++i) lines += QStringLiteral("old %1\n").arg(i);
        pane.setPlainText(lines);
        pane.moveCursor(QTextCursor::End);
      } else if (start == 3) {
        QTest::keyClicks(&pane, QStringLiteral("x"));
        pane.undo();
      } else if (start == 4) {
        pane.clear();
      }
      QSignalSpy changes(&pane, &QPlainTextEdit::textChanged);
      if (written) {
        writePane(&pane, result);
      } else {
        pane.setPlainText(resultText);
      }
      QApplication::processEvents();
      QTextCursor last(pane.document()->lastBlock());
      last.movePosition(QTextCursor::EndOfBlock);
      return Seen{pane.toPlainText(),
                  pane.textCursor().position(),
                  pane.textCursor().anchor(),
                  pane.verticalScrollBar()->value(),
                  pane.document()->availableUndoSteps(),
                  static_cast<int>(changes.count()),
                  pane.document()->isUndoAvailable(),
                  pane.document()->isRedoAvailable(),
                  pane.document()->isModified(),
                  pane.currentCharFormat(),
                  last.charFormat()};
    };
    const Seen expected = run(false);
    const Seen seen = run(true);
    QVERIFY(!expected.text.isEmpty());
    QCOMPARE(seen.text, expected.text);
    QCOMPARE(seen.position, expected.position);
    QCOMPARE(seen.anchor, expected.anchor);
    QCOMPARE(seen.scroll, expected.scroll);
    QCOMPARE(seen.undoSteps, expected.undoSteps);
    QCOMPARE(seen.undo, expected.undo);
    QCOMPARE(seen.redo, expected.redo);
    QCOMPARE(seen.modified, expected.modified);
    QCOMPARE(seen.textChanges, expected.textChanges);
    QVERIFY(seen.caretFormat == expected.caretFormat);
    QVERIFY(seen.lastFormat == expected.lastFormat);
  }
};

QTEST_MAIN(PaneTextTest)
#include "test_pane_text.moc"
