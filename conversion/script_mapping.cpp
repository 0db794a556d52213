#include "conversion/script_mapping.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HANVERTO_SCRIPT_WIDE 1
#endif

#include "conversion/cpu_features.h"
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

// The index of the phrase codes[0..table.length), of the given phraseHash, in table, or -1.
long findPhrase(const PhraseTable& table, const uint16_t* codes, uint32_t hash) {
  const uint32_t bucket = hash & table.bucketMask;
  for (unsigned i = table.bucketStart[bucket]; i < table.bucketStart[bucket + 1]; ++i) {
    if (sameCodes(table.keys + static_cast<size_t>(i) * table.length, codes, table.length))
      return i;
  }
  return -1;
}

long findPhrase(const PhraseTable& table, const uint16_t* codes) {
  return findPhrase(table, codes, script_data::phraseHash(codes, table.length));
}

// The phrase tables of a direction behind a Bloom filter of every phrase they hold: most searches
// while deciding a character are for phrases that are not there, and the filter answers those
// with one read (of 128 KiB) instead of a bucket's several. Each phrase sets two bits of one
// 64-bit word, which keeps the one read and halves and more the false answers of a single bit.
// Also per character, as bits of phrase lengths (as Direction::phraseStarts): the phrases that
// end with it, and the phrases that can claim (weight 1 or more) that start and end with it; and
// a filter of the neighbours in phrases (two bits of a word per pair): no phrase stands across
// two characters that neighbour each other in none.
class PhraseFinder {
 public:
  explicit PhraseFinder(const Direction& d)
      : d_(d),
        filter_(size_t{1} << kFilterWordBits, 0),
        pairFilter_(size_t{1} << kFilterWordBits, 0),
        ends_(script_data::kCellCount, 0),
        claimantStarts_(script_data::kCellCount, 0),
        claimantEnds_(script_data::kCellCount, 0) {
    for (unsigned length = script_data::kMinPhraseLength; length <= script_data::kMaxPhraseLength;
         ++length) {
      const PhraseTable& table = d.phrases[length];
      if (table.bucketStart == nullptr) continue;
      const unsigned count = table.bucketStart[table.bucketMask + 1];
      for (unsigned i = 0; i < count; ++i) {
        const uint16_t* key = table.keys + static_cast<size_t>(i) * length;
        const uint64_t hash = filterHash(key, length);
        filter_[wordOf(hash)] |= bitsOf(hash);
        for (unsigned k = 0; k + 1 < length; ++k) {
          const uint64_t pairHash = pairFilterHash(key[k], key[k + 1]);
          pairFilter_[wordOf(pairHash)] |= bitsOf(pairHash);
        }
        const uint16_t bit = static_cast<uint16_t>(1u << length);
        ends_[cellOfCode(key[length - 1])] |= bit;
        // A claimant must weigh more than the phrase it claims, so a phrase of weight 0 never is.
        if (table.weights[i] != 0) {
          claimantStarts_[cellOfCode(key[0])] |= bit;
          claimantEnds_[cellOfCode(key[length - 1])] |= bit;
        }
      }
    }
  }

  const Direction& direction() const { return d_; }

  // The index of the phrase codes[0..length) in its table, or -1.
  long find(unsigned length, const uint16_t* codes) const {
    const uint64_t hash = filterHash(codes, length);
    const uint64_t bits = bitsOf(hash);
    if ((filter_[wordOf(hash)] & bits) != bits) return -1;
    return findPhrase(d_.phrases[length], codes, script_data::phraseHash(codes, length));
  }

  // Whether a phrase of this length may stand at codes[0..length) by its first and last
  // character; any phrase, or one that can claim (by its last character, or its first).
  bool mayStand(unsigned length, const uint16_t* codes) const {
    return ((d_.phraseStarts[cellOfCode(codes[0])] & ends_[cellOfCode(codes[length - 1])]) >>
            length) & 1;
  }
  bool mayClaimTo(unsigned length, const uint16_t* codes) const {
    return (claimantEnds_[cellOfCode(codes[length - 1])] >> length) & 1;
  }
  bool mayClaimFrom(unsigned length, uint16_t first) const {
    return (claimantStarts_[cellOfCode(first)] >> length) & 1;
  }
  // False when no phrase holds `first` followed by `second`.
  bool mayJoin(uint16_t first, uint16_t second) const {
    const uint64_t hash = pairFilterHash(first, second);
    const uint64_t bits = bitsOf(hash);
    return (pairFilter_[wordOf(hash)] & bits) == bits;
  }
  // The lengths of the phrases that can claim and start, or end, with `code`.
  unsigned claimantStarts(uint16_t code) const { return claimantStarts_[cellOfCode(code)]; }
  unsigned claimantEnds(uint16_t code) const { return claimantEnds_[cellOfCode(code)]; }

