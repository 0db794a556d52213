// How a pane shows and edits its text while a paragraph in it is laid out in pieces
// (pane_edit.h, pane_document_layout.h).

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cmath>

#include "ui/panes/pane_document_layout.h"
#include "ui/panes/pane_edit.h"

#include <QScopedValueRollback>

namespace hanverto {
namespace {

// Characters on which a word move stops, as the editor's own word moves do.
bool isWordSeparator(QChar c) {
  // Spaces are not in this list; callers test them with isSpace() on their own. The underscore is
  // not in it either, so a word move or a double click takes "a_b" as one word. Characters outside
  // this list, other scripts' punctuation included, count as part of a word.
  switch (c.unicode()) {
    case '.': case ',': case '?': case '!': case '@': case '#': case '$': case ':': case ';':
    case '-': case '<': case '>': case '[': case ']': case '(': case ')': case '{': case '}':
    case '=': case '/': case '+': case '%': case '&': case '^': case '*': case '\'': case '"':
    case '`': case '~': case '|': case '\\':
      return true;
    default:
      return false;
  }
}

// Reads a paragraph's characters a window at a time, for moves that look at them one by one.
class ParagraphReader {
 public:
  explicit ParagraphReader(const QTextBlock& block) : block_(block) {}
  // The offset counts from the paragraph's start and must lie before its separator. The text read
  // is kept from call to call, so a reader serves one move and must not outlive an edit of its
  // paragraph.
  QChar at(int offset) {
    if (offset < start_ || offset >= start_ + text_.size()) {
      // The window starts half its size before the place asked for, so a walk in either direction
      // runs about 2048 characters before it reads again. Offset 10000 gives a window from 7952;
      // near the paragraph's start it begins at 0.
      start_ = std::max(0, offset - kWindow / 2);
      text_ = paragraphText(block_, start_, std::min(kWindow, block_.length() - 1 - start_));
    }
    return text_.at(offset - start_);
  }

