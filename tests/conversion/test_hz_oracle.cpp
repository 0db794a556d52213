// HZ-GB-2312 held to ICU's "HZ" converter (what `uconv -f HZ` and `-t HZ` run): every BMP
// character written alone, after ASCII and after a GB character; every pair of bytes after "~{"
// and every byte after "~" in both modes and alone, read. The differences, all at the edges of
// a text, are ours to choose (hz_codec.h): ICU starts a text that begins with ASCII with "~}",
// and drops a lead byte or "~" cut at the very end, where we write one U+FFFD.

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <string>
#include <vector>

#include "conversion/codepage.h"
#include "conversion/encodings.h"
#include "iconv_oracle.h"

namespace hanverto {
namespace {

using oracle::hex;

class IcuHz {
 public:
  IcuHz() {
    UErrorCode status = U_ZERO_ERROR;
    cnv_ = ucnv_open("HZ", &status);
    EXPECT_TRUE(U_SUCCESS(status));
    status = U_ZERO_ERROR;
    ucnv_setSubstChars(cnv_, "?", 1, &status);
    EXPECT_TRUE(U_SUCCESS(status));
  }
  ~IcuHz() { ucnv_close(cnv_); }
  std::u16string decode(const std::string& bytes) {
    ucnv_reset(cnv_);
    std::u16string out(bytes.size() + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(cnv_, out.data(), static_cast<int32_t>(out.size()),
                                    bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << hex(bytes);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  std::string encode(const std::u16string& units) {
    ucnv_reset(cnv_);
    std::string out(4 * units.size() + 8, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(cnv_, out.data(), static_cast<int32_t>(out.size()),
                                      units.data(), static_cast<int32_t>(units.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status));
    out.resize(static_cast<size_t>(n));
    return out;
  }

 private:
  UConverter* cnv_ = nullptr;
};

const CodePage& hz() { return *CodePage::find(kCodePageHz); }

std::u16string ours(const std::string& bytes) {
  std::u16string out(bytes.size(), u'\0');
  out.resize(hz().decode(bytes.data(), bytes.size(), out.data()).written);
  return out;
}

std::string ours(const std::u16string& units, size_t* replaced = nullptr) {
  std::string out(hz().maxEncodedBytes(units.size()), '\0');
  const CodecResult r = hz().encode(units.data(), units.size(), out.data());
  out.resize(r.written);
  if (replaced != nullptr) *replaced = r.replaced;
  return out;
}

// ICU's output without the "~}" it writes in front of a text that starts with ASCII.
std::string icuWithoutLeadingShift(IcuHz& icu, const std::u16string& units) {
  std::string theirs = icu.encode(units);
  if (theirs.compare(0, 2, "~}") == 0) theirs.erase(0, 2);
  return theirs;
}

TEST(HzOracle, EveryBmpCharacterEncodesAsIcuDoes) {
  IcuHz icu;
  size_t inGb = 0;
  size_t ignorable = 0;
  std::vector<std::string> differences;
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char16_t u = static_cast<char16_t>(c);
    if (icu.encode(std::u16string(1, u)).empty()) {
      // ICU's substitution leaves out the default-ignorable characters; here they are characters
      // the target lacks, '?' like any other.
      EXPECT_TRUE(u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
          << oracle::scalarName(c);
      EXPECT_EQ(ours(std::u16string(1, u)), "?") << oracle::scalarName(c);
      ++ignorable;
      continue;
    }
    for (const std::u16string& text :
         {std::u16string(1, u), u"a" + std::u16string(1, u) + u"b",
          u"中" + std::u16string(1, u) + u"中"}) {
      size_t replaced = 0;
      const std::string mine = ours(text, &replaced);
      const std::string theirs = icuWithoutLeadingShift(icu, text);
      if (mine != theirs) differences.push_back(oracle::scalarName(c) + " ours " + hex(mine) +
                                                ", ICU " + hex(theirs));
      if (text.size() == 1) inGb += mine.size() == 4;
    }
  }
  // GB 2312's 7,445 characters and what GBK adds in rows A1-FD (user-defined areas included).
  EXPECT_EQ(inGb, 8742u);
  EXPECT_GT(ignorable, 0u);
  EXPECT_TRUE(differences.empty())
      << differences.size() << " differences, first " << differences.front();
}

TEST(HzOracle, EveryPairAndEscapeDecodesAsIcuDoes) {
  IcuHz icu;
  std::vector<std::string> differences;
  size_t characters = 0;
  auto compare = [&](const std::string& bytes) {
    const std::u16string mine = ours(bytes);
    const std::u16string theirs = icu.decode(bytes);
    if (mine != theirs) {
      differences.push_back(hex(bytes) + " ours " + hex(oracle::utf32Of(mine)) + ", ICU " +
                            hex(oracle::utf32Of(theirs)));
    }
  };
  for (unsigned a = 0; a < 256; ++a) {
    const std::string one(1, static_cast<char>(a));
    compare(one + "z");
    compare("~" + one + "z\x80~}z");
    // In GB mode a byte that is no pair's lead makes the parity unknown: 80 ends either way.
    compare("~{~" + one + "VP\x80~}z");
    compare("~{VP~" + one + "~}z");
    for (unsigned b = 0; b < 256; ++b) {
      const std::string pair = one + static_cast<char>(b);
      compare("~{" + pair + "~}z");
      compare("a~{" + pair + "VP~}\n");
      characters += ours("~{" + pair).size() == 1 && ours("~{" + pair) != u"\uFFFD";
    }
  }
  for (const char* edge : {"~}~{VP~}a", "~{~}a", "~{VP~}~{VP~}a", "~{VP~\nVP~}a", "a~\nb",
                           "~{~~VP~}~~", "~{\n\nVP~}", "~{VP\n~}a", "~~~{~~~}~~"}) {
    compare(edge);
  }
  EXPECT_EQ(characters, 8742u + 1);  // and "~~"
  EXPECT_TRUE(differences.empty())
      << differences.size() << " differences, first " << differences.front();
}

// Cut at the very end: ICU drops what is left; here it is one U+FFFD.
TEST(HzOracle, CutAtTheEndIsOneReplacement) {
  IcuHz icu;
  for (const char* cut : {"a~", "~{V", "~{VP~", "~{VPV"}) {
    const std::u16string theirs = icu.decode(cut);
    EXPECT_EQ(ours(std::string(cut)), theirs + u"\uFFFD") << cut;
  }
}

}  // namespace
}  // namespace hanverto
