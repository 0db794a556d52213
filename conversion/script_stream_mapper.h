#pragma once
// The Simplified/Traditional script mapping of GB text that arrives in chunks (the command line's
// chs2cht, cht2chs, gb2big5 and big52gb): the whole-text mapping is script_mapping.h.

#include <cstddef>
#include <string>

#include "conversion/script_mapping.h"

namespace hanverto {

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