 private:
  static constexpr int kWindow = 4096;
  QTextBlock block_;
  int start_ = 0;
  QString text_;
};

// Units looked at around a place for its grapheme boundaries.
constexpr int kGraphemeWindow = 64;

// The pause in typing after which the caret's paragraph is made ready for the editor.
constexpr int kPauseAfterEditMs = 250;

}  // namespace

PaneDocumentLayout* PaneEdit::paneLayout() const { return PaneDocumentLayout::of(document()); }

// The scroll bar's value is a line number of the whole document, so the paragraph's first line
// number is taken off to get a line within it. The clamp covers a value past the lines now
// counted. The anchor then stays with the text, whatever later happens to the line counts.
void PaneEdit::keepTopLine() {
  QTextBlock block = firstVisibleBlock();
  if (!block.isValid()) block = document()->lastBlock();
  const int index = std::clamp(verticalScrollBar()->value() - block.firstLineNumber(), 0,
                               lineCount(block) - 1);
  topAnchor_ = block.position() + shownLine(block, index).start;
  if (anchorDocument_ != document()) {
    disconnect(anchorMoves_);
    anchorDocument_ = document();
    anchorMoves_ = connect(document(), &QTextDocument::contentsChange, this,
                           [this](int position, int removed, int added) {
                             // An edit behind the anchor leaves it alone, one that removes the
                             // text it stands in puts it at the edit's place, and one before it
                             // shifts it. With the anchor at 500, an edit at 100 that removes 20
                             // and adds 5 moves it to 485; an anchor at 110 would go to 100.
                             if (topAnchor_ < position) return;
                             topAnchor_ = topAnchor_ < position + removed
                                              ? position
                                              : topAnchor_ + added - removed;
                           });
  }
}

// The methods below that use paneLayout() without a test rely on this having been true, since a
// document with another layout gives null here. An unwrapped pane, or one with no width yet, is
// left to the editor.
bool PaneEdit::showsLongParagraphs() const {
  const PaneDocumentLayout* layout = paneLayout();
  return layout && layout->hasLongParagraphs() && lineWrapMode() != NoWrap &&
         viewport()->width() > 0;
}

void PaneEdit::followLongParagraphs() {
  const bool now = showsLongParagraphs();
  if (now == longMode_) return;
  longMode_ = now;
  // The editor shows a caret and keeps it in view while it has the focus; asleep, it does not.
  if (hasFocus()) {
    // The editor is told through its own handlers, called by name, that it lost or gained the
    // focus, while the widget's real focus stays as it is. Through this class's overrides the
    // events would take the long-mode branch and the editor would not see them.
    if (now) {
      QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
      QPlainTextEdit::focusOutEvent(&out);
      restartBlink();
    } else {
      blink_.stop();
      QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
      QPlainTextEdit::focusInEvent(&in);
    }
  }
  viewport()->update();
}

// Lines.

PaneEdit::LineHeights PaneEdit::lineHeights(const QTextBlock& block) const {
  LineHeights heights;
  heights.wrapped = paneLayout()->wrappedLines(block);
  if (heights.wrapped) {
    heights.count = heights.wrapped->lineCount();
  } else {
    paneLayout()->blockBoundingRect(block);  // lays it out
    heights.layout = block.layout();
    // At least one line is reported even for a layout that has none, because callers clamp an
    // index between 0 and the count less one, and that range must not be empty.
    heights.count = std::max(1, heights.layout->lineCount());
  }
  return heights;
}

qreal PaneEdit::LineHeights::operator()(int line) const {
  return wrapped ? wrapped->lineHeight(line) : layout->lineAt(line).height();
}

int PaneEdit::lineCount(const QTextBlock& block) const { return lineHeights(block).count; }

// The offset counts from the paragraph's start, not the document's. If the toolkit's layout finds
// no line for it, the first line stands in.
int PaneEdit::lineIndex(const QTextBlock& block, int offset) const {
  if (WrappedLines* lines = paneLayout()->wrappedLines(block)) return lines->lineOf(block, offset);
  paneLayout()->blockBoundingRect(block);
  const QTextLine line = block.layout()->lineForTextPosition(offset);
  return line.isValid() ? line.lineNumber() : 0;
}

// An index past the end is clamped in the toolkit's branch, so callers should read the index back
// from the result. Offsets inside the line's layout count from layoutStart: with a layoutStart of
// 4096, the paragraph's offset 4100 is 4 to the layout. For the toolkit's layout, which holds the
// whole paragraph, layoutStart stays 0.
PaneEdit::ShownLine PaneEdit::shownLine(const QTextBlock& block, int index) const {
  ShownLine shown;
  shown.block = block;
  if (WrappedLines* lines = paneLayout()->wrappedLines(block)) {
    const WrappedLines::Line line = lines->line(block, index);
    shown.index = line.index;
    shown.start = line.start;
    shown.length = line.length;
    shown.layout = line.layout;
    shown.layoutStart = line.layoutStart;
    shown.line = line.textLine();
    shown.height = line.height;
    return shown;
  }
  paneLayout()->blockBoundingRect(block);
  const QTextLayout* layout = block.layout();
  // The block owns this layout, so the shared pointer gets a deleter that does nothing. A piece's
  // layout, in the branch above, is shared instead and stays alive as long as the returned line
  // does.
  shown.layout = std::shared_ptr<const QTextLayout>(layout, [](const QTextLayout*) {});
  shown.index = std::clamp(index, 0, std::max(0, layout->lineCount() - 1));
  // Without lines the height stays 0 and the text line invalid. Code that asks the line for a
  // place in it checks the layout's line count first.
  if (layout->lineCount() == 0) return shown;
  shown.line = layout->lineAt(shown.index);
  shown.start = shown.line.textStart();
  shown.length = shown.line.textLength();
  shown.height = shown.line.height();
  return shown;
}

// Though const, this may move the scroll bar: it is where the kept anchor is turned back into a
// line number. A caller that reads the bar's value together with the top line should call this
// first, as scrollToCaret() does.
PaneEdit::ShownLine PaneEdit::topLine(qreal* top) const {
  ShownLine line;
  // The anchor counts only if it was taken in the document now shown and still lies within its
  // text. Otherwise, as after scrollContentsBy() cleared it to -1, the scroll bar's value decides.
  if (topAnchor_ >= 0 && anchorDocument_ == document() &&
      topAnchor_ < document()->characterCount()) {
    const QTextBlock block = document()->findBlock(topAnchor_);
    line = shownLine(block, lineIndex(block, topAnchor_ - block.position()));
    // The scroll bar shows that line's number, as it is now.
    QScrollBar* bar = verticalScrollBar();
    const int number = block.firstLineNumber() + line.index;
    if (bar->value() != number) {
      const QSignalBlocker quiet(bar);  // the editor's own top line is not moved by this
      bar->setMaximum(std::max(bar->maximum(), number));
      bar->setValue(number);
    }
  } else {
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid()) block = document()->lastBlock();  // scrolled past the lines counted
    const int index = verticalScrollBar()->value() - block.firstLineNumber();
    line = shownLine(block, std::clamp(index, 0, lineCount(block) - 1));
  }
  // Where the editor puts it: the document's margin above the first line when that line is at
  // the top; otherwise a line of a long paragraph where the whole paragraph's layout would have
  // it, to the part of a pixel (the editor scrolls by whole pixels and keeps what is left over),
  // and a line of another paragraph where the editor's own offset puts it.
  const qreal margin =
      line.block.blockNumber() == 0 && line.index == 0 ? document()->documentMargin() : 0;
  if (const WrappedLines* lines = paneLayout()->wrappedLines(line.block)) {
    // Just the fraction is kept: a line whose top is 1234.5 pixels down its paragraph is drawn at
    // 0.5, plus the margin if there is one.
    const qreal above = lines->topOf(line.index);
    *top = margin + (above - std::floor(above));
  } else if (line.block == firstVisibleBlock()) {
    // The editor's offset is believed when it lies within a pixel of the expected top, where it
    // carries the leftover part of a pixel. A larger difference means the editor reckoned with
    // other line heights, and the margin is used.
    const qreal shown = contentOffset().y() + line.line.y();
    *top = std::abs(shown - margin) < 1 ? shown : margin;
  } else {
    *top = margin;
  }
  return line;
}

// On false the line is left as it was, so callers can go on using the last line they reached.
// previousLine() keeps to the same rule.
bool PaneEdit::nextLine(ShownLine* line) const {
  if (line->index + 1 < lineCount(line->block)) {
    *line = shownLine(line->block, line->index + 1);
    return true;
  }
  const QTextBlock next = line->block.next();
  if (!next.isValid()) return false;
  *line = shownLine(next, 0);
  return true;
}

bool PaneEdit::previousLine(ShownLine* line) const {
  if (line->index > 0) {
    *line = shownLine(line->block, line->index - 1);
    return true;
  }
  const QTextBlock previous = line->block.previous();
  if (!previous.isValid()) return false;
  *line = shownLine(previous, lineCount(previous) - 1);
  return true;
}

// Counts the lines that fit whole. In a viewport 100 high, with the top line at 4 and lines of 20,
// the fourth ends at 84 and the fifth would end at 104, so the answer is 4. It is at least 1, so
// that a page move still moves when one line is higher than the viewport.
int PaneEdit::linesShown() const {
  // Counted from the lines' heights alone: a long paragraph's lines all have one, so none of
  // them needs to be laid out for it.
  qreal y = 0;
  const ShownLine top = topLine(&y);
  const QTextBlock first = top.block;
  int index = top.index;
  const qreal height = viewport()->height();
  int lines = 0;
  for (QTextBlock block = first; block.isValid() && y < height; block = block.next(), index = 0) {
    const LineHeights heights = lineHeights(block);
    for (int i = index; i < heights.count; ++i) {
      if (y + heights(i) > height) return std::max(1, lines);
      y += heights(i);
      ++lines;
    }
  }
  return std::max(1, lines);
}

