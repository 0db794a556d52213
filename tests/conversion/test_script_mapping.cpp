// The byte-level Simplified/Traditional engine: characters alone and in phrases, GB byte pairing,
// and chunked input.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/codepage_services.h"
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

// Characters with several counterparts, decided by the phrase they stand in.
const Case kPhrasesToTraditional[] = {
    {"发展", "發展"},
    {"头发", "頭髮"},
    {"后面", "後面"},
    {"皇后", "皇后"},
    {"干净", "乾淨"},
    {"干部", "幹部"},
    {"干涉", "干涉"},
    {"里面", "裡面"},
    {"公里", "公里"},
    {"面条", "麵條"},
    {"表面", "表面"},
    {"一只", "一隻"},
    {"只有", "只有"},
    {"手表", "手錶"},
    {"台风", "颱風"},
    {"台湾", "臺灣"},
    {"系统", "系統"},
    {"联系", "聯繫"},
    {"关系", "關係"},
    {"白云", "白雲"},
    {"人云亦云", "人云亦云"},
    {"复杂", "複雜"},
    {"恢复", "恢復"},
    {"反复", "反覆"},
    {"历史", "歷史"},
    {"日历", "日曆"},
    {"准备", "準備"},
    {"批准", "批准"},
    {"制造", "製造"},
    {"制度", "制度"},
    {"于是", "於是"},
    {"于谦", "于謙"},
    {"多余", "多餘"},
    {"松树", "松樹"},
    {"放松", "放鬆"},
    {"钟表", "鐘錶"},
    {"冲突", "衝突"},
    {"冲洗", "沖洗"},
    {"签名", "簽名"},
    {"标签", "標籤"},
    {"一出戏", "一齣戲"},
    {"宣布", "宣佈"},
    {"老板", "老闆"},
    {"秋千", "鞦韆"},
    // Overlapping phrases: the longest covering one decides, the leftmost of equal length.
    {"以后面对皇后", "以後面對皇后"},
    {"皇后面前", "皇后面前"},
    {"皇太后面前", "皇太后面前"},
    // A more common word claims the first character of a rarer phrase, as a reader segments:
    // 参数 keeps 数里 (里 the unit of length) from deciding, 控制 keeps 制面 (麵) out and 系统
    // keeps 统制 out. Naive longest-leftmost matching gets these wrong.
    {"参数里面", "參數裡面"},
    {"控制面板", "控制面板"},
    {"系统制作", "系統製作"},
    {"表明了", "表明了"},
    // 声明 is a common word OpenCC's phrases lack; it still keeps 明了 ("clear") from turning the
    // particle 了 into 瞭, where OpenCC writes 聲明瞭.
    {"声明了", "聲明了"},
    {"指明了", "指明了"},
    // A rare word claims nothing from a common one: 被复 (被複, "covered") leaves 复制 whole,
    // and a known word keeps its reading against a claim-only word (人云: 云 "says").
    {"文件被复制", "文件被複製"},
    {"字符集合中", "字符集合中"},
    {"古人云", "古人云"},
    // Curated phrases for readings the claim rule gets wrong on real text: a claimant takes a
    // neighbour but not the reading (孔子|云, 北风|卷, 五更|钟), or a word to the right claims a
    // character its own neighbour takes back (管理 in 尽管理论, 数年 in 周数年), or no word stands
    // in the way of a rare phrase (对表, 名表, 香烟).
    {"孔子云：何陋之有", "孔子云：何陋之有"},
    {"曰师曰弟子云者", "曰師曰弟子云者"},
    {"既见君子，云何不乐", "既見君子，云何不樂"},
    {"北风卷地白草折", "北風捲地白草折"},
    {"月斜楼上五更钟", "月斜樓上五更鐘"},
    {"认得征西路", "認得征西路"},
    {"尽管理论上", "儘管理論上"},
    {"决定了解释", "決定了解釋"},
    {"找到了解决的办法", "找到了解決的辦法"},
    {"这只是因为", "這只是因為"},
    {"重命名表，列", "重命名表，列"},
    {"只对表建簇", "只對表建簇"},
    {"尽日沉香烟一缕", "盡日沉香煙一縷"},
    {"周数年的最后两位", "週數年的最後兩位"},
    // ... without overriding what they do not cover.
    {"白云何处", "白雲何處"},
    {"管理员", "管理員"},
    {"需要了解更多", "需要瞭解更多"},
    {"这只猫", "這隻貓"},
    {"对表", "對錶"},
    // Phrases never reach across a character that is not a 2-byte GB character.
    {"头 发", "頭 發"},
    {"干\r\n净", "幹\r\n淨"},
    // A word to the left claims only the first character of a phrase that starts before the
    // character being decided, never that character itself: 能干 does not take 干着急 (乾), nor
    // 多只 the 只 of 只能.
    {"我们不能干着急", "我們不能乾著急"},
    {"最多只能有35个别名", "最多只能有35個別名"},
    // Only a more common word claims: of two overlapping phrases of the same weight neither
    // claims the other, from the left (只准|折扇, 发硬|冲天, 又云|谷旦) or from the right
    // (签出|出到, 干掉|掉那, 电须|须刀, 系丝|丝带).
    {"只准折扇", "只准折扇"},
    {"发硬冲天", "發硬衝天"},
    {"又云谷旦", "又云谷旦"},
    {"并把它签出到目录", "並把它簽出到目錄"},
    {"干掉那杯后", "乾掉那杯後"},
    {"电须刀面", "電鬚刀面"},
    {"系丝带凶", "繫絲帶凶"},
    // The furthest the data's decisions reach: 台 is decided by 县, twelve characters on (a
    // phrase and the word that claims its end), and 扎 by 国, fifteen characters back (words that
    // claim one another's first characters); without them both read otherwise.
    {"台面前郭尔罗斯蒙古族自治县", "臺面前郭爾羅斯蒙古族自治縣"},
    {"台面前郭尔罗斯蒙古族自治", "檯面前郭爾羅斯蒙古族自治"},
    {"国家发展计划委员会种上蒺藜就要扎脚", "國家發展計劃委員會種上蒺藜就要扎腳"},
    {"家发展计划委员会种上蒺藜就要扎脚", "家發展計劃委員會種上蒺藜就要紮腳"},
};

