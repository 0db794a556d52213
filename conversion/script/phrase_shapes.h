#pragma once
// The shapes of phrases around a character (a phrase's length and the character's offset in it),
// numbered so that sets of them fit two words and masks of them one: what lets a decision rule
// out most phrases by a character's neighbours before looking any up.

#include <cstddef>
#include <cstdint>

#include "conversion/generated/script_tables.h"

namespace hanverto::script_detail {

// The longest phrase, in characters.
constexpr size_t kLongest = script_data::kMaxPhraseLength;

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
inline constexpr ShapeNumbers kShapeNumbers = shapeNumbers();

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
inline constexpr ShapesWithin kShapesWithin = shapesWithin();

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

}  // namespace hanverto::script_detail
