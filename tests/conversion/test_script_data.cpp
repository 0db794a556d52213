// The generated Simplified/Traditional data, checked like code: every character in code page 936
// (by ICU, not by the generator's own tables), phrases findable, unique and of equal length, and
// every phrase mapped on its own giving its own counterparts.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "conversion/generated/script_tables.h"
#include "conversion/script_mapping.h"
#include "tests/conversion/test_script_text.h"

namespace hanverto {
namespace {

using script_data::Direction;
using script_data::PhraseTable;

struct Named {
  const char* name;
  ScriptTarget target;
  const Direction& data;
};

const Named kDirections[] = {
    {"to Traditional", ScriptTarget::Traditional, script_data::kToTraditional},
    {"to Simplified", ScriptTarget::Simplified, script_data::kToSimplified},
};

// Which 2-byte GB codes are characters of code page 936 (and of Big5), by ICU; built once.
class CodePageCells {
 public:
  static const CodePageCells& get() {
    static const CodePageCells cells;
    return cells;
  }
  bool inGb(unsigned code) const { return valid(code) && gb_[cell(code)]; }
  bool inBig5(unsigned code) const { return valid(code) && big5_[cell(code)]; }

 private:
  CodePageCells() : gb_(script_data::kCellCount), big5_(script_data::kCellCount) {
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const unsigned code = lead << 8 | trail;
        gb_[cell(code)] = test::holds("windows-936-2000", code);
        big5_[cell(code)] = gb_[cell(code)] && test::holds("windows-950-2000", code);
      }
    }
  }
  static bool valid(unsigned code) {
    const unsigned lead = code >> 8, trail = code & 0xFF;
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
  }
  static size_t cell(unsigned code) { return script_data::cellOf(code >> 8, code & 0xFF); }
  std::vector<bool> gb_, big5_;
};

uint32_t entryOf(const Direction& d, uint16_t code) {
  return d.entries[script_data::cellOf(code >> 8, code & 0xFF)];
}

uint16_t defaultOf(const Direction& d, uint16_t code) {
  const uint16_t to = static_cast<uint16_t>(entryOf(d, code));
  return to != 0 ? to : code;
}

bool hasShape(const uint8_t* shapes, size_t count, unsigned length, unsigned offset) {
  for (size_t i = 0; i < count; ++i) {
    if (shapes[i] == (length << 4 | offset)) return true;
  }
  return false;
}

bool inBigramFilter(const Direction& d, uint16_t a, uint16_t b) {
  const uint32_t bit = script_data::bigramBit(a, b);
  return (d.bigramFilter[bit >> 6] >> (bit & 63)) & 1;
}

std::string bytesOf(const uint16_t* codes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += static_cast<char>(codes[i] >> 8);
    out += static_cast<char>(codes[i] & 0xFF);
  }
  return out;
}

// Every pair: both characters in 936 and different. Going to Traditional, a target Big5 lacks
// comes only from a source Big5 lacks too, so GB2Big5 never loses a character Big5 could write.
TEST(ScriptData, EveryCharacterPairIsInCodePage936) {
  const CodePageCells& cells = CodePageCells::get();
  for (const Named& n : kDirections) {
    size_t pairs = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        const uint16_t to = static_cast<uint16_t>(n.data.entries[script_data::cellOf(lead, trail)]);
        if (to == 0) continue;
        ++pairs;
        const unsigned from = lead << 8 | trail;
        EXPECT_TRUE(cells.inGb(from)) << n.name << std::hex << " " << from;
        EXPECT_TRUE(cells.inGb(to)) << n.name << std::hex << " " << to;
        EXPECT_NE(from, to);
        if (n.target == ScriptTarget::Traditional && !cells.inBig5(to)) {
          EXPECT_FALSE(cells.inBig5(from)) << std::hex << from << " -> " << to;
        }
      }
    }
    EXPECT_GT(pairs, 2500u) << n.name;
  }
}

