#pragma once
// The editor of a text pane: a QPlainTextEdit whose cut, copy, paste and drag and drop keep the
// bytes a pane holds (byte_markers.h). Copies carry the exact text, markers included, in a format
// of this program's own for pasting within the window, and readable text (U+FFFD for each
// marker) for other programs. Text that comes from elsewhere cannot bring markers in. Memory
// running out in a copy or a paste is reported and changes nothing. A long line holding the
// caret keeps its shaped text between paints (caretLineKeepsGlyphs).

#include <QPlainTextEdit>
#include <exception>

namespace hanverto {

// The clipboard format that carries a pane's text within the window: UTF-16LE code units,
// markers included, line breaks as LF.
inline constexpr char kPaneTextMimeType[] = "application/x-hanverto-pane-text";

class PaneEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit PaneEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

 protected:
  QMimeData* createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Memory running out while copying or pasting is reported, as it is in a command, and
  // nothing is copied or pasted: the toolkit's key and drag handling lets no exception through.
  QMimeData* copyOfSelection() const;
  void insertText(const QMimeData* source);
  void reportLater(const std::exception& error) const;

  // A line's layout drops its shaped text after each use unless told to keep it, so every
  // blink of the caret and every lookup of its place would shape the whole line again: for a
  // line of millions of characters, hundreds of milliseconds each. The line that holds the caret
  // keeps it when it is long; the other lines painted drop theirs, as the toolkit does.
  void caretLineKeepsGlyphs();
};

}  // namespace hanverto
