// The block loop of the Simplified/Traditional mapping: GB text is copied 64 bytes at a time and
// each 2-byte character written over by one table lookup; ambiguous characters are left for after
// their batch, when the loop gathers the characters around each one that passes the cheap checks
// and hands them to the phrase decisions (phrase_decisions.h).
#include "conversion/script_mapping.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HANVERTO_SCRIPT_WIDE 1
#endif

#include "conversion/platform/cpu_features.h"
#include "conversion/script/gb_pairs.h"
#include "conversion/generated/script_tables.h"
#include "conversion/script/phrase_decision_cache.h"
#include "conversion/script/phrase_decisions.h"

namespace hanverto {
namespace {

using script_data::Direction;
using script_detail::bigramMayChange;
using script_detail::cellOfCode;
using script_detail::codeAt;
using script_detail::decideInRun;
using script_detail::Decisions;
using script_detail::decisionsOf;
using script_detail::isLead;
using script_detail::isPair;
using script_detail::isTrail;
using script_detail::kLookAhead;
using script_detail::kLookBehind;
using script_detail::put;

const Direction& directionOf(ScriptTarget target) {
  return target == ScriptTarget::Traditional ? script_data::kToTraditional
                                             : script_data::kToSimplified;
}

// A character's two bytes as one number, in the machine's byte order: the index into PairTable::pairs.
inline uint16_t loadPair(const unsigned char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

inline void storePair(unsigned char* p, uint16_t v) { std::memcpy(p, &v, 2); }

// The value in PairTable::pairs of a character that phrases decide.
constexpr uint16_t kDecide = 0;

// For each of the 65,536 two-byte values (loadPair) of a lead byte and the byte after it, the two
// bytes to write: the counterpart of a character with exactly one, the bytes themselves when
// there is none (or when the second byte is no trail: both then stand as they are, and a byte
// that is no trail is no lead either, so the pairing after them is unchanged), or kDecide for an
// ambiguous character. One lookup, without any check of the trail byte; kDecide occurs nowhere
// else, as a lead byte is never zero. Derived from Direction::entries on first use.
struct PairTable {
  uint16_t pairs[1 << 16];

  explicit PairTable(const Direction& d) {
    for (unsigned value = 0; value < (1u << 16); ++value) pairs[value] = value;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        const uint32_t entry = isTrail(trail) ? d.entries[script_data::cellOf(lead, trail)] : 0;
        if (entry == 0) continue;
        unsigned char bytes[2] = {static_cast<unsigned char>(lead),
                                  static_cast<unsigned char>(trail)};
        const uint16_t index = loadPair(bytes);
        if ((entry >> 16) != 0) {
          pairs[index] = kDecide;
        } else {
          put(bytes, static_cast<uint16_t>(entry));
          pairs[index] = loadPair(bytes);
        }
      }
    }
  }
};

[[gnu::noinline]] const PairTable& pairTableOf(ScriptTarget target) {
  if (target == ScriptTarget::Traditional) {
    static const PairTable* const toTraditional = new PairTable(script_data::kToTraditional);
    return *toTraditional;
  }
  static const PairTable* const toSimplified = new PairTable(script_data::kToSimplified);
  return *toSimplified;
}

// The text is read in blocks of 64 bytes, one bit per byte, and the ambiguous characters of a
// batch of blocks are decided together after the batch is written.
constexpr size_t kBlock = 64;
constexpr size_t kBatchBlocks = 64;

#ifdef HANVERTO_SCRIPT_WIDE
// The block loop's two vector steps in halves of 32 bytes, for processors with AVX2: copying a
// block while finding its lead bytes, and finding its zero bytes.
[[gnu::target("avx2")]] inline uint64_t copyBlockFindingLeadsAvx2(const unsigned char* block,
                                                                  unsigned char* dst) {
  uint64_t mask = 0;
  for (unsigned k = 0; k < kBlock / 32; ++k) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32 * k), v);
    const __m256i lead = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-128)),
                                          _mm256_cmpgt_epi8(_mm256_set1_epi8(-1), v));
    mask |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(lead))} << (32 * k);
  }
  return mask;
}

