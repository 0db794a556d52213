// Inputs on which the fuzz targets (fuzz/) found a property broken, kept as tests so that the
// fault stays fixed. Each case says which target found it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/codepage.h"
#include "conversion/codepage_services.h"
#include "conversion/utf8_codec.h"

namespace hanverto {
namespace {

constexpr char kCanary = '\x5A';

// Bytes of `buffer` from `count` on that no longer hold the canary.
std::string writtenPast(const std::vector<char>& buffer, size_t count) {
  std::string stray;
  for (size_t i = count; i < buffer.size(); ++i) {
    if (buffer[i] != kCanary) stray += std::to_string(i) + " ";
  }
  return stray;
}

// Found by fuzz_wide_to_multibyte, fuzz_codepage_split, fuzz_codepage_roundtrip and
// fuzz_utf8_codec. Two characters above U+07FF in a row are written as six bytes with one
// eight-byte store; when a single ASCII unit follows, it covers only the first of the two extra
// bytes, and the second stays written past the returned count (inside the room the caller gave).
// A caller that zero-fills, or keeps text of its own after the result, gets a stray byte.
struct EncodeCase {
  const char* name;
  std::u16string units;
};

const EncodeCase kUtf8EncodeCases[] = {
    {"two_chinese_then_ascii", u"中文a"},
    {"four_chinese_then_line_break", u"中文中文\n"},
    {"found_by_fuzzing", u"\u6548\u6C6C\u483A\u2C6F"},  // then the terminator, in the service
};

TEST(FuzzRegressionTest, Utf8EncoderWritesNothingPastItsCount) {
  for (const EncodeCase& c : kUtf8EncodeCases) {
    SCOPED_TRACE(c.name);
    const size_t n = c.units.size();
    std::vector<char> buffer(maxUtf8BytesForUtf16(n) + 8, kCanary);
    const CodecResult r = encodeUtf8Lenient(c.units.data(), n, buffer.data(), true);
    EXPECT_EQ(r.written, utf8LengthFromUtf16(c.units.data(), n));
    EXPECT_EQ(writtenPast(buffer, r.written), "") << "encodeUtf8Lenient";

    std::vector<char> page(maxUtf8BytesForUtf16(n) + 8, kCanary);
    const CodecResult p = CodePage::find(kCodePageUtf8)->encode(c.units.data(), n, page.data());
    EXPECT_EQ(writtenPast(page, p.written), "") << "CodePage 65001 encode";

    // Length -1 adds the terminator, a last ASCII unit; room for 3 bytes per unit and more.
    std::vector<char> service(3 * (n + 1) + 8, kCanary);
    const int count = WideCharToMultiByte(kCodePageUtf8, 0, c.units.c_str(), -1, service.data(),
                                          static_cast<int>(service.size()), nullptr, nullptr);
    ASSERT_GT(count, 0);
    EXPECT_EQ(writtenPast(service, static_cast<size_t>(count)), "") << "WideCharToMultiByte";
  }
}

}  // namespace
}  // namespace hanverto