// Each phrase sits in the bucket its hash names (or the engine would never find it), appears
// once, has only 936 characters on both sides (a value is as long as its key by construction),
// stores a value only when it differs from the defaults, and is listed among the shapes of each
// decided character in it, with the bigrams around a changed character in the filter (or the
// engine would never look for it). A phrase that changes nothing is still kept: it can claim the
// first character of another.
TEST(ScriptData, PhraseTablesAreWellFormed) {
  const CodePageCells& cells = CodePageCells::get();
  for (const Named& n : kDirections) {
    size_t phrases = 0, claimants = 0;
    std::set<unsigned> decided;
    for (unsigned length = script_data::kMinPhraseLength; length <= script_data::kMaxPhraseLength;
         ++length) {
      const PhraseTable& t = n.data.phrases[length];
      ASSERT_EQ(t.length, length);
      std::set<std::string> keys;
      for (uint32_t bucket = 0; bucket <= t.bucketMask; ++bucket) {
        ASSERT_LE(t.bucketStart[bucket], t.bucketStart[bucket + 1]);
        for (unsigned i = t.bucketStart[bucket]; i < t.bucketStart[bucket + 1]; ++i) {
          ++phrases;
          const uint16_t* key = t.keys + static_cast<size_t>(i) * length;
          const uint16_t vi = t.valueIndex[i];
          if (vi == script_data::kClaimOnly) {
            // A common word that only claims: known to the word list, so it has a weight.
            ++claimants;
            EXPECT_GT(t.weights[i], 0);
            continue;
          }
          EXPECT_EQ(script_data::phraseHash(key, length) & t.bucketMask, bucket);
          EXPECT_TRUE(keys.insert(bytesOf(key, length)).second) << "duplicate key";
          EXPECT_TRUE(n.data.phraseStarts[script_data::cellOf(key[0] >> 8, key[0] & 0xFF)] &
                      (1u << length));
          if (vi != script_data::kNoValue) {
            ASSERT_LE(vi + length, n.data.valueCount);
          }
          bool differs = false;
          for (unsigned k = 0; k < length; ++k) {
            EXPECT_TRUE(cells.inGb(key[k])) << std::hex << key[k];
            const uint16_t to =
                vi == script_data::kNoValue ? defaultOf(n.data, key[k]) : n.data.values[vi + k];
            EXPECT_TRUE(cells.inGb(to)) << std::hex << to;
            const bool changes = to != defaultOf(n.data, key[k]);
            differs |= changes;
            const uint32_t shapeIndex = entryOf(n.data, key[k]) >> 16;
            EXPECT_TRUE(shapeIndex != 0 || !changes);
            if (shapeIndex == 0) continue;
            decided.insert(key[k]);
            const uint8_t* shapes = n.data.shapes + shapeIndex;
            EXPECT_TRUE(hasShape(shapes + 2 + shapes[0], shapes[1], length, k));
            if (!changes) continue;
            EXPECT_TRUE(hasShape(shapes + 2, shapes[0], length, k));
            EXPECT_TRUE((k > 0 && inBigramFilter(n.data, key[k - 1], key[k])) ||
                        (k + 1 < length && inBigramFilter(n.data, key[k], key[k + 1])));
          }
          EXPECT_EQ(differs, vi != script_data::kNoValue);
        }
      }
    }
    EXPECT_GT(phrases - claimants, n.target == ScriptTarget::Traditional ? 40000u : 1000u)
        << n.name;
    EXPECT_GT(decided.size(), n.target == ScriptTarget::Traditional ? 200u : 30u) << n.name;
  }
}

// Shape lists run longest first and, of equal length, leftmost phrase start first: the order in
// which the engine takes the first phrase it finds as the decision.
TEST(ScriptData, ShapeListsAreInDecisionOrder) {
  for (const Named& n : kDirections) {
    for (size_t cell = 0; cell < script_data::kCellCount; ++cell) {
      const uint32_t shapeIndex = n.data.entries[cell] >> 16;
      if (shapeIndex == 0) continue;
      const uint8_t* shapes = n.data.shapes + shapeIndex;
      for (const auto& [first, count] : {std::pair<size_t, size_t>{2, shapes[0]},
                                         std::pair<size_t, size_t>{2 + shapes[0], shapes[1]}}) {
        for (size_t k = 0; k + 1 < count; ++k) {
          EXPECT_GT(shapes[first + k], shapes[first + k + 1]) << n.name << " cell " << cell;
        }
        for (size_t k = 0; k < count; ++k) {
          const unsigned length = shapes[first + k] >> 4, offset = shapes[first + k] & 0x0F;
          EXPECT_GE(length, script_data::kMinPhraseLength);
          EXPECT_LE(length, script_data::kMaxPhraseLength);
          EXPECT_LT(offset, length);
        }
      }
    }
  }
}

// A phrase on its own is the longest phrase covering each of its characters, so mapping it must
// give exactly its own counterparts: every table entry, through the engine.
TEST(ScriptData, EveryPhraseAloneMapsToItsCounterparts) {
  for (const Named& n : kDirections) {
    size_t wrong = 0;
    for (unsigned length = script_data::kMinPhraseLength; length <= script_data::kMaxPhraseLength;
         ++length) {
      const PhraseTable& t = n.data.phrases[length];
      for (unsigned i = 0; i < t.bucketStart[t.bucketMask + 1]; ++i) {
        if (t.valueIndex[i] == script_data::kClaimOnly) continue;  // decides nothing
        const uint16_t* key = t.keys + static_cast<size_t>(i) * length;
        std::vector<uint16_t> want(length);
        for (unsigned k = 0; k < length; ++k) {
          want[k] = t.valueIndex[i] == script_data::kNoValue ? defaultOf(n.data, key[k])
                                                             : n.data.values[t.valueIndex[i] + k];
        }
        const std::string in = bytesOf(key, length);
        std::string out(in.size(), '\0');
        mapScriptGb(n.target, in.data(), in.size(), out.data());
        if (out != bytesOf(want.data(), length) && ++wrong <= 10) {
          ADD_FAILURE() << n.name << ": " << test::utf8FromGb(in) << " -> " << test::utf8FromGb(out)
                        << ", want " << test::utf8FromGb(bytesOf(want.data(), length));
        }
      }
    }
    EXPECT_EQ(wrong, 0u) << n.name;
  }
}

}  // namespace
}  // namespace hanverto
