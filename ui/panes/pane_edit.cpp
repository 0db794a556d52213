#include "ui/panes/pane_edit.h"

#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>
#include <QtEndian>
#include <memory>

#include "ui/panes/byte_markers.h"
#include "ui/panes/pane_document_layout.h"
#include "ui/window/error_report.h"
#include "ui/window/memory_headroom.h"

namespace hanverto {
namespace {

QByteArray toLittleEndianUnits(const QString& text) {
  QByteArray data(text.size() * 2, Qt::Uninitialized);
  qToLittleEndian<char16_t>(text.utf16(), text.size(), data.data());
  return data;
}

// Units from which a line keeps its shaped text while it holds the caret: shaping a shorter one
// again costs well under a millisecond.
constexpr int kLongLineUnits = 10000;

QString fromLittleEndianUnits(const QByteArray& data) {
  QString text(data.size() / 2, Qt::Uninitialized);
  qFromLittleEndian<char16_t>(data.constData(), text.size(), text.data());
  return text;
}

}  // namespace

PaneEdit::PaneEdit(QWidget* parent) : QPlainTextEdit(parent) {
  // The editor's own document, laid out by the pane's layout; set again so that the editor
  // takes the new layout.
  QTextDocument* document = this->document();
  document->setDocumentLayout(new PaneDocumentLayout(document));
  setDocument(document);
  QScrollBar* bar = verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, &PaneEdit::keepScrollInRange);
  // A click on the scroll bar's track pages by the editor's reckoning of the lines, which does
  // not know a long paragraph's; connected after the editor's own handling, this sets it right.
  connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
    if (!longMode_) return;
    const int page = linesShown();
    if (action == QAbstractSlider::SliderPageStepAdd) bar->setValue(paintedTop_ + page);
    if (action == QAbstractSlider::SliderPageStepSub) bar->setValue(paintedTop_ - page);
  });
}

void PaneEdit::paintEvent(QPaintEvent* event) {
  followLongParagraphs();
  paintedTop_ = verticalScrollBar()->value();
  if (longMode_) {
    paintLongParagraphs(event);
    return;
  }
  caretLineKeepsGlyphs();
  QPlainTextEdit::paintEvent(event);
}

void PaneEdit::caretLineKeepsGlyphs() {
  const QTextBlock caretBlock = textCursor().block();
  const int bottom = viewport()->height();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    block.layout()->setCacheEnabled(block == caretBlock && block.length() >= kLongLineUnits);
    if (blockBoundingGeometry(block).translated(contentOffset()).top() > bottom) break;
  }
  // The caret's line is laid out even when scrolled out of view: its place is looked up.
  if (caretBlock.isValid() && caretBlock.length() >= kLongLineUnits)
    caretBlock.layout()->setCacheEnabled(true);
}

void PaneEdit::reportLater(const std::exception& error) const {
  // Reported once the toolkit's own handling of the key or the drag has ended.
  const QPointer<QWidget> owner = window();
  const QString message = errorMessage(error);
  QTimer::singleShot(0, owner, [owner, message] { showErrorReport(owner, message); });
}

// The selection, copied when its text is first asked for: the cursor follows the edits made
// meanwhile, as a selection of X11 does.
class SelectionOnRequest : public QMimeData {
 public:
  SelectionOnRequest(const PaneEdit* pane, const QTextCursor& selection)
      : pane_(pane), selection_(selection) {
    // A copy made for one request goes with the next edit: an emptied pane keeps no copy of
    // its old text here.
    if (QTextDocument* document = selection.document())
      connect(document, &QTextDocument::contentsChanged, this, [this] { copy_.reset(); });
  }

  QStringList formats() const override {
    return {QLatin1String(kPaneTextMimeType), QStringLiteral("text/plain")};
  }
  bool hasFormat(const QString& format) const override { return formats().contains(format); }

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (!copy_) {
      copy_ = std::make_unique<QMimeData>();
      if (pane_ && !selection_.isNull()) {
        try {
          copy_.reset(pane_->copyOf(selection_));
        } catch (const std::exception&) {
          // Too big to copy now: nothing is offered.
        }
      }
    }
    if (format == QLatin1String("text/plain")) return copy_->text();
    return copy_->data(format);
    Q_UNUSED(type);
  }

 private:
  QPointer<const PaneEdit> pane_;
  QTextCursor selection_;
  mutable std::unique_ptr<QMimeData> copy_;
};

QMimeData* PaneEdit::createMimeDataFromSelection() const {
  if (selectionOnRequest_) return new SelectionOnRequest(this, textCursor());
  try {
    return copyOf(textCursor());
  } catch (const std::exception& error) {
    reportLater(error);
    return new QMimeData;  // nothing copied
  }
}

QMimeData* PaneEdit::copyOf(const QTextCursor& cursor) const {
  const qsizetype length = cursor.selectionEnd() - cursor.selectionStart();
  const QTextDocument* document = this->document();
  const int lines = document->findBlock(cursor.selectionEnd()).blockNumber() -
                    document->findBlock(cursor.selectionStart()).blockNumber();
  // The selection copied as a fragment (a document of its own), its text twice and the bytes
  // of the exact one.
  requireMemory(documentPeakBytes(length, lines) + 3 * sizeof(char16_t) * size_t(length));
  const QTextDocumentFragment selection = cursor.selection();
  // The selection's own characters, with its paragraph and line separators as LF.
  QString exact = selection.toRawText();
  exact.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
  auto* data = new QMimeData;
  data->setData(QLatin1String(kPaneTextMimeType), toLittleEndianUnits(exact));
  // What other programs get: the editor's own plain text of the selection, readable.
  data->setText(readableText(selection.toPlainText()));
  return data;
}

bool PaneEdit::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasFormat(QLatin1String(kPaneTextMimeType)) ||
         QPlainTextEdit::canInsertFromMimeData(source);
}

void PaneEdit::insertFromMimeData(const QMimeData* source) {
  try {
    insertText(source);
  } catch (const std::exception& error) {
    reportLater(error);
  }
}

void PaneEdit::insertText(const QMimeData* source) {
  QMimeData plain;
  if (source->hasFormat(QLatin1String(kPaneTextMimeType))) {
    plain.setText(fromLittleEndianUnits(source->data(QLatin1String(kPaneTextMimeType))));
  } else if (source->hasText()) {
    plain.setText(readableText(source->text()));
  } else {
    return;  // nothing a plain pane can paste (the toolkit's own paste fails on no format at all)
  }
  const QString text = plain.text();
  requireMemory(documentPeakBytes(text) + sizeof(char16_t) * size_t(text.size()));
  if (showsLongParagraphs()) {
    insertLongText(text);
    return;
  }
  // Straight into the document, as the editor's own paste does through a fragment made from the
  // text first (a document of its own, built and then copied piece by piece: twice the work).
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.insertText(text);
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
}

}  // namespace hanverto
