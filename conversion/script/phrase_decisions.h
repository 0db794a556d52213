#pragma once
// Deciding an ambiguous character of GB text from the characters around it, for the block loop
// (script_mapping.cpp): the bigram filter and the neighbours' shape masks, which the loop asks
// inline of every ambiguous character, and decideInRun, kept out of line for the few that pass
// them, which finds the phrase that decides among the characters gathered around it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/generated/script_tables.h"
#include "conversion/script/mask_table.h"
#include "conversion/script/phrase_finder.h"
#include "conversion/script/phrase_shapes.h"
#include "conversion/script_mapping.h"

namespace hanverto::script_detail {

// False when neither of the two neighbours first, second stands in a phrase that gives one of
// them another counterpart than its default (Direction::bigramFilter; true may be a false alarm).
inline bool bigramMayChange(const Direction& d, uint16_t first, uint16_t second) {
  const uint32_t bit = script_data::bigramBit(first, second);
  return (d.bigramFilter[bit >> 6] >> (bit & 63)) & 1;
}

// How far around a character the decision reads: a covering phrase reaches kLongest - 1 characters
// to either side; a phrase that claims the covering phrase's first character starts up to
// kLongest - 1 before that, and one claiming the claimant's first character as far again; one
// that claims its last character ends up to kLongest - 1 after that.
constexpr size_t kLookAhead = 2 * (kLongest - 1);
constexpr size_t kLookBehind = 3 * (kLongest - 1);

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

  explicit Decisions(const Direction& d);

  const ShapeLists& listsAt(size_t shapesIndex) const { return shapeLists[listOf[shapesIndex]]; }

  void fillShapeLists(const Direction& d);

  // True when the phrase search finds the 2-character phrase `key` and it gives key[k] another
  // counterpart than its default.
  static bool pairChanges(const Direction& d, const uint16_t* key, unsigned k);

  // Every phrase (claim-only words included), at every ambiguous character in it.
  void fillNeighbours(const Direction& d);
};

// The Decisions of a target, made on first use.
const Decisions& decisionsOf(ScriptTarget target);

// The counterpart of the ambiguous character run[at] (of Direction entry `entry` and default
// counterpart `fallback`) among the 2-byte characters around it, run[0..count): kLookBehind
// before it at most, as far as they run, and kLookAhead after it. leftShapes and rightShapes are
// the Decisions::neighbours masks of the character with its left and right neighbour (0 where
// there is none), not both 0.
uint16_t decideInRun(const Decisions& decisions, const Direction& d, uint32_t entry,
                     const uint16_t* run, size_t at, size_t count, uint16_t fallback,
                     uint64_t leftShapes, uint64_t rightShapes);

}  // namespace hanverto::script_detail
