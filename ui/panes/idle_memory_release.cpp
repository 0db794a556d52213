#include "ui/panes/idle_memory_release.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

#include "conversion/reused_memory.h"
#include "ui/panes/pane_document_layout.h"

namespace hanverto {

IdleMemoryRelease::IdleMemoryRelease(QObject* parent, const QList<QPlainTextEdit*>& panes,
                                     int idleMilliseconds)
    : QObject(parent), panes_(panes), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  timer_->setInterval(idleMilliseconds);
  connect(timer_, &QTimer::timeout, this, &IdleMemoryRelease::release);
  for (QPlainTextEdit* pane : panes_) watch(pane->document());
}

void IdleMemoryRelease::watch(QTextDocument* document) {
  connect(document, &QTextDocument::contentsChanged, this, &IdleMemoryRelease::activity);
}

void IdleMemoryRelease::startAfresh(QPlainTextEdit* pane) {
  // Clearing a document keeps its tables at their largest, so the pane gets a new one, set up
  // as the old one was.
  const QPointer<QTextDocument> old = pane->document();
  QTextDocument* document = PaneDocumentLayout::newDocument(pane);
  document->setDefaultFont(old->defaultFont());
  document->setDefaultTextOption(old->defaultTextOption());
  document->setDocumentMargin(old->documentMargin());
  pane->setDocument(document);
  watch(document);
  if (old) old->deleteLater();  // unless the editor, its owner, has deleted it
}

void IdleMemoryRelease::activity() { timer_->start(); }

void IdleMemoryRelease::release() {
  for (QPlainTextEdit* pane : panes_) {
    QTextDocument* document = pane->document();
    const bool empty = document->characterCount() <= 1;
    if (empty && (document->isUndoAvailable() || document->isRedoAvailable())) startAfresh(pane);
  }
  releaseFreedMemory();
}

}  // namespace hanverto
