// The Windows-style calling conventions of the three services: terminators, measuring calls,
// destinations that are too small, and the arguments they refuse.

#include <gtest/gtest.h>

#include <string>

#include "conversion/codepage_services.h"
#include "conversion/encodings.h"

namespace hanverto {
namespace {

const char kGb[] = "\xD6\xD0\xCE\xC4";  // 中文 in code page 936

TEST(MultiByteToWideCharTest, MinusOneLengthCountsAndConvertsTheTerminator) {
  EXPECT_EQ(MultiByteToWideChar(936, 0, kGb, -1, nullptr, 0), 3);
  char16_t out[4] = {u'x', u'x', u'x', u'x'};
  ASSERT_EQ(MultiByteToWideChar(936, 0, kGb, -1, out, 3), 3);
  EXPECT_EQ(std::u16string(out, 4), std::u16string(u"中文\0x", 4));
}

TEST(MultiByteToWideCharTest, ExactLengthCountsNoTerminatorAndMayHoldZeroBytes) {
  const std::string bytes("a\0\xD6\xD0", 4);
  EXPECT_EQ(MultiByteToWideChar(936, 0, bytes.data(), 4, nullptr, 0), 3);
  char16_t out[3];
  ASSERT_EQ(MultiByteToWideChar(936, 0, bytes.data(), 4, out, 3), 3);
  EXPECT_EQ(std::u16string(out, 3), std::u16string(u"a\0中", 3));
}

TEST(MultiByteToWideCharTest, TooSmallDestinationFails) {
  char16_t out[2];
  EXPECT_EQ(MultiByteToWideChar(936, 0, kGb, -1, out, 2), 0);
  // A long text through the bounded path: exactly enough room succeeds, one less fails.
  const std::string longText(10000, 'a');
  std::u16string wide(10000, u'\0');
  EXPECT_EQ(MultiByteToWideChar(936, 0, longText.data(), 10000, wide.data(), 10000), 10000);
  EXPECT_EQ(wide, std::u16string(10000, u'a'));
  EXPECT_EQ(MultiByteToWideChar(936, 0, longText.data(), 10000, wide.data(), 9999), 0);
}

TEST(MultiByteToWideCharTest, RefusesBadArguments) {
  char16_t out[8];
  EXPECT_EQ(MultiByteToWideChar(12345, 0, kGb, -1, out, 8), 0) << "unsupported code page";
  EXPECT_EQ(MultiByteToWideChar(936, 1, kGb, -1, out, 8), 0) << "flags";
  EXPECT_EQ(MultiByteToWideChar(936, 0, kGb, 0, out, 8), 0) << "empty source";
  EXPECT_EQ(MultiByteToWideChar(936, 0, kGb, -2, out, 8), 0) << "negative length";
  EXPECT_EQ(MultiByteToWideChar(936, 0, nullptr, -1, out, 8), 0) << "no source";
  EXPECT_EQ(MultiByteToWideChar(936, 0, kGb, -1, nullptr, 8), 0) << "no destination";
  EXPECT_EQ(MultiByteToWideChar(936, 0, kGb, -1, out, -1), 0) << "negative capacity";
  // UTF-16 is no string of bytes that a zero byte ends: refused, as Windows refuses it.
  for (unsigned utf16 : {1200u, 1201u, kCodePageUtf16}) {
    EXPECT_EQ(MultiByteToWideChar(utf16, 0, "a\0b\0", 4, out, 8), 0) << utf16;
    EXPECT_EQ(MultiByteToWideChar(utf16, 0, "a\0b\0", 4, nullptr, 0), 0) << utf16;
  }
}

// GB 18030, which Windows' services take: four-byte forms, the euro sign in two bytes.
TEST(MultiByteToWideCharTest, Gb18030) {
  char16_t out[8];
  ASSERT_EQ(MultiByteToWideChar(54936, 0, "\x94\x39\xFC\x36\xA2\xE3", -1, out, 8), 4);
  EXPECT_EQ(std::u16string(out, 4), std::u16string(u"\U0001F600\u20AC") + u'\0');
  char bytes[16];
  ASSERT_EQ(WideCharToMultiByte(54936, 0, u"\U0001F600\u0080", 3, bytes, 16, nullptr, nullptr), 8);
  EXPECT_EQ(std::string(bytes, 8), "\x94\x39\xFC\x36\x81\x30\x81\x30");
}

TEST(WideCharToMultiByteTest, MeasuresWritesAndReportsSubstitutes) {
  const char16_t source[] = u"中①文";
  EXPECT_EQ(WideCharToMultiByte(950, 0, source, -1, nullptr, 0, nullptr, nullptr), 6);
  char out[6];
  bool usedDefault = false;
  ASSERT_EQ(WideCharToMultiByte(950, 0, source, -1, out, 6, nullptr, &usedDefault), 6);
  EXPECT_EQ(std::string(out, 6), std::string("\xA4\xA4?\xA4\xE5\0", 6));
  EXPECT_TRUE(usedDefault);
  ASSERT_EQ(WideCharToMultiByte(936, 0, source, 3, out, 6, nullptr, &usedDefault), 6);
  EXPECT_FALSE(usedDefault);
}

// A source length of -1 finds the terminator a block at a time: at every alignment of the text
// and every distance of the terminator from a block edge, it counts what an exact length does.
TEST(WideCharToMultiByteTest, MinusOneLengthFindsTheTerminatorAtAnyAlignment) {
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t length = 0; length < 40; ++length) {
      std::u16string buffer(offset + length + 1 + 8, u'x');
      for (size_t k = 0; k < length; ++k) buffer[offset + k] = k % 3 == 0 ? u'\u4E2D' : u'a';
      buffer[offset + length] = 0;
      const char16_t* text = buffer.data() + offset;
      const int exact = WideCharToMultiByte(936, 0, text, static_cast<int>(length) + 1, nullptr, 0,
                                            nullptr, nullptr);
      EXPECT_EQ(WideCharToMultiByte(936, 0, text, -1, nullptr, 0, nullptr, nullptr), exact)
          << "offset " << offset << ", length " << length;
    }
  }
}

