#include "conversion/script_mapping.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "conversion/generated/script_tables.h"

namespace hanverto {
namespace {

using script_data::Direction;
using script_data::PhraseTable;

inline bool isLead(unsigned b) { return b >= 0x81 && b <= 0xFE; }
inline bool isTrail(unsigned b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
inline bool isPair(const unsigned char* p) { return isLead(p[0]) && isTrail(p[1]); }
inline uint16_t codeAt(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline size_t cellOfCode(uint16_t code) { return script_data::cellOf(code >> 8, code & 0xFF); }

const Direction& directionOf(ScriptTarget target) {
  return target == ScriptTarget::Traditional ? script_data::kToTraditional
                                             : script_data::kToSimplified;
}

inline bool sameCodes(const uint16_t* a, const uint16_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The index of the phrase codes[0..table.length) in table, or -1.
long findPhrase(const PhraseTable& table, const uint16_t* codes) {
  const uint32_t bucket = script_data::phraseHash(codes, table.length) & table.bucketMask;
  for (unsigned i = table.bucketStart[bucket]; i < table.bucketStart[bucket + 1]; ++i) {
    if (sameCodes(table.keys + static_cast<size_t>(i) * table.length, codes, table.length))
      return i;
  }
  return -1;
}

inline bool bigramMayChange(const Direction& d, uint16_t first, uint16_t second) {
  const uint32_t bit = script_data::bigramBit(first, second);
  return (d.bigramFilter[bit >> 6] >> (bit & 63)) & 1;
}

// How far around a character the decision reads: a covering phrase reaches kLongest - 1 characters
// to either side; a phrase that claims the covering phrase's first character starts up to
// kLongest - 1 before that, and one claiming the claimant's first character as far again; one
// that claims its last character ends up to kLongest - 1 after that.
constexpr size_t kLongest = script_data::kMaxPhraseLength;
constexpr size_t kLookAhead = 2 * (kLongest - 1);
constexpr size_t kLookBehind = 3 * (kLongest - 1);

// True when a more common phrase claims the first character of the phrase codes[start..end) (of
// the given weight) from the left: it starts before `start`, ends after it within the phrase,
// and weighs more. With depth 2, such a phrase counts only when no phrase claims its own first
// character in turn. Claim-only words (common words OpenCC lacks) claim only from phrases of
// weight 0, which the word list does not know: a known word keeps its reading (人云 in 古人云).
bool isClaimedFromLeft(const Direction& d, const uint16_t* codes, size_t start, size_t end,
                       uint8_t weight, int depth) {
  for (size_t from = start > kLongest - 1 ? start - (kLongest - 1) : 0; from < start; ++from) {
    const unsigned lengths = d.phraseStarts[cellOfCode(codes[from])];
    for (size_t length = std::max<size_t>(script_data::kMinPhraseLength, start + 1 - from);
         length <= kLongest && from + length <= end; ++length) {
      if (!(lengths & (1u << length))) continue;
      const PhraseTable& table = d.phrases[length];
      const long index = findPhrase(table, codes + from);
      if (index < 0 || table.weights[index] <= weight) continue;
      // A word OpenCC lacks claims only from a phrase the word list does not know at all.
      if (table.valueIndex[index] == script_data::kClaimOnly && weight != 0) continue;
      if (depth == 1 ||
          !isClaimedFromLeft(d, codes, from, from + length, table.weights[index], depth - 1)) {
        return true;
      }
    }
  }
  return false;
}

// True when a more common phrase claims the last character of the phrase codes[start..end) (of the
// given weight, covering codes[at]) from the right: it starts after `at` within the phrase, ends
// after it, and weighs more (a claim-only word: only against a phrase of weight 0).
bool isClaimedFromRight(const Direction& d, const uint16_t* codes, size_t count, size_t at,
                        size_t end, uint8_t weight) {
  for (size_t from = at + 1; from < end; ++from) {
    const unsigned lengths = d.phraseStarts[cellOfCode(codes[from])];
    for (size_t length = std::max<size_t>(script_data::kMinPhraseLength, end + 1 - from);
         length <= kLongest && from + length <= count; ++length) {
      if (!(lengths & (1u << length))) continue;
      const PhraseTable& table = d.phrases[length];
      const long index = findPhrase(table, codes + from);
      if (index < 0 || table.weights[index] <= weight) continue;
      if (table.valueIndex[index] == script_data::kClaimOnly && weight != 0) continue;
      return true;
    }
  }
  return false;
}

// The counterpart of the ambiguous character codes[at], codes[0..count) being the 2-byte
// characters around it as far as they run (up to kLookBehind before, kLookAhead after), and
// shapes its shape list. Of the phrases that cover it, longest first and of equal length leftmost
// first, the first whose first and last characters no more common phrase claims decides (as a
// reader segments: in 参数里面 the 里 is not that of 数里, a rare word, since the common 参数 has
// taken the 数); when every one is claimed, or none covers it, it keeps its default.
uint16_t decideByPhrase(const Direction& d, const uint16_t* codes, size_t at, size_t count,
                        const uint8_t* shapes, uint16_t fallback) {
  const size_t decidingCount = shapes[0];
  const size_t everyCount = shapes[1];
  const uint8_t* deciding = shapes + 2;
  const uint8_t* every = deciding + decidingCount;
  const size_t right = count - 1 - at;
  // The phrase of this shape in the text, as its table index, or -1.
  auto phraseAt = [&](uint8_t shape) -> long {
    const size_t length = shape >> 4, back = shape & 0x0F;
    if (back > at || length - 1 - back > right) return -1;
    const uint16_t* start = codes + at - back;
    if (!(d.phraseStarts[cellOfCode(start[0])] & (1u << length))) return -1;
    return findPhrase(d.phrases[length], start);
  };
  // What the phrase found for this shape gives the character; 0 for a claim-only word, which is
  // no candidate.
  auto counterpart = [&](uint8_t shape, long index) -> uint16_t {
    const uint16_t valueIndex = d.phrases[shape >> 4].valueIndex[index];
    if (valueIndex == script_data::kClaimOnly) return 0;
    return valueIndex == script_data::kNoValue ? fallback : d.values[valueIndex + (shape & 0x0F)];
  };
  // Most occurrences of an ambiguous character stand in no phrase that would change it: then it
  // keeps its default whichever phrase decides.
  bool changes = false;
  for (size_t k = 0; k < decidingCount && !changes; ++k) {
    const long index = phraseAt(deciding[k]);
    if (index < 0) continue;
    const uint16_t to = counterpart(deciding[k], index);
    changes = to != 0 && to != fallback;
  }
  if (!changes) return fallback;
  for (size_t k = 0; k < everyCount; ++k) {
    const long index = phraseAt(every[k]);
    if (index < 0) continue;
    const uint16_t to = counterpart(every[k], index);
    if (to == 0) continue;
    const size_t length = every[k] >> 4, back = every[k] & 0x0F;
    const uint8_t weight = d.phrases[length].weights[index];
    const size_t start = at - back, end = start + length;
    if (back > 0 && isClaimedFromLeft(d, codes, start, end, weight, 2)) continue;
    if (end - 1 > at && isClaimedFromRight(d, codes, count, at, end, weight)) continue;
    return to;
  }
  return fallback;
}

inline void put(unsigned char* dst, uint16_t code) {
  dst[0] = static_cast<unsigned char>(code >> 8);
  dst[1] = static_cast<unsigned char>(code & 0xFF);
}

// A character's two bytes as one number, in the machine's byte order: the index into Lookup::pairs.
inline uint16_t loadPair(const unsigned char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

inline void storePair(unsigned char* p, uint16_t v) { std::memcpy(p, &v, 2); }

// The value in Lookup::pairs of a character that phrases decide.
constexpr uint16_t kDecide = 0;

// Tables derived once from a Direction (on first use) so that the common cases cost little.
struct Lookup {
  // For each of the 65,536 two-byte values (loadPair) of a lead byte and the byte after it, the
  // two bytes to write: the counterpart of a character with exactly one, the bytes themselves
  // when there is none (or when the second byte is no trail: both then stand as they are, and a
  // byte that is no trail is no lead either, so the pairing after them is unchanged), or kDecide
  // for an ambiguous character. One lookup, without any check of the trail byte; kDecide occurs
  // nowhere else, as a lead byte is never zero.
  uint16_t pairs[1 << 16];

  // The neighbours an ambiguous character has in the phrases that give it a non-default
  // counterpart, as an open-addressing hash set of leftKey / rightKey values (0: empty slot). A
  // character with neither of its neighbours in it stands in no such phrase, whatever the bigram
  // filter says, so its default stands without looking up any phrase.
  std::vector<uint32_t> neighbours;
  unsigned neighbourShift = 0;

  // A lead byte is 0x81 or more, so the top bit of each code is set: clearing it in the first
  // code of a left key keeps left and right keys apart.
  static uint32_t leftKey(uint16_t before, uint16_t code) {
    return uint32_t{static_cast<uint16_t>(before & 0x7FFF)} << 16 | code;
  }
  static uint32_t rightKey(uint16_t code, uint16_t after) { return uint32_t{code} << 16 | after; }

  bool hasNeighbour(uint32_t key) const {
    const size_t mask = neighbours.size() - 1;
    for (size_t slot = (key * 0x9E3779B1u) >> neighbourShift;; slot = (slot + 1) & mask) {
      if (neighbours[slot] == key) return true;
      if (neighbours[slot] == 0) return false;
    }
  }

  explicit Lookup(const Direction& d) {
    fillPairs(d);
    fillNeighbours(d);
  }

  void fillPairs(const Direction& d) {
    for (unsigned lead = 0; lead < 256; ++lead) {
      for (unsigned trail = 0; trail < 256; ++trail) {
        unsigned char bytes[2] = {static_cast<unsigned char>(lead),
                                  static_cast<unsigned char>(trail)};
        const uint16_t index = loadPair(bytes);
        pairs[index] = index;
        if (!isLead(lead) || !isTrail(trail)) continue;
        const uint32_t entry = d.entries[script_data::cellOf(lead, trail)];
        if ((entry >> 16) != 0) {
          pairs[index] = kDecide;
        } else if (static_cast<uint16_t>(entry) != 0) {
          put(bytes, static_cast<uint16_t>(entry));
          pairs[index] = loadPair(bytes);
        }
      }
    }
  }

  // Every phrase, at every ambiguous character it gives a counterpart other than the default:
  // a superset of what the phrase decision can find there.
  void fillNeighbours(const Direction& d) {
    std::vector<uint32_t> keys;
    for (unsigned length = script_data::kMinPhraseLength; length <= kLongest; ++length) {
      const PhraseTable& table = d.phrases[length];
      if (table.bucketStart == nullptr) continue;
      const unsigned count = table.bucketStart[table.bucketMask + 1];
      for (unsigned i = 0; i < count; ++i) {
        const uint16_t valueIndex = table.valueIndex[i];
        if (valueIndex == script_data::kNoValue || valueIndex == script_data::kClaimOnly) continue;
        const uint16_t* key = table.keys + static_cast<size_t>(i) * length;
        for (unsigned k = 0; k < length; ++k) {
          const uint32_t entry = d.entries[cellOfCode(key[k])];
          if ((entry >> 16) == 0) continue;
          const uint16_t fallback = static_cast<uint16_t>(entry) != 0 ? entry : key[k];
          if (d.values[valueIndex + k] == fallback) continue;
          if (k > 0) keys.push_back(leftKey(key[k - 1], key[k]));
          if (k + 1 < length) keys.push_back(rightKey(key[k], key[k + 1]));
        }
      }
    }
    unsigned bits = 10;
    while ((size_t{1} << bits) < 2 * keys.size()) ++bits;
    neighbours.assign(size_t{1} << bits, 0);
    neighbourShift = 32 - bits;
    const size_t mask = neighbours.size() - 1;
    for (uint32_t key : keys) {
      size_t slot = (key * 0x9E3779B1u) >> neighbourShift;
      while (neighbours[slot] != 0 && neighbours[slot] != key) slot = (slot + 1) & mask;
      neighbours[slot] = key;
    }
  }
};

const Lookup& lookupOf(ScriptTarget target) {
  if (target == ScriptTarget::Traditional) {
    static const Lookup* const toTraditional = new Lookup(script_data::kToTraditional);
    return *toTraditional;
  }
  static const Lookup* const toSimplified = new Lookup(script_data::kToSimplified);
  return *toSimplified;
}

// The text is read in blocks of 64 bytes, one bit per byte.
constexpr size_t kBlock = 64;

// Copies a whole block to dst; bit k of the result is set when block[k] is a lead byte (0x81-0xFE).
inline uint64_t copyBlockFindingLeads(const unsigned char* block, unsigned char* dst) {
  uint64_t mask = 0;
#ifdef __SSE2__
  const __m128i aboveLow = _mm_set1_epi8(-128);  // as signed bytes, 0x81..0xFE is -127..-2
  const __m128i belowHigh = _mm_set1_epi8(-1);
  for (unsigned k = 0; k < kBlock / 16; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * k), v);
    const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(v, aboveLow), _mm_cmplt_epi8(v, belowHigh));
    mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(lead))} << (16 * k);
  }
#else
  std::memcpy(dst, block, kBlock);
  for (unsigned k = 0; k < kBlock; ++k) mask |= uint64_t{isLead(block[k])} << k;
#endif
  return mask;
}

// Of the lead bytes `leads` of a block whose first byte starts a character, those that start one:
// a lead byte takes the byte after it, so in a run of lead bytes every other one starts a
// character, counting from the first of the run. Adding the run's lowest bit clears a run that
// starts at an even position; the others stay set.
inline uint64_t leadsStartingCharacters(uint64_t leads) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  const uint64_t runStarts = leads & ~(leads << 1);
  const uint64_t evenRuns = leads & ~(leads + (runStarts & kEven));
  return (evenRuns & kEven) | ((leads ^ evenRuns) & ~kEven);
}