int PaneEdit::positionOnLine(const ShownLine& line, qreal x) const {
  if (!line.layout || line.layout->lineCount() == 0) return line.block.position();
  // The horizontal place is looked up in the layout's own text, then shifted to the paragraph's
  // offsets and held within this line, so a click far to the left or right stays on the line
  // clicked.
  const int offset = line.line.xToCursor(x, QTextLine::CursorBetweenCharacters) + line.layoutStart;
  return line.block.position() + std::clamp(offset, line.start, line.start + line.length);
}

// Walks line by line from the top line shown, up for a point above it and down for one below. The
// walk ends at the first or last line of the document, so a point beyond the text gives a place on
// that line.
int PaneEdit::positionAt(QPointF point) const {
  qreal y = 0;
  ShownLine line = topLine(&y);
  while (point.y() < y && previousLine(&line)) y -= line.height;
  while (point.y() >= y + line.height) {
    // The step is made on a copy because the top moves down by the height of the line being left,
    // which is gone once the next line replaces it.
    ShownLine next = line;
    if (!nextLine(&next)) break;
    y += line.height;
    line = next;
  }
  return positionOnLine(line, point.x() + horizontalScrollBar()->value());
}

qreal PaneEdit::heightOfLines(const QTextBlock& block, int from, int to) const {
  // The lines of a long paragraph walked through are found first, as the toolkit's layout has
  // them all: what stands in for them would move what is shown once they are found.
  bool toEnd = false;  // of the paragraph, however many lines it turns out to have
  if (WrappedLines* lines = paneLayout()->wrappedLines(block)) {
    // Whether the end was meant is noted before the lines are found, since finding them can change
    // their number. If 900 lines were counted and 940 turn up, a caller that passed 900 as the end
    // gets the height of 940.
    toEnd = to >= lines->lineCount();
    if (toEnd) lines->lineOf(block, lines->length());
    else if (to > 0) lines->line(block, to - 1);
  }
  const LineHeights heights = lineHeights(block);  // its line count set again, for the scroll bar
  to = toEnd ? heights.count : std::min(to, heights.count);
  qreal height = 0;
  for (int line = std::min(from, to); line < to; ++line) height += heights(line);
  return height;
}

// The result is relative to the viewport and may be negative or far below it.
qreal PaneEdit::lineTop(const QTextBlock& block, int index) const {
  // From the top line shown, through the heights of the lines in between, which for a long
  // paragraph are known without laying its lines out. Paragraphs far away are not walked
  // through one by one: their lines are taken to be as high as the one asked for.
  constexpr int kParagraphsWalked = 1000;
  qreal top = 0;
  const ShownLine first = topLine(&top);
  QTextBlock at = first.block;
  const int distance = block.blockNumber() - at.blockNumber();
  if (std::abs(distance) > kParagraphsWalked) {
    const int lines = block.firstLineNumber() + index - (at.firstLineNumber() + first.index);
    return top + lines * first.height;
  }
  if (distance > 0 || (distance == 0 && index >= first.index)) {
    int from = first.index;
    for (; at != block; at = at.next(), from = 0) top += heightOfLines(at, from, lineCount(at));
    return top + heightOfLines(block, from, index);
  }
  int to = first.index;
  for (; at != block; at = at.previous(), to = lineCount(at)) top -= heightOfLines(at, 0, to);
  return top - heightOfLines(block, index, to);
}

QRect PaneEdit::longCaretRect(int position) const {
  const QTextBlock block = document()->findBlock(position);
  if (!block.isValid()) return QRect();
  const int offset = position - block.position();
  const ShownLine line = shownLine(block, lineIndex(block, offset));
  const qreal top = lineTop(block, line.index);
  qreal x = line.layout && line.layout->lineCount() > 0
                ? line.line.cursorToX(offset - line.layoutStart)
                : document()->documentMargin();
  x -= horizontalScrollBar()->value();
  return QRectF(x, top, cursorWidth(), line.height).toRect();
}

// The toolkit's cursorRect(), cursorForPosition() and ensureCursorVisible() are not virtual, so
// these versions hide them. A call through a QPlainTextEdit pointer still reaches the editor's,
// which know nothing of the pieces.
QRect PaneEdit::cursorRect(const QTextCursor& cursor) const {
  if (!showsLongParagraphs()) return QPlainTextEdit::cursorRect(cursor);
  if (cursor.isNull()) return QRect();
  return longCaretRect(cursor.position());
}

QRect PaneEdit::cursorRect() const { return cursorRect(textCursor()); }

QTextCursor PaneEdit::cursorForPosition(const QPoint& position) const {
  if (!showsLongParagraphs()) return QPlainTextEdit::cursorForPosition(position);
  // A fresh cursor is made rather than a copy of the pane's, so the result carries no selection.
  QTextCursor cursor(document());
  cursor.setPosition(positionAt(position));
  return cursor;
}

void PaneEdit::ensureCursorVisible() {
  if (!showsLongParagraphs()) {
    QPlainTextEdit::ensureCursorVisible();
    return;
  }
  scrollToCaret();
}

// The order matters: line numbers are sums of the line counts before them, so the paragraphs on
// the way are laid out and the scroll bar is put right before the caret's line number and the
// bar's value are compared.
void PaneEdit::scrollToCaret() {
  const int position = textCursor().position();
  const QTextBlock block = document()->findBlock(position);
  const int index = lineIndex(block, position - block.position());
  lineTop(block, index);  // lays out the paragraphs in between, which counts their lines
  qreal unused = 0;
  topLine(&unused);  // and the scroll bar shows the top line's number as it is now
  const int line = block.firstLineNumber() + index;
  QScrollBar* bar = verticalScrollBar();
  const int top = bar->value();
  const int shown = linesShown();
  int wanted = top;
  if (line < top) wanted = line;
  else if (line >= top + shown) wanted = line - shown + 1;
  if (wanted == top) return;
  // The change of size is otherwise announced through the event loop, too late for the value set
  // below, which the bar would cut to its old maximum.
  if (wanted > bar->maximum()) {
    // The line counts just found are not in the scroll bar's range yet.
    emit paneLayout()->documentSizeChanged(paneLayout()->documentSize());
  }
  bar->setValue(wanted);
  viewport()->update();
}

