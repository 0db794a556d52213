// A long paragraph's wrapped lines found a piece at a time, held to the toolkit's layout of the
// whole paragraph: after any series of edits, each line asked for starts where the whole
// paragraph's line of that number starts, the line holding a place is the one the whole
// layout puts it on, and once all are found there are as many. Lines are asked for near the
// edits only, as the pane asks, so that the old lines kept past an edit are what is tested.

#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <vector>

#include "ui/panes/wrapped_lines.h"

using hanverto::LineGeometry;
using hanverto::WrappedLines;

namespace {

std::vector<int> wholeParagraphStarts(const QString& text, const LineGeometry& geometry) {
  QTextLayout layout(text, geometry.font);
  layout.setTextOption(geometry.option);
  std::vector<int> starts;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(geometry.width);
    starts.push_back(line.textStart());
  }
  layout.endLayout();
  return starts;
}

LineGeometry geometryOf(qreal width) {
  LineGeometry geometry;
  geometry.font = QFont(QStringLiteral("DejaVu Sans"), 10);
  geometry.option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  geometry.width = width;
  geometry.left = 4;
  return geometry;
}

// Pieces of text an edit puts in: scripts, spaces, punctuation that may not start a line, a
// character beyond the BMP, a mark joined to its letter.
const QStringList kPieces = {
    QStringLiteral("中文信息处理"), QStringLiteral("abc "), QStringLiteral("，。"),
    QStringLiteral("internationalisation "), QStringLiteral("😀"), QStringLiteral("e\u0301"),
    QStringLiteral("   "), QStringLiteral("x"), QStringLiteral("繁體字（括號）"),
};

QString mixedText(QRandomGenerator& random, int length) {
  QString text;
  while (text.size() < length) text += kPieces.at(random.bounded(int(kPieces.size())));
  return text;
}

}  // namespace

class WrappedLinesTest : public QObject {
  Q_OBJECT

 private slots:
  void matchesTheWholeParagraphAfterEdits_data() {
    QTest::addColumn<qreal>("width");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("a pane's width") << qreal(520) << 1u;
    QTest::newRow("a narrow pane") << qreal(61) << 2u;
    QTest::newRow("narrower than a character") << qreal(5) << 3u;
    QTest::newRow("another text, wide") << qreal(777) << 4u;
  }

  void matchesTheWholeParagraphAfterEdits() {
    QFETCH(qreal, width);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    QTextDocument document;
    document.setPlainText(mixedText(random, 12000));
    const QTextBlock block = document.firstBlock();
    const LineGeometry geometry = geometryOf(width);
    WrappedLines lines(geometry, block.length() - 1, {});

    for (int round = 0; round < 120; ++round) {
      const QString text = block.text();
      // An edit: an insertion, a deletion or both, anywhere, often at a line's start.
      int at = random.bounded(text.size() + 1);
      if (round % 3 == 0 && lines.lineCount() > 1) {
        const int line = random.bounded(lines.lineCount());
        at = lines.line(block, line).start;
      }
      const int removed = random.bounded(3) == 0 ? random.bounded(std::min(40, int(text.size()) - at) + 1) : 0;
      const QString added = random.bounded(4) == 0 ? QString() : mixedText(random, random.bounded(1, 30));
      QTextCursor cursor(&document);
      cursor.setPosition(at);
      cursor.setPosition(at + removed, QTextCursor::KeepAnchor);
      cursor.insertText(added);
      lines.edited(at, removed, int(added.size()));
      QCOMPARE(lines.length(), block.length() - 1);

      const std::vector<int> expected = wholeParagraphStarts(block.text(), geometry);
      // The lines around the edit and a few places, as the pane asks for them.
      for (int probe = 0; probe < 4; ++probe) {
        const int position = probe == 0 ? at : random.bounded(lines.length() + 1);
        const int index = lines.lineOf(block, position);
        const int wanted =
            int(std::upper_bound(expected.begin(), expected.end(), position) - expected.begin()) - 1;
        QCOMPARE(index, wanted);
        for (int near = std::max(0, index - 2); near <= index + 2 && near < int(expected.size()); ++near)
          QCOMPARE(lines.line(block, near).start, expected[size_t(near)]);
      }
      // Now and then all of them, in the background's small steps.
      if (round % 10 == 9) {
        while (lines.layoutMore(block, 1)) {}
        QVERIFY(lines.complete());
        QCOMPARE(size_t(lines.lineCount()), expected.size());
        for (size_t i = 0; i < expected.size(); i += 7)
          QCOMPARE(lines.line(block, int(i)).start, expected[i]);
      }
    }
  }