// Where characters start in the last four blocks: enough for the look-behind of a decision
// (kLookBehind characters, 66 bytes, before a character of the current block).
class StartsBehind {
 public:
  void set(size_t block, uint64_t leadStarts) { starts_[block & 3] = leadStarts; }
  // True when a 2-byte character (lead and valid trail) ends just before the character at q.
  bool pairEndsBefore(const unsigned char* src, size_t q) const {
    if (q < 2) return false;
    const size_t at = q - 2;
    return ((starts_[(at / kBlock) & 3] >> (at % kBlock)) & 1) != 0 && isTrail(src[q - 1]);
  }

 private:
  uint64_t starts_[4] = {};
};

// The counterpart of the ambiguous character at src[p] (a lead and a valid trail), reading the
// run of 2-byte characters around it. Kept out of line: the loop that calls it stays small.
[[gnu::noinline]] uint16_t decideAt(const Direction& d, const Lookup& lookup,
                                    const unsigned char* src, size_t n, size_t p,
                                    const StartsBehind& starts) {
  const uint16_t code = codeAt(src + p);
  const uint32_t entry = d.entries[cellOfCode(code)];
  const uint16_t counterpart = static_cast<uint16_t>(entry);
  const uint16_t fallback = counterpart != 0 ? counterpart : code;
  auto pairAt = [&](size_t q) { return q + 1 < n && isPair(src + q); };
  // Most occurrences end here: neither bigram with a neighbour is in the filter, or neither
  // neighbour is one that a phrase changing the character has.
  const bool before = starts.pairEndsBefore(src, p), after = pairAt(p + 2);
  const uint16_t previous = before ? codeAt(src + p - 2) : 0;
  const uint16_t next = after ? codeAt(src + p + 2) : 0;
  if (!(before && bigramMayChange(d, previous, code)) &&
      !(after && bigramMayChange(d, code, next))) {
    return fallback;
  }
  if (!(before && lookup.hasNeighbour(Lookup::leftKey(previous, code))) &&
      !(after && lookup.hasNeighbour(Lookup::rightKey(code, next)))) {
    return fallback;
  }
  // The pairs around it that a phrase can reach: left within the run, right as far as the pairs go.
  uint16_t codes[kLookBehind + 1 + kLookAhead];
  size_t left = 0;
  if (before) {
    left = 1;
    while (left < kLookBehind && starts.pairEndsBefore(src, p - 2 * left)) ++left;
  }
  size_t count = 0;
  for (size_t k = left; k > 0; --k) codes[count++] = codeAt(src + p - 2 * k);
  codes[count++] = code;
  for (size_t k = 1; k <= kLookAhead; ++k) {
    const size_t q = p + 2 * k;
    if (!pairAt(q)) break;
    codes[count++] = codeAt(src + q);
  }
  return decideByPhrase(d, codes, left, count, d.shapes + (entry >> 16), fallback);
}

