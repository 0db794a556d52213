#pragma once
// Characters that did not come through a conversion as they were, of one kind, and where the
// first of them is, so that a summary or a --strict error can point at it.

#include <cstdint>

namespace hanverto::files {

struct LossTally {
  uint64_t count = 0;
  uint64_t firstOffset = 0;  // byte offset of the first one in its input stream, from 0
  uint64_t firstLine = 0;    // its line, from 1 (lines end at LF, so CR LF counts once)
  char32_t firstChar = 0;    // the character the target lacks (unmappable characters only)
};

// Input rejected outright: text that must be valid UTF-8 and is not.
struct MalformedInput {
  uint64_t offset;     // byte offset where the offending sequence starts, from 0
  uint64_t line;       // its line, from 1
  const char* reason;  // what is wrong with it ("overlong form", ...)
};

}  // namespace hanverto::files
