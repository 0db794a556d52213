/*
 * Walks the bytes once, writing one UTF-16 unit per character, so never more than n, and stops at
 * the first sequence that forms none.
 */
#include "conversion/detection/table_decoder.h"

namespace hanverto::detection {

CodecResult decodeTableStrictly(const CodePageData& table, const unsigned char* src, size_t n,
                                char16_t* dst, bool last) {
  CodecResult r;
  size_t i = 0;
  size_t out = 0;
  while (i < n) {
    const unsigned char b = src[i];
    if (b < 0x80) {  // ASCII is itself in every table code page, as CodePage::decode reads it
      dst[out++] = b;
      ++i;
      continue;
    }
    const uint16_t single = table.singleByte[b];
    if (single == kInvalidByte) break;
    if (single != kLeadByte) {
      dst[out++] = single;
      ++i;
      continue;
    }
    if (i + 1 == n) {
      // The next chunk may complete this character: for 41 81, with 81 a lead byte, read and
      // written are both 1.
      if (!last) {
        r.read = i;
        r.written = out;
        return r;
      }
      break;
    }
    const unsigned trail = src[i + 1];
    // Checked before the lookup, since a trail below kFirstTrail would wrap in the unsigned
    // subtraction.
    if (table.doubleByte == nullptr || b < kFirstLead || trail < kFirstTrail || trail == 0xFF) {
      break;
    }
    const uint16_t c = table.doubleByte[(b - kFirstLead) * kTrailCount + (trail - kFirstTrail)];
    if (c == 0) break;
    dst[out++] = c;
    i += 2;
  }
  r.read = i;
  r.written = out;
  // Only a break gets here with i below n.
  if (i < n) {
    r.replaced = 1;
    r.firstReplaced = i;
  }
  return r;
}

}  // namespace hanverto::detection
