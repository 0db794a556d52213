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
#include <string>

namespace hanverto {

enum class ScriptTarget { Simplified, Traditional };

// Maps GB bytes src[0..n) into dst[0..n) (the two may not overlap): a valid 2-byte character with a
// counterpart in the target script is replaced by it; everything else (ASCII, characters without a
// counterpart, invalid bytes) is copied unchanged.
void mapScriptGb(ScriptTarget target, const char* src, size_t n, char* dst);

// The same mapping of text[0..n) in place: text ends as mapScriptGb would write it elsewhere.
void mapScriptGbInPlace(ScriptTarget target, char* text, size_t n);

// The same mapping for text that arrives in chunks: the concatenated output of any sequence of
// feed() calls followed by finish() equals mapScriptGb() of the concatenated input, wherever the
// input was split (even inside a character).
//
// A character's counterpart can depend on up to kLookAheadChars characters after it and
// kLookBehindChars before it, so feed() holds back the last kLookAheadChars characters (and a lead
// byte whose trail has not arrived) until more input or finish() comes, and keeps the last
// kLookBehindChars written characters as context for the next chunk. Memory use is bounded by the
// largest chunk plus a few dozen bytes.
class ScriptStreamMapper {
 public:
  static const size_t kLookBehindChars;
  static const size_t kLookAheadChars;

  explicit ScriptStreamMapper(ScriptTarget target) : target_(target) {}

  // Maps what can be decided of data[0..n) and appends it to out.
  void feed(const char* data, size_t n, std::string& out);
  // Maps and appends everything held back; the mapper is then ready for a new text.
  void finish(std::string& out);

 private:
  // Maps buffer_ and appends its bytes from offset context_ up to `end`; keeps the last
  // kContextChars characters before `end` as the context of the next call.
  void emitUpTo(size_t end, std::string& out);

  ScriptTarget target_;
  std::string buffer_;  // context (already written) + bytes not yet written
  size_t context_ = 0;  // bytes at the front of buffer_ that were already written
  std::string mapped_;  // scratch for the mapped buffer
};

}  // namespace hanverto
