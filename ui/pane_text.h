#pragma once
// What a text pane holds, as the commands see it: bytes in the user code page.
//
// The panes are Unicode editors, so a command's bytes are made from the shown text when the
// pane is read and turned back into shown text when it is written. Characters the user code
// page lacks (pasted from elsewhere) become its substitute when the pane is read.

#include <QString>

#include "conversion/text_types.h"

class QPlainTextEdit;

namespace hanverto {

// Unicode text -> bytes in the user code page (characters it lacks become its substitute).
AnsiText toUserCodePage(const QString& text);

// Bytes in the user code page, read up to the first zero byte -> Unicode text. Throws
// std::length_error for more bytes than a pane can hold characters.
QString fromUserCodePage(const AnsiText& bytes);

// The whole text of a pane with its lines separated by CR LF, in the user code page.
AnsiText readPane(const QPlainTextEdit* pane);

// Replaces the whole text of a pane by `bytes` (user code page) up to their first zero byte.
// A pane that already shows that text is left untouched, keeping its selection and scroll
// position.
void writePane(QPlainTextEdit* pane, const AnsiText& bytes);

}  // namespace hanverto