// Writes over dst the counterparts of the characters that start at the set bits of leadStarts
// (relative to base), each a lead byte with a byte after it.
inline void mapCharacters(const Direction& d, const Lookup& lookup, const unsigned char* src,
                          size_t n, unsigned char* dst, size_t base, uint64_t leadStarts,
                          const StartsBehind& starts) {
  while (leadStarts != 0) {
    const size_t p = base + static_cast<size_t>(__builtin_ctzll(leadStarts));
    leadStarts &= leadStarts - 1;
    const uint16_t value = lookup.pairs[loadPair(src + p)];
    if (value != kDecide) {
      storePair(dst + p, value);
    } else {
      put(dst + p, decideAt(d, lookup, src, n, p, starts));
    }
  }
}

}  // namespace

// Block by block: the block is copied, then each character that starts with a lead byte in it is
// written over with what its table entry says. Which lead bytes start characters follows from
// the lead bytes alone (leadsStartingCharacters) and whether the last byte of the block before
// started one; ASCII, lone bytes and characters without a counterpart need no work of their own.
void mapScriptGb(ScriptTarget target, const char* source, size_t n, char* destination) {
  const Direction& d = directionOf(target);
  const Lookup& lookup = lookupOf(target);
  const auto* src = reinterpret_cast<const unsigned char*>(source);
  auto* dst = reinterpret_cast<unsigned char*>(destination);
  StartsBehind starts;
  uint64_t trailFirst = 0;  // 1 when the block's first byte is the trail of the block before's last
  size_t base = 0, block = 0;
  for (; n - base >= kBlock; base += kBlock, ++block) {
    // The block's first byte may already hold the second byte of a counterpart.
    const unsigned char written = trailFirst ? dst[base] : 0;
    const uint64_t leads = copyBlockFindingLeads(src + base, dst + base);
    if (trailFirst) dst[base] = written;
    const uint64_t leadStarts = leadsStartingCharacters(leads & ~trailFirst);
    starts.set(block, leadStarts);
    trailFirst = leadStarts >> (kBlock - 1);
    if (base + kBlock == n) {
      mapCharacters(d, lookup, src, n, dst, base, leadStarts & ~(uint64_t{1} << (kBlock - 1)),
                    starts);  // a lead byte at the very end stands alone
    } else {
      mapCharacters(d, lookup, src, n, dst, base, leadStarts, starts);
    }
  }
  if (base == n) return;
  // The last, partial block, through a buffer padded with zero bytes (no lead bytes).
  const size_t size = n - base;
  unsigned char last[kBlock] = {}, copied[kBlock];
  std::memcpy(last, src + base, size);
  const unsigned char written = trailFirst ? dst[base] : 0;
  const uint64_t leads = copyBlockFindingLeads(last, copied);
  std::memcpy(dst + base, last, size);
  if (trailFirst) dst[base] = written;
  const uint64_t leadStarts = leadsStartingCharacters(leads & ~trailFirst);
  starts.set(block, leadStarts);
  mapCharacters(d, lookup, src, n, dst, base, leadStarts & ~(uint64_t{1} << (size - 1)), starts);
}

