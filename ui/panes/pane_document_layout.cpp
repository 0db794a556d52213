#include "ui/panes/pane_document_layout.h"

#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace hanverto {
namespace {

// The pause after a long paragraph arrives before the rest of its lines are looked for, and how
// long each step of that looking takes before the window handles its events again.
constexpr int kIdleAfterEditMs = 400;
constexpr int kIdleStepMs = 15;

int textLength(const QTextBlock& block) { return block.length() - 1; }

}  // namespace

PaneDocumentLayout::PaneDocumentLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document), idle_(new QTimer(this)) {
  idle_->setSingleShot(true);
  connect(idle_, &QTimer::timeout, this, &PaneDocumentLayout::findLinesWhileIdle);
}

QTextDocument* PaneDocumentLayout::newDocument(QObject* parent) {
  auto* document = new QTextDocument(parent);
  document->setDocumentLayout(new PaneDocumentLayout(document));
  return document;
}

PaneDocumentLayout* PaneDocumentLayout::of(const QTextDocument* document) {
  return document ? qobject_cast<PaneDocumentLayout*>(document->documentLayout()) : nullptr;
}

LineGeometry PaneDocumentLayout::geometry() const {
  // As the toolkit's layout lays a paragraph out (a width of 0 until the editor is shown).
  const QTextDocument* doc = document();
  LineGeometry geometry;
  geometry.font = doc->defaultFont();
  geometry.option = doc->defaultTextOption();
  geometry.left = doc->documentMargin();
  // The width the editor gives its lines (0 until it is shown), which its layout keeps to itself
  // but for this: wider only when a line cannot be wrapped to it.
  const qreal width = const_cast<PaneDocumentLayout*>(this)->frameBoundingRect(nullptr).width();
  geometry.width = width > 0 && geometry.option.wrapMode() != QTextOption::NoWrap
                       ? width - 2 * geometry.left
                       : 0;
  return geometry;
}

WrappedLines* PaneDocumentLayout::wrappedLines(const QTextBlock& block) const {
  if (!block.isValid()) return nullptr;
  const int length = textLength(block);
  auto* lines = dynamic_cast<WrappedLines*>(block.userData());
  QTextBlock handle = block;
  if (!lines) {
    if (length < kLongParagraphUnits) return nullptr;
    const std::shared_ptr<int> count = longParagraphs_;  // outlives the layout if need be
    lines = new WrappedLines(geometry(), length, [count] { --*count; });
    ++*longParagraphs_;
    handle.setUserData(lines);
    handle.layout()->clearLayout();  // the toolkit's lines of it are not kept up to date
    findLinesNowOrLater(block, lines);
  } else if (length < kLongParagraphUnits / 2) {
    handle.setUserData(nullptr);  // deletes the lines
    handle.setLineCount(1);       // laid out again by the toolkit when asked
    return nullptr;
  } else {
    const LineGeometry now = geometry();
    if (lines->geometry() != now || lines->length() != length) {
      lines->reset(now, length);
      findLinesNowOrLater(block, lines);
    }
  }
  setLineCount(block, lines->lineCount());
  return lines;
}

void PaneDocumentLayout::setLineCount(const QTextBlock& block, int lines) const {
  if (block.lineCount() == lines) return;
  QTextBlock handle = block;
  handle.setLineCount(lines);
  // The editor's scroll bar follows the document's size; told once the event loop runs, since
  // this may be asked while the editor is working that out, and once for all the counts changed
  // until then.
  if (sizeChangePending_) return;
  sizeChangePending_ = true;
  QMetaObject::invokeMethod(
      const_cast<PaneDocumentLayout*>(this),
      [this] {
        sizeChangePending_ = false;
        emit const_cast<PaneDocumentLayout*>(this)->documentSizeChanged(documentSize());
      },
      Qt::QueuedConnection);
}

QRectF PaneDocumentLayout::blockBoundingRect(const QTextBlock& block) const {
  const WrappedLines* lines = wrappedLines(block);
  if (!lines) return QPlainTextDocumentLayout::blockBoundingRect(block);
  qreal height = lines->height();
  if (!block.next().isValid()) height += document()->documentMargin();
  return QRectF(0, 0, 0, height);
}

void PaneDocumentLayout::documentChanged(int from, int removed, int added) {
  QTextDocument* doc = document();
  const QTextBlock first = doc->findBlock(from);
  const QTextBlock last = doc->findBlock(std::max(0, from + added - 1));
  const bool sameBlocks = doc->blockCount() == blockCount_;
  blockCount_ = doc->blockCount();
  // An edit within one long paragraph: its lines before the edit stay.
  if (first == last && sameBlocks) {
    if (auto* lines = dynamic_cast<WrappedLines*>(first.userData())) {
      const int length = textLength(first);
      if (length >= kLongParagraphUnits / 2 && lines->length() == length - (added - removed) &&
          lines->geometry() == geometry()) {
        // The lines after the edit are found when they are shown; until then the old ones,
        // moved, stand in for them: the count stays about right, and no work goes on unseen.
        lines->edited(from - first.position(), removed, added);
        setLineCount(first, lines->lineCount());
        requestUpdate();
        return;
      }
    }
  }
  // Any paragraph of the change that is (or was) long is taken care of before the toolkit's
  // layout sees it, which would lay it out whole.
  bool anyLong = false;
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    if (block.length() > kLongParagraphUnits / 2 || block.userData()) anyLong |= wrappedLines(block) != nullptr;
    if (block == last) break;
  }
  if (anyLong && first == last && sameBlocks) {
    requestUpdate();
    return;
  }
  QPlainTextDocumentLayout::documentChanged(from, removed, added);
}

void PaneDocumentLayout::findLinesNowOrLater(const QTextBlock& block, WrappedLines* lines) const {
  // A paragraph of up to a few hundred thousand characters is laid out at once (tens of
  // milliseconds), so that its line count, and the scroll bar, are right from the start, as the
  // toolkit's are; up to so many characters at a time, the rest of them and longer paragraphs
  // while the window is idle.
  constexpr int kAtOnceUnits = 1 << 18;
  constexpr int kAtOnceBudgetUnits = 1 << 20;
  if (!budgetSince_.isValid() || budgetSince_.elapsed() > kIdleStepMs) {
    budgetSince_.start();
    budget_ = kAtOnceBudgetUnits;
  }
  if (lines->length() <= kAtOnceUnits && lines->length() <= budget_ &&
      lines->geometry().width > 0) {
    budget_ -= lines->length();
    while (lines->layoutMore(block, 1000)) {}
    return;
  }
  findLinesLater(block);
}

void PaneDocumentLayout::findLinesLater(const QTextBlock& block) const {
  if (std::find(unfinished_.begin(), unfinished_.end(), block) == unfinished_.end())
    unfinished_.push_back(block);
  idle_->start(kIdleAfterEditMs);
}

void PaneDocumentLayout::findLinesWhileIdle() {
  std::vector<QTextBlock> still;
  for (const QTextBlock& block : unfinished_) {
    if (!block.isValid()) continue;
    WrappedLines* lines = dynamic_cast<WrappedLines*>(block.userData());
    if (!lines || lines->geometry().width <= 0) continue;
    if (lines->layoutMore(block, kIdleStepMs)) still.push_back(block);
    setLineCount(block, lines->lineCount());
  }
  unfinished_ = std::move(still);
  if (!unfinished_.empty()) idle_->start(0);
}

}  // namespace hanverto
