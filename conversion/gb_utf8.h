#pragma once
// GB (the user code page) <-> UTF-8.
//
// The window's two commands are built from four operations:
//   GB to UTF-8:  EncodeUtf8(AnsiToWide(t))
//   UTF-8 to GB:  WideToAnsi(DecodeUtf8(t))
// Every length is exact: a zero byte is a character like any other and no terminator is counted.
// A failure anywhere gives an empty result, never a partial one. The UTF-8 side is our own strict
// codec (utf8_codec.h), not the code-page service: DecodeUtf8 accepts well-formed UTF-8 only.
//
// GbToUtf8 / Utf8ToGb do the same with the GB side in a named code page and, for UTF-8 input
// that is not well-formed, say where it fails; the command-line converter uses them.

#include <cstddef>

#include "conversion/text_types.h"
#include "conversion/utf8_codec.h"

namespace hanverto {

// User-code-page bytes -> UTF-16. Bytes that start no character become U+FFFD.
WideText AnsiToWide(AnsiText t);

// UTF-16 -> user-code-page bytes. A character the code page lacks becomes '?' (a surrogate pair
// is one character). Never fails for want of room: the output is sized for the code page's worst
// case.
AnsiText WideToAnsi(WideText w);

// UTF-16 -> UTF-8. A surrogate pair gives one 4-byte sequence; a lone surrogate gives U+FFFD
// (EF BF BD). Writes no byte-order mark.
AnsiText EncodeUtf8(WideText w);

// UTF-8 -> UTF-16, only for well-formed UTF-8: anything else (overlong forms, encoded
// surrogates, values above U+10FFFF, stray or missing continuation bytes, bytes F5-FF) gives an
// empty result. A leading byte-order mark is kept as U+FEFF; a zero byte gives U+0000.
WideText DecodeUtf8(AnsiText t);

// As AnsiToWide / WideToAnsi in the given code page (any that CodePage::find knows; an unknown
// one gives an empty result).
WideText CodePageToWide(const AnsiText& t, unsigned codePage);
AnsiText WideToCodePage(const WideText& w, unsigned codePage);

// Bytes in `codePage` -> UTF-8: the bytes of EncodeUtf8(CodePageToWide(t, codePage)), in one pass.
AnsiText GbToUtf8(const AnsiText& t, unsigned codePage);

struct Utf8ToGbResult {
  AnsiText text;    // the text in the target code page; empty when the input is not well-formed
  Utf8Result utf8;  // the verdict on the input: when !utf8.ok(), utf8.position is the byte
                    // offset (from 0) where the first ill-formed sequence starts
};

// UTF-8 -> bytes in `codePage`: the bytes of WideToCodePage(DecodeUtf8(t), codePage), in one
// pass after validation, telling where ill-formed input fails.
Utf8ToGbResult Utf8ToGb(const AnsiText& t, unsigned codePage);

}  // namespace hanverto