 private:
  static constexpr unsigned kFilterWordBits = 14;  // 2^20 bits

  // Each code times a factor of its own, summed: unlike phraseHash's steps, the products do not
  // wait on one another. The final mix spreads the sum over the high bits that are used.
  static uint64_t filterHash(const uint16_t* codes, unsigned length) {
    static constexpr uint64_t kFactors[script_data::kMaxPhraseLength + 1] = {
        0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
        0xD6E8FEB86659FD93ull, 0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull,
        0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull, 0x8CB92BA72F3D8DD7ull,
        0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull, 0x8EBC6AF09C88C6E3ull,
        0x589965CC75374CC3ull};
    uint64_t h = length;
    for (unsigned i = 0; i < length; ++i) h += codes[i] * kFactors[i];
    h ^= h >> 31;
    return h * kFactors[script_data::kMaxPhraseLength];
  }
  static uint64_t pairFilterHash(uint16_t first, uint16_t second) {
    return (uint64_t{first} << 16 | second) * 0xD6E8FEB86659FD93ull;
  }
  static size_t wordOf(uint64_t hash) { return static_cast<size_t>(hash >> (64 - kFilterWordBits)); }
  static uint64_t bitsOf(uint64_t hash) {
    return uint64_t{1} << ((hash >> 38) & 63) | uint64_t{1} << ((hash >> 44) & 63);
  }

  const Direction& d_;
  std::vector<uint64_t> filter_, pairFilter_;
  std::vector<uint16_t> ends_, claimantStarts_, claimantEnds_;
};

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

// The lengths from `shortest` to `longest` as bits of a phraseStarts entry.
inline unsigned lengthBits(size_t shortest, size_t longest) {
  return shortest > longest ? 0 : ((2u << longest) - 1) & ~((1u << shortest) - 1);
}

// Which neighbours among codes[0..count) may stand in one phrase (PhraseFinder::mayJoin), asked
// once each as a decision needs them: a phrase stands only where each of its characters may join
// the next, which rules out most places before any phrase is searched.
class Links {
 public:
  Links(const PhraseFinder& finder, const uint16_t* codes, size_t count)
      : finder_(&finder), codes_(codes), count_(count) {}

  // How many characters before codes[i], and after it, may stand in one phrase with it (at most
  // kLongest - 1).
  size_t before(size_t i) {
    size_t k = 0;
    while (k < kLongest - 1 && k < i && joins(i - 1 - k)) ++k;
    return k;
  }
  size_t after(size_t i) {
    size_t k = 0;
    while (k < kLongest - 1 && i + 1 + k < count_ && joins(i + k)) ++k;
    return k;
  }

 private:
  // Whether codes[i] may join codes[i + 1].
  bool joins(size_t i) {
    const uint64_t bit = uint64_t{1} << i;
    if ((asked_ & bit) == 0) {
      asked_ |= bit;
      if (finder_->mayJoin(codes_[i], codes_[i + 1])) joined_ |= bit;
    }
    return (joined_ & bit) != 0;
  }

  const PhraseFinder* finder_;
  const uint16_t* codes_;
  size_t count_;
  uint64_t asked_ = 0, joined_ = 0;
  static_assert(kLookBehind + 1 + kLookAhead <= 64, "a bit per link");
};

