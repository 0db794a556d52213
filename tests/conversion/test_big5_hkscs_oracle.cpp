// Big5-HKSCS held to glibc's iconv BIG5-HKSCS over every Unicode scalar value, every single byte
// and every pair of a lead byte and any byte, and the four codes of two characters both ways.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/codepage.h"
#include "conversion/encodings.h"
#include "iconv_oracle.h"

namespace hanverto {
namespace {

using namespace oracle;

const CodePage& hkscs() { return *CodePage::find(kCodePageBig5Hkscs); }

TEST(Big5HkscsOracle, EveryScalarValueEncodesAsGlibcDoes) {
  Iconv glibc("BIG5-HKSCS", "UTF-32LE");
  size_t compared = 0;
  size_t encodable = 0;
  std::vector<std::string> differences;
  std::vector<char32_t> droppedByGlibc;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!isScalar(c)) continue;
    const std::u16string units = utf16Of(c);
    std::string ours(8, '\0');
    const CodecResult r = hkscs().encode(units.data(), units.size(), ours.data());
    ours.resize(r.written);
    std::string theirs;
    const bool theyHave = glibc.convert(utf32Of(units), theirs);
    ++compared;
    encodable += r.replaced == 0;
    if (theyHave && theirs.empty()) {
      droppedByGlibc.push_back(c);  // glibc writes nothing for the tag characters
      continue;
    }
    if ((r.replaced == 0) != theyHave || (theyHave && ours != theirs)) {
      differences.push_back(scalarName(c) + " ours " + (r.replaced == 0 ? hex(ours) : "lacking") +
                            ", glibc " + (theyHave ? hex(theirs) : "lacking"));
    }
  }
  EXPECT_EQ(compared, 0x110000u - 0x800u);
  EXPECT_EQ(encodable, 129u + 18451u);
  // The one difference: glibc leaves out U+E0000-E007F, which Big5-HKSCS lacks; here they are
  // characters the target lacks, '?' like any other.
  ASSERT_EQ(droppedByGlibc.size(), 0x80u);
  EXPECT_EQ(droppedByGlibc.front(), 0xE0000u);
  EXPECT_EQ(droppedByGlibc.back(), 0xE007Fu);
  EXPECT_TRUE(differences.empty())
      << differences.size() << " differences, first " << differences.front();
}

TEST(Big5HkscsOracle, EverySequenceDecodesAsGlibcDoes) {
  Iconv glibc("UTF-32LE", "BIG5-HKSCS");
  std::vector<std::string> sequences;
  for (unsigned b = 0; b < 0x100; ++b) sequences.emplace_back(1, static_cast<char>(b));
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      sequences.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  size_t valid = 0;
  size_t twoCharacters = 0;
  std::vector<std::string> differences;
  for (const std::string& bytes : sequences) {
    std::u16string ours(4, u'\0');
    const CodecResult r = hkscs().decode(bytes.data(), bytes.size(), ours.data());
    ours.resize(r.written);
    const bool weRead = r.replaced == 0;
    std::string theirs;
    const bool theyRead = glibc.convert(bytes, theirs);
    valid += weRead;
    twoCharacters += weRead && utf32Of(ours).size() == 8;
    if (weRead != theyRead || (weRead && utf32Of(ours) != theirs)) {
      differences.push_back(hex(bytes) + " ours " + (weRead ? hex(utf32Of(ours)) : "invalid") +
                            ", glibc " + (theyRead ? hex(theirs) : "invalid"));
    }
  }
  EXPECT_EQ(sequences.size(), 256u + 126u * 256u);
  EXPECT_EQ(valid, 129u + 18463u);
  EXPECT_EQ(twoCharacters, 4u);
  EXPECT_TRUE(differences.empty())
      << differences.size() << " differences, first " << differences.front();
}

// Ê and ê with a combining macron or caron are one code; with anything else, or alone, their
// own. Whole, and with the text cut after the Ê.
TEST(Big5HkscsOracle, TwoCharactersOfOneCodeAsGlibcWritesThem) {
  Iconv glibc("BIG5-HKSCS", "UTF-32LE");
  const std::u16string texts[] = {u"\u00CA\u0304",       u"\u00CA\u030C",  u"\u00EA\u0304",
                                  u"\u00EA\u030C",       u"\u00CA",        u"\u00CAa",
                                  u"\u00CA\u00CA\u0304", u"a\u00EA\u00E9", u"\u00CA\u0304\u00CA"};
  for (const std::u16string& text : texts) {
    std::string theirs;
    ASSERT_TRUE(glibc.convert(utf32Of(text), theirs)) << hex(utf32Of(text));
    std::string whole(2 * text.size(), '\0');
    whole.resize(hkscs().encode(text.data(), text.size(), whole.data()).written);
    EXPECT_EQ(hex(whole), hex(theirs)) << hex(utf32Of(text));
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      std::string pieces(2 * text.size(), '\0');
      const CodecResult first = hkscs().encode(text.data(), cut, pieces.data(), false);
      const CodecResult rest = hkscs().encode(text.data() + first.read, text.size() - first.read,
                                              pieces.data() + first.written, true);
      pieces.resize(first.written + rest.written);
      EXPECT_EQ(hex(pieces), hex(theirs)) << "cut at " << cut;
    }
  }
}

// The one-pass conversions go a chunk at a time: an Ê that ends a chunk still joins the macron
// that starts the next, whole or fed in two pieces, from UTF-8 and from GB 18030.
TEST(Big5HkscsOracle, TwoCharactersOfOneCodeAcrossChunks) {
  const CodePage& utf8 = *CodePage::find(kCodePageUtf8);
  const CodePage& gb18030 = *CodePage::find(kCodePageGb18030);
  for (size_t before = 1018; before <= 1030; ++before) {
    const std::string expected = std::string(before, 'a') + "\x88\x62" + "b";
    const std::string utf8Text = std::string(before, 'a') + "\xC3\x8A\xCC\x84" + "b";
    const std::string gbText = std::string(before, 'a') + "\x81\x30\x87\x38\x81\x30\xBD\x30" + "b";
    for (const auto& [page, text] : {std::pair{&utf8, utf8Text}, std::pair{&gb18030, gbText}}) {
      for (size_t cut : {text.size(), before + 1, before + 2, before + 3}) {
        std::string out(2 * text.size() + 8, '\0');
        const CodecResult first = page->transcode(hkscs(), text.data(), cut, out.data(), false);
        const CodecResult rest =
            page->transcode(hkscs(), text.data() + first.read, text.size() - first.read,
                            out.data() + first.written, true);
        out.resize(first.written + rest.written);
        EXPECT_EQ(out.substr(before), expected.substr(before))
            << page->number() << ", " << before << " before, cut at " << cut;
      }
    }
  }
}

}  // namespace
}  // namespace hanverto
