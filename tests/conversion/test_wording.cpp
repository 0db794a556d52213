// The regional wording stage: what each table makes of words, words inside words, names and mixed
// scripts; the generated data's invariants; chunked conversion equal to whole.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "conversion/gb_utf8.h"
#include "conversion/generated/wording_tables.h"
#include "conversion/wording.h"
#include "conversion/wording/wording_index.h"

namespace hanverto {
namespace {

struct Case {
  WordingTable table;
  const char* why;
  std::string input;
  std::string expected;
};

const Case kCases[] = {
    // Mainland -> Taiwan, on Traditional text in Taiwan forms (after chs2cht).
    {WordingTable::ToTaiwanPhrases, "words", "軟件 網絡 信息 鼠標 打印機",
     "軟體 網路 資訊 滑鼠 印表機"},
    {WordingTable::ToTaiwanPhrases, "the longest word wins", "打印機和打印", "印表機和列印"},
    {WordingTable::ToTaiwanPhrases, "a word that holds a key stays", "這個信息素", "這個信息素"},
    {WordingTable::ToTaiwanPhrases, "a more common word claims the end: 機器", "計算機器",
     "計算機器"},
    {WordingTable::ToTaiwanPhrases, "a word claims the start: 關鍵字", "關鍵字符合和字符",
     "關鍵字符合和字元"},
    {WordingTable::ToTaiwanPhrases, "a word that holds the key claims nothing", "配置文件和端口號",
     "配置檔案和埠號"},
    {WordingTable::ToTaiwanPhrases, "a claimed key gives way to a shorter one", "用戶名單",
     "使用者名單"},
    {WordingTable::ToTaiwanPhrases, "names stay", "中國網絡電視臺的軟件", "中國網絡電視臺的軟體"},
    {WordingTable::ToTaiwanPhrases, "mixed scripts", "U盤 abc軟件def 硬盤",
     "隨身碟 abc軟體def 硬碟"},
    {WordingTable::ToTaiwanPhrases, "ill-formed bytes are copied and split no word",
     "軟\xFF件 \xE8\xBD軟件\xC0", "軟\xFF件 \xE8\xBD軟體\xC0"},
    {WordingTable::ToTaiwanPhrases, "Simplified text is not its input", "软件", "软件"},
    // Taiwan -> mainland, before cht2chs (values in standard Traditional forms).
    {WordingTable::FromTaiwanPhrases, "words", "軟體 網路 資訊 滑鼠 印表機",
     "軟件 網絡 信息 鼠標 打印機"},
    {WordingTable::FromTaiwanPhrases, "curated words", "透過程式碼", "通過代碼"},
    {WordingTable::FromTaiwanPhrases, "OpenCC's first word, curated where it is not the mainland's",
     "運算元 預設 介面 使用者介面", "操作數 默認 接口 用戶界面"},
    {WordingTable::FromTaiwanPhrases, "a word before a character", "記憶體在", "內存在"},
    {WordingTable::FromTaiwanPhrases, "names stay", "中國網絡電視臺", "中國網絡電視臺"},
    {WordingTable::FromTaiwanPhrases, "mixed scripts", "用隨身碟copy資料庫", "用U盤copy數據庫"},
    // Hong Kong forms from Taiwan forms, and back to standard forms.
    {WordingTable::ToHongKong, "variants", "裡面為了線索", "裏面為了線索"},
    {WordingTable::ToHongKong, "a phrase keeps a Taiwan form that is also standard", "著名的麵包",
     "著名的麪包"},
    {WordingTable::ToHongKong, "elsewhere the form goes back to the standard one", "看著", "看着"},
    {WordingTable::ToHongKong, "names only with phrases", "丹尼·博伊爾", "丹尼·博伊爾"},
    {WordingTable::ToHongKongPhrases, "names with phrases", "丹尼·博伊爾 裡", "丹尼·波爾 裏"},
    {WordingTable::FromHongKong, "variants", "衞生 兑換", "衛生 兌換"},
    {WordingTable::FromHongKongPhrases, "names with phrases", "丹尼·波爾", "丹尼·博伊爾"},
    {WordingTable::None, "Taiwan forms without phrases: nothing changes", "軟件 裡", "軟件 裡"},
};

// The UTF-16 form of well-formed UTF-8.
std::u16string utf16(const std::string& utf8) {
  EXPECT_TRUE(Utf8ToGb(utf8, 54936).utf8.ok()) << utf8;
  return DecodeUtf8(utf8);
}

TEST(Wording, Cases) {
  for (const Case& c : kCases) {
    EXPECT_EQ(convertWording(c.table, c.input), c.expected) << c.why << ": " << c.input;
    if (Utf8ToGb(c.input, 54936).utf8.ok()) {
      EXPECT_EQ(convertWording(c.table, utf16(c.input)), utf16(c.expected))
          << "UTF-16: " << c.why << ": " << c.input;
    }
  }
}

TEST(Wording, Utf16LoneSurrogatesAreCopiedAndSplitNoWord) {
  const std::u16string in = u"軟\xD800件 軟件\xDC00 \xDBFF";
  EXPECT_EQ(convertWording(WordingTable::ToTaiwanPhrases, in), u"軟\xD800件 軟體\xDC00 \xDBFF");
}

TEST(Wording, TableChoice) {
  using R = WordingRegion;
  EXPECT_EQ(wordingTableFor(true, R::Taiwan, false), WordingTable::None);
  EXPECT_EQ(wordingTableFor(false, R::Taiwan, false), WordingTable::None);
  EXPECT_EQ(wordingTableFor(true, R::Taiwan, true), WordingTable::ToTaiwanPhrases);
  EXPECT_EQ(wordingTableFor(false, R::Taiwan, true), WordingTable::FromTaiwanPhrases);
  EXPECT_EQ(wordingTableFor(true, R::HongKong, false), WordingTable::ToHongKong);
  EXPECT_EQ(wordingTableFor(true, R::HongKong, true), WordingTable::ToHongKongPhrases);
  EXPECT_EQ(wordingTableFor(false, R::HongKong, false), WordingTable::FromHongKong);
  EXPECT_EQ(wordingTableFor(false, R::HongKong, true), WordingTable::FromHongKongPhrases);
}

struct Generated {
  WordingTable table;
  const wording_data::Table& data;
};

const Generated kTables[] = {
    {WordingTable::ToTaiwanPhrases, wording_data::kToTaiwanPhrases},
    {WordingTable::ToHongKong, wording_data::kToHongKong},
    {WordingTable::ToHongKongPhrases, wording_data::kToHongKongPhrases},
    {WordingTable::FromTaiwanPhrases, wording_data::kFromTaiwanPhrases},
    {WordingTable::FromHongKong, wording_data::kFromHongKong},
    {WordingTable::FromHongKongPhrases, wording_data::kFromHongKongPhrases},
};

// Every key once and every key reachable through the index (no two share a hash). Words in the
// wrong script are filtered out by the generator (OpenCC's Taiwan words written with a
// character only Simplified text uses).
TEST(Wording, GeneratedTablesInvariants) {
  for (const Generated& g : kTables) {
    const wording_detail::WordingIndex* index = wording_detail::indexOf(g.table);
    ASSERT_NE(index, nullptr);
    std::set<std::string> keys;
    size_t replacing = 0;
    for (size_t k = 0; k < g.data.size; ++k) {
      const wording_data::Entry& e = g.data.entries[k];
      EXPECT_TRUE(keys.insert(e.key).second) << "key twice: " << e.key;
      const auto& word = index->words()[k];
      EXPECT_EQ(index->find(word.key.data(), word.key.size()), &word) << e.key;
      if (e.value == nullptr || std::string(e.value) == e.key) continue;
      ++replacing;
      // A replacement is a whole UTF-8 text, so the engine can write it as it stands.
      EXPECT_TRUE(Utf8ToGb(e.value, 54936).utf8.ok()) << e.key;
    }
    EXPECT_GT(replacing, 0U);
  }
}

// A text dense in keys, claimants and kept words, with 4-byte characters and, in UTF-8, ill-formed
// bytes (in UTF-16, lone surrogates).
std::string denseText(const std::string& illFormed) {
  const std::string unit =
      "關鍵字符合軟件網絡信息素打印機計算機器用戶名單U盤\xF0\x9F\x98\x80" + illFormed +
      "中國網絡電視臺記憶體在隨身碟印表機資料庫裡面為了著名的麵包衞生丹尼·博伊爾";
  std::string text;
  for (int k = 0; k < 6; ++k) text += unit + (k % 2 ? "\n" : "abc");
  return text;
}

// Streams text through a stream of Char split at `split` and one unit at a time.
template <typename Char>
void expectStreamsAsWhole(WordingTable table, const std::basic_string<Char>& text) {
  const std::basic_string<Char> whole = convertWording(table, text);
  ASSERT_NE(whole, text);
  BasicWordingStream<Char> unitwise(table);
  std::basic_string<Char> out;
  for (Char c : text) unitwise.feed(&c, 1, out);
  unitwise.finish(out);
  EXPECT_EQ(out, whole) << "one unit at a time";
  for (size_t split = 0; split <= text.size(); ++split) {
    BasicWordingStream<Char> stream(table);
    std::basic_string<Char> two;
    stream.feed(text.data(), split, two);
    stream.feed(text.data() + split, text.size() - split, two);
    stream.finish(two);
    ASSERT_EQ(two, whole) << "split at " << split;
  }
  // The stream is ready for a new text after finish().
  BasicWordingStream<Char> reused(table);
  std::basic_string<Char> first, second;
  reused.feed(text.data(), text.size() / 2, first);
  reused.finish(first);
  reused.feed(text.data(), text.size(), second);
  reused.finish(second);
  EXPECT_EQ(second, whole);
}

TEST(Wording, StreamingEqualsWholeForEverySplit) {
  const std::string text = denseText("\xFF\xE8\xBD");
  std::u16string text16 = DecodeUtf8(denseText(""));
  ASSERT_FALSE(text16.empty());
  text16 += u"\xD800軟件\xDC00";
  for (const Generated& g : kTables) {
    SCOPED_TRACE(static_cast<int>(g.table));
    expectStreamsAsWhole(g.table, text);
    expectStreamsAsWhole(g.table, text16);
  }
}

}  // namespace
}  // namespace hanverto