// True when a more common phrase claims the first character of the phrase codes[start..end) (of
// the given weight) from the left: it starts before `start`, ends after it within the phrase,
// and weighs more. With depth 2, such a phrase counts only when no phrase claims its own first
// character in turn. Claim-only words (common words OpenCC lacks) claim only from phrases of
// weight 0, which the word list does not know: a known word keeps its reading (人云 in 古人云).
// The claimants are found by their last character, which lies within the phrase: fewer places to
// try than their first (the answer is the same whatever the order).
bool isClaimedFromLeft(const PhraseFinder& finder, Links& links, const uint16_t* codes,
                       size_t start, size_t end, uint8_t weight, int depth) {
  const Direction& d = finder.direction();
  const size_t reach = links.before(start);
  if (reach == 0) return false;
  for (size_t last = start; last < end; ++last) {
    // From `last` back to a first character before `start`, as far as the links reach.
    unsigned lengths = finder.claimantEnds(codes[last]) &
                       lengthBits(last - start + 2, std::min(kLongest, last + 1 - start + reach));
    while (lengths != 0) {
      const size_t length = static_cast<size_t>(__builtin_ctz(lengths));
      lengths &= lengths - 1;
      const size_t from = last + 1 - length;
      if (!finder.mayClaimFrom(static_cast<unsigned>(length), codes[from])) continue;
      const PhraseTable& table = d.phrases[length];
      const long index = finder.find(static_cast<unsigned>(length), codes + from);
      if (index < 0 || table.weights[index] <= weight) continue;
      // A word OpenCC lacks claims only from a phrase the word list does not know at all.
      if (table.valueIndex[index] == script_data::kClaimOnly && weight != 0) continue;
      if (depth == 1 ||
          !isClaimedFromLeft(finder, links, codes, from, from + length, table.weights[index],
                             depth - 1)) {
        return true;
      }
    }
  }
  return false;
}

// True when a more common phrase claims the last character of the phrase codes[start..end) (of the
// given weight, covering codes[at]) from the right: it starts after `at` within the phrase, ends
// after it, and weighs more (a claim-only word: only against a phrase of weight 0).
bool isClaimedFromRight(const PhraseFinder& finder, Links& links, const uint16_t* codes,
                        size_t at, size_t end, uint8_t weight) {
  const Direction& d = finder.direction();
  const size_t reach = links.after(end - 1);
  if (reach == 0) return false;
  for (size_t from = at + 1; from < end; ++from) {
    // From `from` on past `end`, as far as the links reach (which the run's end also bounds).
    unsigned lengths = finder.claimantStarts(codes[from]) &
                       lengthBits(std::max<size_t>(script_data::kMinPhraseLength, end + 1 - from),
                                  std::min(kLongest, end - from + reach));
    while (lengths != 0) {
      const size_t length = static_cast<size_t>(__builtin_ctz(lengths));
      lengths &= lengths - 1;
      if (!finder.mayClaimTo(static_cast<unsigned>(length), codes + from)) continue;
      const PhraseTable& table = d.phrases[length];
      const long index = finder.find(static_cast<unsigned>(length), codes + from);
      if (index < 0 || table.weights[index] <= weight) continue;
      if (table.valueIndex[index] == script_data::kClaimOnly && weight != 0) continue;
      return true;
    }
  }
  return false;
}

// Phrase shapes (length << 4 | offset of the character) by number, length * (length - 1) / 2 - 1
// + offset: 0 to 76 for lengths 2 to 12. A shape list ordered longest first and, of equal length,
// largest offset first is in falling order of numbers.
constexpr unsigned shapeNumber(unsigned length, unsigned back) {
  return length * (length - 1) / 2 - 1 + back;
}
constexpr unsigned kShapeCount = shapeNumber(kLongest, kLongest - 1) + 1;
static_assert(kShapeCount <= 128, "shape numbers fit a ShapeSet");

inline unsigned shapeNumber(uint8_t shape) { return shapeNumber(shape >> 4, shape & 0x0F); }

// A ShapeMask holds shape number k in bit k up to 61; the 15 numbers from 62 share bits 47-61 with
// shorter shapes (a mask may then let through a shape it does not hold, which costs only a
// lookup). Bit 63 (kChangingPair) is no shape: see Decisions::neighbours.
constexpr unsigned kMaskShapeBits = 62;
constexpr unsigned kFoldedShapes = kShapeCount - kMaskShapeBits;
constexpr uint64_t kChangingPair = uint64_t{1} << 63;
inline uint64_t shapeBit(uint8_t shape) {
  const unsigned number = shapeNumber(shape);
  return uint64_t{1} << (number < kMaskShapeBits ? number : number - kFoldedShapes);
}

// A set of shapes by number.
struct ShapeSet {
  uint64_t low = 0, high = 0;  // numbers 0-63, 64-127

