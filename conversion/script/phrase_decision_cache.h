#pragma once
// The decisions already made in a batch of GB text, keyed by everything a decision reads: text
// that repeats a short pattern of ambiguous characters (干干干…, 发干发干…) asks the same question
// at every one of them, and each answer reads dozens of characters and phrases. A decision is a
// function of its key alone, so an answer found here is the one deciding again would give.

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace hanverto::script_detail {

#ifdef __SSE2__
// A decision made where the text has the bytes around the character reads kBehind bytes before it
// and kAhead from it on, where characters start among the 64 bytes from the first of them, and
// whether 2-byte characters stand just before and just after it.
class DecisionCache {
 public:
  static constexpr size_t kBehind = 66, kAhead = 50, kBytes = kBehind + kAhead;

  struct Key {
    const unsigned char* bytes;  // kBytes of them, the character at bytes + kBehind
    uint64_t starts;
    bool before, after;
  };

  DecisionCache() {
    for (Slot& slot : slots_) slot.decided = 0;
  }

  // The counterpart decided for this key, or 0 (no counterpart is 0: a lead byte never is).
  uint16_t find(const Key& key) const {
    const Slot& slot = slots_[indexOf(key)];
    return slot.decided != 0 && slot.starts == key.starts && slot.flags == flagsOf(key) &&
                   sameBytes(slot.bytes, key.bytes)
               ? slot.decided
               : 0;
  }

  void keep(const Key& key, uint16_t decided) {
    Slot& slot = slots_[indexOf(key)];
    std::memcpy(slot.bytes, key.bytes, kBytes);
    slot.starts = key.starts;
    slot.flags = flagsOf(key);
    slot.decided = decided;
  }

 private:
  static constexpr unsigned kSlotBits = 6;

  struct Slot {
    unsigned char bytes[kBytes];
    uint8_t flags;
    uint16_t decided;
    uint64_t starts;
  };

  static uint8_t flagsOf(const Key& key) {
    return static_cast<uint8_t>(key.before | key.after << 1);
  }

  // By the eight characters around the character and where characters start before it: in text
  // of a short repeated pattern, the places of the pattern differ there.
  static size_t indexOf(const Key& key) {
    uint64_t left, right;
    std::memcpy(&left, key.bytes + kBehind - 8, 8);
    std::memcpy(&right, key.bytes + kBehind, 8);
    const uint64_t h = (left * 0x9E3779B97F4A7C15ull) ^ (right * 0xC2B2AE3D27D4EB4Full) ^
                       (key.starts * 0x165667B19E3779F9ull) ^ flagsOf(key);
    return static_cast<size_t>((h ^ (h >> 29)) * 0xD6E8FEB86659FD93ull >> (64 - kSlotBits));
  }

  // kBytes from a and b, in sixteen-byte pieces (the last overlapping the one before).
  static bool sameBytes(const unsigned char* a, const unsigned char* b) {
    __m128i same = _mm_set1_epi8(-1);
    for (size_t at = 0; at + 16 <= kBytes; at += 16) {
      same = _mm_and_si128(same, piecesEqual(a + at, b + at));
    }
    same = _mm_and_si128(same, piecesEqual(a + kBytes - 16, b + kBytes - 16));
    return _mm_movemask_epi8(same) == 0xFFFF;
  }
  static __m128i piecesEqual(const unsigned char* a, const unsigned char* b) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
  }

  Slot slots_[size_t{1} << kSlotBits];
};
#else
// Without SSE2 every decision is made afresh.
class DecisionCache {};
#endif

}  // namespace hanverto::script_detail
