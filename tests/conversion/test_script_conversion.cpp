// GBCht2Chs and GBChs2Cht: the conversions as the window calls them, through the code-page
// services (measure, zero-filled buffer, map, up to the first zero byte).

#include <gtest/gtest.h>

#include <string>

#include "conversion/script_conversion.h"
#include "tests/conversion/test_script_text.h"

namespace hanverto {
namespace {

using test::gb;
using test::utf8FromGb;

struct Case {
  const char* name;
  std::string input;
  std::string toSimplified;
  std::string toTraditional;
};

TEST(ScriptConversion, EdgeCases) {
  const std::string ascii = "plain text, CR LF\r\nand tabs\t~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./";
  const Case cases[] = {
      {"empty", "", "", ""},
      {"no Chinese", ascii, ascii, ascii},
      {"full-width punctuation has no counterpart", gb("，。！？（）《》　１２３"),
       gb("，。！？（）《》　１２３"), gb("，。！？（）《》　１２３")},
      {"characters without a counterpart are copied", gb("的人あア"), gb("的人あア"),
       gb("的人あア")},
      {"mixed", gb("简体與繁體 mixed"), gb("简体与繁体 mixed"), gb("簡體與繁體 mixed")},
      {"a zero byte ends the input", gb("头发") + std::string("\0", 1) + gb("发展"), gb("头发"),
       gb("頭髮")},
      {"a leading zero byte gives nothing", std::string("\0", 1) + gb("发"), "", ""},
      {"phrases decide", gb("以后面对皇后，头发干净"), gb("以后面对皇后，头发干净"),
       gb("以後面對皇后，頭髮乾淨")},
      {"Traditional in", gb("後面的頭髮乾淨"), gb("后面的头发干净"), gb("後面的頭髮乾淨")},
      {"invalid bytes pass", "\x81\x30" + gb("发") + "\x80\xFF" + "\x81",
       "\x81\x30" + gb("发") + "\x80\xFF\x81", "\x81\x30" + gb("發") + "\x80\xFF\x81"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GBCht2Chs(c.input), c.toSimplified) << c.name;
    EXPECT_EQ(GBChs2Cht(c.input), c.toTraditional) << c.name;
  }
}

// Long text, past any internal buffer size, keeps its length and converts throughout.
TEST(ScriptConversion, LongText) {
  std::string simplified, traditional;
  for (int i = 0; i < 20000; ++i) {
    simplified += gb("头发干净，以后面对皇后。") + "abc\n";
    traditional += gb("頭髮乾淨，以後面對皇后。") + "abc\n";
  }
  EXPECT_EQ(GBChs2Cht(simplified), traditional);
  EXPECT_EQ(GBCht2Chs(traditional), simplified);
}

}  // namespace
}  // namespace hanverto
