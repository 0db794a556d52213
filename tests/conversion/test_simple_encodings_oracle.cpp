// US-ASCII, ISO-8859-1 and UTF-32LE/BE held to glibc's iconv over every Unicode scalar value, every
// single byte (ASCII, Latin-1) and, for UTF-32, the four bytes of every value up to U+10FFFF and of
// the values past it that differ in each byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/codepage.h"
#include "conversion/encodings.h"
#include "iconv_oracle.h"

namespace hanverto {
namespace {

using namespace oracle;

struct Target {
  unsigned number;
  const char* glibcName;
  size_t encodable;  // scalar values the encoding has
};

const Target kTargets[] = {
    {kCodePageAscii, "ANSI_X3.4-1968", 0x80},
    {kCodePageLatin1, "ISO-8859-1", 0x100},
    {kCodePageUtf32Le, "UTF-32LE", 0x110000 - 0x800},
    {kCodePageUtf32Be, "UTF-32BE", 0x110000 - 0x800},
};

TEST(SimpleEncodingsOracle, EveryScalarValueEncodesAsGlibcDoes) {
  for (const Target& target : kTargets) {
    SCOPED_TRACE(target.glibcName);
    const CodePage& page = *CodePage::find(target.number);
    Iconv glibc(target.glibcName, "UTF-32LE");
    size_t encodable = 0;
    std::vector<std::string> differences;
    std::vector<char32_t> droppedByGlibc;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      if (!isScalar(c)) continue;
      const std::u16string units = utf16Of(c);
      std::string ours(8, '\0');
      const CodecResult r = page.encode(units.data(), units.size(), ours.data());
      ours.resize(r.written);
      std::string theirs;
      const bool theyHave = glibc.convert(utf32Of(units), theirs);
      encodable += r.replaced == 0;
      if (theyHave && theirs.empty()) {
        droppedByGlibc.push_back(c);  // glibc writes nothing for the tag characters
        continue;
      }
      if ((r.replaced == 0) != theyHave || (theyHave && ours != theirs)) {
        differences.push_back(scalarName(c) + " ours " +
                              (r.replaced == 0 ? hex(ours) : "lacking") + ", glibc " +
                              (theyHave ? hex(theirs) : "lacking"));
      }
    }
    EXPECT_EQ(encodable, target.encodable);
    // The one difference: glibc leaves out U+E0000-E007F where the target lacks them; here they
    // are characters the target lacks, '?' like any other.
    const bool unicode = target.encodable > 0x100;
    ASSERT_EQ(droppedByGlibc.size(), unicode ? 0u : 0x80u);
    if (!unicode) {
      EXPECT_EQ(droppedByGlibc.front(), 0xE0000u);
      EXPECT_EQ(droppedByGlibc.back(), 0xE007Fu);
    }
    EXPECT_TRUE(differences.empty())
        << differences.size() << " differences, first " << differences.front();
  }
}

// What we decode `bytes` to, as UTF-32LE, or nothing when it holds a U+FFFD we wrote for bad input
// (glibc refuses the same input).
bool ourDecoding(const CodePage& page, const std::string& bytes, std::string& out) {
  std::u16string units(bytes.size(), u'\0');
  const CodecResult r = page.decode(bytes.data(), bytes.size(), units.data());
  units.resize(r.written);
  out = utf32Of(units);
  return r.replaced == 0;
}

TEST(SimpleEncodingsOracle, EverySingleByteDecodesAsGlibcDoes) {
  for (const Target& target : {kTargets[0], kTargets[1]}) {
    const CodePage& page = *CodePage::find(target.number);
    Iconv glibc("UTF-32LE", target.glibcName);
    size_t characters = 0;
    for (unsigned b = 0; b < 256; ++b) {
      const std::string bytes(1, static_cast<char>(b));
      std::string ours;
      std::string theirs;
      const bool weHave = ourDecoding(page, bytes, ours);
      const bool theyHave = glibc.convert(bytes, theirs);
      characters += weHave;
      ASSERT_EQ(weHave, theyHave) << target.glibcName << " " << hex(bytes);
      if (theyHave) {
        EXPECT_EQ(hex(ours), hex(theirs)) << target.glibcName << " " << hex(bytes);
      }
    }
    EXPECT_EQ(characters, target.encodable) << target.glibcName;
  }
}

TEST(SimpleEncodingsOracle, EveryUtf32UnitDecodesAsGlibcDoes) {
  for (const Target& target : {kTargets[2], kTargets[3]}) {
    const bool bigEndian = target.number == kCodePageUtf32Be;
    const CodePage& page = *CodePage::find(target.number);
    Iconv glibc("UTF-32LE", target.glibcName);
    std::vector<uint32_t> values;
    for (uint32_t v = 0; v <= 0x10FFFF; ++v) values.push_back(v);
    for (int bit = 21; bit < 32; ++bit) values.push_back(1u << bit | 0x41);
    values.push_back(0xFFFFFFFF);
    size_t characters = 0;
    std::vector<std::string> differences;
    for (const uint32_t v : values) {
      std::string bytes;
      for (int k = 0; k < 4; ++k) bytes += static_cast<char>(v >> (8 * (bigEndian ? 3 - k : k)));
      std::string ours;
      std::string theirs;
      const bool weHave = ourDecoding(page, bytes, ours);
      const bool theyHave = glibc.convert(bytes, theirs);
      characters += weHave;
      if (weHave != theyHave || (theyHave && ours != theirs)) differences.push_back(hex(bytes));
    }
    EXPECT_EQ(characters, 0x110000u - 0x800u) << target.glibcName;
    EXPECT_TRUE(differences.empty()) << target.glibcName << ": " << differences.size()
                                     << " differences, first " << differences.front();
    // A cut unit: glibc calls it incomplete, we one U+FFFD at the very end.
    for (size_t cut = 1; cut < 4; ++cut) {
      std::string ours;
      std::string theirs;
      EXPECT_FALSE(glibc.convert(std::string(cut, 'a'), theirs));
      EXPECT_FALSE(ourDecoding(page, std::string(cut, 'a'), ours));
      EXPECT_EQ(ours, utf32Of(u"\uFFFD"));
    }
  }
}

}  // namespace
}  // namespace hanverto