  // Typing one character at a time just before a wrapped line's end, as keys do, each edit
  // looked at only at the caret: the lines after it stay right.
  void typingBeforeALineEnd_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QRandomGenerator random(11);
    QTest::newRow("mixed pieces") << mixedText(random, 30000) << QStringLiteral("ty中 p");
    QString pattern;
    for (int i = 0; pattern.size() < 40000; ++i) {
      pattern += QStringLiteral("中文信息处理abc ");
      if (i % 7 == 0) pattern += QStringLiteral("简体，繁体。 internationalisation ");
      if (i % 11 == 0) pattern += QStringLiteral("\U0001F600表情 ");
    }
    QTest::newRow("a repeated pattern, letters typed") << pattern << QStringLiteral("mmmm");
  }

  void typingBeforeALineEnd() {
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QTextDocument document;
    document.setPlainText(text);
    const QTextBlock block = document.firstBlock();
    const LineGeometry geometry = geometryOf(524);
    WrappedLines lines(geometry, block.length() - 1, {});
    while (lines.layoutMore(block, 1000)) {}
    for (const int line : {3, 502, lines.lineCount() / 2, lines.lineCount() - 2}) {
      int at = lines.line(block, line + 1).start - 2;
      for (const QChar character : typed) {
        QTextCursor cursor(&document);
        cursor.setPosition(at);
        cursor.insertText(QString(character));
        lines.edited(at, 0, 1);
        ++at;
        lines.lineOf(block, at);
      }
      const std::vector<int> expected = wholeParagraphStarts(block.text(), geometry);
      QCOMPARE(lines.lineOf(block, lines.length()), int(expected.size()) - 1);
      QCOMPARE(size_t(lines.lineCount()), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) QCOMPARE(lines.line(block, int(i)).start, expected[i]);
    }
  }

  // Lines that a piece cannot hold, and a paragraph emptied.
  void oddParagraphs_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("a run of spaces longer than a piece") << QString(10000, u' ') + QStringLiteral("end");
    QTest::newRow("marks on one letter longer than a piece")
        << QStringLiteral("a") + QString(9000, QChar(0x0301)) + QStringLiteral(" b");
    QTest::newRow("no break at all") << QString(20000, u'm');
    QTest::newRow("empty") << QString();
  }

  void oddParagraphs() {
    QFETCH(QString, text);
    QTextDocument document;
    document.setPlainText(text);
    const QTextBlock block = document.firstBlock();
    const LineGeometry geometry = geometryOf(300);
    WrappedLines lines(geometry, block.length() - 1, {});
    const std::vector<int> expected = wholeParagraphStarts(text, geometry);
    QCOMPARE(lines.lineOf(block, int(text.size())), int(expected.size()) - 1);
    QVERIFY(lines.complete());
    QCOMPARE(size_t(lines.lineCount()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) QCOMPARE(lines.line(block, int(i)).start, expected[i]);
  }

  // A line drawn from its piece is the whole paragraph's line: same text, same place for each
  // caret position in it.
  void linesShowTheirText() {
    QRandomGenerator random(7);
    QTextDocument document;
    document.setPlainText(mixedText(random, 9000));
    const QTextBlock block = document.firstBlock();
    const LineGeometry geometry = geometryOf(400);
    WrappedLines lines(geometry, block.length() - 1, {});
    QTextLayout whole(block.text(), geometry.font);
    whole.setTextOption(geometry.option);
    whole.beginLayout();
    for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine())
      line.setLineWidth(geometry.width);
    whole.endLayout();
    for (int index = 0; index < whole.lineCount(); ++index) {
      const WrappedLines::Line line = lines.line(block, index);
      const QTextLine expected = whole.lineAt(index);
      QCOMPARE(line.length, expected.textLength());
      QCOMPARE(line.textLine().textStart() + line.layoutStart, expected.textStart());
      QCOMPARE(line.textLine().textLength(), expected.textLength());
      for (int offset = 0; offset < line.length; ++offset) {
        QCOMPARE(line.textLine().cursorToX(line.start + offset - line.layoutStart) - geometry.left,
                 expected.cursorToX(line.start + offset));
      }
    }
  }
};

QTEST_MAIN(WrappedLinesTest)
#include "test_wrapped_lines.moc"
