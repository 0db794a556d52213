#pragma once
// chs2cht and cht2chs on text in an encoding that holds both scripts besides GB: UTF-8, UTF-16,
// GB 18030. The text is decoded to UTF-16, mapped (script_mapping_unicode.h) and encoded back into
// the same encoding, in pieces of any size: the concatenated output is that of the whole text at
// once. Input that forms no character becomes U+FFFD and is counted, as the codec reads it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "files/byte_buffer.h"
#include "files/loss_tally.h"
#include "conversion/codepage.h"
#include "conversion/script_mapping_unicode.h"
#include "conversion/wording.h"

namespace hanverto::files {

class ScriptTextConverter {
 public:
  // `encoding` must be one that scriptTextEncodings() accepts. "UTF-16" (kCodePageUtf16) takes
  // its byte order from a byte-order mark at the start (little-endian without one), and writes it
  // back in that order; a mark, in any Unicode encoding, is kept as the text's first character.
  // `wording` (wording.h) is applied after the mapping to Traditional, before the one to
  // Simplified.
  ScriptTextConverter(ScriptTarget target, unsigned encoding,
                      WordingTable wording = WordingTable::None);

  // Converts src[0..n), the next piece of the text, appending to out. Returns the bytes consumed:
  // an incomplete character at the end is left for the caller to pass again in front of the next
  // piece. With last == true everything is consumed.
  size_t convert(const char* src, size_t n, bool last, ByteBuffer& out);

  const LossTally& invalid() const { return invalid_; }

 private:
  // Line feeds in src[0..n), which starts on a character.
  size_t lineFeeds(const char* src, size_t n) const;

  const CodePage* page_ = nullptr;  // "UTF-16" resolved to one byte order once the text starts
  Utf16ScriptStreamMapper mapper_;
  ScriptTarget target_;
  std::optional<Utf16WordingStream> wording_;  // absent for WordingTable::None
  std::u16string worded_;
  UnitBuffer units_;
  std::u16string mapped_;
  uint64_t offset_ = 0;  // bytes of the text consumed before the current piece
  uint64_t lines_ = 0;   // LF among them, counted until the first invalid input is placed
  LossTally invalid_;
};

// Whether chs2cht and cht2chs can read and write text in this encoding through
// ScriptTextConverter: one that holds every Simplified and Traditional character of the mapping
// and any other character, so that nothing is lost on the way. GB (code page 936) also holds both
// scripts but has a byte path of its own (script_stream_mapper.h).
bool isScriptTextEncoding(unsigned encoding);

}  // namespace hanverto::files