const Case kPhrasesToSimplified[] = {
    {"發展", "发展"}, {"頭髮", "头发"}, {"後面", "后面"},
    {"皇后", "皇后"}, {"乾淨", "干净"}, {"乾隆", "乾隆"},
    {"乾坤", "乾坤"}, {"幹部", "干部"}, {"裡面", "里面"},
    {"裏面", "里面"}, {"麵條", "面条"}, {"瞭解", "了解"},
    {"瞭望", "瞭望"}, {"反覆", "反复"}, {"覆蓋", "覆盖"},
    {"於是", "于是"}, {"多餘", "多余"}, {"著作", "著作"},
    {"顯著", "显著"}, {"看著", "看着"}, {"藉口", "借口"},
    {"慰藉", "慰藉"}, {"畫畫", "画画"}, {"夥伴", "伙伴"},
    {"徵求", "征求"}, {"象徵", "象征"}, {"宮商角徵羽", "宫商角徵羽"},
};

TEST(ScriptMapping, PhrasesToTraditional) {
  for (const Case& c : kPhrasesToTraditional) {
    EXPECT_EQ(utf8FromGb(map(ScriptTarget::Traditional, gb(c.input))), c.expected) << c.input;
  }
}

TEST(ScriptMapping, PhrasesToSimplified) {
  for (const Case& c : kPhrasesToSimplified) {
    EXPECT_EQ(utf8FromGb(map(ScriptTarget::Simplified, gb(c.input))), c.expected) << c.input;
  }
}

