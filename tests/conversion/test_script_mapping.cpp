// The byte-level Simplified/Traditional engine: single characters, GB byte pairing, the data's
// invariants, and chunked input.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/generated/script_tables.h"
#include "conversion/script_mapping.h"
#include "tests/conversion/test_script_text.h"

namespace hanverto {
namespace {

using test::gb;
using test::utf8FromGb;

std::string map(ScriptTarget target, const std::string& in) {
  std::string out(in.size(), '\x55');  // canary: every byte must be written
  mapScriptGb(target, in.data(), in.size(), out.data());
  return out;
}

struct Case {
  const char* input;
  const char* expected;
};

// One character alone (no context): its default counterpart.
const Case kToTraditional[] = {
    {"简体中文", "簡體中文"},
    {"发", "發"},
    {"后", "後"},
    {"里", "裡"},  // Taiwan form (Big5 has it), not OpenCC's standard 裏
    {"干", "幹"},
    {"为", "為"},  // not 爲
    {"众", "眾"},
    {"着", "著"},
    {"台", "臺"},
    {"面", "面"},  // 麵 only in context
    {"裏", "裡"},  // a standard Traditional form becomes the Taiwan one too
    {"床", "床"},
    {"abc 123\r\n", "abc 123\r\n"},
};

const Case kToSimplified[] = {
    {"簡體中文", "简体中文"},
    {"發", "发"},
    {"髮", "发"},
    {"後", "后"},
    {"裡", "里"},  // Taiwan form
    {"裏", "里"},  // standard form
    {"為", "为"},
    {"爲", "为"},
    {"著", "着"},
    {"乾", "干"},
    {"麵", "面"},
    {"么", "么"},  // a Simplified character in its own right: not turned into 幺
    {"简体中文", "简体中文"},
    {"abc 123\r\n", "abc 123\r\n"},
};

TEST(ScriptMapping, SingleCharactersToTraditional) {
  for (const Case& c : kToTraditional) {
    EXPECT_EQ(utf8FromGb(map(ScriptTarget::Traditional, gb(c.input))), c.expected) << c.input;
  }
}

TEST(ScriptMapping, SingleCharactersToSimplified) {
  for (const Case& c : kToSimplified) {
    EXPECT_EQ(utf8FromGb(map(ScriptTarget::Simplified, gb(c.input))), c.expected) << c.input;
  }
}

// Bytes that are not a valid GB pair are copied, and the byte after them is read on its own.
TEST(ScriptMapping, InvalidBytesAreCopied) {
  const std::string fa = gb("发");
  const std::string fa2 = gb("發");
  const struct {
    std::string input, traditional;
  } cases[] = {
      {"", ""},
      {"\x80", "\x80"},
      {"\xFF", "\xFF"},
      {fa.substr(0, 1), fa.substr(0, 1)},                       // lead byte at the end
      {"\x81\x7F" + fa, "\x81\x7F" + fa2},                      // 0x7F is never a trail
      {"\x81\xFF" + fa, "\x81\xFF" + fa2},                      // nor is 0xFF
      {"\x81\x30" + fa, "\x81\x30" + fa2},                      // nor an ASCII digit
      {fa.substr(0, 1) + "\n" + fa, fa.substr(0, 1) + "\n" + fa2},  // LF not swallowed
      {std::string("\0", 1) + fa, std::string("\0", 1) + fa2},  // zero bytes are data here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(map(ScriptTarget::Traditional, c.input), c.traditional);
  }
}

// A trail byte in the lead range must not start a character: for a mappable character (t, u)
// with u an ASCII-range trail, the input lead,t,u pairs as (lead,t) then u alone, and nothing in
// it may be mapped as (t,u). The naive answer (pair t with u) would change the bytes.
TEST(ScriptMapping, TrailByteIsNeverTakenForLead) {
  int checked = 0;
  for (unsigned t = 0x81; t <= 0xFE && checked < 200; ++t) {
    for (unsigned u = 0x40; u <= 0x7E; ++u) {
      for (ScriptTarget target : {ScriptTarget::Traditional, ScriptTarget::Simplified}) {
        const std::string pair{static_cast<char>(t), static_cast<char>(u)};
        if (map(target, pair) == pair) continue;  // (t,u) has no counterpart
        // A lead whose pair with t has no counterpart, so that any change is a misparse.
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
          const std::string first{static_cast<char>(lead), static_cast<char>(t)};
          if (map(target, first) != first) continue;
          const std::string input = first + static_cast<char>(u);
          EXPECT_EQ(map(target, input), input) << std::hex << lead << " " << t << " " << u;
          ++checked;
          break;
        }
      }
    }
  }
  EXPECT_GT(checked, 50);
}

// Every pair of the tables: the source is a character of 936, the target too, and they differ;
// going to Traditional, a target Big5 lacks comes only from a source Big5 lacks too, so GB2Big5
// never loses a character Big5 could have written.
TEST(ScriptMappingData, EveryPairIsInCodePage936) {
  for (ScriptTarget target : {ScriptTarget::Traditional, ScriptTarget::Simplified}) {
    const uint16_t* table = target == ScriptTarget::Traditional
                                ? script_data::kSimplifiedToTraditional
                                : script_data::kTraditionalToSimplified;
    size_t pairs = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        const uint16_t to = table[script_data::cellOf(lead, trail)];
        if (to == 0) continue;
        ++pairs;
        const unsigned from = lead << 8 | trail;
        ASSERT_NE(trail, 0x7Fu);
        EXPECT_TRUE(test::holds("windows-936-2000", from)) << std::hex << from;
        EXPECT_TRUE(test::holds("windows-936-2000", to)) << std::hex << to;
        EXPECT_NE(from, to);
        if (target == ScriptTarget::Traditional && !test::holds("windows-950-2000", to)) {
          EXPECT_FALSE(test::holds("windows-950-2000", from)) << std::hex << from;
        }
      }
    }
    EXPECT_GT(pairs, 2500u);
  }
}