// Runs whenever the bar's range changes, so it overrides the range the editor works out for
// itself.
void PaneEdit::keepScrollInRange() {
  if (!showsLongParagraphs()) return;
  // The editor counts the lines that fit below the last top line from its own layout, which
  // has none of a long paragraph's: counted here from the lines' heights, as it counts them.
  const qreal height = viewport()->height() - document()->documentMargin() - 1;
  qreal y = 0;
  int fitting = 0;
  for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
    const LineHeights heights = lineHeights(block);
    int line = heights.count - 1;
    for (; line >= 0 && y + heights(line) <= height; --line) {
      y += heights(line);
      ++fitting;
    }
    // A line that did not fit ends the count. If the whole paragraph fitted, the one before it
    // goes on filling the viewport.
    if (line >= 0) break;
  }
  QScrollBar* bar = verticalScrollBar();
  // With 1000 lines of which the last 30 fit, the largest top line is 970. At least one line is
  // taken to fit, so that the last line can still be scrolled to the top when it is higher than
  // the viewport.
  const int maximum = std::max(0, document()->lineCount() - std::max(1, fitting));
  // Setting the range calls this method again through the bar's signal; the comparison ends that
  // round, because the second call finds the maximum it would set.
  if (bar->maximum() != maximum) bar->setRange(0, maximum);
}

// Painting.

void PaneEdit::paintLongParagraphs(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  painter.setClipRect(area);
  const QPalette::ColorGroup group =
      !isEnabled() ? QPalette::Disabled : hasFocus() ? QPalette::Active : QPalette::Inactive;
  painter.setPen(palette().color(group, QPalette::Text));
  QTextCharFormat selected;
  selected.setBackground(palette().brush(group, QPalette::Highlight));
  selected.setForeground(palette().brush(group, QPalette::HighlightedText));
  const QTextCursor cursor = textCursor();
  const int selectionStart = cursor.selectionStart(), selectionEnd = cursor.selectionEnd();
  const int caret = cursor.position();
  const qreal left = -horizontalScrollBar()->value();

  qreal y = 0;
  ShownLine line = topLine(&y);
  for (;;) {
    // Lines above the area to repaint are stepped over without being drawn, though their heights
    // still count towards the place of the next one.
    if (y + line.height > area.top() && line.layout && line.layout->lineCount() > 0) {
      const int layoutAt = line.block.position() + line.layoutStart;
      QList<QTextLayout::FormatRange> selections;
      if (selectionEnd > selectionStart) {
        QTextLayout::FormatRange range;
        // The selection is given in the layout's own offsets. For a selection from 100 to 300 and
        // a layout that starts at 250, the range starts at 0 and is 50 long. A selection that ends
        // before the layout gives a length of 0 or less and is dropped below.
        range.start = std::max(0, selectionStart - layoutAt);
        range.length = selectionEnd - layoutAt - range.start;
        range.format = selected;
        if (range.length > 0 && range.start <= line.layout->text().size()) selections << range;
      }
      // The layout may hold lines above this one, so it is shifted up by this line's place in it,
      // which brings the line itself to y.
      const QPointF offset(left, y - line.line.y());
      // The layout draws the lines around the clip too: the painter keeps them off this line's
      // band, as each of them is drawn on its own.
      const QRectF band(area.left(), y, area.width(), line.height);
      painter.save();
      painter.setClipRect(band.intersected(QRectF(area)));
      line.layout->draw(&painter, offset, selections, band);
      const int blockEnd = line.block.position() + line.block.length() - 1;
      const int lineStart = line.block.position() + line.start;
      // A place where a line wraps is both the end of one line and the start of the next; the
      // caret is drawn on the next. At the paragraph's end there is no next line, so there the
      // last line takes it.
      const bool holdsCaret =
          caret >= lineStart && (caret < lineStart + line.length ||
                                 (caret == blockEnd && lineStart + line.length == blockEnd));
      if (holdsCaret && caretOn_ && hasFocus() && !isReadOnly()) {
        line.layout->drawCursor(&painter, offset, caret - layoutAt, cursorWidth());
        if (!preedit_.isEmpty()) {
          // What the input method is composing, over the text at the caret.
          const QFontMetrics metrics(document()->defaultFont());
          const qreal x = line.line.cursorToX(caret - layoutAt) + left;
          const QRectF box(x, y, metrics.horizontalAdvance(preedit_) + 2, line.height);
          painter.fillRect(box, palette().brush(group, QPalette::Base));
          painter.setFont(document()->defaultFont());
          painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, preedit_);
          painter.drawLine(box.bottomLeft() - QPointF(0, 1), box.bottomRight() - QPointF(0, 1));
        }
      }
      painter.restore();
    }
    y += line.height;
    if (y > area.bottom() || !nextLine(&line)) break;
  }
}

// The caret.

void PaneEdit::restartBlink() {
  // The caret is switched on at once, so it stays visible while it moves or text is typed. The
  // flash time covers one showing and one hiding, hence half of it for the timer. A flash time of
  // 0 leaves the caret on without blinking.
  caretOn_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (flash > 0 && hasFocus()) blink_.start(flash / 2, this);
  else blink_.stop();
}

void PaneEdit::ensureCaretShown() {
  restartBlink();
  scrollToCaret();
  viewport()->update();
}

