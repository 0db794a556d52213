#pragma once
// The layout of a pane's document. Ordinary paragraphs are the toolkit's plain-text layout's;
// a paragraph of kLongParagraphUnits or more is laid out a piece at a time (wrapped_lines.h),
// since the toolkit lays a paragraph out whole on every edit: a second or more for one of
// millions of characters. Such a paragraph's lines all have one height, and its block's
// bounding rectangle has no width, which keeps the editor's own scrolling to a line away from
// it (the pane scrolls to the caret itself, pane_edit.h). The lines after an edit are found
// again in the background, a few milliseconds at a time, once the typing pauses.

#include <QPlainTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <memory>
#include <vector>

#include "ui/panes/wrapped_lines.h"

class QTimer;

namespace hanverto {

// From this many UTF-16 units a paragraph is laid out in pieces; it goes back to the toolkit's
// layout below half of it, so that an edit at the limit does not switch back and forth.
inline constexpr int kLongParagraphUnits = 1 << 16;

class PaneDocumentLayout : public QPlainTextDocumentLayout {
  Q_OBJECT
 public:
  explicit PaneDocumentLayout(QTextDocument* document);

  // A new empty document laid out by this layout, owned by `parent`.
  static QTextDocument* newDocument(QObject* parent);
  // The layout of `document` when it is this one, else null.
  static PaneDocumentLayout* of(const QTextDocument* document);

  bool hasLongParagraphs() const { return *longParagraphs_ > 0; }
  // The lines of `block` when it is a long paragraph, else null. Keeps them in step with its
  // text and the geometry (or drops them when it is no longer long), and its line count with
  // them.
  WrappedLines* wrappedLines(const QTextBlock& block) const;

  QRectF blockBoundingRect(const QTextBlock& block) const override;

 protected:
  void documentChanged(int from, int removed, int added) override;

 private:
  LineGeometry geometry() const;
  void setLineCount(const QTextBlock& block, int lines) const;
  void findLinesNowOrLater(const QTextBlock& block, WrappedLines* lines) const;
  void findLinesLater(const QTextBlock& block) const;
  void findLinesWhileIdle();

  std::shared_ptr<int> longParagraphs_ = std::make_shared<int>(0);
  QTimer* idle_;
  mutable std::vector<QTextBlock> unfinished_;
  int blockCount_ = 1;
  mutable QElapsedTimer budgetSince_;  // units laid out at once are counted for a short while
  mutable int budget_ = 0;
  mutable bool sizeChangePending_ = false;
};

}  // namespace hanverto
