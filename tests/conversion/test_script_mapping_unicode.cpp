// The script mapping of Unicode text against the GB mapping it reuses: the same decisions for
// text GB holds, characters GB lacks passed unchanged and standing between phrases as ASCII does
// in GB text, any split of a stream, ill-formed UTF-8.

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/generated/script_tables.h"
#include "conversion/script_mapping.h"
#include "conversion/script_mapping_unicode.h"
#include "tests/conversion/test_script_text.h"

namespace hanverto {
namespace {

using test::gb;
using test::icuConvert;
using test::utf8FromGb;

constexpr ScriptTarget kTargets[] = {ScriptTarget::Traditional, ScriptTarget::Simplified};

std::u16string utf16(const std::string& utf8) {
  const std::string bytes = icuConvert("UTF-16LE", "UTF-8", utf8);
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return units;
}

std::string utf8(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return icuConvert("UTF-8", "UTF-16LE", bytes);
}

std::u16string mapUnits(ScriptTarget target, const std::u16string& in) {
  std::u16string out(in.size(), u'\x55');  // canary: every unit must be written
  mapScriptUtf16(target, in.data(), in.size(), out.data());
  return out;
}

// Whether GB (code page 936) holds the unit as a 2-byte character, by a strict ICU round trip.
bool gbHolds(char16_t unit) {
  static const std::vector<bool> held = [] {
    std::vector<bool> h(1 << 16);
    UErrorCode error = U_ZERO_ERROR;
    UConverter* gbk = ucnv_open("windows-936-2000", &error);
    for (unsigned u = 0x80; u < (1u << 16); ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      error = U_ZERO_ERROR;
      ucnv_reset(gbk);
      ucnv_setFromUCallBack(gbk, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
      ucnv_setToUCallBack(gbk, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
      const UChar unit = static_cast<UChar>(u);
      char bytes[4];
      const int32_t n = ucnv_fromUChars(gbk, bytes, 4, &unit, 1, &error);
      if (U_FAILURE(error) || n != 2) continue;
      UChar back[2];
      const int32_t units = ucnv_toUChars(gbk, back, 2, bytes, 2, &error);
      h[u] = U_SUCCESS(error) && units == 1 && back[0] == unit;
    }
    ucnv_close(gbk);
    return h;
  }();
  return held[unit];
}

// What the mapping must give for any Unicode text: the GB mapping of the text with each unit GB
// lacks written as an ASCII '?' (which stands between phrases alike), that unit then put back.
std::u16string throughGb(ScriptTarget target, const std::u16string& in) {
  std::u16string held = in;
  std::vector<bool> lacking(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    lacking[i] = in[i] >= 0x80 && !gbHolds(in[i]);
    if (lacking[i]) held[i] = u'?';
  }
  std::string bytes = gb(utf8(held));
  std::string mapped(bytes.size(), '\0');
  mapScriptGb(target, bytes.data(), bytes.size(), mapped.data());
  std::u16string out = utf16(utf8FromGb(mapped));
  EXPECT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size() && i < out.size(); ++i) {
    if (lacking[i]) out[i] = in[i];
  }
  return out;
}

// The characters of the data: every character with a counterpart, and every phrase (as its
// text), both directions.
struct DataText {
  std::vector<std::string> characters;
  std::vector<std::string> phrases;
};

std::string gbCodes(const uint16_t* codes, size_t n) {
  std::string bytes;
  for (size_t i = 0; i < n; ++i) {
    bytes += static_cast<char>(codes[i] >> 8);
    bytes += static_cast<char>(codes[i] & 0xFF);
  }
  return utf8FromGb(bytes);
}

const DataText& dataText() {
  static const DataText data = [] {
    DataText d;
    for (const script_data::Direction* dir :
         {&script_data::kToTraditional, &script_data::kToSimplified}) {
      for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
          if (trail == 0x7F || dir->entries[script_data::cellOf(lead, trail)] == 0) continue;
          const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
          d.characters.push_back(gbCodes(&code, 1));
        }
      }
      for (unsigned length = script_data::kMinPhraseLength; length <= script_data::kMaxPhraseLength;
           ++length) {
        const script_data::PhraseTable& table = dir->phrases[length];
        if (table.bucketStart == nullptr) continue;
        const unsigned count = table.bucketStart[table.bucketMask + 1];
        for (unsigned i = 0; i < count; ++i) {
          d.phrases.push_back(gbCodes(table.keys + size_t{i} * length, length));
        }
      }
    }
    return d;
  }();
  return data;
}

// Characters GB lacks: emoji, CJK beyond GBK (extension A and B, the newest unified ideographs),
// Hangul, a lone surrogate of each kind (UTF-16 only), private use GB does not map, U+FEFF.
const char16_t* const kLacking[] = {u"😀",      u"𠀀",     u"𪚥",     u"㐀",     u"\u9FA6",    u"한",
                                    u"\uFEFF", u"\uE000", u"\xD800", u"\xDC00", u"\U0002A6D6"};

// Random text of phrases and characters of the data, ASCII and punctuation, and with `lacking`
// characters GB lacks.
std::u16string randomText(std::mt19937& random, size_t pieces, bool lacking) {
  const DataText& data = dataText();
  const char* const others[] = {"，", "。", " ", "a", "\n", "12", "（", "的", "是"};
  std::string text;
  std::u16string units;
  for (size_t k = 0; k < pieces; ++k) {
    const unsigned roll = random() % 16;
    if (roll < 7) {
      text += data.phrases[random() % data.phrases.size()];
    } else if (roll < 11) {
      text += data.characters[random() % data.characters.size()];
    } else if (roll < 14 || !lacking) {
      text += others[random() % std::size(others)];
    } else {
      units += utf16(text) + kLacking[random() % std::size(kLacking)];
      text.clear();
    }
  }
  return units + utf16(text);
}

// Phrases whose decisions reach furthest, and a few of each kind (from the GB mapping's tests).
struct Case {
  const char* input;
  const char* toTraditional;
};
const Case kCases[] = {
    {"头发", "頭髮"},
    {"参数里面", "參數裡面"},
    {"声明了", "聲明了"},
    {"台面前郭尔罗斯蒙古族自治县", "臺面前郭爾羅斯蒙古族自治縣"},
    {"台面前郭尔罗斯蒙古族自治", "檯面前郭爾羅斯蒙古族自治"},
    {"国家发展计划委员会种上蒺藜就要扎脚", "國家發展計劃委員會種上蒺藜就要扎腳"},
    {"家发展计划委员会种上蒺藜就要扎脚", "家發展計劃委員會種上蒺藜就要紮腳"},
    // A character GB lacks stands between phrases as ASCII does: no 头发 here.
    {"头😀发", "頭😀發"},
    {"头 发", "頭 發"},
    {"𠀀头发𠀀", "𠀀頭髮𠀀"},
    // 国 fifteen characters back no longer reaches 扎 past an emoji.
    {"国😀家发展计划委员会种上蒺藜就要扎脚", "國😀家發展計劃委員會種上蒺藜就要紮腳"},
    {"한국어 里面 㐀后", "한국어 裡面 㐀後"},
};

TEST(ScriptMappingUnicode, CasesInUtf8AndUtf16) {
  for (const Case& c : kCases) {
    EXPECT_EQ(mapScriptUtf8(ScriptTarget::Traditional, c.input), c.toTraditional) << c.input;
    EXPECT_EQ(utf8(mapUnits(ScriptTarget::Traditional, utf16(c.input))), c.toTraditional)
        << c.input;
  }
}

// Every character with a counterpart, alone and in its phrases, maps as GB maps it, and back.
TEST(ScriptMappingUnicode, EveryCharacterAndPhraseOfTheDataAsGbMapsIt) {
  const DataText& data = dataText();
  for (ScriptTarget target : kTargets) {
    std::u16string text;
    for (const std::string& c : data.characters) text += utf16(c + " ");
    ASSERT_EQ(mapUnits(target, text), throughGb(target, text));
    text.clear();
    for (const std::string& p : data.phrases) text += utf16(p + "，");
    ASSERT_EQ(mapUnits(target, text), throughGb(target, text));
  }
}

// Random text made of the data's phrases and characters, with and without characters GB lacks.
TEST(ScriptMappingUnicode, RandomTextAsGbMapsIt) {
  std::mt19937 random(936);
  for (int round = 0; round < 40; ++round) {
    const std::u16string text = randomText(random, 200, round % 2 == 1);
    for (ScriptTarget target : kTargets) {
      const std::u16string want = throughGb(target, text);
      ASSERT_EQ(mapUnits(target, text), want) << "round " << round;
      ASSERT_EQ(mapScriptUtf8(target, utf8(text)), utf8(want)) << "round " << round;
    }
  }
}

// The text is mapped in slices of thousands of units, each with the units around it that a
// decision reads: the furthest-reaching phrases straddling the slice boundaries (at every offset,
// after an odd or even count of units) decide as they do alone, in place too.
TEST(ScriptMappingUnicode, PhrasesAcrossSlices) {
  std::mt19937 random(54936);
  const std::u16string filler = randomText(random, 26000, true);
  ASSERT_GT(filler.size(), 3 * 16384u);
  for (const Case& c : kCases) {
    const std::u16string phrase = utf16(c.input);
    for (size_t boundary : {size_t{16384}, size_t{32768}}) {
      for (size_t at = boundary - phrase.size() - 1; at <= boundary + 1; ++at) {
        std::u16string text = filler;
        text.replace(at, phrase.size(), phrase);
        text[at - 1] = u'，';
        text[at + phrase.size()] = u'。';
        const std::u16string want = throughGb(ScriptTarget::Traditional, text);
        ASSERT_EQ(mapUnits(ScriptTarget::Traditional, text), want) << c.input << " at " << at;
        std::u16string inPlace = text;
        mapScriptUtf16(ScriptTarget::Traditional, inPlace.data(), inPlace.size(), inPlace.data());
        ASSERT_EQ(inPlace, want) << c.input << " at " << at;
      }
    }
  }
}

// Streaming: any split of the text, even inside a surrogate pair, gives the whole text's output,
// and no piece of output ends inside a surrogate pair.
TEST(ScriptMappingUnicode, AnySplitOfAStreamGivesTheWholeOutput) {
  std::mt19937 random(1200);
  std::vector<std::u16string> texts;
  for (const Case& c : kCases) texts.push_back(utf16(c.input) + u"😀" + utf16(c.input));
  for (int k = 0; k < 6; ++k) texts.push_back(randomText(random, k < 3 ? 60 : 6000, true));
  for (const std::u16string& text : texts) {
    for (ScriptTarget target : kTargets) {
      const std::u16string whole = mapUnits(target, text);
      // Every split into two pieces of the short texts; pieces of random sizes of the long ones.
      const bool isShort = text.size() < 200;
      for (size_t s = 0; s < (isShort ? text.size() + 1 : 50); ++s) {
        Utf16ScriptStreamMapper mapper(target);
        std::u16string out;
        for (size_t at = 0, k = 0; at < text.size(); ++k) {
          const size_t n =
              isShort ? (k == 0 ? s : text.size()) : 1 + random() % (random() % 2 ? 8 : 3000);
          const size_t piece = std::min(n, text.size() - at);
          mapper.feed(text.data() + at, piece, out);
          at += piece;
          const size_t end = out.size();
          ASSERT_FALSE(end > 0 && end < text.size() && out[end - 1] >= 0xD800 &&
                       out[end - 1] <= 0xDBFF && text[end] >= 0xDC00 && text[end] <= 0xDFFF);
        }
        mapper.finish(out);
        ASSERT_EQ(out, whole) << utf8(text).substr(0, 60) << " split " << s;
      }
    }
  }
}

// Ill-formed UTF-8 is read as the lenient decoder reads it: one U+FFFD per maximal ill-formed
// subpart, and it separates phrases.
TEST(ScriptMappingUnicode, IllFormedUtf8BecomesReplacementCharacters) {
  const struct {
    std::string input, expected;
  } cases[] = {
      {"头\xFF发", "頭\uFFFD發"},
      {"头\xE5\x8F发", "頭\uFFFD發"},              // 发 cut short
      {"\xC0\x80里面", "\uFFFD\uFFFD裡面"},        // overlong: each byte
      {"后\xED\xA0\x80", "後\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"里\xE9", "裡\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mapScriptUtf8(ScriptTarget::Traditional, c.input), c.expected) << c.expected;
  }
}

// Text from Debian's Chinese man pages and fortunes (bench/make-corpus), where it has been built.
TEST(ScriptMappingUnicode, CorpusAsGbMapsIt) {
  const char* env = std::getenv("HANVERTO_CORPUS_DIR");
  const std::string dir = env && *env ? env : HANVERTO_DEFAULT_CORPUS_DIR;
  for (const char* name : {"simplified.txt", "traditional.txt"}) {
    std::ifstream file(dir + "/" + name, std::ios::binary);
    if (!file) GTEST_SKIP() << dir << " has no corpus: run bench/make-corpus";
    std::stringstream text;
    text << file.rdbuf();
    const std::string corpus = text.str().substr(0, 3'000'000);
    const std::u16string lines = utf16(corpus.substr(0, corpus.rfind('\n') + 1));
    for (ScriptTarget target : kTargets) {
      ASSERT_EQ(mapUnits(target, lines), throughGb(target, lines)) << name;
    }
  }
}

}  // namespace
}  // namespace hanverto