  constexpr void add(unsigned number) {
    if (number < 64) {
      low |= uint64_t{1} << number;
    } else {
      high |= uint64_t{1} << (number - 64);
    }
  }
  // The shapes a ShapeMask may hold.
  static ShapeSet ofMask(uint64_t mask) {
    const uint64_t folded = (mask >> (kMaskShapeBits - kFoldedShapes)) &
                            ((uint64_t{1} << kFoldedShapes) - 1);  // numbers 62 and up
    return {(mask & ((uint64_t{1} << kMaskShapeBits) - 1)) | folded << kMaskShapeBits,
            folded >> (64 - kMaskShapeBits)};
  }
  ShapeSet operator&(ShapeSet other) const { return {low & other.low, high & other.high}; }
  ShapeSet operator|(ShapeSet other) const { return {low | other.low, high | other.high}; }
};

// The shape of each number, and the shapes with no character before, or after, the character.
struct ShapeNumbers {
  uint8_t shape[kShapeCount] = {};
  ShapeSet noneBefore, noneAfter;
};

constexpr ShapeNumbers shapeNumbers() {
  ShapeNumbers numbers;
  for (unsigned length = script_data::kMinPhraseLength; length <= kLongest; ++length) {
    for (unsigned back = 0; back < length; ++back) {
      numbers.shape[shapeNumber(length, back)] = static_cast<uint8_t>(length << 4 | back);
      if (back == 0) numbers.noneBefore.add(shapeNumber(length, back));
      if (back + 1 == length) numbers.noneAfter.add(shapeNumber(length, back));
    }
  }
  return numbers;
}
constexpr ShapeNumbers kShapeNumbers = shapeNumbers();

// The shapes of the phrases that can stand at a character given the ShapeMasks of the phrases
// with its left and with its right neighbour: those with no character on a side need no mask there.
inline ShapeSet shapesAllowed(uint64_t leftShapes, uint64_t rightShapes) {
  return (ShapeSet::ofMask(leftShapes) | kShapeNumbers.noneBefore) &
         (ShapeSet::ofMask(rightShapes) | kShapeNumbers.noneAfter);
}

// kShapesWithin[before][after]: the shapes with at most `before` characters before the
// character and at most `after` after it.
struct ShapesWithin {
  ShapeSet sets[kLongest][kLongest];
  constexpr const ShapeSet* operator[](size_t before) const { return sets[before]; }
};
constexpr ShapesWithin shapesWithin() {
  ShapesWithin within;
  for (unsigned before = 0; before < kLongest; ++before) {
    for (unsigned after = 0; after < kLongest; ++after) {
      for (unsigned length = script_data::kMinPhraseLength; length <= kLongest; ++length) {
        for (unsigned back = 0; back <= before && back < length; ++back) {
          if (length - 1 - back <= after) within.sets[before][after].add(shapeNumber(length, back));
        }
      }
    }
  }
  return within;
}
constexpr ShapesWithin kShapesWithin = shapesWithin();

// The shapes of one character's two shape lists (Direction::shapes) as sets; `ordered` when both
// lists are in falling order of numbers, so that a set visited from its highest number down
// follows the list.
struct ShapeLists {
  ShapeSet deciding, every;
  bool ordered = false;
};

// Calls visit(shape) for the shapes of `set` from the highest number down until it returns
// true; returns whether one did.
template <typename Visit>
bool visitShapes(ShapeSet set, Visit visit) {
  while (set.high != 0) {
    const unsigned bit = 63 - static_cast<unsigned>(__builtin_clzll(set.high));
    set.high &= ~(uint64_t{1} << bit);
    if (visit(kShapeNumbers.shape[64 + bit])) return true;
  }
  while (set.low != 0) {
    const unsigned bit = 63 - static_cast<unsigned>(__builtin_clzll(set.low));
    set.low &= ~(uint64_t{1} << bit);
    if (visit(kShapeNumbers.shape[bit])) return true;
  }
  return false;
}

// The same for the shapes of list[0..count) in `set`, in list order: for lists in another order.
template <typename Visit>
bool visitShapes(const uint8_t* list, size_t count, ShapeSet set, Visit visit) {
  for (size_t k = 0; k < count; ++k) {
    const unsigned number = shapeNumber(list[k]);
    const uint64_t word = number < 64 ? set.low : set.high;
    if (((word >> (number & 63)) & 1) != 0 && visit(list[k])) return true;
  }
  return false;
}

