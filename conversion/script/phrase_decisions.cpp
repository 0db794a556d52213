// The phrase decisions of ambiguous characters: which neighbours may stand in one phrase (Links),
// whether a more common phrase claims a phrase's end (isClaimedFromLeft / isClaimedFromRight), the
// phrases that may stand at a character and the one that decides (PhraseSite), and the Decisions
// of a direction that all of it reads. The block loop gathers the characters; this decides.
#include "conversion/script/phrase_decisions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "conversion/script/gb_pairs.h"

namespace hanverto::script_detail {
namespace {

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

}  // namespace

Decisions::Decisions(const Direction& d) : finder(d) {
  fillNeighbours(d);
  fillShapeLists(d);
}

void Decisions::fillShapeLists(const Direction& d) {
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

bool Decisions::pairChanges(const Direction& d, const uint16_t* key, unsigned k) {
  if (!(d.phraseStarts[cellOfCode(key[0])] & (1u << 2))) return false;
  const long index = findPhrase(d.phrases[2], key);
  if (index < 0) return false;
  const uint16_t valueIndex = d.phrases[2].valueIndex[index];
  if (valueIndex == script_data::kClaimOnly || valueIndex == script_data::kNoValue) return false;
  const uint32_t entry = d.entries[cellOfCode(key[k])];
  const uint16_t fallback = static_cast<uint16_t>(entry) != 0 ? entry : key[k];
  return d.values[valueIndex + k] != fallback;
}

void Decisions::fillNeighbours(const Direction& d) {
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

[[gnu::noinline]] const Decisions& decisionsOf(ScriptTarget target) {
  if (target == ScriptTarget::Traditional) {
    static const Decisions* const toTraditional = new Decisions(script_data::kToTraditional);
    return *toTraditional;
  }
  static const Decisions* const toSimplified = new Decisions(script_data::kToSimplified);
  return *toSimplified;
}

uint16_t decideInRun(const Decisions& decisions, const Direction& d, uint32_t entry,
                     const uint16_t* run, size_t at, size_t count, uint16_t fallback,
                     uint64_t leftShapes, uint64_t rightShapes) {
  Links links(decisions.finder, run, count);
  PhraseSite site{d,
                  decisions.finder,
                  run,
                  at,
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

}  // namespace hanverto::script_detail
