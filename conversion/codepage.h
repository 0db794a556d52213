#pragma once
// The code pages themselves: fast whole-buffer and streaming decode/encode between a code page's
// bytes and UTF-16. The Windows-style services (codepage_services.h), the conversions and the
// command-line converter are all built on this.
//
// Decoding: a byte sequence that maps gives its character. A byte that starts no valid character
// gives one U+FFFD; after a bad lead byte the next byte is read again on its own only when it is
// ASCII, so an ASCII byte (a quote, a backslash, a line break) is never swallowed. A lead byte at
// the very end gives U+FFFD.
// Encoding: only round-trip mappings, never a "best fit"; a character the code page lacks becomes
// one '?' (a surrogate pair counts as one character, a lone surrogate as one).
// GB 18030 (codepages/gb18030_codec.h) and UTF-16 (codepages/utf16_codec.h) say where they read
// differently.

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "conversion/encodings.h"

namespace hanverto {

struct CodePageData;
struct DecodeTables;
struct CodecResult;

// The exact decoder and encoder of GB 18030 or Big5-HKSCS (codepages/*_codec.h), behind their
// block paths.
using ExactDecoder = CodecResult (*)(const unsigned char*, size_t, char16_t*, bool);
using ExactEncoder = CodecResult (*)(const char16_t*, size_t, unsigned char*, bool);
struct EncodeTables;

// firstReplaced when nothing was replaced.
constexpr size_t kNothingReplaced = static_cast<size_t>(-1);

// The escape of byte 00 in decodeEscapingBytes(); byte b becomes kFirstByteEscape + b.
constexpr char16_t kFirstByteEscape = 0xDC00;

// What one call to decode() or encode() did.
struct CodecResult {
  size_t read = 0;      // input units consumed
  size_t written = 0;   // output units produced
  size_t replaced = 0;  // characters that became U+FFFD (decode) or '?' (encode)
  // The offset in the input (bytes, or units for encode()) where the first of those starts: the
  // input that formed no character, or the character the target lacks. kNothingReplaced when
  // replaced == 0.
  size_t firstReplaced = kNothingReplaced;
};

class CodePage {
 public:
  // The code page with this Windows number, or nullptr when it is not supported: those of the
  // registry (conversion/encodings.h).
  static const CodePage* find(unsigned number);

  unsigned number() const { return number_; }
  // Most bytes one character can take in this code page (1, 2, or 4 for UTF-8).
  unsigned maxBytesPerChar() const { return maxBytesPerChar_; }
  EncodingScheme scheme() const { return scheme_; }

  // Output room that always suffices: decode never writes more units than it reads bytes;
  // encode writes at most maxEncodedBytes(units) bytes.
  static size_t maxDecodedUnits(size_t bytes) { return bytes; }
  size_t maxEncodedBytes(size_t units) const;

  // Decodes src[0..n) into dst, which must hold maxDecodedUnits(n) units. With last == false an
  // incomplete character at the end is left unread (result.read < n) for the caller to pass
  // again in front of the next chunk, so splitting the input never changes the output.
  CodecResult decode(const char* src, size_t n, char16_t* dst, bool last = true) const;

  // As decode(), except that each byte of a piece of input that forms no character is written
  // as its escape, the lone low surrogate kFirstByteEscape + byte, instead of one U+FFFD for the
  // piece (the "surrogate escape" of Python's PEP 383): no table code page decodes to a
  // surrogate, so the bytes can be told back from the text. read, replaced and firstReplaced are
  // those of decode(). The code pages without a table (UTF-8, GB 18030, UTF-16, Big5-HKSCS)
  // write U+FFFD as decode() does.
  CodecResult decodeEscapingBytes(const char* src, size_t n, char16_t* dst, bool last = true) const;

  // Encodes src[0..n) into dst, which must hold maxEncodedBytes(n) bytes. With last == false a
  // high surrogate at the end is left unread, as in decode().
  CodecResult encode(const char16_t* src, size_t n, char* dst, bool last = true) const;

  // What decode() and encode() with last == true would write for the whole input, in units or
  // bytes, without writing it: for measuring calls.
  size_t decodedLength(const char* src, size_t n) const;
  size_t encodedLength(const char16_t* src, size_t n) const;