// An ambiguous character codes[at] among the 2-byte characters around it, codes[0..count), as far
// as they run and as far as a decision reads. A shape that its neighbours rule out is not looked
// up.
struct PhraseSite {
  const Direction& d;
  const PhraseFinder& finder;
  const uint16_t* codes;
  size_t at, count;
  uint16_t fallback;  // the character's default counterpart
  ShapeSet allowed;  // shapesAllowed() by its neighbours
  const ShapeLists& lists;
  bool leftPairChanges, rightPairChanges;  // kChangingPair of the two neighbours
  Links* links;  // of codes[0..count)

  // Leaves in `allowed` only the shapes within the characters around codes[at] that may stand in
  // one phrase with it.
  void narrowToLinks() {
    allowed = allowed & kShapesWithin[links->before(at)][links->after(at)];
  }

  // The phrase of this shape in the text, as its table index, or -1.
  long phraseAt(uint8_t shape) const {
    const size_t length = shape >> 4, back = shape & 0x0F;
    if (back > at || length - 1 - back > count - 1 - at) return -1;
    const uint16_t* start = codes + at - back;
    if (!finder.mayStand(static_cast<unsigned>(length), start)) return -1;
    return finder.find(static_cast<unsigned>(length), start);
  }

  // What the phrase found for this shape gives the character; 0 for a claim-only word, which is
  // no candidate.
  uint16_t counterpart(uint8_t shape, long index) const {
    const uint16_t valueIndex = d.phrases[shape >> 4].valueIndex[index];
    if (valueIndex == script_data::kClaimOnly) return 0;
    return valueIndex == script_data::kNoValue ? fallback : d.values[valueIndex + (shape & 0x0F)];
  }

  // Whether a phrase that gives the character another counterpart than its default stands here
  // (shapes: its shape list), by the phrases of two characters, then by the longer ones (which
  // read kLongest - 1 characters to either side). Most occurrences of an ambiguous character
  // stand in none: then it keeps its default whichever phrase decides.
  // The 2-character phrases are known from the neighbours alone, without reading the text.
  static constexpr unsigned kPairEndingHere = shapeNumber(2, 1);
  static constexpr unsigned kPairStartingHere = shapeNumber(2, 0);
  bool pairChanges() const {
    return (leftPairChanges && ((lists.deciding.low >> kPairEndingHere) & 1)) ||
           (rightPairChanges && ((lists.deciding.low >> kPairStartingHere) & 1));
  }
  bool longerMayChange(const uint8_t* shapes) const {
    ShapeSet longer = allowed;
    longer.low &= ~(uint64_t{1} << kPairEndingHere | uint64_t{1} << kPairStartingHere);
    auto changes = [&](uint8_t shape) {
      const long index = phraseAt(shape);
      if (index < 0) return false;
      const uint16_t to = counterpart(shape, index);
      return to != 0 && to != fallback;
    };
    return lists.ordered ? visitShapes(longer & lists.deciding, changes)
                         : visitShapes(shapes + 2, shapes[0], longer, changes);
  }

  // The counterpart of the character. Of the phrases that cover it, longest first and of equal
  // length leftmost first, the first whose first and last characters no more common phrase
  // claims decides (as a reader segments: in 参数里面 the 里 is not that of 数里, a rare word,
  // since the common 参数 has taken the 数); when every one is claimed, or none covers it, it keeps
  // its default. Reads kLookBehind characters before it and kLookAhead after.
  uint16_t decide(const uint8_t* shapes) {
    uint16_t decided = fallback;
    auto decides = [&](uint8_t shape) {
      const long index = phraseAt(shape);
      if (index < 0) return false;
      const uint16_t to = counterpart(shape, index);
      if (to == 0) return false;
      const size_t length = shape >> 4, back = shape & 0x0F;
      const uint8_t weight = d.phrases[length].weights[index];
      const size_t start = at - back, end = start + length;
      if (back > 0 && isClaimedFromLeft(finder, *links, codes, start, end, weight, 2)) {
        return false;
      }
      if (end - 1 > at && isClaimedFromRight(finder, *links, codes, at, end, weight)) return false;
      decided = to;
      return true;
    };
    if (lists.ordered) {
      visitShapes(allowed & lists.every, decides);
    } else {
      visitShapes(shapes + 2 + shapes[0], shapes[1], allowed, decides);
    }
    return decided;
  }
};

