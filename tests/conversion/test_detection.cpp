// The encoding detector: a table of texts in each encoding it names, the kinds it reports
// (ASCII, binary, empty, unsure), and that it never names an encoding that cannot decode the
// input.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/codepage.h"
#include "conversion/detection.h"
#include "conversion/detection/table_decoder.h"
#include "conversion/utf8_codec.h"

namespace hanverto {
namespace {

using Kind = Detection::Kind;

// UTF-8 text in the code page, every character of it mapped (the test fails otherwise).
std::string encoded(const std::string& utf8, unsigned number) {
  // One UTF-16 unit per UTF-8 byte is always enough room: one to three bytes make one unit, and
  // four make a pair.
  std::u16string units(utf8.size(), u'\0');
  const CodecResult decoded = decodeUtf8Lenient(utf8.data(), utf8.size(), &units[0]);
  units.resize(decoded.written);
  const CodePage* page = CodePage::find(number);
  std::string bytes(page->maxEncodedBytes(units.size()), '\0');
  const CodecResult r = page->encode(units.data(), units.size(), &bytes[0]);
  // A fatal ASSERT cannot be used in a function that returns a value, so a sample with an unmapped
  // character is reported here and the bytes are returned anyway.
  EXPECT_EQ(r.replaced, 0u) << utf8 << " in " << number;
  bytes.resize(r.written);
  return bytes;
}

// Appends whole copies until the length reaches `bytes`, so the result can be longer but does not
// end inside a character. The string s must not be empty, or the loop would not end.
std::string repeated(const std::string& s, size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += s;
  return out;
}

const std::string kSimplified = "我们今天去北京看看，这里的天气很好。";
const std::string kTraditional = "我們今天去臺北看看，這裡的天氣很好。";
// The closing line feed matters: AllowsACutCharacterOnlyAtTheEndOfAWindow removes it to reach the
// last character of the text.
const std::string kLongSimplified = repeated(
    "中华人民共和国是一个历史悠久的国家，人口众多，经济发展迅速。这个程序用来转换文件的编码。\n",
    6000);
const std::string kLongTraditional =
    repeated("這個程式用來轉換檔案的編碼，請先閱讀說明文件。繁體中文使用於臺灣與香港。\n", 6000);

// One text and what detectEncoding must report for it. The number, script and mark are compared
// only when kind is Kind::Encoding; the other rows fill them with 0, None and false.
struct Case {
  const char* what;
  std::string bytes;
  Kind kind;
  unsigned number;  // Kind::Encoding
  DetectedScript script;
  bool mark;
};

std::vector<Case> cases() {
  const std::string le = "\xFF\xFE", be = "\xFE\xFF", utf8Mark = "\xEF\xBB\xBF";
  return {
      {"short Simplified UTF-8", kSimplified, Kind::Encoding, kCodePageUtf8,
       DetectedScript::Simplified, false},
      {"short Traditional UTF-8", kTraditional, Kind::Encoding, kCodePageUtf8,
       DetectedScript::Traditional, false},
      {"UTF-8 with a mark", utf8Mark + kSimplified, Kind::Encoding, kCodePageUtf8,
       DetectedScript::Simplified, true},
      {"short GBK", encoded(kSimplified, 936), Kind::Encoding, kCodePageGbk,
       DetectedScript::Simplified, false},
      {"four words of GBK", encoded("文件名称", 936), Kind::Encoding, kCodePageGbk,
       DetectedScript::Simplified, false},
      {"short Big5", encoded(kTraditional, 950), Kind::Encoding, kCodePageBig5,
       DetectedScript::Traditional, false},
      {"four words of Big5", encoded("檔案名稱", 950), Kind::Encoding, kCodePageBig5,
       DetectedScript::Traditional, false},
      {"GB 18030 only for what GBK lacks", encoded(kSimplified + "😀", kCodePageGb18030),
       Kind::Encoding, kCodePageGb18030, DetectedScript::Simplified, false},
      {"Cantonese in Big5-HKSCS",
       encoded("我哋今日去咗食嘢，啲嘢好好食。佢話唔該晒。", kCodePageBig5Hkscs), Kind::Encoding,
       kCodePageBig5Hkscs, DetectedScript::Traditional, false},
      {"UTF-16LE without a mark", encoded(kSimplified, kCodePageUtf16Le), Kind::Encoding,
       kCodePageUtf16Le, DetectedScript::Simplified, false},
      {"UTF-16BE without a mark", encoded(kTraditional, kCodePageUtf16Be), Kind::Encoding,
       kCodePageUtf16Be, DetectedScript::Traditional, false},
      {"UTF-16LE with a mark", le + encoded(kTraditional, kCodePageUtf16Le), Kind::Encoding,
       kCodePageUtf16Le, DetectedScript::Traditional, true},
      {"UTF-16BE with a mark", be + encoded(kSimplified, kCodePageUtf16Be), Kind::Encoding,
       kCodePageUtf16Be, DetectedScript::Simplified, true},
      {"Latin text in UTF-16LE", encoded("hello, world\n", kCodePageUtf16Le), Kind::Encoding,
       kCodePageUtf16Le, DetectedScript::None, false},
      {"Latin text in UTF-16BE", encoded("hello, world\n", kCodePageUtf16Be), Kind::Encoding,
       kCodePageUtf16Be, DetectedScript::None, false},
      {"long GBK", encoded(kLongSimplified, 936), Kind::Encoding, kCodePageGbk,
       DetectedScript::Simplified, false},
      {"long Big5", encoded(kLongTraditional, 950), Kind::Encoding, kCodePageBig5,
       DetectedScript::Traditional, false},
      {"long UTF-8", kLongTraditional, Kind::Encoding, kCodePageUtf8, DetectedScript::Traditional,
       false},
      {"long UTF-16BE", encoded(kLongSimplified, kCodePageUtf16Be), Kind::Encoding,
       kCodePageUtf16Be, DetectedScript::Simplified, false},
      {"Traditional text in GBK", encoded(kLongTraditional, 936), Kind::Encoding, kCodePageGbk,
       DetectedScript::Traditional, false},
      {"both scripts", "简体字和繁體字：这个软件，這個軟體。", Kind::Encoding, kCodePageUtf8,
       DetectedScript::Mixed, false},
      {"Korean in CP949",
       encoded("안녕하세요. 오늘은 날씨가 좋습니다. 이 프로그램은 파일을 변환합니다.", 949),
       Kind::Encoding, 949, DetectedScript::None, false},
      {"Japanese in Shift_JIS",
       encoded("これはテストです。ひらがなとカタカナ。日本語の文章。", 932), Kind::Encoding, 932,
       DetectedScript::None, false},
      {"Chinese with rare characters in GBK", encoded(" 张泌《胡蝶儿》", 936), Kind::Encoding,
       kCodePageGbk, DetectedScript::Simplified, false},
      {"ASCII only", "int main() { return 0; }\n", Kind::Ascii, 0, DetectedScript::None, false},
      {"empty", "", Kind::Empty, 0, DetectedScript::None, false},
      {"binary",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0",
                   20),
       Kind::Binary, 0, DetectedScript::None, false},
      {"NUL bytes in GBK text", encoded(kSimplified, 936) + std::string(4, '\0'), Kind::Binary, 0,
       DetectedScript::None, false},
  };
}

TEST(Detection, NamesTheEncodingAndScriptOfEachText) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const Detection d = detectEncoding(c.bytes, true);
    ASSERT_EQ(d.kind, c.kind) << (d.encoding ? d.encoding->name : "");
    if (c.kind != Kind::Encoding) continue;
    EXPECT_STREQ(d.encoding->name, findEncoding(c.number)->name);
    EXPECT_EQ(d.script, c.script);
    EXPECT_EQ(d.byteOrderMark, c.mark);
    // The floor applies to the four-character samples as much as to the long ones, so a change in
    // scoring has to keep short texts confident too.
    EXPECT_GE(d.confidence, 90);
  }
}

