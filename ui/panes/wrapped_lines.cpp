#include "ui/panes/wrapped_lines.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace hanverto {
namespace {

// Units of text laid out at once: a screen or two of lines, a millisecond or two of work.
constexpr int kPieceUnits = 4096;
// Pieces kept for showing lines again.
constexpr size_t kPiecesKept = 8;

}  // namespace

qreal WrappedLines::heightOf(const QTextLine& line) {
  // How far the next line starts below this one, as the toolkit's plain-text layout stacks them.
  return line.height() + (line.leading() < 0 ? std::ceil(line.leading()) : 0);
}

qreal WrappedLines::height() const {
  if (heightsChanged_) {
    height_ = 0;
    for (const float lineHeight : heights_) height_ += lineHeight;
    heightsChanged_ = false;
  }
  return height_;
}

QString paragraphText(const QTextBlock& block, int start, int units) {
  // A character at a time: a cursor would look up its column, laying the paragraph out, and a
  // fragment gives its whole text, which may be the whole paragraph.
  const QTextDocument* document = block.document();
  QString text(units, Qt::Uninitialized);
  const int from = block.position() + start;
  for (int i = 0; i < units; ++i) text[i] = document->characterAt(from + i);
  return text;
}

WrappedLines::WrappedLines(const LineGeometry& geometry, int length,
                           std::function<void()> onDestroyed)
    : onDestroyed_(std::move(onDestroyed)) {
  reset(geometry, length);
}

WrappedLines::~WrappedLines() {
  if (onDestroyed_) onDestroyed_();
}

void WrappedLines::reset(const LineGeometry& geometry, int length) {
  if (lineHeight_ == 0 || geometry.font != geometry_.font) {
    // Lines of Chinese and of Latin letters take their heights from different fonts; every
    // line gets the taller, as a line holding both has.
    QTextLayout sample(QStringLiteral("中文Ag"), geometry.font);
    sample.setTextOption(geometry.option);
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLeadingIncluded(true);
    sample.endLayout();
    lineHeight_ = std::max(heightOf(line), QFontMetricsF(geometry.font).height());
    const qreal width = std::max<qreal>(1, line.naturalTextWidth());
    unitsPerLine_ = std::max<qreal>(1, 4 * geometry.width / width);
  }
  geometry_ = geometry;
  length_ = length;
  starts_.assign(1, 0);
  heights_.assign(1, float(lineHeight_));
  heightsChanged_ = true;
  known_ = 1;
  complete_ = false;
  pieces_.clear();
  if (geometry_.width <= 0) {
    complete_ = true;  // not wrapped (not shown yet): one line
    return;
  }
  estimateFrom(1);
}

void WrappedLines::estimateFrom(size_t index) {
  starts_.resize(index);
  heights_.resize(index);
  heightsChanged_ = true;
  if (known_ > 1) unitsPerLine_ = std::max<qreal>(1, qreal(starts_[known_ - 1]) / (known_ - 1));
  const qreal from = starts_.back();
  for (int n = 1;; ++n) {
    const qreal start = from + n * unitsPerLine_;
    if (start >= length_) break;
    starts_.push_back(int(start));
    heights_.push_back(float(lineHeight_));
  }
}

void WrappedLines::edited(int from, int removed, int added) {
  const int delta = added - removed;
  length_ += delta;
  if (geometry_.width <= 0) {
    pieces_.clear();
    return;
  }
  // The line before the one edited may end elsewhere too (a character that may not start a
  // line, typed at the start of one): the lines are found again from its start.
  const auto knownEnd = starts_.begin() + known_;
  const size_t edited = size_t(std::upper_bound(starts_.begin(), knownEnd, from) - starts_.begin()) - 1;
  const size_t keep = std::max<size_t>(1, edited);  // lines 0 .. keep-1 keep their starts

  // The lines past the edit stand in for themselves, moved by it; those that started in the text
  // removed, or before the edit (found again anyway), go.
  size_t kept = keep;
  for (size_t i = keep; i < starts_.size(); ++i) {
    if (starts_[i] <= from + removed) continue;
    starts_[kept] = starts_[i] + delta;
    heights_[kept] = heights_[i];
    ++kept;
  }
  starts_.resize(kept);
  heights_.resize(kept);
  heightsChanged_ = true;
  known_ = keep;
  complete_ = false;
  dropPiecesFrom(int(keep) - 1);
}

void WrappedLines::dropPiecesFrom(int line) {
  pieces_.erase(std::remove_if(pieces_.begin(), pieces_.end(),
                               [line](const Piece& piece) {
                                 return piece.firstLine + piece.usableLines > line;
                               }),
                pieces_.end());
}

qreal WrappedLines::topOf(int index) const {
  qreal top = 0;
  for (int line = 0; line < index; ++line) top += heights_[size_t(line)];
  return top;
}

