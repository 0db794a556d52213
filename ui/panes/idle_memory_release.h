#pragma once
// Gives the memory kept for the next conversion back to the system once the window has been
// idle for a while: while commands and edits follow each other, the heap keeps the freed buffers
// (keepFreedMemoryForReuse) and each command is spared faulting its memory in afresh; when they
// stop, the process shrinks back to what the panes hold. A pane the user has emptied still
// holds its old text for undo, and the document's tables stay at their largest; it is started
// afresh (as empty, with nothing to undo) first.

#include <QList>
#include <QObject>

class QPlainTextEdit;
class QTextDocument;
class QTimer;

namespace hanverto {

class IdleMemoryRelease : public QObject {
  Q_OBJECT
 public:
  // Releases `idleMilliseconds` after the last change of one of `panes`, or call of activity().
  IdleMemoryRelease(QObject* parent, const QList<QPlainTextEdit*>& panes, int idleMilliseconds);

  // Something allocated or freed memory: wait for idleness again.
  void activity();

 private:
  void watch(QTextDocument* document);
  void startAfresh(QPlainTextEdit* pane);
  void release();

  QList<QPlainTextEdit*> panes_;
  QTimer* timer_;
};

}  // namespace hanverto
