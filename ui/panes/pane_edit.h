#pragma once
// The editor of a text pane: a QPlainTextEdit whose cut, copy, paste and drag and drop keep the
// bytes a pane holds (byte_markers.h). Copies carry the exact text, markers included, in a format
// of this program's own for pasting within the window, and readable text (U+FFFD for each
// marker) for other programs. Text that comes from elsewhere cannot bring markers in. Memory
// running out in a copy or a paste is reported and changes nothing. A long line holding the
// caret keeps its shaped text between paints (caretLineKeepsGlyphs).
//
// While its document holds a paragraph of kLongParagraphUnits or more (pane_document_layout.h),
// the pane shows its text, moves its caret and takes keys, clicks, drops and input-method text
// itself, from the pieces its layout lays out, and its editor sleeps: everything the editor does
// with a paragraph, down to placing the caret, first lays the whole paragraph out (tens to
// hundreds of milliseconds for millions of characters). Edits go through the editor's document
// and its caret, grouped as the editor groups them, so undo, the clipboard and the commands see
// what they always see.

#include <QBasicTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextBlock>
#include <exception>
#include <functional>
#include <memory>

namespace hanverto {

// The clipboard format that carries a pane's text within the window: UTF-16LE code units,
// markers included, line breaks as LF.
inline constexpr char kPaneTextMimeType[] = "application/x-hanverto-pane-text";

class PaneDocumentLayout;
class WrappedLines;

class PaneEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit PaneEdit(QWidget* parent = nullptr);

  // The editor's calls of these names, right also while a paragraph is laid out in pieces.
  QRect cursorRect(const QTextCursor& cursor) const;
  QRect cursorRect() const;
  QTextCursor cursorForPosition(const QPoint& position) const;
  void ensureCursorVisible();
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  // Whether the pane is showing and editing its text itself (a long paragraph in it).
  bool showsLongParagraphs() const;

 protected:
  QMimeData* createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // One wrapped line as shown: of a paragraph laid out in pieces, or of the toolkit's layout.
  struct ShownLine {
    QTextBlock block;
    int index = 0;        // in its paragraph
    int start = 0;        // from the paragraph's start
    int length = 0;
    std::shared_ptr<const QTextLayout> layout;  // a piece's, or the toolkit's (not owned)
    int layoutStart = 0;  // where the layout's text starts in the paragraph
    QTextLine line;
    qreal height = 0;
  };
  // The heights of a paragraph's lines: a long one's known without laying it out.
  struct LineHeights {
    const WrappedLines* wrapped = nullptr;
    const QTextLayout* layout = nullptr;
    int count = 1;
    qreal operator()(int line) const;
  };
  PaneDocumentLayout* paneLayout() const;
  LineHeights lineHeights(const QTextBlock& block) const;
  // The scroll bar's value is a line number, and lines counted anew above the top would move
  // what it shows: the top line is kept by where its text starts, and the value follows it.
  void keepTopLine();
  int lineCount(const QTextBlock& block) const;
  int lineIndex(const QTextBlock& block, int offset) const;
  ShownLine shownLine(const QTextBlock& block, int index) const;
  // Where the first line shown is, and its top in the viewport.
  ShownLine topLine(qreal* top) const;
  // The line after or before `line`, across paragraphs; false at the document's ends.
  bool nextLine(ShownLine* line) const;
  bool previousLine(ShownLine* line) const;
  int linesShown() const;
  qreal heightOfLines(const QTextBlock& block, int from, int to) const;
  // The top of a line in the viewport.
  qreal lineTop(const QTextBlock& block, int index) const;
  QRect longCaretRect(int position) const;
  int positionAt(QPointF point) const;
  int positionOnLine(const ShownLine& line, qreal x) const;

  // Long paragraphs in the document, or none any more: the editor sleeps or wakes.
  void followLongParagraphs();
  void paintLongParagraphs(QPaintEvent* event);
  bool longKeyPress(QKeyEvent* event);
  void select(int anchor, int position, bool vertical = false);
  void moveCaret(int position, bool keepAnchor, bool vertical = false);
  void moveVertically(int lines, bool keepAnchor);
  void edit(const std::function<void(QTextCursor&)>& change);
  void insertLongText(const QString& text);
  int nextGrapheme(int position) const;
  int previousGrapheme(int position) const;
  int nextWord(int position) const;
  int previousWord(int position) const;
  void wordAt(int position, int* start, int* end) const;
  void ensureCaretShown();
  void restartBlink();
  void scrollToCaret();
  void keepScrollInRange();

  bool longMode_ = false;
  bool caretOn_ = false;
  QBasicTimer blink_;
  QBasicTimer autoScroll_;
  bool selecting_ = false;
  qreal wantedX_ = -1;  // the column Up and Down keep
  QBasicTimer tripleClick_;  // running after a double click, while a third click selects more
  // After an edit, once typing pauses, the editor's own analysis of the caret's paragraph is
  // made ready: the editor makes it on the caret's next move otherwise (tens of milliseconds
  // for millions of characters), being told of every move.
  QBasicTimer prepareCaretParagraph_;
  QString preedit_;
  int paintedTop_ = 0;  // the scroll bar's value at the last paint
  // Where the top line's text starts, moved by edits before it (a cursor would look up its
  // column, laying the paragraph out).
  int topAnchor_ = -1;
  QPointer<QTextDocument> anchorDocument_;
  QMetaObject::Connection anchorMoves_;

  // Memory running out while copying or pasting is reported, as it is in a command, and
  // nothing is copied or pasted: the toolkit's key and drag handling lets no exception through.
  QMimeData* copyOf(const QTextCursor& cursor) const;
  // The X11 primary selection, which the editor sets on every selection made by the mouse or
  // the keyboard (Ctrl+A included), is copied only when another program asks for it: copying
  // millions of characters on every Ctrl+A or click would take seconds. Set while a key or a
  // mouse button is handled, Copy and Cut excepted, which copy at once.
  bool selectionOnRequest_ = false;
  friend class SelectionOnRequest;
  void insertText(const QMimeData* source);
  void reportLater(const std::exception& error) const;

  // A line's layout drops its shaped text after each use unless told to keep it, so every
  // blink of the caret and every lookup of its place would shape the whole line again: for a
  // line of millions of characters, hundreds of milliseconds each. The line that holds the caret
  // keeps it when it is long; the other lines painted drop theirs, as the toolkit does.
  void caretLineKeepsGlyphs();
};

}  // namespace hanverto