[[gnu::target("avx2")]] inline uint64_t zerosInBlockAvx2(const unsigned char* block) {
  uint64_t zeros = 0;
  for (unsigned k = 0; k < kBlock / 32; ++k) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * k));
    zeros |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(
                 _mm256_cmpeq_epi8(v, _mm256_setzero_si256())))}
             << (32 * k);
  }
  return zeros;
}
#endif

// Copies a whole block to dst; bit k of the result is set when block[k] is a lead byte (0x81-0xFE).
// kWide: with AVX2 (only in mapTextWide).
template <bool kWide>
inline uint64_t copyBlockFindingLeads(const unsigned char* block, unsigned char* dst) {
#ifdef HANVERTO_SCRIPT_WIDE
  if constexpr (kWide) return copyBlockFindingLeadsAvx2(block, dst);
#endif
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

// The text as it was before mapping began, around the characters being decided: bytes[p - from]
// is byte p of the text. When the text is mapped in place, a copy of the batch and its margins.
// Bytes from `from` up to `end` may be read.
struct Original {
  const unsigned char* bytes;
  size_t from, end;
  const unsigned char* at(size_t p) const { return bytes + (p - from); }
};

// Where characters start in the blocks of a batch and the three blocks before it: enough for the
// look-behind of a decision (kLookBehind characters, 66 bytes, before a character of the batch),
// and for that of a decision up to a block before it (repeatShiftOf).
class StartsBehind {
 public:
  static constexpr size_t kHistoryBlocks = 3;

  // The batch starting with block `first` begins; the previous batch, if any, was whole.
  void beginBatch(size_t first) {
    for (size_t k = 0; k < kHistoryBlocks; ++k) {
      starts_[k] = first == 0 ? 0 : starts_[kBatchBlocks + k];
    }
    first_ = first;
  }
  void set(size_t block, uint64_t leadStarts) {
    starts_[block + kHistoryBlocks - first_] = leadStarts;
  }
  // True when a 2-byte character (lead and valid trail) ends just before the character at q.
  bool pairEndsBefore(const Original& text, size_t q) const {
    if (q < 2) return false;
    const size_t at = q - 2;
    return ((starts_[at / kBlock + kHistoryBlocks - first_] >> (at % kBlock)) & 1) &
           isTrail(*text.at(q - 1));
  }
  // Bit k set when a character starts at byte p + k, for p from three blocks before the batch on,
  // up to the batch's last block.
  uint64_t startsFrom(size_t p) const {
    const size_t word = p / kBlock + kHistoryBlocks - first_, shift = p % kBlock;
    const uint64_t low = starts_[word] >> shift;
    return shift == 0 ? low : low | starts_[word + 1] << (kBlock - shift);
  }
  // The first byte whose start is known.
  size_t knownFrom() const {
    return first_ >= kHistoryBlocks ? (first_ - kHistoryBlocks) * kBlock : 0;
  }

 private:
  uint64_t starts_[kBatchBlocks + kHistoryBlocks] = {};
  size_t first_ = 0;
};

#ifdef __SSE2__
// The 2-byte characters a decision reads, all at once where the text has the bytes around them:
// kWideBehind bytes before the character and kWideAhead from it on.
constexpr size_t kWideBehind = 2 * kLookBehind, kWideAhead = 2 * kLookAhead + 6;
static_assert(kWideBehind == 66 && kWideAhead == 50, "the masks below read 64 and 48 bytes");
static_assert(script_detail::DecisionCache::kBehind == kWideBehind &&
                  script_detail::DecisionCache::kAhead == kWideAhead,
              "the cache keeps what a decision reads");
using script_detail::DecisionCache;

// Bit k set when bytes[k] is a lead byte (0x81-0xFE), and when it is a trail byte (0x40-0x7E,
// 0x80-0xFE), for k < 16 * count.
inline void leadsAndTrails(const unsigned char* bytes, unsigned count, uint64_t& leads,
                           uint64_t& trails) {
  leads = trails = 0;
  for (unsigned k = 0; k < count; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    const __m128i belowFF = _mm_cmplt_epi8(v, _mm_set1_epi8(-1));  // 0x80-0xFE
    const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-128)), belowFF);
    const __m128i trail =
        _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)),
                                      _mm_cmpgt_epi8(v, _mm_set1_epi8(0x3F))),
                     belowFF);
    leads |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(lead))} << (16 * k);
    trails |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(trail))} << (16 * k);
  }
}

