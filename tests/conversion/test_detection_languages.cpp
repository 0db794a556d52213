// The detector on text that is not Chinese: other languages' UTF-8 is UTF-8, their legacy code
// pages are named (or listed when unsure) and never taken for a Chinese encoding; and the margins
// that keep close Chinese readings apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/codepage.h"
#include "conversion/detection.h"
#include "conversion/utf8_codec.h"

namespace hanverto {
namespace {

using Kind = Detection::Kind;

std::u16string units(const std::string& bytes, unsigned number, bool* strict = nullptr) {
  const CodePage* page = CodePage::find(number);
  std::u16string out(bytes.size() + 1, u'\0');
  const CodecResult r = page->decode(bytes.data(), bytes.size(), &out[0], true);
  if (strict) *strict = r.replaced == 0 && r.read == bytes.size();
  out.resize(r.written);
  return out;
}

// UTF-8 text in the code page, every character of it mapped (the test fails otherwise).
std::string encoded(const std::string& utf8, unsigned number) {
  const std::u16string text = units(utf8, kCodePageUtf8);
  const CodePage* page = CodePage::find(number);
  std::string bytes(page->maxEncodedBytes(text.size()), '\0');
  const CodecResult r = page->encode(text.data(), text.size(), &bytes[0]);
  EXPECT_EQ(r.replaced, 0u) << utf8 << " in " << number;
  bytes.resize(r.written);
  return bytes;
}

bool isChinese(const Encoding* e) {
  return e != nullptr && (e->number == kCodePageGbk || e->number == kCodePageGb18030 ||
                          e->number == kCodePageBig5 || e->number == kCodePageBig5Hkscs);
}

// Whether the encoding reads the bytes as the same text as the code page they are in.
bool readsAs(const Encoding* e, const std::string& bytes, unsigned number) {
  bool strict = false;
  const std::u16string theirs = units(bytes, e->number, &strict);
  return strict && theirs == units(bytes, number);
}

struct Sentence {
  const char* language;
  unsigned page;                // its legacy code page
  std::string text;             // UTF-8
  std::string legacyText = "";  // when the legacy page writes it otherwise (1258's tone marks)
};

const std::vector<Sentence>& sentences() {
  static const std::vector<Sentence> table = {
      {"German", 1252,
       "Die Bücher von Herrn Müller liegen auf dem Tisch. Größere Änderungen folgen später."},
      {"French", 1252, "Le garçon a mangé une crème brûlée à la française ; où est le château ?"},
      {"Spanish", 1252, "El niño pequeño comió jamón en la montaña. ¿Dónde está la estación?"},
      {"Italian", 1252, "La città è bellissima, ma perché non c'è più tempo per visitarla così?"},
      {"Portuguese", 1252, "A informação não está disponível; você deve verificar a configuração."},
      {"Dutch", 1252, "Het café is geopend; de coördinatie van het project is geëvalueerd."},
      {"Swedish", 1252, "Även om det är kallt ute så går vi till sjön och äter smörgåsar."},
      {"English", 1252, "The café on the corner serves crème brûlée every Friday."},
      {"Polish", 1250, "Zażółć gęślą jaźń. Proszę wyłączyć komputer przed wyjściem z pokoju."},
      {"Czech", 1250, "Příliš žluťoučký kůň úpěl ďábelské ódy. Děkuji za pomoc."},
      {"Hungarian", 1250, "Árvíztűrő tükörfúrógép. A felhasználó nem találja a fájlt."},
      {"Russian", 1251, "Съешь же ещё этих мягких французских булок, да выпей чаю."},
      {"Ukrainian", 1251, "Чуєш їх, доцю, га? Кумедна ж ти, прощайся без ґольфів!"},
      {"Greek", 1253, "Το γρήγορο καφέ αλεπουδάκι πηδάει πάνω από το τεμπέλικο σκυλί."},
      {"Turkish", 1254, "Pijamalı hasta yağız şoföre çabucak güvendi. Işık söndü."},
      {"Hebrew", 1255, "דג סקרן שט בים מאוכזב ולפתע מצא חברה נחמדה."},
      {"Arabic", 1256, "نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر ومغلف بجلد أزرق."},
      {"Lithuanian", 1257, "Įlinkdama fechtuotojo špaga sublykčiojusi pragręžė apvalų arbūzą."},
      {"Latvian", 1257, "Glāžšķūņa rūķīši dzērumā čiepj Baha koncertflīģeļu vākus."},
      {"Vietnamese", 1258, "Tiếng Việt có nhiều dấu thanh. Hôm nay trời đẹp quá.",
       "Ti\u00EA\u0301ng Vi\u00EA\u0323t c\u00F3 nhi\u00EA\u0300u d\u00E2\u0301u thanh. "
       "H\u00F4m nay tr\u01A1\u0300i \u0111e\u0323p qu\u00E1."},
      {"Thai", 874, "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า กว่าบรรดาฝูงสัตว์เดรัจฉาน"},
      {"Japanese", 932, "これは日本語の文章です。ひらがなとカタカナを使います。"},
      {"Korean", 949, "다람쥐 헌 쳇바퀴에 타고파. 오늘은 날씨가 좋습니다."},
  };
  return table;
}

TEST(DetectionLanguages, OtherLanguagesUtf8IsUtf8) {
  for (const Sentence& s : sentences()) {
    SCOPED_TRACE(s.language);
    const Detection d = detectEncoding(s.text, true);
    ASSERT_EQ(d.kind, Kind::Encoding) << (d.encoding ? d.encoding->name : "");
    EXPECT_EQ(d.encoding->number, kCodePageUtf8);
  }
}

// File names and single words with one or two letters outside ASCII: a Chinese, Korean or
// Japanese code page reads those bytes as one likely-looking character, but well-formed UTF-8 is
// the better reading.
TEST(DetectionLanguages, ShortUtf8NamesAreUtf8) {
  for (const char* text : {"café", "naïve", "São Paulo", "Dvořák", "Ångström", "Ελλάδα",
                           "Москва", "résumé.txt", "Müller.txt", "Bücher", "ünlü", "Łódź",
                           "Kraków"}) {
    SCOPED_TRACE(text);
    const Detection d = detectEncoding(text, true);
    ASSERT_EQ(d.kind, Kind::Encoding) << (d.encoding ? d.encoding->name : "");
    EXPECT_EQ(d.encoding->number, kCodePageUtf8);
  }
}

TEST(DetectionLanguages, LegacyTextIsItsPageOrUnsureWithIt) {
  for (const Sentence& s : sentences()) {
    SCOPED_TRACE(s.language);
    const std::string bytes = encoded(s.legacyText.empty() ? s.text : s.legacyText, s.page);
    const Detection d = detectEncoding(bytes, true);
    if (d.kind == Kind::Encoding) {
      EXPECT_TRUE(readsAs(d.encoding, bytes, s.page)) << d.encoding->name;
      continue;
    }
    ASSERT_EQ(d.kind, Kind::Unsure);
    ASSERT_FALSE(d.candidates.empty());
    EXPECT_FALSE(isChinese(d.candidates.front())) << d.candidates.front()->name;
    EXPECT_TRUE(std::any_of(d.candidates.begin(), d.candidates.end(),
                            [&](const Encoding* e) { return readsAs(e, bytes, s.page); }));
  }
}

// Western words in windows-1252, alone (a file name) or in a line: never a Chinese encoding or
// UTF-16, which read them too.
TEST(DetectionLanguages, WesternWordsAreNeverChineseOrUtf16) {
  for (const char* text : {"Bücher", "Müller.txt", "Müller", "Größe", "café crème brûlée",
                           "Bücher über Bücher\n", "Señor Núñez", "Ça va très bien"}) {
    SCOPED_TRACE(text);
    const std::string bytes = encoded(text, 1252);
    const Detection d = detectEncoding(bytes, true);
    ASSERT_TRUE(d.kind == Kind::Encoding || d.kind == Kind::Unsure);
    const Encoding* first = d.kind == Kind::Encoding ? d.encoding : d.candidates.front();
    EXPECT_FALSE(isChinese(first)) << first->name;
    EXPECT_NE(first->number, kCodePageUtf16Le);
    EXPECT_NE(first->number, kCodePageUtf16Be);
    EXPECT_TRUE(readsAs(first, bytes, 1252)) << first->name;
  }
}

// Two-character Big5 words that GBK reads as likely Chinese: too close to call, so both are
// listed. And the hopeless margin is wide: readings well behind (Korean, UTF-16) stay listed.
TEST(DetectionLanguages, CloseChineseReadingsStayUnsureWithTheirCandidates) {
  for (const char* word : {"隱藏", "準備", "等價"}) {
    SCOPED_TRACE(word);
    const Detection d = detectEncoding(encoded(word, kCodePageBig5), true);
    ASSERT_EQ(d.kind, Kind::Unsure) << (d.encoding ? d.encoding->name : "");
    std::vector<unsigned> listed;
    for (const Encoding* e : d.candidates) listed.push_back(e->number);
    for (const unsigned number : {kCodePageGbk, kCodePageBig5, 949u, kCodePageUtf16Le}) {
      EXPECT_NE(std::find(listed.begin(), listed.end(), number), listed.end()) << number;
    }
  }
}

// GB 18030 is tried where GBK fails on a four-byte code: the check looks at the byte after the
// failure in the window, wherever in it the failure is.
TEST(DetectionLanguages, Gb18030FourByteCodeFarIntoTheWindow) {
  std::string text;
  while (text.size() < 6000) text += "中华人民共和国是一个历史悠久的国家，人口众多。\n";
  for (const std::string& tail : {std::string("😀"), std::string("表情😀符号")}) {
    const Detection d = detectEncoding(encoded(text + tail + "\n", kCodePageGb18030), true);
    ASSERT_EQ(d.kind, Kind::Encoding);
    EXPECT_EQ(d.encoding->number, kCodePageGb18030);
  }
}

// One character of the other script in Simplified text is not "mixed".
TEST(DetectionLanguages, OneCharacterOfTheOtherScriptIsNotMixed) {
  const Detection simplified = detectEncoding("我们今天去北京看看，这里的天气很好。體", true);
  ASSERT_EQ(simplified.kind, Kind::Encoding);
  EXPECT_EQ(simplified.script, DetectedScript::Simplified);
  const Detection traditional = detectEncoding("我們今天去臺北看看，這裡的天氣很好。这", true);
  ASSERT_EQ(traditional.kind, Kind::Encoding);
  EXPECT_EQ(traditional.script, DetectedScript::Traditional);
}

// UTF-8 with a stray byte: unsure, saying it is UTF-8 but for that byte, and where it is.
TEST(DetectionLanguages, Utf8WithAStrayByteSaysWhere) {
  const struct {
    std::string text;
    size_t invalid;
    size_t first;
  } cases[] = {
      {"Съешь же ещё этих мягких французских булок,\xFF да выпей чаю.\n", 1, 79},
      {"我们今天去北京看看，这里的天气很好。\x80我们今天去北京看看，这里的天气很好。\n", 1, 54},
      {"我们今天去北京看看，这里的天气很好。\xFF我们今天去北京看看，这里的天气很好。"
       "我们今天去北京看看，这里的天气很好。\xE4\xBD我们今天去北京看看，这里的天气很好。\n",
       2, 54},
      {"Die Bücher von Herrn Müller\xC3 liegen auf dem Tisch. Größere Änderungen folgen später "
       "und später und später und später und später und später und später. Größere Größe "
       "Größe Größe Größe Größe Größe Größe Größe Größe Größe Größe Größe Größe Größe Größe.\n",
       1, 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Detection d = detectEncoding(c.text, true);
    ASSERT_EQ(d.kind, Kind::Unsure);
    EXPECT_EQ(d.invalidUtf8Sequences, c.invalid);
    EXPECT_EQ(d.firstInvalidUtf8Byte, c.first);
  }
  // Text in another encoding that is ill-formed UTF-8 throughout is not "UTF-8 but for".
  const Detection gbk = detectEncoding(encoded("我们今天去北京看看，这里的天气很好。", 936), true);
  EXPECT_EQ(gbk.invalidUtf8Sequences, 0u);
}

}  // namespace
}  // namespace hanverto