// The same phrases inside longer text, after 0-15 ASCII bytes (alignment of the ASCII fast path)
// and between other characters, decide the same way.
TEST(ScriptMapping, PhrasesInContext) {
  for (size_t prefix = 0; prefix < 16; ++prefix) {
    const std::string ascii(prefix, 'a');
    for (const Case& c : kPhrasesToTraditional) {
      const std::string in = ascii + gb(std::string("，") + c.input + "。") + ascii;
      const std::string want = ascii + gb(std::string("，") + c.expected + "。") + ascii;
      EXPECT_EQ(map(ScriptTarget::Traditional, in), want) << c.input;
    }
  }
}

// Far from both ends of the text (where a decision reads its context in one piece), with ASCII or
// with a long run of 2-byte characters that stand in no phrase on either side, and one byte off
// the 2-byte alignment, the phrases decide as they do alone.
TEST(ScriptMapping, PhrasesDeepInsideLongText) {
  std::string commas;
  while (commas.size() < 80) commas += gb("，");
  for (const std::string& side : {std::string(80, 'a'), "a" + commas, commas}) {
    for (ScriptTarget target : {ScriptTarget::Traditional, ScriptTarget::Simplified}) {
      const bool toTraditional = target == ScriptTarget::Traditional;
      for (const Case& c : toTraditional ? std::vector<Case>(std::begin(kPhrasesToTraditional),
                                                             std::end(kPhrasesToTraditional))
                                         : std::vector<Case>(std::begin(kPhrasesToSimplified),
                                                             std::end(kPhrasesToSimplified))) {
        const std::string in = side + gb(c.input) + side;
        ASSERT_EQ(map(target, in), side + gb(c.expected) + side) << c.input;
      }
    }
  }
}

// Text is read in blocks of 64 bytes and decided in batches of 64 blocks: a phrase that straddles
// either boundary, after ASCII or after 2-byte characters (which shifts how lead bytes pair up at
// the boundary), decides as it does alone.
std::string mixedText();

TEST(ScriptMapping, PhrasesAcrossBlockAndBatchBoundaries) {
  const std::string comma = gb("，");
  for (size_t boundary : {size_t{64}, size_t{4096}}) {
    for (size_t before = boundary - 8; before <= boundary + 2; ++before) {
      // `before` bytes of ASCII, or of commas with one ASCII byte when `before` is odd.
      std::string commas(before % 2, 'a');
      while (commas.size() < before) commas += comma;
      for (const std::string& prefix : {std::string(before, 'a'), commas}) {
        for (const Case& c : kPhrasesToTraditional) {
          const std::string in = prefix + gb(c.input) + comma;
          const std::string want = prefix + gb(c.expected) + comma;
          ASSERT_EQ(map(ScriptTarget::Traditional, in), want) << c.input << " after " << before;
        }
      }
    }
  }
}

// In place the mapping reads what it decides from a copy of the text as it was: the result is
// the same as into another buffer, for text of many batches with stray bytes anywhere.
TEST(ScriptMapping, InPlaceGivesTheSameBytes) {
  std::mt19937 random(2052);
  std::string text;
  for (int i = 0; i < 300; ++i) text += mixedText();
  for (int round = 0; round < 4; ++round) {
    for (ScriptTarget target : {ScriptTarget::Traditional, ScriptTarget::Simplified}) {
      const std::string want = map(target, text);
      std::string inPlace = text;
      mapScriptGbInPlace(target, inPlace.data(), inPlace.size());
      ASSERT_EQ(inPlace, want) << "round " << round;
      ASSERT_NE(want, text);
    }
    // Next round: the text shifted by one byte, with some bytes replaced at random.
    text = "x" + text;
    for (int k = 0; k < 200; ++k) text[random() % text.size()] = static_cast<char>(random());
  }
}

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

// Character starts of GB text, as code page 936 pairs its bytes from the front.
std::vector<size_t> characterStarts(const std::string& text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size();) {
    starts.push_back(i);
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const bool pair =
        lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
    i += pair ? 2 : 1;
  }
  return starts;
}

