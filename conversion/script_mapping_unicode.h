#pragma once
// The Simplified/Traditional script mapping of Unicode text (UTF-16 units, or UTF-8), with the
// tables and phrase decisions of the GB mapping (script_mapping.h): for text that GB (code page
// 936) can hold, the characters come out exactly as the GB mapping writes them, and every
// character GB lacks (emoji, rarer CJK, the supplementary planes) passes unchanged and stands
// between phrases as ASCII does in GB text. Every mapped character is one BMP character replaced
// by another, so the output has exactly as many UTF-16 units (and characters) as the input.
// Policy and data: conversion/SCRIPT_MAPPING.md.

#include <cstddef>
#include <string>
#include <string_view>

#include "conversion/script_mapping.h"

namespace hanverto {

// Maps UTF-16 src[0..n) into dst[0..n), which may be src itself or else must not overlap it.
// Surrogates, paired or not, are copied.
void mapScriptUtf16(ScriptTarget target, const char16_t* src, size_t n, char16_t* dst);

// UTF-8 text mapped as above. Ill-formed input is read as the lenient UTF-8 decoder reads it (each
// maximal ill-formed subpart one U+FFFD, utf8_codec.h), so the result is always well-formed.
std::string mapScriptUtf8(ScriptTarget target, std::string_view utf8);

// mapScriptUtf16 for text that arrives in pieces: the concatenated output of any sequence of
// feed() calls followed by finish() equals mapScriptUtf16() of the concatenated input, wherever
// it was split. Each feed() writes what can be decided and holds back the last
// kLookAheadChars units (and a high surrogate before them, so that the output never ends inside a
// surrogate pair); the last kLookBehindChars units written stay as context. Memory use is bounded
// by the largest piece plus a few dozen units.
class Utf16ScriptStreamMapper {
 public:
  explicit Utf16ScriptStreamMapper(ScriptTarget target) : target_(target) {}

  // Maps what can be decided of units[0..n) and appends it to out.
  void feed(const char16_t* units, size_t n, std::u16string& out);
  // Maps and appends everything held back; the mapper is then ready for a new text.
  void finish(std::u16string& out);

 private:
  // Maps buffer_ and appends its units from context_ up to `end`.
  void emitUpTo(size_t end, std::u16string& out);

  ScriptTarget target_;
  std::u16string buffer_;  // context (already written) + units not yet written
  size_t context_ = 0;     // units at the front of buffer_ that were already written
  std::u16string mapped_;  // scratch for the mapped buffer
};

}  // namespace hanverto