// Puts both ends of the selection in place and scrolls to the caret; equal ends give a plain
// caret. Moves by key and by mouse end here through moveCaret(), so the limits and the repaint are
// in one spot.
void PaneEdit::select(int anchor, int position, bool vertical) {
  // The character count includes the last paragraph's separator, which no cursor may pass: a text
  // of "abc" counts 4, and its last position is 3.
  const int end = document()->characterCount() - 1;
  QTextCursor cursor = textCursor();
  cursor.setPosition(std::clamp(anchor, 0, end));
  cursor.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  // Any move but an up or down one forgets the wanted column, so the next vertical move takes it
  // from where the caret then is.
  if (!vertical) wantedX_ = -1;
  ensureCaretShown();
}

void PaneEdit::moveCaret(int position, bool keepAnchor, bool vertical) {
  select(keepAnchor ? textCursor().anchor() : position, position, vertical);
}

// The column is taken from the caret on the first of a series of vertical moves and kept for the
// rest. From x 300, over a short line to a long one, the caret comes back to 300 instead of the
// short line's end.
void PaneEdit::moveVertically(int lines, bool keepAnchor) {
  const int position = textCursor().position();
  const QTextBlock block = document()->findBlock(position);
  const int offset = position - block.position();
  ShownLine line = shownLine(block, lineIndex(block, offset));
  if (wantedX_ < 0 && line.layout && line.layout->lineCount() > 0)
    wantedX_ = line.line.cursorToX(offset - line.layoutStart);
  int moved = 0;
  // Stops early at the document's ends, so a page move with fewer lines left goes as far as there
  // are lines.
  for (; moved < std::abs(lines); ++moved) {
    if (!(lines > 0 ? nextLine(&line) : previousLine(&line))) break;
  }
  if (moved == 0) {
    // On the first or the last line: Shift with Up or Down selects to the document's end.
    if (keepAnchor && std::abs(lines) == 1)
      moveCaret(lines > 0 ? document()->characterCount() - 1 : 0, true);
    return;
  }
  moveCaret(positionOnLine(line, wantedX_), keepAnchor, /*vertical=*/true);
}

// The caret is expected to stand on a grapheme boundary, since the text is read from there on. At
// a paragraph's end the step crosses the separator to the next paragraph, and at the document's
// end it stays put.
int PaneEdit::nextGrapheme(int position) const {
  const QTextBlock block = document()->findBlock(position);
  const int offset = position - block.position();
  const int length = block.length() - 1;
  if (offset >= length) return std::min(position + 1, document()->characterCount() - 1);
  const QString window = paragraphText(block, offset, std::min(kGraphemeWindow, length - offset));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  const int next = finder.toNextBoundary();
  // Moves at least one unit, so that a finder without an answer cannot leave the caret stuck.
  return position + (next > 0 ? next : 1);
}

int PaneEdit::previousGrapheme(int position) const {
  const QTextBlock block = document()->findBlock(position);
  const int offset = position - block.position();
  if (offset == 0) return std::max(0, position - 1);
  // The window ends at the caret, and its last boundary but the end is the one wanted. At offset
  // 100 it starts at 36; if the two units before the caret are one character, the finder answers
  // 62, and 36 plus 62 gives 98.
  const int from = std::max(0, offset - kGraphemeWindow);
  const QString window = paragraphText(block, from, offset - from);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  finder.toEnd();
  const int previous = finder.toPreviousBoundary();
  return block.position() + from + (previous >= 0 ? previous : offset - from - 1);
}

// Passes one run of separators or of word characters, then the spaces after it. In "foo, bar" the
// stops from 0 are 3, before the comma, and 5, before "bar". From a space, just the spaces are
// passed.
int PaneEdit::nextWord(int position) const {
  const QTextBlock block = document()->findBlock(position);
  const int length = block.length() - 1;
  int offset = position - block.position();
  if (offset >= length) return std::min(position + 1, document()->characterCount() - 1);
  ParagraphReader text(block);
  if (isWordSeparator(text.at(offset))) {
    while (++offset < length && isWordSeparator(text.at(offset))) {}
  } else {
    while (offset < length && !text.at(offset).isSpace() && !isWordSeparator(text.at(offset)))
      ++offset;
  }
  while (offset < length && text.at(offset).isSpace()) ++offset;
  return block.position() + offset;
}

// The mirror of nextWord(): spaces before the caret go first, then one run of separators or of
// word characters. From the end of "foo, bar" the stops are 5, 3 and 0. At a paragraph's start it
// steps to the end of the paragraph before.
int PaneEdit::previousWord(int position) const {
  const QTextBlock block = document()->findBlock(position);
  int offset = position - block.position();
  if (offset == 0) return std::max(0, position - 1);
  ParagraphReader text(block);
  while (offset > 0 && text.at(offset - 1).isSpace()) --offset;
  if (offset > 0 && isWordSeparator(text.at(offset - 1))) {
    while (--offset > 0 && isWordSeparator(text.at(offset - 1))) {}
  } else {
    while (offset > 0 && !text.at(offset - 1).isSpace() && !isWordSeparator(text.at(offset - 1)))
      --offset;
  }
  return block.position() + offset;
}

// In "foo, bar", offset 1 gives 0 to 3, the word. On the comma or the space it gives that one
// character, and at the paragraph's end, where there is no character to look at, an empty range.
void PaneEdit::wordAt(int position, int* start, int* end) const {
  const QTextBlock block = document()->findBlock(position);
  const int length = block.length() - 1;
  const int offset = position - block.position();
  ParagraphReader text(block);
  auto inWord = [&](int at) {
    return !text.at(at).isSpace() && !isWordSeparator(text.at(at));
  };
  int from = offset, to = offset;
  if (offset < length && inWord(offset)) {
    while (from > 0 && inWord(from - 1)) --from;
    while (to < length && inWord(to)) ++to;
  } else if (offset < length) {
    to = offset + 1;
  }
  *start = block.position() + from;
  *end = block.position() + to;
}