const size_t ScriptStreamMapper::kLookBehindChars = kLookBehind;
const size_t ScriptStreamMapper::kLookAheadChars = kLookAhead;

void ScriptStreamMapper::feed(const char* data, size_t n, std::string& out) {
  buffer_.append(data, n);
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data());
  const size_t size = buffer_.size();
  // Character boundaries are found walking forward from a known one. The front of the buffer is
  // one, and so is the byte after any byte below 0x40 (neither a lead nor a trail): start at the
  // last such byte that leaves at least kRing characters after it, so that the walk stays short.
  constexpr size_t kRing = kLookBehind + kLookAhead + 1;
  size_t i = 0;
  if (size > 2 * kRing + 1) {
    for (size_t k = size - 2 * kRing - 1; k-- > 0;) {
      if (bytes[k] < 0x40) {
        i = k + 1;
        break;
      }
      if (size - 2 * kRing - 1 - k > 4096) break;  // a long run without one: walk from the front
    }
  }
  // Walk the characters, remembering where the last kRing of them start.
  size_t ring[kRing];
  size_t count = 0, slot = 0;
  while (i < size) {
    size_t width = 1;
    if (isLead(bytes[i])) {
      if (i + 1 >= size) break;  // its trail may be in the next chunk
      if (isTrail(bytes[i + 1])) width = 2;
    }
    ring[slot] = i;
    slot = slot + 1 == kRing ? 0 : slot + 1;
    ++count;
    i += width;
  }
  // The last kLookAhead characters wait for what follows them; the kLookBehind before the
  // written part stay as the context of the next chunk. ring[(slot + kRing - j) % kRing] is the
  // start of the j-th last character.
  if (count <= kLookAhead) return;
  auto startOfLast = [&](size_t j) { return ring[(slot + kRing - j) % kRing]; };
  const size_t end = startOfLast(kLookAhead);
  if (end <= context_) return;
  const size_t keepFrom =
      count > kLookAhead + kLookBehind ? startOfLast(kLookAhead + kLookBehind) : 0;
  emitUpTo(end, out);
  buffer_.erase(0, keepFrom);
  context_ = end - keepFrom;
}

void ScriptStreamMapper::finish(std::string& out) {
  emitUpTo(buffer_.size(), out);
  buffer_.clear();
  context_ = 0;
}

void ScriptStreamMapper::emitUpTo(size_t end, std::string& out) {
  mapped_.resize(buffer_.size());
  mapScriptGb(target_, buffer_.data(), buffer_.size(), mapped_.data());
  out.append(mapped_, context_, end - context_);
}

}  // namespace hanverto
