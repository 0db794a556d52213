/*
 * Copying puts two forms of the selection on the clipboard: the exact UTF-16 units, and text with
 * its byte markers made readable. Pasting looks for the exact form first, so markers survive only
 * that way. Either form reaches the base editor as plain text.
 */
#include "ui/pane_edit.h"

#include <QMimeData>
#include <QTextDocumentFragment>
#include <QtEndian>

#include "ui/byte_markers.h"

namespace hanverto {
namespace {

QByteArray toLittleEndianUnits(const QString& text) {
  QByteArray data(text.size() * 2, Qt::Uninitialized);
  qToLittleEndian<char16_t>(text.utf16(), text.size(), data.data());
  return data;
}

// An odd last byte is dropped: 5 bytes give 2 units.
QString fromLittleEndianUnits(const QByteArray& data) {
  QString text(data.size() / 2, Qt::Uninitialized);
  qFromLittleEndian<char16_t>(data.constData(), text.size(), text.data());
  return text;
}

}  // namespace

QMimeData* PaneEdit::createMimeDataFromSelection() const {
  const QTextDocumentFragment selection = textCursor().selection();
  // The selection's own characters, with its paragraph and line separators as LF.
  QString exact = selection.toRawText();
  // Raw text keeps no-break spaces, which toPlainText() would turn into ordinary ones.
  exact.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
  auto* data = new QMimeData;
  data->setData(QLatin1String(kPaneTextMimeType), toLittleEndianUnits(exact));
  // What other programs get: the editor's own plain text of the selection, readable.
  data->setText(readableText(selection.toPlainText()));
  // The caller takes ownership.
  return data;
}

bool PaneEdit::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasFormat(QLatin1String(kPaneTextMimeType)) ||
         QPlainTextEdit::canInsertFromMimeData(source);
}

void PaneEdit::insertFromMimeData(const QMimeData* source) {
  // Holds text alone, so no HTML or other format of the source reaches the editor; with neither
  // form present it stays empty and nothing is inserted.
  QMimeData plain;
  if (source->hasFormat(QLatin1String(kPaneTextMimeType))) {
    plain.setText(fromLittleEndianUnits(source->data(QLatin1String(kPaneTextMimeType))));
  } else if (source->hasText()) {
    plain.setText(readableText(source->text()));
  }
  QPlainTextEdit::insertFromMimeData(&plain);
}

}  // namespace hanverto