// How many 2-byte characters run on without a break before the character at `at` (at most
// kLookBehind) and after it (at most kLookAhead). `startsBehind` has bit k set when a character
// starts at at[k - kWideBehind]; `before` says whether one ends just before `at`.
struct PairRun {
  size_t left, ahead;
};
inline PairRun pairRunAt(const unsigned char* at, uint64_t startsBehind, bool before) {
  constexpr uint64_t kOdd = 0xAAAAAAAAAAAAAAAAull;
  uint64_t leads, trails;
  PairRun run{0, 0};
  if (before) {
    // Bit k: a pair starts at at[k - 66]; the even bits from 62 down are the pairs before the
    // one just before `at`, nearest first. Leading ones with the odd bits set count them twice.
    leadsAndTrails(at - kWideBehind, 4, leads, trails);
    const uint64_t pairs = (startsBehind & (trails >> 1)) | kOdd;
    const size_t ones = ~pairs == 0 ? 64 : static_cast<size_t>(__builtin_clzll(~pairs));
    run.left = 1 + (ones == 64 ? kLookBehind - 1 : (ones - 1) / 2);
  }
  // Bit k: a pair starts at at[k + 2], counting on from `at` two bytes at a time (so each even
  // bit is a character start while the run lasts); trailing ones count them twice.
  leadsAndTrails(at + 2, 3, leads, trails);
  const uint64_t pairs = (leads & (trails >> 1)) | kOdd;
  run.ahead = std::min<size_t>(kLookAhead, static_cast<size_t>(__builtin_ctzll(~pairs)) / 2);
  return run;
}

// codes[k] = the GB code of bytes[2k], bytes[2k + 1], for k < kLookBehind + 1 + kLookAhead.
inline void gatherWide(const unsigned char* bytes, uint16_t* codes) {
  constexpr size_t kCodes = kLookBehind + 1 + kLookAhead;
  static_assert(kCodes % 8 == 0, "whole vectors");
  for (size_t k = 0; k < kCodes; k += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * k));
    const __m128i swapped = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + k), swapped);
  }
}
#endif

// The counterpart of the ambiguous character at src[p] (a lead and a valid trail) that its
// neighbours may let phrases decide. Kept out of line: the loop that calls it stays small.
[[gnu::noinline]] uint16_t decideAt(const Decisions& decisions, const Direction& d, uint32_t entry,
                                    const Original& text, size_t n, size_t p,
                                    const StartsBehind& starts, bool before, bool after,
                                    DecisionCache& cache) {
  const uint16_t code = codeAt(text.at(p));
  const uint16_t counterpart = static_cast<uint16_t>(entry);
  const uint16_t fallback = counterpart != 0 ? counterpart : code;
  // No phrase holds the character with either neighbour: its default stands.
  const uint64_t leftShapes =
      before ? decisions.neighbours.find(Decisions::leftKey(codeAt(text.at(p - 2)), code)) : 0;
  const uint64_t rightShapes =
      after ? decisions.neighbours.find(Decisions::rightKey(code, codeAt(text.at(p + 2)))) : 0;
  if ((leftShapes | rightShapes) == 0) return fallback;
  // The 2-byte characters around it as far as a decision reads (kLookBehind before it, within
  // the run; kLookAhead after it, as far as the run goes): in one piece away from the ends of
  // what may be read, else one by one.
  uint16_t codes[kLookBehind + 1 + kLookAhead];
#ifdef __SSE2__
  if (p >= text.from + kWideBehind && p + kWideAhead <= text.end) {
    // A decision here reads nothing beyond these bytes (and where characters start among them),
    // and text that repeats a pattern asks the same question again and again.
    const DecisionCache::Key key{text.at(p - kWideBehind), starts.startsFrom(p - kWideBehind),
                                 before, after};
    if (const uint16_t known = cache.find(key)) return known;
    const PairRun run = pairRunAt(text.at(p), key.starts, before);
    gatherWide(text.at(p - kWideBehind), codes);
    const uint16_t decided = decideInRun(decisions, d, entry, codes + (kLookBehind - run.left),
                                         run.left, run.left + 1 + run.ahead, fallback, leftShapes,
                                         rightShapes);
    cache.keep(key, decided);
    return decided;
  }
#else
  (void)cache;
#endif
  size_t left = 0;
  if (before) {
    left = 1;
    while (left < kLookBehind && starts.pairEndsBefore(text, p - 2 * left)) ++left;
  }
  uint16_t* next = codes + (kLookBehind - left);
  for (size_t k = left; k > 0; --k) *next++ = codeAt(text.at(p - 2 * k));
  *next++ = code;
  for (size_t k = 1; k <= kLookAhead; ++k) {
    const size_t q = p + 2 * k;
    if (q + 1 >= n || !isPair(text.at(q))) break;
    *next++ = codeAt(text.at(q));
  }
  const size_t count = static_cast<size_t>(next - (codes + (kLookBehind - left)));
  return decideInRun(decisions, d, entry, codes + (kLookBehind - left), left, count, fallback,
                     leftShapes, rightShapes);
}