// Text that repeats a short pattern of characters whose counterpart depends on the phrase maps
// each character as it maps within only the characters a decision reads around it (34 before, 23
// after: a short text, decided one by one): the decisions that text repeats must not be shared
// wrongly, whatever the pattern's length, where it breaks off, or how the bytes pair up.
TEST(ScriptMapping, RepeatedPatternsMapAsEachCharacterAlone) {
  std::vector<std::string> patterns;
  for (const char* characters : {"干", "发干", "发干干", "头发干", "干净的干部", "里面后台只表面",
                                 "于干发后里面系统的", "乾著瞭發", "松干发后里只台面系复历"}) {
    patterns.push_back(gb(characters));
  }
  // Lead bytes only, an odd number of them: the same bytes recur at an odd distance, where the
  // characters pair up the other way (干 then half of 发, and so on).
  patterns.push_back(gb("干") + gb("发").substr(0, 1));
  patterns.push_back(gb("发干") + gb("干").substr(0, 1));
  // Breaks in the pattern: another character, a lone byte that pairs with the next, ASCII.
  const std::string breaks[] = {"", gb("净"), "\x81", "a"};
  std::mt19937 random(950);
  for (const std::string& unit : patterns) {
    const std::string pattern = utf8FromGb(unit);
    for (const std::string& brk : breaks) {
      for (const std::string& prefix : {std::string(), std::string("a")}) {
        std::string text = prefix;
        while (text.size() < 3 * 4096 + 300) text += unit;
        if (!brk.empty()) text.insert(4096 + random() % 4096, brk);
        const std::vector<size_t> starts = characterStarts(text);
        for (ScriptTarget target : {ScriptTarget::Traditional, ScriptTarget::Simplified}) {
          const std::string whole = map(target, text);
          std::string inPlace = text;
          mapScriptGbInPlace(target, inPlace.data(), inPlace.size());
          ASSERT_EQ(inPlace, whole) << pattern;
          // Streamed, in chunks that leave long runs of lead bytes to walk through; the mapper
          // holds back no more than the characters that wait for what follows them.
          ScriptStreamMapper mapper(target);
          std::string streamed;
          for (size_t at = 0; at < text.size();) {
            const size_t n = std::min<size_t>(text.size() - at, 1 + random() % 700);
            mapper.feed(text.data() + at, n, streamed);
            at += n;
            ASSERT_LE(at - streamed.size(), 2 * ScriptStreamMapper::kLookAheadChars + 1);
          }
          mapper.finish(streamed);
          ASSERT_EQ(streamed, whole) << pattern << " streamed";
          for (size_t k = 0; k < starts.size(); ++k) {
            const size_t p = starts[k];
            // Every character near the start and the batch boundaries, every fifth elsewhere.
            if (p > 400 && p % 4096 > 200 && p % 4096 < 3896 && k % 5 != 0) continue;
            const size_t from = starts[k >= 34 ? k - 34 : 0];
            const size_t to = k + 24 < starts.size() ? starts[k + 24] : text.size();
            const std::string alone = map(target, text.substr(from, to - from));
            ASSERT_EQ(whole.substr(p, 2), alone.substr(p - from, 2))
                << utf8FromGb(unit) << " at byte " << p << " of " << text.size();
          }
        }
      }
    }
  }
}