// Editing.

void PaneEdit::edit(const std::function<void(QTextCursor&)>& change) {
  // One edit of the document's history with the run it goes on with (the pane's undo history
  // holds one edit, one_level_undo.h, and is emptied before an edit that starts anew). Inside an
  // edit block the cursor does not look up its column, which would lay the paragraph out.
  QTextCursor cursor = textCursor();
  cursor.joinPreviousEditBlock();
  // The change is made on a copy of the editor's cursor that is not set back. The editor's own
  // cursor is moved by the document as the text around it changes.
  change(cursor);
  // Closing the block is what makes the document tell its layout of the change. The caret is
  // looked up after that, when the lines agree with the text.
  cursor.endEditBlock();
  wantedX_ = -1;
  ensureCaretShown();
  // Starting a running timer begins its wait anew, so during steady typing the work is put off
  // until 250 ms after the last edit.
  prepareCaretParagraph_.start(kPauseAfterEditMs, this);
}

void PaneEdit::insertLongText(const QString& text) {
  edit([&](QTextCursor& cursor) { cursor.insertText(text); });
}

// Returns whether the key was dealt with. On false nothing has been changed here, and
// keyPressEvent() hands the key to the editor. The position is read once at the start, so the
// ranges below are worked out from the caret as it was before the key.
bool PaneEdit::longKeyPress(QKeyEvent* event) {
  const QTextCursor cursor = textCursor();
  const int position = cursor.position();
  // A selection takes precedence: the range passed in is used only when there is none. An empty
  // range, as for Backspace at the document's start, removes nothing.
  auto removeOr = [&](int from, int to) {
    edit([&](QTextCursor& edited) {
      if (!edited.hasSelection()) {
        edited.setPosition(from);
        edited.setPosition(to, QTextCursor::KeepAnchor);
      }
      edited.removeSelectedText();
    });
  };
  auto lineEdges = [&](int* start, int* end) {
    const QTextBlock block = cursor.block();
    const ShownLine line = shownLine(block, lineIndex(block, position - block.position()));
    *start = block.position() + line.start;
    *end = block.position() + line.start + line.length;
    // A wrapped line's end is also the start of the next line, so the caret would jump there. It
    // is put before the space the line was broken at: a line from 160 to 240 that ends in a space
    // gives 239. The paragraph's last line keeps its full end.
    if (line.index < lineCount(block) - 1 && line.length > 0 &&
        document()->characterAt(*end - 1).isSpace())
      --*end;
  };
  const QKeySequence::StandardKey keys[][2] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
  };
  for (size_t i = 0; i < std::size(keys); ++i) {
    // The selecting key of the pair is tried first, and what it decides is passed on as whether
    // the anchor stays.
    const bool select = event->matches(keys[i][1]);
    if (!select && !event->matches(keys[i][0])) continue;
    int start = 0, end = 0;
    switch (keys[i][0]) {
      case QKeySequence::MoveToNextChar: moveCaret(nextGrapheme(position), select); break;
      case QKeySequence::MoveToPreviousChar: moveCaret(previousGrapheme(position), select); break;
      case QKeySequence::MoveToNextWord: moveCaret(nextWord(position), select); break;
      case QKeySequence::MoveToPreviousWord: moveCaret(previousWord(position), select); break;
      case QKeySequence::MoveToNextLine: moveVertically(1, select); break;
      case QKeySequence::MoveToPreviousLine: moveVertically(-1, select); break;
      case QKeySequence::MoveToStartOfLine:
        lineEdges(&start, &end);
        moveCaret(start, select);
        break;
      case QKeySequence::MoveToEndOfLine:
        lineEdges(&start, &end);
        moveCaret(end, select);
        break;
      case QKeySequence::MoveToStartOfDocument: moveCaret(0, select); break;
      case QKeySequence::MoveToEndOfDocument:
        moveCaret(document()->characterCount() - 1, select);
        break;
      case QKeySequence::MoveToNextPage:
      case QKeySequence::MoveToPreviousPage: {
        const int page = linesShown();
        const int sign = keys[i][0] == QKeySequence::MoveToNextPage ? 1 : -1;
        QScrollBar* bar = verticalScrollBar();
        const int top = bar->value();
        moveVertically(sign * page, select);
        bar->setValue(std::clamp(top + sign * page, bar->minimum(), bar->maximum()));
        scrollToCaret();
        break;
      }
      default: break;
    }
    return true;
  }
  // Caret moves above work in a read-only pane too; the keys from here on change the text.
  if (isReadOnly()) return false;
  if (event->matches(QKeySequence::Backspace) ||
      (event->key() == Qt::Key_Backspace &&
       !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))) {
    // Removes one unit, or two when they are a surrogate pair, not a whole grapheme. After an "e"
    // with a separate accent, Backspace takes the accent alone, while Delete in front of it takes
    // both. At a paragraph's start the unit is the separator, so the paragraphs are joined.
    int from = std::max(0, position - 1);
    if (from > 0 && document()->characterAt(from).isLowSurrogate() &&
        document()->characterAt(from - 1).isHighSurrogate())
      --from;
    removeOr(from, position);
    return true;
  }
  if (event->matches(QKeySequence::Delete)) {
    removeOr(position, nextGrapheme(position));
    return true;
  }
  if (event->matches(QKeySequence::DeleteStartOfWord)) {
    removeOr(previousWord(position), position);
    return true;
  }
  if (event->matches(QKeySequence::DeleteEndOfWord)) {
    removeOr(position, nextWord(position));
    return true;
  }
  if (event->matches(QKeySequence::Cut)) {
    if (cursor.hasSelection()) {
      // The copy comes before the removal, and for this key it is made at once: one made on
      // request follows its cursor, whose selection the removal empties.
      copy();
      removeOr(position, position);
    }
    return true;
  }
  if (event->matches(QKeySequence::Paste)) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Goes through the same path as a paste in the editor, so the memory check and the error
    // report apply; insertText() then comes back to insertLongText().
    if (data && canInsertFromMimeData(data)) insertFromMimeData(data);
    return true;
  }
  if (event->matches(QKeySequence::InsertParagraphSeparator)) {
    insertLongText(QStringLiteral("\n"));
    return true;
  }
  if (event->matches(QKeySequence::InsertLineSeparator)) {
    // A line separator breaks the line without starting a new paragraph, so a long paragraph stays
    // one.
    edit([](QTextCursor& edited) { edited.insertText(QString(QChar::LineSeparator)); });
    return true;
  }
  // Typed text, as the editor takes it: not with Ctrl (unless AltGr), printable or a format
  // character, a private-use one or a whole surrogate pair.
  const QString text = event->text();
  if (text.isEmpty() || overwriteMode()) return false;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // The modifiers are compared as a whole, not tested for Ctrl: AltGr may arrive as Ctrl with Alt
  // and must still type its character.
  if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
    return false;
  const QChar first = text.at(0);
  const bool typed = first.isPrint() || first.category() == QChar::Other_Format ||
                     first.category() == QChar::Other_PrivateUse ||
                     (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
  if (!typed) return false;
  edit([&](QTextCursor& edited) { edited.insertText(text); });
  return true;
}