  // Code-page bytes straight to UTF-8: the same bytes as decode() followed by UTF-8 encoding, in
  // one pass. dst must hold maxUtf8FromBytes(n) bytes. `last` as in decode().
  CodecResult decodeToUtf8(const char* src, size_t n, char* dst, bool last = true) const;
  static size_t maxUtf8FromBytes(size_t bytes) { return 3 * bytes; }

  // UTF-8 straight to code-page bytes: the same bytes as lenient UTF-8 decoding (each ill-formed
  // subpart one U+FFFD) followed by encode(), in one pass. dst must hold maxEncodedBytesFromUtf8(n)
  // bytes. With last == false an incomplete UTF-8 sequence at the end is left unread.
  CodecResult encodeFromUtf8(const char* src, size_t n, char* dst, bool last = true) const;
  size_t maxEncodedBytesFromUtf8(size_t bytes) const {
    // UTF-8 to itself: a bad byte becomes U+FFFD, 3 bytes. GB 18030 writes U+FFFD in 4 bytes,
    // UTF-16 every byte of ASCII in 2: maxBytesPerChar covers both.
    if (scheme_ == EncodingScheme::Table) return bytes;
    return scheme_ == EncodingScheme::Utf8 ? 3 * bytes : maxBytesPerChar_ * bytes;
  }

  // Bytes of this code page straight to those of `to`: the same bytes as decode() followed by
  // to.encode(), in one pass. dst must hold to.maxEncodedBytes(maxDecodedUnits(n)) bytes. `last`
  // as in decode(). `replaced` counts each character that became U+FFFD or '?' once.
  CodecResult transcode(const CodePage& to, const char* src, size_t n, char* dst,
                        bool last = true) const;

  // Looks up a single BMP character in a table code page: its bytes (1 or 2; a 2-byte value has
  // the lead byte high) or -1 when the code page lacks it. Always -1 for UTF-8, UTF-16 and
  // GB 18030, which have no table.
  int32_t encodeChar(char16_t c) const;

  // Where in src[0..n), whole characters, the character starts that decode() turns into its
  // unit number `unit` (n when there are fewer units). One walk over the characters before it:
  // for placing a unit that a conversion through UTF-16 reported.
  size_t offsetOfUnit(const char* src, size_t n, size_t unit) const;

  // Constructed only by find(), from the registry.
  CodePage(unsigned number, unsigned maxBytesPerChar, const CodePageData* data,
           EncodingScheme scheme)
      : number_(number), maxBytesPerChar_(maxBytesPerChar), data_(data), scheme_(scheme) {}

 private:
  // One-load lookup tables (flat_tables.h), each built on first use: the decoding ones (double-
  // byte code pages only, nullptr otherwise) and the encoding ones.
  const DecodeTables* decodeTables() const;
  const uint16_t* storedBytes() const;  // EncodeTables::stored
  // GB 18030 and UTF-16: those with a codec of their own, not the tables' nor UTF-8's.
  bool stepwise() const {
    return scheme_ != EncodingScheme::Table && scheme_ != EncodingScheme::Utf8;
  }
  // GB 18030 and Big5-HKSCS: their exact code (nullptr for others) and codecs' bmpCodes().
  ExactDecoder exactDecoder() const;
  ExactEncoder exactEncoder() const;
  const uint32_t* bmpCodes() const;
  CodecResult decodeStepwise(const char* src, size_t n, char16_t* dst, bool last) const;
  CodecResult encodeStepwise(const char16_t* src, size_t n, char* dst, bool last) const;
  // transcode() a chunk at a time through UTF-16; with untilFirstLoss, only as far as the chunk
  // of the first loss, writing each chunk over the last at dst (which holds one chunk).
  CodecResult transcodeThroughUtf16(const CodePage& to, const char* src, size_t n, char* dst,
                                    bool last, bool untilFirstLoss) const;

  unsigned number_;
  unsigned maxBytesPerChar_;
  const CodePageData* data_;  // nullptr but for the Table scheme
  EncodingScheme scheme_;
  mutable std::once_flag decodeOnce_;
  mutable const DecodeTables* decode_ = nullptr;
  mutable std::once_flag encodeOnce_;
  mutable const EncodeTables* encode_ = nullptr;
};

}  // namespace hanverto
