#pragma once
// One level of undo for a text pane, as the platform's multi-line edit control keeps it: Ctrl+Z
// undoes the last edit (a run of typing, of Backspace or of Delete, a paste, a cut, a drop), and
// Ctrl+Z again redoes it. The editor's document would keep every edit since its text was set,
// whole pasted or deleted texts included; here it holds the last one only. Before an edit that
// starts anew, the history is dropped; should an edit still land on top of an older one (from
// the context menu), the older one is dropped right after it.

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QPlainTextEdit;
class QTextDocument;

namespace hanverto {

class OneLevelUndo : public QObject {
  Q_OBJECT
 public:
  // Watches `pane` (its keys, input method, drops and middle-button pastes); owned by it.
  explicit OneLevelUndo(QPlainTextEdit* pane);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the last key did, to tell a key that goes on with a run of typing (which the document
  // merges into one edit) from one that starts a new edit.
  enum class Run { kNone, kTyping, kBackspace, kDelete };

  bool keyPress(QKeyEvent* event);
  Run runOf(const QKeyEvent* event) const;
  // Whether a key other than one of a run may change the text (Enter, Ctrl+X, Ctrl+V, ...).
  static bool mayEdit(const QKeyEvent* event);
  void startNewEdit();
  void watchDocument();
  void dropOlderEdits();
  void redo();
  void showCaret();

  QPlainTextEdit* pane_;
  QPointer<QTextDocument> watched_;
  Run run_ = Run::kNone;
  bool undoBecameAvailable_ = false;  // since the last edit was added
  int changeEnd_ = -1;  // where the last change of the text ended: the caret, after a key
};

}  // namespace hanverto