// Events while the pane shows long paragraphs itself.

void PaneEdit::keyPressEvent(QKeyEvent* event) {
  // The editor sets the X11 selection after a key that selects: copied when asked for.
  const QScopedValueRollback onRequest(
      selectionOnRequest_, !event->matches(QKeySequence::Copy) && !event->matches(QKeySequence::Cut));
  // The text may have changed since the last paint, by a command for example, so the mode is
  // settled before it decides who takes the key.
  followLongParagraphs();
  if (!longMode_) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  if (longKeyPress(event)) {
    event->accept();
    return;
  }
  // The editor may change the text here, and with it whether a long paragraph is left, so the mode
  // is looked at once more before the caret is shown.
  QPlainTextEdit::keyPressEvent(event);  // anything else, as the editor does it
  followLongParagraphs();
  if (longMode_) ensureCaretShown();
}

void PaneEdit::mousePressEvent(QMouseEvent* event) {
  followLongParagraphs();
  if (!longMode_) {
    QPlainTextEdit::mousePressEvent(event);
    return;
  }
  if (event->button() == Qt::LeftButton) {
    const int position = positionAt(event->position());
    if (tripleClick_.isActive()) {
      // A third click selects the paragraph.
      const QTextBlock block = document()->findBlock(position);
      // The paragraph's separator is left out of the selection, so deleting it leaves an empty
      // paragraph behind.
      select(block.position(), block.position() + block.length() - 1);
      tripleClick_.stop();
      selecting_ = false;
    } else {
      moveCaret(position, event->modifiers() & Qt::ShiftModifier);
      selecting_ = true;
    }
  }
  event->accept();
}

void PaneEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  const QScopedValueRollback onRequest(selectionOnRequest_, true);
  followLongParagraphs();
  if (!longMode_) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  int start = 0, end = 0;
  wordAt(positionAt(event->position()), &start, &end);
  select(start, end);
  selecting_ = false;
  // The next press counts as a third click while this timer runs. The selecting flag is off
  // meanwhile, so a small movement of the mouse does not change the word just selected.
  tripleClick_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
  event->accept();
}

void PaneEdit::mouseMoveEvent(QMouseEvent* event) {
  // Not on request here: a drag starts from a move, and a move within the pane takes the
  // selection out before the dropped text is read.
  if (!longMode_) {
    QPlainTextEdit::mouseMoveEvent(event);
    return;
  }
  // Moves count only after a press that placed the caret here; after a double or triple click the
  // selection stays as it is.
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  moveCaret(positionAt(event->position()), true);
  if (viewport()->rect().contains(event->position().toPoint())) {
    autoScroll_.stop();
  } else if (!autoScroll_.isActive()) {
    // Outside the viewport a resting mouse sends no moves, so a timer goes on scrolling and
    // selecting until the mouse returns or the button is released.
    autoScroll_.start(100, this);
  }
}

void PaneEdit::mouseReleaseEvent(QMouseEvent* event) {
  const QScopedValueRollback onRequest(selectionOnRequest_, true);
  if (!longMode_) {
    QPlainTextEdit::mouseReleaseEvent(event);
    return;
  }
  if (event->button() == Qt::LeftButton) {
    selecting_ = false;
    autoScroll_.stop();
  } else if (event->button() == Qt::MiddleButton && !isReadOnly()) {
    // The selection of the X11 clipboard, pasted where clicked.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
    if (QGuiApplication::clipboard()->supportsSelection() && data && canInsertFromMimeData(data)) {
      // The text goes in at the caret, so the caret is put where the click was first.
      moveCaret(positionAt(event->position()), false);
      insertFromMimeData(data);
    }
  }
  event->accept();
}

void PaneEdit::inputMethodEvent(QInputMethodEvent* event) {
  followLongParagraphs();
  if (!longMode_ || isReadOnly()) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    edit([&](QTextCursor& cursor) {
      if (event->replacementLength() > 0) {
        // The replaced range is given relative to the caret. With the caret at 50, a start of -3
        // and a length of 3 replace 47 to 50. The commit text then takes the place of that
        // selection, in the same edit.
        const int at = cursor.position() + event->replacementStart();
        cursor.setPosition(at);
        cursor.setPosition(at + event->replacementLength(), QTextCursor::KeepAnchor);
      }
      cursor.insertText(event->commitString());
    });
  }
  // The text being composed is kept beside the document and just painted over it, so neither the
  // undo history nor the line layout sees it until it is committed.
  preedit_ = event->preeditString();
  ensureCaretShown();
  event->accept();
}

