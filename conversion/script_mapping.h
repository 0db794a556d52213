#pragma once
// The Simplified/Traditional script mapping of GB (code page 936) text, byte for byte: behind
// LCMapStringA(2052, LCMAP_SIMPLIFIED_CHINESE / LCMAP_TRADITIONAL_CHINESE) and the streaming
// command-line converter. Policy and data: conversion/SCRIPT_MAPPING.md.
//
// Every mapped character is a 2-byte GB character replaced by a 2-byte GB character, so the output
// always has exactly as many bytes as the input, and character boundaries stay where they were.
// Bytes are paired as code page 936 pairs them, left to right: a lead byte 0x81-0xFE followed by a
// trail byte 0x40-0x7E or 0x80-0xFE is one character; any other byte stands alone and is copied.

#include <cstddef>

namespace hanverto {

enum class ScriptTarget { Simplified, Traditional };

// Maps GB bytes src[0..n) into dst[0..n) (the two may not overlap): a valid 2-byte character with a
// counterpart in the target script is replaced by it; everything else (ASCII, characters without a
// counterpart, invalid bytes) is copied unchanged.
void mapScriptGb(ScriptTarget target, const char* src, size_t n, char* dst);

// The same mapping of text[0..n) in place: text ends as mapScriptGb would write it elsewhere.
void mapScriptGbInPlace(ScriptTarget target, char* text, size_t n);

}  // namespace hanverto

// The chunked form has a header of its own; it comes with this one for the code that reaches it
// from here.
#include "conversion/script_stream_mapper.h"
