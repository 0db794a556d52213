#pragma once
// Bytes that form no character of the user code page, held in a pane's text.
//
// A pane is a Unicode editor, but what a command writes to it is bytes, and some of them may
// form no character of the user code page (UTF-8 shown in GB: 中 is E4 B8 AD, shown as 涓 and a
// byte left over). Each such byte is held in the text as its marker, a lone low surrogate
// U+DC00 + byte (the "surrogate escape" of PEP 383), so that reading the pane gives the byte back
// and editing, undo and copying within the window keep it like any other character. The text
// engine draws a lone surrogate as U+FFFD, so the pane looks as it would with the byte decoded
// to U+FFFD; other programs receive U+FFFD in its place (readableText()). No code page decodes
// to a surrogate, and text that comes from other programs reaches the window as UTF-8, which
// cannot hold one; a marker right after a high surrogate would pair with it and is no marker.

#include <QString>
#include <cstddef>

#include "conversion/codepage.h"

namespace hanverto {

// The marker of byte b is kFirstByteMarker + b: the escape the code pages' decodeEscapingBytes()
// writes, so a pane's text is decoded with its markers in one pass.
constexpr char16_t kFirstByteMarker = kFirstByteEscape;

// Whether units[i] is a marker: U+DC00..U+DCFF and not the second half of a surrogate pair.
inline bool isByteMarker(const char16_t* units, size_t i) {
  return (units[i] & 0xFF00) == kFirstByteMarker && !(i > 0 && (units[i - 1] & 0xFC00) == 0xD800);
}

// `text` with each marker replaced by U+FFFD: what other programs receive.
QString readableText(QString text);

}  // namespace hanverto