// Writes over dst the counterparts of the characters that start at the set bits of leadStarts
// (relative to base), each a lead byte with a byte after it; those that phrases decide are
// written as kDecide for now. No branch depends on the text: an ambiguous character costs no
// misprediction here, and nothing but its write.
inline void mapCharacters(const PairTable& table, const unsigned char* src, unsigned char* dst,
                          size_t base, uint64_t leadStarts) {
  while (leadStarts != 0) {
    const size_t p = base + static_cast<size_t>(__builtin_ctzll(leadStarts));
    leadStarts &= leadStarts - 1;
    storePair(dst + p, table.pairs[loadPair(src + p)]);
  }
}

// Of the characters of a mapped block starting at leadStarts, those written as kDecide: the only
// ones whose first byte is now zero, as a lead byte never is. Reads only the bytes at leadStarts
// (for the last block, which may be partial).
inline uint64_t undecidedInPart(const unsigned char* block, uint64_t leadStarts) {
  uint64_t found = 0;
  for (uint64_t rest = leadStarts; rest != 0; rest &= rest - 1) {
    const unsigned k = static_cast<unsigned>(__builtin_ctzll(rest));
    found |= uint64_t{block[k] == 0} << k;
  }
  return found;
}

// The same, reading the whole block: after its batch, when the small writes to it are done.
template <bool kWide>
inline uint64_t undecidedIn(const unsigned char* block, uint64_t leadStarts) {
#ifdef HANVERTO_SCRIPT_WIDE
  if constexpr (kWide) return zerosInBlockAvx2(block) & leadStarts;
#endif
#ifdef __SSE2__
  uint64_t zeros = 0;
  for (unsigned k = 0; k < kBlock / 16; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    zeros |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(
                 _mm_cmpeq_epi8(v, _mm_setzero_si128())))}
             << (16 * k);
  }
  return zeros & leadStarts;
#else
  return undecidedInPart(block, leadStarts);
#endif
}

// Appends to `places` the offsets (from the batch's start) of the set bits of `found`, the
// kDecide characters of block `block` of the batch; returns how many. Eight are written whatever
// the count, and the loop repeats only for a ninth: its exit is then seldom mispredicted.
inline size_t appendPlaces(uint64_t found, size_t block, uint16_t* places) {
  size_t count = 0;
  do {
    for (size_t k = 0; k < 8; ++k) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctzll(found | uint64_t{1} << 63));
      places[count] = static_cast<uint16_t>(block * kBlock + bit);
      count += found != 0;
      found &= found - 1;
    }
  } while (found != 0);
  return count;
}