// Text that repeats a unit of 60, 62 or 64 bytes, except that one copy holds the far end of a
// decision that reads furthest (县 twelve characters after 台, 国 fifteen before 扎): that copy
// must map as it does alone, wherever it falls in the blocks, though the rest of its block (or of
// what the decision reads) repeats what came before. ASCII bytes keep the units' decisions apart,
// so each maps as it does alone.
TEST(ScriptMapping, RepeatedTextKeepsTheDecisionsThatReadFurthest) {
  const struct {
    const char* unit;  // with "，" where the special copy has the far end
    const char* special;
  } cases[] = {{"台面前郭尔罗斯蒙古族自治，", "台面前郭尔罗斯蒙古族自治县"},
               {"，家发展计划委员会种上蒺藜就要扎脚", "国家发展计划委员会种上蒺藜就要扎脚"}};
  for (const auto& c : cases) {
    for (size_t unitBytes : {size_t{60}, size_t{62}, size_t{64}}) {
      // Filled up with 干 (a run of its own between ASCII bytes), so that the blocks are dense
      // in characters to decide.
      std::string unit = gb(c.unit) + "x", special = gb(c.special) + "x";
      while (unit.size() + 1 < unitBytes) unit += gb("干");
      unit += "x";
      special += unit.substr(special.size());
      const std::string mappedUnit = map(ScriptTarget::Traditional, unit);
      const std::string mappedSpecial = map(ScriptTarget::Traditional, special);
      ASSERT_NE(mappedUnit, mappedSpecial);
      for (size_t prefix = 0; prefix < 64; ++prefix) {
        std::string text(prefix, 'a'), want(prefix, 'a');
        for (int k = 0; k < 80; ++k) {
          text += k == 40 ? special : unit;
          want += k == 40 ? mappedSpecial : mappedUnit;
        }
        ASSERT_EQ(map(ScriptTarget::Traditional, text), want)
            << c.special << ", units of " << unitBytes << " bytes after " << prefix;
        mapScriptGbInPlace(ScriptTarget::Traditional, text.data(), text.size());
        ASSERT_EQ(text, want) << c.special << " in place, after " << prefix;
      }
    }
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
      {fa.substr(0, 1), fa.substr(0, 1)},                           // lead byte at the end
      {"\x81\x7F" + fa, "\x81\x7F" + fa2},                          // 0x7F is never a trail
      {"\x81\xFF" + fa, "\x81\xFF" + fa2},                          // nor is 0xFF
      {"\x81\x30" + fa, "\x81\x30" + fa2},                          // nor an ASCII digit
      {fa.substr(0, 1) + "\n" + fa, fa.substr(0, 1) + "\n" + fa2},  // LF not swallowed
      {std::string("\0", 1) + fa, std::string("\0", 1) + fa2},      // zero bytes are data here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(map(ScriptTarget::Traditional, c.input), c.traditional);
  }
}