QVariant PaneEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (!showsLongParagraphs()) return QPlainTextEdit::inputMethodQuery(query);
  const QTextCursor cursor = textCursor();
  const QTextBlock block = cursor.block();
  // The text around the caret, not its whole paragraph of perhaps millions of characters.
  constexpr int kAround = 256;
  const int offset = cursor.position() - block.position();
  const int from = std::max(0, offset - kAround);
  switch (query) {
    case Qt::ImCursorRectangle:
      return QRectF(longCaretRect(cursor.position()));
    case Qt::ImAnchorRectangle:
      return QRectF(longCaretRect(cursor.anchor()));
    case Qt::ImSurroundingText:
      return paragraphText(block, from, std::min(block.length() - 1, offset + kAround) - from);
    case Qt::ImCursorPosition:
      // Counted from the same start as the surrounding text, and the two must agree. At offset
      // 10000 the text starts at 9744, so the caret is at 256 in it.
      return offset - from;
    case Qt::ImAnchorPosition:
      return std::clamp(cursor.anchor() - block.position(), 0, block.length() - 1) - from;
    case Qt::ImAbsolutePosition:
      return cursor.position();
    case Qt::ImCurrentSelection:
      return cursor.selectedText();
    case Qt::ImTextBeforeCursor:
      return paragraphText(block, from, offset - from);
    case Qt::ImTextAfterCursor:
      return paragraphText(block, offset, std::min(block.length() - 1, offset + kAround) - offset);
    default:
      return QPlainTextEdit::inputMethodQuery(query);
  }
}

void PaneEdit::focusInEvent(QFocusEvent* event) {
  followLongParagraphs();
  if (!longMode_) {
    QPlainTextEdit::focusInEvent(event);
    return;
  }
  // The editor's own handler is passed over on purpose: it would start its caret again, which
  // followLongParagraphs() put to sleep.
  QAbstractScrollArea::focusInEvent(event);
  restartBlink();
  viewport()->update();
}

void PaneEdit::focusOutEvent(QFocusEvent* event) {
  if (!longMode_) {
    QPlainTextEdit::focusOutEvent(event);
    return;
  }
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  caretOn_ = false;
  autoScroll_.stop();
  selecting_ = false;
  viewport()->update();
}

void PaneEdit::dragEnterEvent(QDragEnterEvent* event) {
  followLongParagraphs();
  if (!longMode_) {
    QPlainTextEdit::dragEnterEvent(event);
    return;
  }
  dragMoveEvent(event);
}

void PaneEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (!longMode_) {
    QPlainTextEdit::dragMoveEvent(event);
    return;
  }
  if (!isReadOnly() && canInsertFromMimeData(event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void PaneEdit::dropEvent(QDropEvent* event) {
  if (!longMode_) {
    QPlainTextEdit::dropEvent(event);
    return;
  }
  if (isReadOnly() || !canInsertFromMimeData(event->mimeData())) {
    event->ignore();
    return;
  }
  // Placing the caret also drops the selection, so the dropped text is inserted and does not
  // replace what was selected.
  moveCaret(positionAt(event->position()), false);
  insertFromMimeData(event->mimeData());
  event->acceptProposedAction();
}

void PaneEdit::scrollContentsBy(int dx, int dy) {
  // The editor goes first, so that its first visible block matches the scroll bar's new value when
  // keepTopLine() reads both.
  QPlainTextEdit::scrollContentsBy(dx, dy);
  // The editor moves what is shown by its own reckoning of line heights; drawn anew instead.
  if (longMode_) {
    keepTopLine();
    viewport()->update();
  } else {
    // Outside long mode the anchor is not kept up with scrolling, so it is cleared; an old one
    // would pull the view back when long mode begins.
    topAnchor_ = -1;
  }
}

void PaneEdit::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  followLongParagraphs();
  if (!longMode_) return;
  // A new width wraps the long paragraphs anew: their line counts are set before the scroll
  // bar is worked out again.
  for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
    // Called for its effect: it wraps the paragraph for the new geometry and sets its line count.
    // A block's length includes its separator, so this test takes in texts of half the limit and
    // more, the size from which a long paragraph stays long.
    if (block.length() > kLongParagraphUnits / 2) paneLayout()->wrappedLines(block);
  }
  // Sent at once instead of through the event loop. The editor sets its range from it, and
  // keepScrollInRange() then corrects that range.
  emit paneLayout()->documentSizeChanged(paneLayout()->documentSize());
  keepScrollInRange();
}

void PaneEdit::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    caretOn_ = !caretOn_;
    // Repaints just the caret's surroundings, a little wider than its rectangle so that no edge of
    // it is left behind.
    viewport()->update(longCaretRect(textCursor().position()).adjusted(-2, -1, 2, 1));
  } else if (event->timerId() == autoScroll_.timerId()) {
    // The pointer's place is asked for, since no mouse event comes with the timer. One line is
    // scrolled on each tick, and the selection is then stretched to the text now under the
    // pointer.
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    QScrollBar* bar = verticalScrollBar();
    if (point.y() < 0) bar->setValue(bar->value() - 1);
    else if (point.y() > viewport()->height()) bar->setValue(bar->value() + 1);
    moveCaret(positionAt(point), true);
  } else if (event->timerId() == prepareCaretParagraph_.timerId()) {
    // These timers repeat until stopped, so this one and the triple-click one are stopped on their
    // first tick.
    prepareCaretParagraph_.stop();
    const QTextBlock block = textCursor().block();
    // The answer is not used: asking makes the layout prepare what it needs to give one. The mode
    // is checked because the long paragraph may have gone during the pause.
    if (longMode_ && block.isValid()) block.layout()->lineForTextPosition(0);
  } else if (event->timerId() == tripleClick_.timerId()) {
    tripleClick_.stop();
  } else {
    // Timers not started by this class belong to the editor or its base classes and must reach
    // them.
    QPlainTextEdit::timerEvent(event);
  }
}

}  // namespace hanverto