// Writes the characters written as kDecide at batchStart + places[0..count): each its default,
// unless a bigram with a neighbour is in the filter and the phrases around it decide otherwise.
void decidePlaces(ScriptTarget target, const Direction& d, const Original& text, size_t n,
                  unsigned char* dst, size_t batchStart, const uint16_t* places, size_t count,
                  const StartsBehind& starts) {
  // Those that pass the filter: their places, and whether a pair stands before (kBefore) and
  // after (kAfter) them. Each is written without a branch on the text, as most do not pass.
  constexpr uint32_t kBefore = uint32_t{1} << 30, kAfter = uint32_t{1} << 31;
  uint32_t pending[kBatchBlocks * kBlock / 2];
  size_t passed = 0;
  for (size_t k = 0; k < count; ++k) {
    const size_t p = batchStart + places[k];
    const uint16_t code = codeAt(text.at(p));
    const uint32_t entry = d.entries[cellOfCode(code)];
    put(dst + p, static_cast<uint16_t>(entry) != 0 ? static_cast<uint16_t>(entry) : code);
    const bool before = starts.pairEndsBefore(text, p);
    const unsigned char* next = text.at(p + 3 < n ? p + 2 : p);
    const bool after = (p + 3 < n) & isLead(next[0]) & isTrail(next[1]);
    const uint16_t previous = codeAt(text.at(before ? p - 2 : p));
    // Both bigrams are always looked up: a branch on each would often be mispredicted.
    const bool filtered = (before & bigramMayChange(d, previous, code)) |
                          (after & bigramMayChange(d, code, codeAt(next)));
    pending[passed] = places[k] | (before ? kBefore : 0) | (after ? kAfter : 0);
    passed += filtered;
  }
  if (passed == 0) return;
  // Their neighbours' entries in Decisions::neighbours are fetched ahead of the decisions.
  const Decisions& decisions = decisionsOf(target);
  for (size_t k = 0; k < passed; ++k) {
    const size_t p = batchStart + (pending[k] & (kBefore - 1));
    const uint16_t code = codeAt(text.at(p));
    if ((pending[k] & kBefore) != 0) {
      decisions.neighbours.prefetch(Decisions::leftKey(codeAt(text.at(p - 2)), code));
    }
    if ((pending[k] & kAfter) != 0) {
      decisions.neighbours.prefetch(Decisions::rightKey(code, codeAt(text.at(p + 2))));
    }
  }
  DecisionCache cache;
  for (size_t k = 0; k < passed; ++k) {
    const size_t p = batchStart + (pending[k] & (kBefore - 1));
    const uint32_t entry = d.entries[cellOfCode(codeAt(text.at(p)))];
    const bool before = (pending[k] & kBefore) != 0, after = (pending[k] & kAfter) != 0;
    put(dst + p, decideAt(decisions, d, entry, text, n, p, starts, before, after, cache));
  }
}

// Text that repeats a short pattern (a phrase-dependent character over and over, or a few in
// turn) finds a block again as many bytes before as the pattern is long: up to this many.
// Deciding its characters one by one, each reading dozens of characters and phrases, would be
// most of the work.
constexpr size_t kLongestRepeat = 64;
// The fewest characters of a block left for the phrases to decide for which repeatShiftOf looks.
constexpr int kRepeatCheckFrom = 8;

// A shift S (2 to kLongestRepeat bytes) at which each character of the block at `base` reads
// what the character S bytes before it reads, or 0: every decision there reads no more than the
// bytes from kWideBehind before the character up to kWideAhead from it on, and where characters
// start among the bytes before it. Then each character maps as the one S bytes before it does,
// and the two are ambiguous alike. Only where the text has all those bytes and their starts.
size_t repeatShiftOf(const Original& text, size_t n, const StartsBehind& starts, size_t base) {
  constexpr size_t kBehind = 2 * kLookBehind, kAhead = 2 * kLookAhead + 6;
  constexpr size_t kSpan = kBehind + kBlock + kAhead;
  if (base + kBlock + kAhead > std::min(n, text.end)) return 0;
  const size_t known = std::max(text.from, starts.knownFrom());
  if (base < known + kBehind + 2) return 0;
  const size_t longest = std::min(kLongestRepeat, base - known - kBehind);
  const unsigned char* here = text.at(base - kBehind);
  uint64_t first;
  std::memcpy(&first, here + kBehind, 8);
  for (size_t shift = 2; shift <= longest; ++shift) {
    const unsigned char* there = here - shift;
    uint64_t earlier;
    std::memcpy(&earlier, there + kBehind, 8);
    if (earlier != first || std::memcmp(here, there, kSpan) != 0) continue;
    if (starts.startsFrom(base - kBehind) != starts.startsFrom(base - kBehind - shift) ||
        starts.startsFrom(base - 2) != starts.startsFrom(base - 2 - shift) ||
        starts.startsFrom(base) != starts.startsFrom(base - shift)) {
      continue;
    }
    return shift;
  }
  return 0;
}

