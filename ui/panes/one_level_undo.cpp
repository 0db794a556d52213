#include "ui/panes/one_level_undo.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

#include "ui/panes/pane_edit.h"

namespace hanverto {

OneLevelUndo::OneLevelUndo(QPlainTextEdit* pane) : QObject(pane), pane_(pane) {
  pane->installEventFilter(this);
  pane->viewport()->installEventFilter(this);  // drops and mouse buttons reach the viewport
  watchDocument();
}

void OneLevelUndo::watchDocument() {
  QTextDocument* document = pane_->document();
  if (document == watched_) return;
  watched_ = document;
  run_ = Run::kNone;
  // An edit that makes undo available lands on an empty history; one that does not lands on an
  // older edit, which goes once the document has finished this one.
  connect(document, &QTextDocument::undoAvailable, this, [this](bool available) {
    if (available) undoBecameAvailable_ = true;
  });
  connect(document, &QTextDocument::undoCommandAdded, this, [this] {
    // A key that goes on with a run joined to the edit before it (pane_edit.h) adds that edit
    // again as a whole, on no older one.
    const bool onOlderEdit = !undoBecameAvailable_ && run_ == Run::kNone;
    undoBecameAvailable_ = false;
    if (onOlderEdit) QTimer::singleShot(0, this, &OneLevelUndo::dropOlderEdits);
  });
  connect(document, &QTextDocument::contentsChange, this,
          [this](int position, int, int added) { changeEnd_ = position + added; });
}

void OneLevelUndo::startNewEdit() {
  watchDocument();
  run_ = Run::kNone;
  QTextDocument* document = pane_->document();
  if (document->isUndoAvailable() || document->isRedoAvailable()) document->clearUndoRedoStacks();
}

void OneLevelUndo::dropOlderEdits() {
  QTextDocument* document = pane_->document();
  if (!document->isUndoAvailable()) return;
  // The last edit steps aside (onto the redo side), what lies under it goes, and it comes back.
  const bool modified = document->isModified();
  pane_->undo();
  document->clearUndoRedoStacks(QTextDocument::UndoStack);
  redo();
  document->setModified(modified);
}

void OneLevelUndo::showCaret() {
  // The editor scrolls to the caret after an undo by itself, but not in a long paragraph.
  if (auto* edit = qobject_cast<PaneEdit*>(pane_)) edit->ensureCursorVisible();
}

void OneLevelUndo::redo() {
  pane_->redo();
  undoBecameAvailable_ = false;  // the edit redone is no empty history for the next one
}

OneLevelUndo::Run OneLevelUndo::runOf(const QKeyEvent* event) const {
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  if (modifiers != Qt::NoModifier) return Run::kNone;
  if (event->key() == Qt::Key_Backspace) return Run::kBackspace;
  if (event->key() == Qt::Key_Delete) return Run::kDelete;
  const QString text = event->text();
  if (!text.isEmpty() && text.at(0).isPrint()) return Run::kTyping;
  return Run::kNone;
}

bool OneLevelUndo::mayEdit(const QKeyEvent* event) {
  static const QKeySequence::StandardKey kEditing[] = {
      QKeySequence::Cut,
      QKeySequence::Paste,
      QKeySequence::Delete,
      QKeySequence::Backspace,
      QKeySequence::DeleteEndOfWord,
      QKeySequence::DeleteStartOfWord,
      QKeySequence::DeleteEndOfLine,
      QKeySequence::DeleteCompleteLine,
      QKeySequence::InsertParagraphSeparator,
      QKeySequence::InsertLineSeparator,
  };
  for (const QKeySequence::StandardKey key : kEditing) {
    if (event->matches(key)) return true;
  }
  const QString text = event->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

bool OneLevelUndo::keyPress(QKeyEvent* event) {
  watchDocument();  // the pane may have been given a new document (idle_memory_release.h)
  QTextDocument* document = pane_->document();
  if (event == QKeySequence::Undo) {
    // The second Ctrl+Z takes back the first.
    if (document->isRedoAvailable()) {
      redo();
    } else {
      pane_->undo();
    }
    showCaret();
    run_ = Run::kNone;
    return true;
  }
  if (event == QKeySequence::Redo) {
    redo();
    showCaret();
    run_ = Run::kNone;
    return true;
  }
  if (pane_->isReadOnly()) return false;
  const Run run = runOf(event);
  if (run == Run::kNone && !mayEdit(event)) {
    // Modifiers, moves of the caret, selecting, copying: the history stays, a run ends.
    if (event->key() < Qt::Key_Shift || event->key() > Qt::Key_ScrollLock) run_ = Run::kNone;
    return false;
  }
  const QTextCursor cursor = pane_->textCursor();
  const bool goesOn = run != Run::kNone && run == run_ && !cursor.hasSelection() &&
                      cursor.position() == changeEnd_ && document->isUndoAvailable();
  if (!goesOn) startNewEdit();
  run_ = run;
  return false;
}

bool OneLevelUndo::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (watched == pane_) return keyPress(static_cast<QKeyEvent*>(event));
      break;
    case QEvent::ShortcutOverride:
      if (watched == pane_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key == QKeySequence::Undo || key == QKeySequence::Redo) {
          key->accept();  // ours, not a shortcut of the window
          return true;
        }
      }
      break;
    case QEvent::InputMethod:
      if (!static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) startNewEdit();
      break;
    case QEvent::Drop:
      startNewEdit();
      break;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) startNewEdit();
      break;
    case QEvent::ContextMenu:
      watchDocument();  // its edits are told apart once they are made
      run_ = Run::kNone;
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace hanverto
