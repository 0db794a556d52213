#pragma once
// A small hash table from 32-bit keys to 64-bit masks, for the shapes of the phrases that hold an
// ambiguous character with a given neighbour. Its find() and prefetch() sit in the block loop's
// inner loop, so they are defined here where the loop can inline them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hanverto::script_detail {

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

}  // namespace hanverto::script_detail