// Writes the characters written as kDecide in the blocks of a batch (bits of ambiguous[block]):
// in a block that repeats one before it (repeatShiftOf) each as the character it repeats, after
// that one is written; elsewhere as decidePlaces decides.
void decideAll(ScriptTarget target, const Direction& d, const Original& text, size_t n,
               unsigned char* dst, size_t batchStart, const uint64_t* ambiguous, size_t blocks,
               const StartsBehind& starts) {
  uint16_t places[kBatchBlocks * kBlock / 2 + 8];
  uint8_t shifts[kBatchBlocks];
  size_t count = 0;
  bool repeats = false;
  for (size_t block = 0; block < blocks; ++block) {
    shifts[block] = 0;
    if (ambiguous[block] == 0) continue;
    // Text dense in such characters is worth the check (ordinary text seldom is, and a block with
    // few of them costs little to decide one by one).
    if (__builtin_popcountll(ambiguous[block]) >= kRepeatCheckFrom) {
      shifts[block] =
          static_cast<uint8_t>(repeatShiftOf(text, n, starts, batchStart + block * kBlock));
    }
    if (shifts[block] != 0) {
      repeats = true;
    } else {
      count += appendPlaces(ambiguous[block], block, places + count);
    }
  }
  if (count != 0) decidePlaces(target, d, text, n, dst, batchStart, places, count, starts);
  if (!repeats) return;
  // In order, so that the character repeated is written first (it may itself repeat another).
  for (size_t block = 0; block < blocks; ++block) {
    if (shifts[block] == 0) continue;
    for (uint64_t rest = ambiguous[block]; rest != 0; rest &= rest - 1) {
      const size_t p = batchStart + block * kBlock + static_cast<size_t>(__builtin_ctzll(rest));
      std::memcpy(dst + p, dst + p - shifts[block], 2);
    }
  }
}

// Copies the block at base (a whole one or the last, partial one) to dst; returns its lead bytes.
template <bool kWide>
inline uint64_t copyBlock(const unsigned char* src, size_t n, unsigned char* dst, size_t base) {
  if (n - base >= kBlock) return copyBlockFindingLeads<kWide>(src + base, dst + base);
  // Through a buffer padded with zero bytes (no lead bytes).
  const size_t size = n - base;
  unsigned char last[kBlock] = {}, copied[kBlock];
  std::memcpy(last, src + base, size);
  const uint64_t leads = copyBlockFindingLeads<kWide>(last, copied);
  std::memcpy(dst + base, last, size);
  return leads;
}

