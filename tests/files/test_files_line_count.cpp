// Line feeds counted sixteen bytes at a time must match a plain count at every length and
// alignment, and past the 255 blocks after which the byte counters are summed.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "files/line_count.h"

namespace hanverto::files {
namespace {

TEST(CountLineFeeds, MatchesAPlainCount) {
  std::mt19937 rng(5);
  for (size_t size : {0, 1, 15, 16, 17, 255 * 16 - 1, 255 * 16, 255 * 16 + 1, 100000}) {
    for (int density : {0, 3, 100}) {  // percent of bytes that are LF; 100: all of them
      std::string text(size + 16, 'a');
      for (char& c : text) {
        if (static_cast<int>(rng() % 100) < density)
          c = '\n';
        else if (rng() % 7 == 0)
          c = static_cast<char>(0x80 | (rng() & 0x7F));  // high bytes too
      }
      for (size_t offset : {0, 1, 7}) {
        const char* start = text.data() + offset;
        EXPECT_EQ(countLineFeeds(start, size),
                  static_cast<size_t>(std::count(start, start + size, '\n')))
            << "size " << size << " density " << density << " offset " << offset;
      }
    }
  }
}

// UTF-16 line feeds, eight units at a time: only whole units 00 0A (in the byte order's way)
// count, not a 0A byte paired with the byte of the next unit, at every length and alignment.
TEST(CountUtf16LineFeeds, MatchesAPlainCount) {
  std::mt19937 rng(7);
  for (const bool bigEndian : {false, true}) {
    for (size_t size : {0, 1, 2, 15, 16, 17, 33, 1000, 1001}) {
      std::string text(size + 16, 'a');
      for (char& c : text) {
        const unsigned r = rng() % 4;
        c = r == 0 ? '\n' : r == 1 ? '\0' : static_cast<char>(rng());
      }
      for (size_t offset : {0, 1, 2}) {
        const char* start = text.data() + offset;
        size_t expected = 0;
        for (size_t i = 0; i + 1 < size; i += 2) {
          expected += bigEndian ? start[i] == 0 && start[i + 1] == '\n'
                                : start[i] == '\n' && start[i + 1] == 0;
        }
        EXPECT_EQ(countUtf16LineFeeds(start, size, bigEndian), expected)
            << "size " << size << " offset " << offset << " big-endian " << bigEndian;
      }
    }
  }
}

}  // namespace
}  // namespace hanverto::files
