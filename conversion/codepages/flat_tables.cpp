/*
 * Expands compact code-page tables into flat 64K-entry arrays, so that a conversion needs one load
 * per character. The decode table is the base: the UTF-8 and transcoding tables are derived from
 * it on first use and then kept, under a once-flag and a mutex respectively.
 */
#include "conversion/codepages/flat_tables.h"

#include <memory>
#include <mutex>
#include <vector>

#include "conversion/codepages/codepage_data.h"
#include "conversion/utf8/utf8_sequence.h"

namespace hanverto {

DecodeTables* buildDecodeTables(const CodePageData& table) {
  auto* tables = new DecodeTables();
  unsigned ranges = 0;
  for (unsigned b = 0; b < 256; ++b) {
    const uint16_t single = table.singleByte[b];
    const bool lead = single == kLeadByte;
    for (unsigned next = 0; next < 256; ++next) {
      uint16_t c = single == kInvalidByte ? 0 : single;
      if (lead) {
        const bool trail = next >= kFirstTrail && next < kFirstTrail + kTrailCount;
        c = trail ? table.doubleByte[(b - kFirstLead) * kTrailCount + (next - kFirstTrail)] : 0;
      }
      // Bytes 81 40 land at index 0x4081. A single byte fills all 256 entries of its column, so
      // the byte after it has no influence.
      tables->charAt[next << 8 | b] = c;
    }
    // The lead bytes as ranges; a code page needing more than two keeps to the exact code.
    const bool wasLead = b > 0 && table.singleByte[b - 1] == kLeadByte;
    // A third range is counted but not stored, which keeps the writes inside the two slots. Lead
    // bytes 81-9F and E0-FC would give first 81, E0 and last 9F, FC.
    if (lead && !wasLead && ranges++ < 2) tables->leads.first[ranges - 1] = static_cast<uint8_t>(b);
    if (lead && ranges <= 2) tables->leads.last[ranges - 1] = static_cast<uint8_t>(b);
  }
  tables->blocks = ranges <= 2;
  // One exception clears this, even a single unassigned cell in 40-7E under one lead byte.
  tables->asciiTrailsAreRange = true;
  for (unsigned b = 0; b < 256; ++b) {
    if (table.singleByte[b] != kLeadByte) continue;
    for (unsigned next = 0; next < 0x80; ++next) {
      const bool character = tables->charAt[next << 8 | b] != 0;
      if (character != (next >= 0x40 && next <= 0x7E)) tables->asciiTrailsAreRange = false;
    }
  }
  return tables;
}

EncodeTables* buildEncodeTables(const CodePageData& table) {
  auto* tables = new EncodeTables();
  for (unsigned c = 0; c < 0x10000; ++c) {
    const uint16_t v = table.encodePages[table.encodeIndex[c >> 8] * 256u + (c & 0xFF)];
    // Swaps lead and trail for a little-endian store: 0x8140 becomes 0x4081.
    tables->stored[c] = static_cast<uint16_t>(v > 0xFF ? (v >> 8) | (v << 8) : v);
  }
  return tables;
}

const uint32_t* utf8Table(const DecodeTables& tables) {
  std::call_once(tables.utf8Once, [&tables] {
    tables.utf8At.reset(new uint32_t[0x10000]);
    for (unsigned index = 0; index < 0x10000; ++index) {
      const unsigned c = tables.charAt[index];
      uint8_t bytes[4] = {0, 0, 0, 0};
      const size_t length = c == 0 ? 0 : utf8::write(c, bytes);  // BMP: at most 3 bytes
      // U+4E02 is E4 B8 82, giving 0x0382B8E4.
      tables.utf8At[index] =
          static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | length << 24);
    }
  });
  return tables.utf8At.get();
}

const uint32_t* transcodeTable(const DecodeTables& from, const uint16_t* toStored) {
  struct Built {
    const DecodeTables* from;
    const uint16_t* to;
    std::unique_ptr<uint32_t[]> table;
  };
  static std::mutex mutex;
  static std::vector<Built> built;
  // Held through search and build, so concurrent callers never build a pair twice.
  const std::lock_guard<std::mutex> lock(mutex);
  for (const Built& b : built) {
    // Keyed by address: both source tables must stay alive and unchanged.
    if (b.from == &from && b.to == toStored) return b.table.get();
  }
  std::unique_ptr<uint32_t[]> table(new uint32_t[0x10000]);
  for (unsigned index = 0; index < 0x10000; ++index) {
    const unsigned c = from.charAt[index];
    const uint32_t bytes = toStored[c];
    // Tested first, since a zero in toStored would otherwise turn a non-character into '?'.
    if (c == 0) {
      table[index] = 0;
    } else if (bytes == 0) {
      table[index] = '?' | kTranscodedLacking | 1u << 24;
    } else {
      // Two bytes 0x4081 become 0x02004081.
      table[index] = bytes | (bytes > 0xFF ? 2u : 1u) << 24;
    }
  }
  built.push_back({&from, toStored, std::move(table)});
  // The array is on the heap, so this pointer survives growth of the vector.
  return built.back().table.get();
}

}  // namespace hanverto