// Block by block: the block is copied, then each character that starts with a lead byte in it is
// written over with what its table entry says. Which lead bytes start characters follows from
// the lead bytes alone (leadsStartingCharacters) and whether the last byte of the block before
// started one; ASCII, lone bytes and characters without a counterpart need no work of their own.
// Ambiguous characters are decided after each batch of blocks, from the original text. src and
// dst are the same text or do not overlap. kWide: with AVX2 (only in mapTextWide).
template <bool kWide>
inline void mapTextWith(ScriptTarget target, const unsigned char* src, size_t n,
                        unsigned char* dst) {
  const Direction& d = directionOf(target);
  const PairTable& table = pairTableOf(target);
  const size_t blocks = (n + kBlock - 1) / kBlock;
  StartsBehind starts;
  uint64_t ambiguous[kBatchBlocks];
  // In place, decisions read the batch from a copy made before it is mapped, with the bytes a
  // decision reads before it (kLookBehind characters) and after it (kLookAhead characters).
  constexpr size_t kBefore = 2 * kBlock, kAfter = kBlock;
  static_assert(2 * kLookBehind + 2 <= kBefore && 2 * kLookAhead + 2 <= kAfter, "margins");
  unsigned char window[kBefore + kBatchBlocks * kBlock + kAfter];
  Original original{src, 0, n};
  size_t windowEnd = 0;
  uint64_t leads = copyBlock<kWide>(src, n, dst, 0);
  uint64_t trailFirst = 0;  // 1 when the block's first byte is the trail of the block before's last
  for (size_t first = 0; first < blocks; first += kBatchBlocks) {
    if (src == dst) {
      // What the last window holds from `from` on is original; the text is so from its end on.
      const size_t from = first * kBlock >= kBefore ? first * kBlock - kBefore : 0;
      const size_t end = std::min(n, (first + kBatchBlocks) * kBlock + kAfter);
      const size_t kept = first == 0 ? 0 : windowEnd - from;
      std::memmove(window, original.at(from), kept);
      std::memcpy(window + kept, src + from + kept, end - from - kept);
      original = Original{window, from, end};
      windowEnd = end;
    }
    starts.beginBatch(first);
    const size_t last = std::min(blocks, first + kBatchBlocks);
    for (size_t block = first; block < last; ++block) {
      const size_t base = block * kBlock;
      uint64_t leadStarts = leadsStartingCharacters(leads & ~trailFirst);
      starts.set(block, leadStarts);
      trailFirst = leadStarts >> (kBlock - 1);
      if (block + 1 < blocks) {
        // The next block is copied first: the block's last character may end in it.
        leads = copyBlock<kWide>(src, n, dst, base + kBlock);
      } else {
        // A lead byte at the very end has no byte after it: it stands alone.
        leadStarts &= ~(uint64_t{1} << (n - 1 - base));
      }
      mapCharacters(table, src, dst, base, leadStarts);
      ambiguous[block - first] = leadStarts;
    }
    for (size_t block = first; block < last; ++block) {
      // A block without 2-byte characters (ASCII) has nothing to look for.
      uint64_t& found = ambiguous[block - first];
      if (found == 0) continue;
      const unsigned char* mapped = dst + block * kBlock;
      found = n - block * kBlock >= kBlock ? undecidedIn<kWide>(mapped, found)
                                           : undecidedInPart(mapped, found);
    }
    decideAll(target, d, original, n, dst, first * kBlock, ambiguous, last - first, starts);
  }
}

// The block loop as a whole for processors with AVX2 and BMI1, which clears a mask's lowest bit
// in one step: each character the loop writes waits on that step. Everything it calls is
// compiled into it, for those instructions (decideAt stays apart, being rare).
#ifdef HANVERTO_SCRIPT_WIDE
[[gnu::target("avx2,bmi"), gnu::flatten]] void mapTextWide(ScriptTarget target,
                                                          const unsigned char* src, size_t n,
                                                          unsigned char* dst) {
  mapTextWith<true>(target, src, n, dst);
}
#endif

void mapText(ScriptTarget target, const unsigned char* src, size_t n, unsigned char* dst) {
  if (n == 0) return;
#ifdef HANVERTO_SCRIPT_WIDE
  static const bool wide = cpuHas(CpuFeature::Avx2) && __builtin_cpu_supports("bmi");
  if (wide) return mapTextWide(target, src, n, dst);
#endif
  mapTextWith<false>(target, src, n, dst);
}

}  // namespace

void mapScriptGb(ScriptTarget target, const char* src, size_t n, char* dst) {
  mapText(target, reinterpret_cast<const unsigned char*>(src), n,
          reinterpret_cast<unsigned char*>(dst));
}

void mapScriptGbInPlace(ScriptTarget target, char* text, size_t n) {
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  mapText(target, bytes, n, bytes);
}

}  // namespace hanverto