// Text with every kind of byte, for the chunking tests.
std::string mixedText() {
  return gb("头发很长。以后面对皇后，干净的干部在里面走了一公里。") + "\x81\x7F abc\r\n" +
         gb("後面的頭髮乾淨，幹部在裡面。") + "\x81" + gb("发展") + "\xFF\x80" +
         gb("只有一只表面的钟表；系统联系。");
}

TEST(ScriptStreamMapper, EverySplitPointGivesTheWholeResult) {
  const std::string text = mixedText();
  for (ScriptTarget target : {ScriptTarget::Traditional, ScriptTarget::Simplified}) {
    const std::string whole = map(target, text);
    for (size_t split = 0; split <= text.size(); ++split) {
      ScriptStreamMapper mapper(target);
      std::string out;
      mapper.feed(text.data(), split, out);
      mapper.feed(text.data() + split, text.size() - split, out);
      mapper.finish(out);
      ASSERT_EQ(out, whole) << "split at " << split;
    }
  }
}

TEST(ScriptStreamMapper, RandomChunksGiveTheWholeResult) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += mixedText();
  std::mt19937 random(2052);
  for (ScriptTarget target : {ScriptTarget::Traditional, ScriptTarget::Simplified}) {
    const std::string whole = map(target, text);
    for (int round = 0; round < 50; ++round) {
      ScriptStreamMapper mapper(target);
      std::string out;
      size_t at = 0;
      while (at < text.size()) {
        const size_t n = std::min<size_t>(text.size() - at, random() % 7 == 0 ? 0 : random() % 40);
        mapper.feed(text.data() + at, n, out);
        at += n;
      }
      mapper.finish(out);
      ASSERT_EQ(out, whole) << "round " << round;
      // A finished mapper starts a new text.
      std::string again;
      mapper.feed(text.data(), text.size(), again);
      mapper.finish(again);
      ASSERT_EQ(again, whole);
    }
  }
}

}  // namespace
}  // namespace hanverto