WrappedLines::Piece WrappedLines::pieceFrom(const QTextBlock& block, int firstLine) const {
  Piece piece;
  piece.firstLine = firstLine;
  piece.start = starts_[size_t(firstLine)];
  for (int units = kPieceUnits;; units *= 2) {
    const int length = std::min(units, length_ - piece.start);
    piece.layout = std::make_shared<QTextLayout>(paragraphText(block, piece.start, length),
                                                 geometry_.font);
    piece.layout->setTextOption(geometry_.option);
    piece.layout->setCacheEnabled(true);
    piece.layout->beginLayout();
    // Placed where the whole paragraph's layout places them, to the 64th of a pixel, so that
    // the characters are drawn on the same pixels.
    qreal y = topOf(firstLine);
    for (;;) {
      QTextLine line = piece.layout->createLine();
      if (!line.isValid()) break;
      line.setLeadingIncluded(true);
      line.setLineWidth(geometry_.width);
      line.setPosition(QPointF(geometry_.left, y));
      y += heightOf(line);
    }
    piece.layout->endLayout();
    // The last line may end where the piece is cut rather than where the paragraph wraps: it is
    // not the paragraph's. A piece whose only line is that one (a run of spaces, of marks on one
    // letter) is laid out again longer.
    const bool reachesEnd = piece.start + length == length_;
    const int lines = piece.layout->lineCount();
    if (reachesEnd || lines >= 2 || geometry_.width <= 0) {
      piece.usableLines = std::max(1, lines - (reachesEnd ? 0 : 1));
      piece.reachesEnd = reachesEnd;
      return piece;
    }
  }
}

WrappedLines::Piece WrappedLines::layoutPiece(const QTextBlock& block) {
  Piece piece = pieceFrom(block, int(known_) - 1);
  const QTextLayout& layout = *piece.layout;
  // The lines after the first: where they start, and the heights of those wholly in the piece.
  std::vector<int> found;
  std::vector<float> heights;
  for (int i = 1; i < layout.lineCount(); ++i) {
    found.push_back(piece.start + layout.lineAt(i).textStart());
    heights.push_back(i < piece.usableLines ? float(heightOf(layout.lineAt(i)))
                                            : float(lineHeight_));
  }
  if (layout.lineCount() > 0) heights_[known_ - 1] = float(heightOf(layout.lineAt(0)));
  heightsChanged_ = true;
  takeStarts(found, heights, piece.reachesEnd);
  return piece;
}

void WrappedLines::takeStarts(const std::vector<int>& found, const std::vector<float>& heights,
                              bool reachesEnd) {
  // The lines standing in that the ones found pass are replaced by them.
  size_t next = known_;
  while (next < starts_.size() && !found.empty() && starts_[next] <= found.back()) ++next;
  starts_.erase(starts_.begin() + known_, starts_.begin() + next);
  starts_.insert(starts_.begin() + known_, found.begin(), found.end());
  heights_.erase(heights_.begin() + known_, heights_.begin() + next);
  heights_.insert(heights_.begin() + known_, heights.begin(), heights.end());
  known_ += found.size();
  if (reachesEnd) {
    starts_.resize(known_);
    heights_.resize(known_);
    complete_ = true;
  } else if (known_ == starts_.size()) {
    estimateFrom(known_);
  }
}

void WrappedLines::keepPiece(Piece piece) {
  pieces_.push_back(std::move(piece));
  if (pieces_.size() > kPiecesKept) pieces_.pop_front();
}

int WrappedLines::lineOf(const QTextBlock& block, int position) {
  position = std::clamp(position, 0, length_);
  while (!complete_ && starts_[known_ - 1] <= position) keepPiece(layoutPiece(block));
  const auto knownEnd = starts_.begin() + known_;
  return int(std::upper_bound(starts_.begin(), knownEnd, position) - starts_.begin()) - 1;
}

const WrappedLines::Piece& WrappedLines::pieceFor(const QTextBlock& block, int index) {
  for (const Piece& piece : pieces_) {
    if (piece.firstLine <= index && index < piece.firstLine + piece.usableLines) return piece;
  }
  keepPiece(pieceFrom(block, index));
  return pieces_.back();
}

WrappedLines::Line WrappedLines::line(const QTextBlock& block, int index) {
  index = std::max(index, 0);
  while (!complete_ && size_t(index) + 1 >= known_) keepPiece(layoutPiece(block));
  index = std::min(index, lineCount() - 1);
  const Piece& piece = pieceFor(block, index);
  Line line;
  line.index = index;
  line.height = heights_[size_t(index)];
  line.start = starts_[index];
  line.length = (size_t(index) + 1 < starts_.size() ? starts_[index + 1] : length_) - line.start;
  line.layout = piece.layout;
  line.layoutStart = piece.start;
  line.lineInLayout = index - piece.firstLine;
  return line;
}

bool WrappedLines::layoutMore(const QTextBlock& block, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  // The pieces are laid out for counting lines, not kept for showing them.
  while (!complete_ && timer.elapsed() < milliseconds) layoutPiece(block);
  return !complete_;
}

}  // namespace hanverto