// A text that ends in a lead byte, in memory followed by the trail that would complete a
// character with a counterpart: the lead byte stands alone and is copied, and nothing is read as
// part of the text or written past its end, wherever the end falls in the 64-byte blocks. The
// output buffer has exactly the text's size, with a canary after it (callers' terminating zero
// bytes would hide a write one byte too far).
TEST(ScriptMapping, LeadByteAtTheEndStandsAloneAndNothingIsWrittenPastIt) {
  const struct {
    ScriptTarget target;
    unsigned long flag;
    const char* character;  // one whose counterpart differs in the lead byte
  } directions[] = {{ScriptTarget::Traditional, LCMAP_TRADITIONAL_CHINESE, "发"},
                    {ScriptTarget::Simplified, LCMAP_SIMPLIFIED_CHINESE, "髮"}};
  const char kCanary = '\x5A';
  for (const auto& direction : directions) {
    const std::string character = gb(direction.character);
    ASSERT_NE(map(direction.target, character).substr(0, 1), character.substr(0, 1));
    for (size_t before : {0, 1, 2, 61, 62, 63, 64, 65, 126, 127, 4094, 4095, 4096, 4097}) {
      // `before` bytes of ASCII or of 2-byte characters (one ASCII byte when odd), then the
      // character of which only the lead byte belongs to the text.
      std::string chinese(before % 2, 'a');
      while (chinese.size() < before) chinese += gb("中");
      for (const std::string& prefix : {std::string(before, 'a'), chinese}) {
        const std::string memory = prefix + character;
        const size_t n = memory.size() - 1;
        const std::string want = memory.substr(0, n);
        SCOPED_TRACE(std::to_string(before) + " bytes before the lead byte");

        std::string out(n + 1, kCanary);
        mapScriptGb(direction.target, memory.data(), n, out.data());
        EXPECT_EQ(out, want + kCanary);

        std::string inPlace = memory;
        mapScriptGbInPlace(direction.target, inPlace.data(), n);
        EXPECT_EQ(inPlace, memory);

        std::string service(n + 1, kCanary);
        EXPECT_EQ(LCMapStringA(2052, direction.flag, memory.data(), static_cast<int>(n),
                               service.data(), static_cast<int>(n)),
                  static_cast<int>(n));
        EXPECT_EQ(service, want + kCanary);
      }
    }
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

// Text with every kind of byte, for the chunking tests.
// Long runs of Chinese without punctuation make decisions read far to the left (a claimant's own
// claimant) and to the right.
std::string mixedText() {
  return gb("头发很长。以后面对皇后，干净的干部在里面走了一公里。") + "\x81\x7F abc\r\n" +
         gb("後面的頭髮乾淨，幹部在裡面。") + "\x81" + gb("发展") + "\xFF\x80" +
         gb("只有一只表面的钟表；系统联系。") +
         gb("如果参数里面声明了控制面板的文件系统制作工具则文件被复制到字符集合中古人云") + "\n";
}

// One long run of Chinese made of the phrases themselves, longest first: decisions there read as
// far to the right (a 12-character phrase) and to the left (claimants of claimants) as they ever
// can, so a mapper that keeps too little context on either side gives a different result.
std::string runOfPhrases(const script_data::Direction& d) {
  std::string text;
  for (unsigned length = script_data::kMaxPhraseLength; length >= 3; --length) {
    const script_data::PhraseTable& t = d.phrases[length];
    for (unsigned i = 0; i < t.bucketStart[t.bucketMask + 1]; ++i) {
      for (unsigned k = 0; k < length; ++k) {
        const uint16_t code = t.keys[static_cast<size_t>(i) * length + k];
        text += static_cast<char>(code >> 8);
        text += static_cast<char>(code & 0xFF);
      }
    }
  }
  return text;
}

TEST(ScriptStreamMapper, LongRunsInSmallChunksGiveTheWholeResult) {
  std::mt19937 random(936);
  for (ScriptTarget target : {ScriptTarget::Traditional, ScriptTarget::Simplified}) {
    const std::string text =
        runOfPhrases(target == ScriptTarget::Traditional ? script_data::kToTraditional
                                                         : script_data::kToSimplified);
    ASSERT_GT(text.size(), 2000u);
    const std::string whole = map(target, text);
    ScriptStreamMapper mapper(target);
    std::string out;
    for (size_t at = 0; at < text.size();) {
      const size_t n = std::min<size_t>(text.size() - at, 1 + random() % 64);
      mapper.feed(text.data() + at, n, out);
      at += n;
    }
    mapper.finish(out);
    ASSERT_EQ(out.size(), whole.size());
    size_t firstDifference = 0;
    while (firstDifference < out.size() && out[firstDifference] == whole[firstDifference]) {
      ++firstDifference;
    }
    EXPECT_EQ(firstDifference, out.size()) << "streamed output differs at byte " << firstDifference;
  }
}

std::string bytesOfCodes(const uint16_t* codes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += static_cast<char>(codes[i] >> 8);
    out += static_cast<char>(codes[i] & 0xFF);
  }
  return out;
}

// `text` fed to a stream mapper in two pieces, split at byte `split`.
std::string streamedInTwo(ScriptTarget target, const std::string& text, size_t split) {
  ScriptStreamMapper mapper(target);
  std::string out;
  mapper.feed(text.data(), split, out);
  mapper.feed(text.data() + split, text.size() - split, out);
  mapper.finish(out);
  return out;
}

// Texts from the data whose first character's counterpart changes when their last character is
// cut off (a decision that reads that far right), and whose last character's changes when their
// first is cut off (that far left). Streamed in two pieces split anywhere, each must still give
// the whole result: a mapper holding back or keeping too few characters fails here.
TEST(ScriptStreamMapper, KeepsTheFurthestContextTheDataNeeds) {
  for (ScriptTarget target : {ScriptTarget::Traditional, ScriptTarget::Simplified}) {
    const script_data::Direction& d = target == ScriptTarget::Traditional
                                          ? script_data::kToTraditional
                                          : script_data::kToSimplified;
    std::vector<std::string> examples;  // of the furthest reach found so far
    size_t furthestRight = 0, furthestLeft = 0;
    for (unsigned length = script_data::kMaxPhraseLength; length >= 2; --length) {
      const script_data::PhraseTable& t = d.phrases[length];
      for (unsigned i = 0; i < t.bucketStart[t.bucketMask + 1]; ++i) {
        const std::string text = bytesOfCodes(t.keys + static_cast<size_t>(i) * length, length);
        const std::string whole = map(target, text);
        const bool right =
            map(target, text.substr(0, text.size() - 2)).substr(0, 2) != whole.substr(0, 2);
        const bool left =
            map(target, text.substr(2)).substr(text.size() - 4) != whole.substr(text.size() - 2);
        if (right) furthestRight = std::max<size_t>(furthestRight, length - 1);
        if (left) furthestLeft = std::max<size_t>(furthestLeft, length - 1);
        if ((right && furthestRight == length - 1) || (left && furthestLeft == length - 1)) {
          examples.push_back(text);
        }
      }
    }
    EXPECT_LE(furthestRight, ScriptStreamMapper::kLookAheadChars);
    EXPECT_LE(furthestLeft, ScriptStreamMapper::kLookBehindChars);
    ASSERT_FALSE(examples.empty());
    for (const std::string& example : examples) {
      // Some ASCII first, so that the look-behind is not simply the start of the text.
      const std::string text = "ab" + gb("，") + example + gb("。") + "cd";
      const std::string whole = map(target, text);
      for (size_t split = 0; split <= text.size(); ++split) {
        ASSERT_EQ(streamedInTwo(target, text, split), whole)
            << utf8FromGb(example) << " split at " << split;
      }
    }
    EXPECT_GE(furthestRight, target == ScriptTarget::Traditional ? 6u : 2u);
    EXPECT_GE(furthestLeft, target == ScriptTarget::Traditional ? 6u : 2u);
  }
}

// The decisions that read furthest, amid 45 characters that stand in no phrase on each side (so
// that the mapper has written some text before them and holds some back after them), streamed in
// two pieces split at every byte: each split must give the whole result.
TEST(ScriptStreamMapper, FarReachingDecisionsGiveTheWholeResultWhereverSplit) {
  const char* const examples[] = {"台面前郭尔罗斯蒙古族自治县",
                                  "国家发展计划委员会种上蒺藜就要扎脚", "舍身为国务院台湾事务",
                                  "我们不能干着急", "参数里面声明了"};
  std::string filler;
  for (int k = 0; k < 45; ++k) filler += gb(k % 9 == 8 ? "。" : "，");
  for (const char* example : examples) {
    const std::string text = filler + gb(example) + filler;
    for (ScriptTarget target : {ScriptTarget::Traditional, ScriptTarget::Simplified}) {
      const std::string whole = map(target, text);
      for (size_t split = 0; split <= text.size(); ++split) {
        ASSERT_EQ(utf8FromGb(streamedInTwo(target, text, split)), utf8FromGb(whole))
            << example << " split at " << split;
      }
    }
  }
}

TEST(ScriptStreamMapper, EverySplitPointGivesTheWholeResult) {
  const std::string text = mixedText();
  for (ScriptTarget target : {ScriptTarget::Traditional, ScriptTarget::Simplified}) {
    const std::string whole = map(target, text);
    for (size_t split = 0; split <= text.size(); ++split) {
      ASSERT_EQ(streamedInTwo(target, text, split), whole) << "split at " << split;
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