// A window cut inside a character still reads as its encoding; the same bytes as a whole text do
// not decode, so they must not be named.
TEST(Detection, AllowsACutCharacterOnlyAtTheEndOfAWindow) {
  const struct {
    unsigned number;
    std::string text;  // ends with a line feed, which goes first
    size_t cut;        // bytes of the last character dropped
  } cases[] = {
      {kCodePageUtf8, kLongSimplified, 1},
      {kCodePageUtf8, kLongSimplified, 2},
      {kCodePageGbk, encoded(kLongSimplified, 936), 1},
      {kCodePageBig5, encoded(kLongTraditional, 950), 1},
      {kCodePageUtf16Le, encoded(kLongSimplified, kCodePageUtf16Le), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // In UTF-16LE a line feed is the two bytes 0A 00; in the other encodings here it is one byte.
    const size_t lineFeed = c.number == kCodePageUtf16Le ? 2 : 1;
    // What is left ends inside the final full stop. In UTF-8 that is E3 80 82, so a cut of 1
    // leaves E3 80 and a cut of 2 leaves E3; in GBK it is A1 A3, and A1 remains.
    const std::string window = c.text.substr(0, c.text.size() - lineFeed - c.cut);
    const Detection cut = detectEncoding(window, false);
    ASSERT_EQ(cut.kind, Kind::Encoding);
    EXPECT_EQ(cut.encoding->number, c.number);
    const Detection whole = detectEncoding(window, true);
    // As a whole text the same bytes may be given no encoding or another one; only the encoding
    // they were cut from is ruled out.
    EXPECT_TRUE(whole.encoding == nullptr || whole.encoding->number != c.number);
  }
}

// Text no Chinese encoding reads as likely: the detector lists what decodes it and names none.
TEST(Detection, IsUnsureRatherThanGuessing) {
  const struct {
    const char* what;
    // One sample literal is split after \xE9 because a hex escape takes in all the hex digits that
    // follow, and the next letter, e, is one.
    std::string bytes;
  } cases[] = {
      {"Latin-1 accents",
       "caf\xE9 cr\xE8me br\xFBl\xE9"
       "e\n"},
      {"one character that GBK, Big5, CP949 and UTF-16 all read", "\xB0\xB9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Detection d = detectEncoding(c.bytes, true);
    EXPECT_EQ(d.kind, Kind::Unsure) << (d.encoding ? d.encoding->name : "");
    // The candidates are held to the same whole-text condition as the detector: true is passed to
    // both, and no listed encoding may need a replacement.
    for (const Encoding* e : d.candidates) {
      const CodePage* page = CodePage::find(e->number);
      std::u16string units(c.bytes.size() + 1, u'\0');
      EXPECT_EQ(page->decode(c.bytes.data(), c.bytes.size(), &units[0], true).replaced, 0u)
          << e->name;
    }
  }
}

// Whatever the bytes, every encoding the detector names (or lists) decodes them strictly.
TEST(Detection, NeverNamesAnEncodingThatCannotDecodeTheInput) {
  // The fixed seed gives the same 3000 inputs on each run, so a failure can be reproduced.
  std::mt19937 random(20261215);
  const std::string chinese =
      encoded(kSimplified, 936) + encoded(kTraditional, 950) + kTraditional + "abc\n";
  std::vector<std::string> inputs;
  for (int i = 0; i < 3000; ++i) {
    const size_t n = random() % 300;
    std::string bytes(n, '\0');
    const int flavour = i % 4;
    for (size_t k = 0; k < n; ++k) {
      const unsigned r = random();
      // Only the low 8 bits survive the cast. Flavour 0 is any byte; 1 sets the high bit; 2 makes
      // about a quarter of the bytes 0x20 to 0x7F, so r = 100 gives 0x20 + 100 % 0x60 = 0x24; 3
      // copies the mixed sample from offset i on, wrapping round, so it can start inside a
      // character.
      bytes[k] = static_cast<char>(flavour == 0   ? r
                                   : flavour == 1 ? 0x80 | r  // lead and trail bytes only
                                   : flavour == 2 ? (r % 4 == 0 ? 0x20 + r % 0x60 : 0x80 | r)
                                                  : chinese[(k + i) % chinese.size()]);
    }
    // One byte of the copied text is overwritten, which gives input that is nearly valid. The
    // check on n also keeps the modulo from dividing by zero.
    if (flavour == 3 && n != 0) bytes[random() % n] = static_cast<char>(random());
    inputs.push_back(bytes);
  }
  std::u16string units;
  for (const std::string& bytes : inputs) {
    for (const bool whole : {true, false}) {
      const Detection d = detectEncoding(bytes, whole);
      // Chosen and merely listed encodings are checked alike, so the rule covers Unsure results as
      // well.
      std::vector<const Encoding*> named = d.candidates;
      if (d.kind == Kind::Encoding) named.push_back(d.encoding);
      for (const Encoding* e : named) {
        // Decoding starts after the mark: three bytes for UTF-8 and two for the others.
        const size_t skip = d.byteOrderMark ? (e->number == kCodePageUtf8 ? 3 : 2) : 0;
        const CodePage* page = CodePage::find(e->number);
        // One unit more than the bytes, so there is an element to point at even when the input is
        // empty.
        units.assign(bytes.size() + 1, u'\0');
        const CodecResult r =
            page->decode(bytes.data() + skip, bytes.size() - skip, &units[0], whole);
        ASSERT_EQ(r.replaced, 0u) << e->name << " named for " << testing::PrintToString(bytes);
        // The bytes left unread must be fewer than one full character: for a two-byte page, at
        // most one. Without this an encoding could pass by stopping early without a replacement.
        ASSERT_LT(bytes.size() - skip - r.read, page->maxBytesPerChar());
      }
    }
  }
}

// The detector decodes table code pages from their generated tables itself: it must accept what
// CodePage::decode decodes without a replacement, as the same characters, and nothing else.
TEST(Detection, ReadsTableCodePagesAsTheirCodecDoes) {
  std::mt19937 random(7);
  std::u16string ours, theirs;
  // These pages must have a generated table, since the table pointer from findEncoding is
  // dereferenced below. With 1252 the list includes a single-byte page beside the double-byte
  // ones.
  for (const unsigned number : {936u, 950u, 949u, 932u, 1252u}) {
    SCOPED_TRACE(number);
    const CodePage& page = *CodePage::find(number);
    const CodePageData& table = *findEncoding(number)->table;
    for (int i = 0; i < 20000; ++i) {
      // Strings of 0 to 7 bytes often end inside a character, which is where `last` matters. Odd
      // rounds set the high bit of all bytes to favour double-byte characters; even rounds let
      // ASCII in as well.
      std::string bytes(random() % 8, '\0');
      for (char& b : bytes) b = static_cast<char>(i % 2 ? 0x80 | random() : random());
      for (const bool last : {true, false}) {
        ours.assign(bytes.size() + 1, u'\0');
        theirs.assign(bytes.size() + 1, u'\0');
        const CodecResult a = detection::decodeTableStrictly(
            table, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &ours[0],
            last);
        const CodecResult b = page.decode(bytes.data(), bytes.size(), &theirs[0], last);
        // Only whether a replacement was needed is compared, not how many. Once both sides refuse
        // the input, their read counts and output are not compared.
        ASSERT_EQ(a.replaced == 0, b.replaced == 0) << testing::PrintToString(bytes);
        if (b.replaced != 0) continue;
        // Equal read counts show that both hold back the same unfinished bytes when `last` is
        // false.
        ASSERT_EQ(a.read, b.read) << testing::PrintToString(bytes);
        ASSERT_EQ(ours.substr(0, a.written), theirs.substr(0, b.written));
      }
    }
  }
}

}  // namespace
}  // namespace hanverto