TEST(WideCharToMultiByteTest, TooSmallDestinationFailsOnEveryPath) {
  char out[16];
  EXPECT_EQ(WideCharToMultiByte(936, 0, u"中文", 2, out, 3, nullptr, nullptr), 0);
  // Room for the result but less than the worst case goes through the bounded path.
  const std::u16string ascii(10000, u'a');
  std::string bytes(10000, '\0');
  EXPECT_EQ(
      WideCharToMultiByte(65001, 0, ascii.data(), 10000, bytes.data(), 10000, nullptr, nullptr),
      10000);
  EXPECT_EQ(bytes, std::string(10000, 'a'));
  EXPECT_EQ(
      WideCharToMultiByte(65001, 0, ascii.data(), 10000, bytes.data(), 9999, nullptr, nullptr), 0);
}

TEST(WideCharToMultiByteTest, RefusesBadArguments) {
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(1, 0, u"a", -1, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(936, 4, u"a", -1, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(936, 0, u"a", -1, out, 8, "*", nullptr), 0)
      << "the substitute is always '?'";
  EXPECT_EQ(WideCharToMultiByte(936, 0, u"a", 0, out, 8, nullptr, nullptr), 0);
  for (unsigned utf16 : {1200u, 1201u, kCodePageUtf16}) {
    EXPECT_EQ(WideCharToMultiByte(utf16, 0, u"a", -1, out, 8, nullptr, nullptr), 0) << utf16;
  }
}

TEST(LCMapStringATest, MeasuresAndMapsTheWholeTerminatedString) {
  const char traditional[] = "\xB0\x6C\xD5\xB9";  // 發展 in code page 936
  EXPECT_EQ(LCMapStringA(2052, LCMAP_SIMPLIFIED_CHINESE, traditional, -1, nullptr, 0), 5);
  char out[5];
  ASSERT_EQ(LCMapStringA(2052, LCMAP_SIMPLIFIED_CHINESE, traditional, -1, out, 5), 5);
  EXPECT_EQ(std::string(out, 5), std::string("\xB7\xA2\xD5\xB9\0", 5));  // 发展
  EXPECT_EQ(LCMapStringA(2052, LCMAP_SIMPLIFIED_CHINESE, traditional, -1, out, 4), 0);
}

TEST(LCMapStringATest, RefusesOtherLocalesAndFlags) {
  char out[8];
  EXPECT_EQ(LCMapStringA(1028, LCMAP_SIMPLIFIED_CHINESE, "a", -1, out, 8), 0);
  EXPECT_EQ(LCMapStringA(2052, 0, "a", -1, out, 8), 0);
  EXPECT_EQ(
      LCMapStringA(2052, LCMAP_SIMPLIFIED_CHINESE | LCMAP_TRADITIONAL_CHINESE, "a", -1, out, 8), 0);
  EXPECT_EQ(LCMapStringA(2052, LCMAP_TRADITIONAL_CHINESE, "a", 0, out, 8), 0);
}

}  // namespace
}  // namespace hanverto
