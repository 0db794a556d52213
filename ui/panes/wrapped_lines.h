#pragma once
// The wrapped lines of one long paragraph, found a piece at a time. Laying out a paragraph of
// millions of characters as one costs a second or more, and the toolkit does it again on every
// edit. Here the paragraph is laid out in pieces of a few thousand characters, each starting
// where a wrapped line starts, which gives exactly the lines the whole paragraph would have;
// an edit keeps the lines before it, and the lines after it are found again as they are needed
// (to show them, to move the caret to them) or, a piece at a time, when the window is idle.
// Until then the old lines after the edit, moved by what it added or removed, stand in for them
// in the count of lines and the scroll bar.

#include <QFont>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>
#include <QTextBlockUserData>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace hanverto {

// How a paragraph's lines are laid out: the font, the options and the width of a line.
struct LineGeometry {
  QFont font;
  QTextOption option;
  qreal width = 0;  // of the text of a line, the margins taken off
  qreal left = 0;   // where a line's text starts (the document's margin)
  bool operator==(const LineGeometry& other) const {
    return font == other.font && width == other.width && left == other.left &&
           option.wrapMode() == other.option.wrapMode() &&
           option.flags() == other.option.flags() &&
           option.tabStopDistance() == other.option.tabStopDistance() &&
           option.textDirection() == other.option.textDirection();
  }
  bool operator!=(const LineGeometry& other) const { return !(*this == other); }
};

// Kept with its paragraph (the block's user data), so that it goes when the paragraph goes.
class WrappedLines : public QTextBlockUserData {
 public:
  // A paragraph of `length` UTF-16 units, none of its lines known yet.
  WrappedLines(const LineGeometry& geometry, int length, std::function<void()> onDestroyed);
  ~WrappedLines() override;

  const LineGeometry& geometry() const { return geometry_; }
  int length() const { return length_; }
  // The height of line `index` (0 to lineCount() - 1): found, or a guess (the height of a line
  // of Chinese and Latin letters) for a line not found yet.
  qreal lineHeight(int index) const { return heights_[size_t(index)]; }
  // Of all the lines.
  qreal height() const;
  // Where line `index` starts below the paragraph's top.
  qreal topOf(int index) const;
  // How far below a laid-out line the next one starts.
  static qreal heightOf(const QTextLine& line);

  // Starts again, with other geometry or text: no line known but the first.
  void reset(const LineGeometry& geometry, int length);
  // The text changed: `removed` units at `from` (from the paragraph's start) became `added`.
  void edited(int from, int removed, int added);

  // The number of lines: exact once complete(), an estimate before.
  int lineCount() const { return int(starts_.size()); }
  bool complete() const { return complete_; }

  // The line that holds `position` (0 to length(); a position where a wrapped line starts
  // belongs to that line), its lines up to it made exact.
  int lineOf(const QTextBlock& block, int position);

  // Where line `index` starts and how long it is, and a laid-out text that shows it: `layout`
  // holds the paragraph's text from `layoutStart` on, and its line `lineInLayout` is this line.
  struct Line {
    int index = 0;
    qreal height = 0;
    int start = 0;
    int length = 0;
    std::shared_ptr<const QTextLayout> layout;  // kept alive while the line is
    int layoutStart = 0;
    int lineInLayout = 0;
    QTextLine textLine() const { return layout->lineAt(lineInLayout); }
  };
  // `index` from 0 to lineCount() - 1; the lines up to it are made exact first, which may change
  // lineCount(): the index is clamped to the last line.
  Line line(const QTextBlock& block, int index);

  // Finds more lines after the known ones for about `milliseconds`; false once complete.
  bool layoutMore(const QTextBlock& block, int milliseconds);

 private:
  struct Piece {
    std::shared_ptr<QTextLayout> layout;
    int firstLine = 0;   // the index of its first line
    int start = 0;       // where its text starts in the paragraph
    int usableLines = 0; // its lines that are the paragraph's (the last one, cut short, is not)
    bool reachesEnd = false;  // it holds the rest of the paragraph
  };

  // Lays out one piece from the last known line start, takes its lines and returns it.
  Piece layoutPiece(const QTextBlock& block);
  // Lays out a piece from the start of line `firstLine`, which is known.
  Piece pieceFrom(const QTextBlock& block, int firstLine) const;
  void takeStarts(const std::vector<int>& starts, const std::vector<float>& heights,
                  bool reachesEnd);
  void estimateFrom(size_t index);
  const Piece& pieceFor(const QTextBlock& block, int index);
  void keepPiece(Piece piece);
  void dropPiecesFrom(int line);

  LineGeometry geometry_;
  int length_ = 0;
  qreal lineHeight_ = 0;      // guesses for the lines not found yet
  qreal unitsPerLine_ = 1;
  std::vector<int> starts_;   // where each line starts
  std::vector<float> heights_;  // and its height
  mutable bool heightsChanged_ = true;
  mutable qreal height_ = 0;
  size_t known_ = 1;          // starts_[0, known_) are exact; starts_[known_, ...) stand in
  bool complete_ = false;
  std::deque<Piece> pieces_;  // recently laid out, to show lines without laying them out again
  std::function<void()> onDestroyed_;
};

// The text of a paragraph from `start` (from its start), `units` long.
QString paragraphText(const QTextBlock& block, int start, int units);

}  // namespace hanverto