inline void put(unsigned char* dst, uint16_t code) {
  dst[0] = static_cast<unsigned char>(code >> 8);
  dst[1] = static_cast<unsigned char>(code & 0xFF);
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

// An open-addressing hash table from nonzero 32-bit keys to 64-bit masks, at most three quarters
// full: a small table stays in the cache.
class MaskTable {
 public:
  // Room for about `expected` keys before it grows.
  explicit MaskTable(size_t expected = 0) {
    unsigned bits = 4;
    while ((size_t{3} << bits) < 4 * expected) ++bits;
    resize(bits);
  }

  // ORs mask into the key's mask.
  void add(uint32_t key, uint64_t mask) {
    size_t slot = slotOf(key);
    if (keys_[slot] == 0) {
      if (4 * (used_ + 1) > 3 * keys_.size()) {
        resize(32 - shift_ + 1);
        slot = slotOf(key);
      }
      keys_[slot] = key;
      ++used_;
    }
    masks_[slot] |= mask;
  }

  // The key's mask; 0 for a key not in the table.
  uint64_t find(uint32_t key) const { return masks_[slotOf(key)]; }

  // Asks the processor to fetch the key's first slot ahead of a find().
  void prefetch(uint32_t key) const {
    const size_t slot = (key * 0x9E3779B1u) >> shift_;
    __builtin_prefetch(&keys_[slot]);
    __builtin_prefetch(&masks_[slot]);
  }

 private:
  size_t slotOf(uint32_t key) const {
    const size_t last = keys_.size() - 1;
    size_t slot = (key * 0x9E3779B1u) >> shift_;
    while (keys_[slot] != key && keys_[slot] != 0) slot = (slot + 1) & last;
    return slot;
  }

  void resize(unsigned bits) {
    std::vector<uint32_t> keys(size_t{1} << bits, 0);
    std::vector<uint64_t> masks(size_t{1} << bits, 0);
    keys.swap(keys_);
    masks.swap(masks_);
    shift_ = 32 - bits;
    for (size_t slot = 0; slot < keys.size(); ++slot) {
      if (keys[slot] == 0) continue;
      const size_t to = slotOf(keys[slot]);
      keys_[to] = keys[slot];
      masks_[to] = masks[slot];
    }
  }

  std::vector<uint32_t> keys_;
  std::vector<uint64_t> masks_;
  unsigned shift_ = 0;
  size_t used_ = 0;
};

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

// What deciding an ambiguous character reads besides a Direction, derived from it when the first
// character comes to be decided (a text whose ambiguous characters all fail the bigram filter
// never needs it).
struct Decisions {
  // For an ambiguous character and one neighbour (leftKey / rightKey), the ShapeMask of the
  // phrases that hold the character with that neighbour. A phrase can stand at the character only
  // if its shape is in the mask of the left neighbour (unless it starts at the character) and in
  // that of the right one (unless it ends there), so most shapes need no lookup at all. A phrase of
  // two characters is the character and that neighbour: kChangingPair says whether it gives the
  // character another counterpart than its default.
  MaskTable neighbours;

  // A lead byte is 0x81 or more, so the top bit of each code is set: clearing it in the first
  // code of a left key keeps left and right keys apart.
  static uint32_t leftKey(uint16_t before, uint16_t code) {
    return uint32_t{static_cast<uint16_t>(before & 0x7FFF)} << 16 | code;
  }
  static uint32_t rightKey(uint16_t code, uint16_t after) { return uint32_t{code} << 16 | after; }

  // The shape lists of each ambiguous character as sets, at listOf[its shape list index].
  std::vector<uint16_t> listOf;
  std::vector<ShapeLists> shapeLists;

  PhraseFinder finder;

  explicit Decisions(const Direction& d) : finder(d) {
    fillNeighbours(d);
    fillShapeLists(d);
  }

  const ShapeLists& listsAt(size_t shapesIndex) const { return shapeLists[listOf[shapesIndex]]; }

  void fillShapeLists(const Direction& d) {
    size_t last = 0;
    for (size_t cell = 0; cell < script_data::kCellCount; ++cell) {
      last = std::max<size_t>(last, d.entries[cell] >> 16);
    }
    listOf.assign(last + 1, 0);
    shapeLists.emplace_back();  // for index 0, which no ambiguous character has
    for (size_t cell = 0; cell < script_data::kCellCount; ++cell) {
      const size_t index = d.entries[cell] >> 16;
      if (index == 0 || listOf[index] != 0) continue;
      listOf[index] = static_cast<uint16_t>(shapeLists.size());
      ShapeLists& lists = shapeLists.emplace_back();
      lists.ordered = true;
      const uint8_t* shapes = d.shapes + index;
      auto fill = [&](const uint8_t* list, size_t count, ShapeSet& set) {
        for (size_t k = 0; k < count; ++k) {
          const unsigned length = list[k] >> 4, back = list[k] & 0x0F;
          const bool valid = length >= script_data::kMinPhraseLength && length <= kLongest &&
                             back < length;
          if (!valid || (k > 0 && shapeNumber(list[k]) >= shapeNumber(list[k - 1]))) {
            lists.ordered = false;
          }
          if (valid) set.add(shapeNumber(list[k]));
        }
      };
      fill(shapes + 2, shapes[0], lists.deciding);
      fill(shapes + 2 + shapes[0], shapes[1], lists.every);
    }
  }

  // True when the phrase search finds the 2-character phrase `key` and it gives key[k] another
  // counterpart than its default.
  static bool pairChanges(const Direction& d, const uint16_t* key, unsigned k) {
    if (!(d.phraseStarts[cellOfCode(key[0])] & (1u << 2))) return false;
    const long index = findPhrase(d.phrases[2], key);
    if (index < 0) return false;
    const uint16_t valueIndex = d.phrases[2].valueIndex[index];
    if (valueIndex == script_data::kClaimOnly || valueIndex == script_data::kNoValue) return false;
    const uint32_t entry = d.entries[cellOfCode(key[k])];
    const uint16_t fallback = static_cast<uint16_t>(entry) != 0 ? entry : key[k];
    return d.values[valueIndex + k] != fallback;
  }

  // Every phrase (claim-only words included), at every ambiguous character in it.
  void fillNeighbours(const Direction& d) {
    // Sized at first for half as many keys as there are phrases (the data has 36,441 keys for
    // 60,476 phrases going to Traditional), which saves most of the growing step by step.
    size_t occurrences = 0;
    for (unsigned length = script_data::kMinPhraseLength; length <= kLongest; ++length) {
      const PhraseTable& table = d.phrases[length];
      if (table.bucketStart != nullptr) occurrences += table.bucketStart[table.bucketMask + 1];
    }
    neighbours = MaskTable(occurrences / 2);
    for (unsigned length = script_data::kMinPhraseLength; length <= kLongest; ++length) {
      const PhraseTable& table = d.phrases[length];
      if (table.bucketStart == nullptr) continue;
      const unsigned count = table.bucketStart[table.bucketMask + 1];
      for (unsigned i = 0; i < count; ++i) {
        const uint16_t* key = table.keys + static_cast<size_t>(i) * length;
        for (unsigned k = 0; k < length; ++k) {
          if ((d.entries[cellOfCode(key[k])] >> 16) == 0) continue;
          const uint64_t bit = shapeBit(static_cast<uint8_t>(length << 4 | k)) |
                               (length == 2 && pairChanges(d, key, k) ? kChangingPair : 0);
          if (k > 0) neighbours.add(leftKey(key[k - 1], key[k]), bit);
          if (k + 1 < length) neighbours.add(rightKey(key[k], key[k + 1]), bit);
        }
      }
    }
  }
};

[[gnu::noinline]] const Decisions& decisionsOf(ScriptTarget target) {
  if (target == ScriptTarget::Traditional) {
    static const Decisions* const toTraditional = new Decisions(script_data::kToTraditional);
    return *toTraditional;
  }
  static const Decisions* const toSimplified = new Decisions(script_data::kToSimplified);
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

// Where characters start in the blocks of a batch and the two blocks before it: enough for the
// look-behind of a decision (kLookBehind characters, 66 bytes, before a character of the batch).
class StartsBehind {
 public:
  // The batch starting with block `first` begins; the previous batch, if any, was whole.
  void beginBatch(size_t first) {
    starts_[0] = first == 0 ? 0 : starts_[kBatchBlocks];
    starts_[1] = first == 0 ? 0 : starts_[kBatchBlocks + 1];
    first_ = first;
  }
  void set(size_t block, uint64_t leadStarts) { starts_[block + 2 - first_] = leadStarts; }
  // True when a 2-byte character (lead and valid trail) ends just before the character at q.
  bool pairEndsBefore(const Original& text, size_t q) const {
    if (q < 2) return false;
    const size_t at = q - 2;
    return ((starts_[at / kBlock + 2 - first_] >> (at % kBlock)) & 1) & isTrail(*text.at(q - 1));
  }
  // Bit k set when a character starts at byte p + k, for p from two blocks before the batch on.
  uint64_t startsFrom(size_t p) const {
    const size_t word = p / kBlock + 2 - first_, shift = p % kBlock;
    const uint64_t low = starts_[word] >> shift;
    return shift == 0 ? low : low | starts_[word + 1] << (kBlock - shift);
  }

 private:
  uint64_t starts_[kBatchBlocks + 2] = {};
  size_t first_ = 0;
};

#ifdef __SSE2__
// The 2-byte characters a decision reads, all at once where the text has the bytes around them:
// kWideBehind bytes before the character and kWideAhead from it on.
constexpr size_t kWideBehind = 2 * kLookBehind, kWideAhead = 2 * kLookAhead + 6;
static_assert(kWideBehind == 66 && kWideAhead == 50, "the masks below read 64 and 48 bytes");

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
[[gnu::noinline]] uint16_t decideAt(const Decisions& decisions, const Direction& d,
                                    uint32_t entry, const Original& text, size_t n, size_t p,
                                    const StartsBehind& starts, bool before, bool after) {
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
  size_t left = 0, count = 0;
#ifdef __SSE2__
  if (p >= text.from + kWideBehind && p + kWideAhead <= text.end) {
    const PairRun run = pairRunAt(text.at(p), starts.startsFrom(p - kWideBehind), before);
    gatherWide(text.at(p - kWideBehind), codes);
    left = run.left;
    count = run.left + 1 + run.ahead;
  } else
#endif
  {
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
    count = static_cast<size_t>(next - (codes + (kLookBehind - left)));
  }
  const uint16_t* run = codes + (kLookBehind - left);
  Links links(decisions.finder, run, count);
  PhraseSite site{d,
                  decisions.finder,
                  run,
                  left,
                  count,
                  fallback,
                  shapesAllowed(leftShapes, rightShapes),
                  decisions.listsAt(entry >> 16),
                  (leftShapes & kChangingPair) != 0,
                  (rightShapes & kChangingPair) != 0,
                  &links};
  site.narrowToLinks();
  // Most occurrences stand in no phrase that would change them: then the default stands without
  // looking for claimants.
  const uint8_t* shapes = d.shapes + (entry >> 16);
  if (!site.pairChanges() && !site.longerMayChange(shapes)) return fallback;
  return site.decide(shapes);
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
inline uint64_t kDecideInPart(const unsigned char* block, uint64_t leadStarts) {
  uint64_t found = 0;
  for (uint64_t rest = leadStarts; rest != 0; rest &= rest - 1) {
    const unsigned k = static_cast<unsigned>(__builtin_ctzll(rest));
    found |= uint64_t{block[k] == 0} << k;
  }
  return found;
}

// The same, reading the whole block: after its batch, when the small writes to it are done.
template <bool kWide>
inline uint64_t kDecideIn(const unsigned char* block, uint64_t leadStarts) {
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
  return kDecideInPart(block, leadStarts);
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

// Writes the characters written as kDecide in the blocks of a batch (bits of ambiguous[block]):
// each its default, unless a bigram with a neighbour is in the filter and the phrases around it
// decide otherwise.
void decideAll(ScriptTarget target, const Direction& d, const Original& text, size_t n,
               unsigned char* dst, size_t batchStart, const uint64_t* ambiguous, size_t blocks,
               const StartsBehind& starts) {
  uint16_t places[kBatchBlocks * kBlock / 2 + 8];
  size_t count = 0;
  for (size_t block = 0; block < blocks; ++block) {
    if (ambiguous[block] != 0) count += appendPlaces(ambiguous[block], block, places + count);
  }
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
  for (size_t k = 0; k < passed; ++k) {
    const size_t p = batchStart + (pending[k] & (kBefore - 1));
    const uint32_t entry = d.entries[cellOfCode(codeAt(text.at(p)))];
    put(dst + p, decideAt(decisions, d, entry, text, n, p, starts, (pending[k] & kBefore) != 0,
                          (pending[k] & kAfter) != 0));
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
      found = n - block * kBlock >= kBlock ? kDecideIn<kWide>(mapped, found)
                                           : kDecideInPart(mapped, found);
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
