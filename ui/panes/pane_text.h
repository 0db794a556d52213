#pragma once
// What a text pane holds, as the commands see it: bytes in the user code page.
//
// The panes are Unicode editors, so a command's bytes are made from the shown text when the
// pane is read and turned back into shown text when it is written; bytes that form no character
// are held as markers (byte_markers.h), so reading a pane gives back exactly what was written.
// Characters the user code page lacks (pasted from elsewhere) become its substitute when the pane
// is read.

#include <QString>

#include "conversion/text_types.h"

class QPlainTextEdit;

namespace hanverto {

// A pane's text -> bytes in the user code page (characters it lacks become its substitute, each
// marker its byte).
AnsiText toUserCodePage(const QString& text);

// Bytes in the user code page, read up to the first zero byte -> the text of a pane that shows
// them, each byte that forms no character as its marker. Throws
// std::length_error for more bytes than a pane can hold characters.
QString fromUserCodePage(const AnsiText& bytes);

// The whole text of a pane with its lines separated by CR LF, in the user code page.
AnsiText readPane(const QPlainTextEdit* pane);

// Replaces the whole text of a pane by `bytes` (user code page) up to their first zero byte.
// A pane that already shows that text is left untouched, keeping its selection and scroll
// position.
void writePane(QPlainTextEdit* pane, const AnsiText& bytes);

}  // namespace hanverto
