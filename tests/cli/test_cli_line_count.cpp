// Line feeds counted sixteen bytes at a time must match a plain count at every length and
// alignment, and past the 255 blocks after which the byte counters are summed.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "cli/line_count.h"

namespace hanverto::cli {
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

}  // namespace
}  // namespace hanverto::cli
