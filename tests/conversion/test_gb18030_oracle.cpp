// GB 18030 held to glibc's iconv (which has the 2022 mappings) over every Unicode scalar value,
// every single byte, every two-byte and every four-byte sequence; and compared with ICU's gb18030
// (the 2005 mappings), whose differences must be exactly those conversion/CODEPAGES.md lists.

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "conversion/codepage.h"
#include "conversion/encodings.h"
#include "iconv_oracle.h"

namespace hanverto {
namespace {

using namespace oracle;

// ICU, stopping at anything it cannot convert.
class Icu {
 public:
  Icu() {
    UErrorCode status = U_ZERO_ERROR;
    cnv_ = ucnv_open("gb18030", &status);
    EXPECT_TRUE(U_SUCCESS(status));
    ucnv_setToUCallBack(cnv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(cnv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  ~Icu() { ucnv_close(cnv_); }
  bool decode(const std::string& in, std::u16string& out) {
    UErrorCode status = U_ZERO_ERROR;
    UChar buffer[8];
    const int32_t n =
        ucnv_toUChars(cnv_, buffer, 8, in.data(), static_cast<int32_t>(in.size()), &status);
    if (U_FAILURE(status)) return false;
    out.assign(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n));
    return true;
  }
  bool encode(const std::u16string& in, std::string& out) {
    UErrorCode status = U_ZERO_ERROR;
    char buffer[16];
    const int32_t n = ucnv_fromUChars(cnv_, buffer, 16, reinterpret_cast<const UChar*>(in.data()),
                                      static_cast<int32_t>(in.size()), &status);
    if (U_FAILURE(status)) return false;
    out.assign(buffer, static_cast<size_t>(n));
    return true;
  }

 private:
  UConverter* cnv_;
};

const CodePage& gb18030() { return *CodePage::find(kCodePageGb18030); }

// Our encoding of one character: its bytes, or nothing when GB 18030 lacks it.
bool ourEncode(char32_t c, std::string& out) {
  const std::u16string units = utf16Of(c);
  out.assign(8, '\0');
  const CodecResult r = gb18030().encode(units.data(), units.size(), out.data());
  out.resize(r.written);
  return r.replaced == 0;
}

// Our decoding of a whole sequence as one character, or false when it is not one.
bool ourDecode(const std::string& bytes, std::u16string& out) {
  out.assign(bytes.size() + 1, u'\0');
  const CodecResult r = gb18030().decode(bytes.data(), bytes.size(), out.data());
  out.resize(r.written);
  return r.replaced == 0 && r.read == bytes.size() && (out.size() == 1 || out.size() == 2);
}

// Every scalar value, every one-, two- and four-byte sequence, each as one test item.
template <typename Visit>
void forEverySequence(Visit visit) {
  for (unsigned b = 0; b < 0x100; ++b) visit(std::string(1, static_cast<char>(b)));
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      visit(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  std::string s(4, '\0');
  for (unsigned b1 = 0x81; b1 <= 0xFE; ++b1) {
    for (unsigned b2 = 0x30; b2 <= 0x39; ++b2) {
      for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3) {
        for (unsigned b4 = 0x30; b4 <= 0x39; ++b4) {
          s = {static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
               static_cast<char>(b4)};
          visit(s);
        }
      }
    }
  }
}

TEST(Gb18030Oracle, EveryScalarValueEncodesAsGlibcDoes) {
  Iconv glibc("GB18030", "UTF-32LE");
  size_t compared = 0;
  size_t lacking = 0;
  std::vector<std::string> differences;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!isScalar(c)) continue;
    std::string ours;
    std::string theirs;
    const bool weHave = ourEncode(c, ours);
    const bool theyHave = glibc.convert(utf32Of(utf16Of(c)), theirs);
    ++compared;
    lacking += !weHave;
    if (weHave != theyHave || (weHave && ours != theirs)) {
      differences.push_back(scalarName(c) + " ours " + (weHave ? hex(ours) : "lacking") +
                            ", glibc " + (theyHave ? hex(theirs) : "lacking"));
    }
  }
  EXPECT_EQ(compared, 0x110000u - 0x800u);
  EXPECT_EQ(lacking, 24u) << "the private-use characters without a code";
  EXPECT_TRUE(differences.empty())
      << differences.size() << " differences, first " << differences.front();
}

TEST(Gb18030Oracle, EverySequenceDecodesAsGlibcDoes) {
  Iconv glibc("UTF-32LE", "GB18030");
  size_t compared = 0;
  size_t valid = 0;
  std::vector<std::string> differences;
  forEverySequence([&](const std::string& bytes) {
    std::u16string ours;
    std::string theirs;
    const bool weRead = ourDecode(bytes, ours);
    const bool theyRead = glibc.convert(bytes, theirs) && theirs.size() == 4;
    ++compared;
    valid += weRead;
    if (weRead != theyRead || (weRead && utf32Of(ours) != theirs)) {
      differences.push_back(hex(bytes) + " ours " + (weRead ? hex(utf32Of(ours)) : "invalid") +
                            ", glibc " + (theyRead ? hex(theirs) : "invalid"));
    }
  });
  EXPECT_EQ(compared, 256u + 126u * 256u + 126u * 10u * 126u * 10u);
  // ASCII, 23,940 two-byte codes, and four-byte codes for every other scalar value except the 24
  // private-use ones, with the six characters that have two-byte codes too.
  EXPECT_EQ(valid, 128u + 23940u + (0x110000u - 0x800u - 128u - 23940u - 24u + 6u));
  EXPECT_TRUE(differences.empty())
      << differences.size() << " differences, first " << differences.front();
}

// ICU has the 2005 mappings; the differences are the 2022 edition's changes and glibc's two-byte
// codes of six characters beyond the BMP, as CODEPAGES.md lists them.
TEST(Gb18030Oracle, DiffersFromIcuExactlyWhereListed) {
  Icu icu;
  std::set<std::string> decodeDifferences;
  forEverySequence([&](const std::string& bytes) {
    std::u16string ours;
    std::u16string theirs;
    const bool weRead = ourDecode(bytes, ours);
    const bool theyRead = icu.decode(bytes, theirs) && (theirs.size() == 1 || theirs.size() == 2);
    if (weRead != theyRead || (weRead && ours != theirs)) decodeDifferences.insert(hex(bytes));
  });
  std::set<std::string> encodeDifferences;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!isScalar(c)) continue;
    std::string ours;
    std::string theirs;
    const bool weHave = ourEncode(c, ours);
    const bool theyHave = icu.encode(utf16Of(c), theirs);
    if (weHave != theyHave || (weHave && ours != theirs)) {
      encodeDifferences.insert(scalarName(c));
    }
  }
  std::string decodeList;
  for (const std::string& d : decodeDifferences) decodeList += d + " ";
  std::string encodeList;
  for (const std::string& d : encodeDifferences) encodeList += d + " ";
  // Decoding: the codes the 2022 edition moved (A6D9-A6DF, A6EC, A6ED, A6F3 now U+FE10-FE19;
  // FE59, FE61, FE66, FE67, FE6D, FE7E, FE90, FEA0 now U+9FB4-9FBB) and the four-byte codes they
  // left (ICU: those characters; 2022: none), and FE51-FE91 (glibc: characters of CJK Extension
  // B; ICU: private use).
  EXPECT_EQ(decodeList,
            "82359037 82359038 82359039 82359130 82359131 82359132 82359133 82359134 84318236 "
            "84318237 84318238 84318239 84318330 84318331 84318332 84318333 84318334 84318335 A6D9 "
            "A6DA A6DB A6DC A6DD A6DE A6DF A6EC A6ED A6F3 FE51 FE52 FE53 FE59 FE61 FE66 FE67 FE6C "
            "FE6D FE76 FE7E FE90 FE91 FEA0 ");
  // Encoding: the same characters, and the 24 private-use ones, which ICU still writes.
  EXPECT_EQ(encodeList,
            "U+20087 U+20089 U+200CC U+215D7 U+2298F U+241FE U+9FB4 U+9FB5 U+9FB6 U+9FB7 U+9FB8 "
            "U+9FB9 U+9FBA U+9FBB U+E78D U+E78E U+E78F U+E790 U+E791 U+E792 U+E793 U+E794 U+E795 "
            "U+E796 U+E816 U+E817 U+E818 U+E81E U+E826 U+E82B U+E82C U+E831 U+E832 U+E83B U+E843 "
            "U+E854 U+E855 U+E864 U+FE10 U+FE11 U+FE12 U+FE13 U+FE14 U+FE15 U+FE16 U+FE17 U+FE18 "
            "U+FE19 ");
}

}  // namespace
}  // namespace hanverto
