#pragma once
// One code page to another through UTF-16, for text that arrives in chunks of any size: the
// concatenated output equals the conversion of the whole input at once. It also counts what did
// not survive and locates the first of each kind:
// - invalid input: bytes that form no character of the source code page (each became U+FFFD,
//   and then '?' in a target without U+FFFD);
// - unmappable characters: characters the target code page lacks (each became '?').
// A UTF-8 source may instead be strict: ill-formed UTF-8 then stops the conversion.

#include <cstddef>
#include <cstdint>

#include "conversion/codepage.h"
#include "files/byte_buffer.h"
#include "files/loss_tally.h"

namespace hanverto::files {

class Transcoder {
 public:
  enum class Source {
    Lenient,     // invalid input becomes U+FFFD and is counted
    StrictUtf8,  // the source is UTF-8 and anything ill-formed throws MalformedInput
  };

  // A UTF-8, UTF-16 or UTF-32 source drops a byte-order mark at the very start of the text: it
  // marks the encoding and is not part of the text. U+FEFF anywhere else is an ordinary
  // character. For "UTF-16" and "UTF-32" (kCodePageUtf16, kCodePageUtf32) the mark decides the
  // byte order, little-endian without one; as a target each writes little-endian after a mark,
  // which starts the output of a non-empty text.
  // With dropLacking a character the target lacks is left out instead of becoming '?', and still
  // counted (U+FFFD, which stands for invalid input, still becomes '?').
  // startsOutput == false: the output continues another text's, so no mark is written.
  Transcoder(const CodePage& from, const CodePage& to, Source source, bool dropLacking = false,
             bool startsOutput = true);

  // Converts src[0..n), the next piece of the text, appending to out. Returns the bytes consumed:
  // an incomplete character at the end (a few bytes at most) is left for the caller to pass again
  // in front of the next piece. With last == true everything is consumed.
  // Throws MalformedInput (StrictUtf8 only).
  size_t convert(const char* src, size_t n, bool last, ByteBuffer& out);

  const LossTally& invalid() const { return invalid_; }
  const LossTally& unmappable() const { return unmappable_; }

 private:
  // What one piece gave: bytes consumed, invalid input, unmappable characters, where the first
  // invalid input starts (as the codecs report it) and a character boundary at or before the
  // first unmappable character.
  struct Step {
    size_t read;
    size_t invalid;
    size_t unmappable;
    size_t firstInvalid;
    size_t lossFrom;
  };
  Step transcode(const char* src, size_t n, bool last, ByteBuffer& out);
  // Records the first unmappable character of src[0..n), searched from `from`.
  void placeFirstUnmappable(const char* src, size_t n, size_t from);
  uint64_t lineAt(const char* src, size_t offset) const;
  // Line feeds in src[0..n), a piece of the source that starts on a character.
  size_t lineFeeds(const char* src, size_t n) const;

  // Skips a byte-order mark at the start of the source, choosing the byte order of "UTF-16".
  // Returns the bytes to skip, or -1 to wait for more of the text.
  long startOfText(const char* src, size_t n, bool last);
  // to_.encode() leaving out what the target lacks; the same result but for what it wrote.
  CodecResult encodeDroppingLacking(const char16_t* units, size_t n, char* out, bool last,
                                    const char* src, size_t srcLength) const;
  // Whether unit `unit` of the decoding of src[0..n) stands for input that formed no character
  // (rather than a U+FFFD of the text itself).
  bool formedNoCharacter(const char* src, size_t n, size_t unit) const;

  const CodePage* from_;  // "UTF-16" becomes UTF-16BE when its mark says so
  const CodePage& to_;
  const Source source_;
  const bool dropLacking_;
  bool markToWrite_;                   // "UTF-16" output starts with a byte-order mark
  const bool targetLacksReplacement_;  // U+FFFD becomes '?' in the target
  bool atStart_ = true;
  uint64_t offset_ = 0;  // bytes of the text consumed before the current piece
  uint64_t lines_ = 0;   // LF bytes among them
  UnitBuffer units_;
  LossTally invalid_;
  LossTally unmappable_;
};

// How many bytes of UTF-8 src[0..n) can be converted now: all but a lead byte at the end with
// fewer continuation bytes after it than it announces (they may come with the next piece).
size_t completeUtf8Prefix(const char* src, size_t n);

}  // namespace hanverto::files
