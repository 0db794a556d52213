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

// Found by fuzz_codepage_split and fuzz_codepage_utf8. The table code pages write a character's
// bytes with spare stores (two bytes for a one-byte character, three UTF-8 bytes for any unit),
// counting on the next character to overwrite the spare. When the call ends with last == false and
// the next piece of input is held back (a high surrogate, a lead byte, a cut UTF-8 sequence), the
// spare bytes stay written past the returned count.
enum class Call { Encode, DecodeToUtf8, EncodeFromUtf8 };

struct HeldBackCase {
  const char* name;
  unsigned codePage;
  Call call;
  std::string bytes;     // for DecodeToUtf8 and EncodeFromUtf8
  std::u16string units;  // for Encode
  size_t written;        // the count the call returns
};

template <typename Text>
Text repeated(const Text& text, size_t times) {
  Text all;
  for (size_t k = 0; k < times; ++k) all += text;
  return all;
}

const HeldBackCase kHeldBackCases[] = {
    // U+0E01 is one byte (A1) in 874; the high surrogate waits for its low half.
    {"thai_then_high_surrogate", 874, Call::Encode, "", u"\u0E01\xD800", 1},
    // U+20AC is the one-byte 80 in 936.
    {"euro_then_high_surrogate", 936, Call::Encode, "", u"\u20AC\xD800", 1},
    // The lead byte 82 waits for its trail byte.
    {"ascii_then_lead_byte", 932, Call::DecodeToUtf8, "a\x82", u"", 1},
    {"ascii_then_gb_lead_byte", 936, Call::DecodeToUtf8, "a\x81", u"", 1},
    // F0 9F 98 waits for the last byte of its 4-byte sequence.
    {"ascii_then_cut_utf8", 936, Call::EncodeFromUtf8, "a\xF0\x9F\x98", u"", 1},
    // The same ends after long mixed text, which the block loops (two-byte stores, four UTF-8
    // characters at a time) write before the exact code takes the last characters.
    {"long_mixed_then_high_surrogate", 936, Call::Encode, "",
     repeated(std::u16string(u"\u20ACa\u4E2D"), 20) + u"\xD800", 80},
    {"long_mixed_then_cut_utf8", 936, Call::EncodeFromUtf8,
     repeated(std::string("\xE2\x82\xAC" "a\xE4\xB8\xAD"), 20) + "\xF0\x9F\x98", u"", 80},
    {"long_big5_then_cut_utf8", 950, Call::EncodeFromUtf8,
     repeated(std::string("a\xE4\xB8\xAD"), 20) + "\xE4\xB8", u"", 60},
    // A 64-byte block of GB ending in ASCII, decoded to UTF-8 four bytes at a time, then a lead
    // byte held back: the block's stores ahead must not outlive the call.
    {"gb_block_then_lead_byte", 936, Call::DecodeToUtf8, "\xD6\xD0" + std::string(62, 'a') + "\x81",
     u"", 65},
    // The UTF-8 windows stop at an emoji 48 bytes in, right after storing 16 bytes ahead; what
    // follows gives one '?' per four bytes, and must still cover them.
    {"ascii_then_emoji_run_then_cut_utf8", 936, Call::EncodeFromUtf8,
     std::string(36, 'a') + repeated(std::string("\xE4\xB8\xAD"), 4) +
         repeated(std::string("\xF0\x9F\x98\x80"), 23) + "a\xF0\x9F\x98",
     u"", 68},
    {"ascii_then_short_emoji_run_then_cut_utf8", 936, Call::EncodeFromUtf8,
     std::string(36, 'a') + repeated(std::string("\xE4\xB8\xAD"), 4) +
         repeated(std::string("\xF0\x9F\x98\x80"), 7) + "a\xF0\x9F\x98",
     u"", 52},
};

TEST(FuzzRegressionTest, HeldBackInputLeavesNothingPastTheCount) {
  for (const HeldBackCase& c : kHeldBackCases) {
    SCOPED_TRACE(c.name);
    const CodePage* page = CodePage::find(c.codePage);
    ASSERT_NE(page, nullptr);
    std::vector<char> out;
    CodecResult r;
    switch (c.call) {
      case Call::Encode:
        out.assign(page->maxEncodedBytes(c.units.size()), kCanary);
        r = page->encode(c.units.data(), c.units.size(), out.data(), false);
        break;
      case Call::DecodeToUtf8:
        out.assign(CodePage::maxUtf8FromBytes(c.bytes.size()), kCanary);
        r = page->decodeToUtf8(c.bytes.data(), c.bytes.size(), out.data(), false);
        break;
      case Call::EncodeFromUtf8:
        out.assign(page->maxEncodedBytesFromUtf8(c.bytes.size()), kCanary);
        r = page->encodeFromUtf8(c.bytes.data(), c.bytes.size(), out.data(), false);
        break;
    }
    EXPECT_EQ(r.written, c.written);
    EXPECT_EQ(writtenPast(out, r.written), "");
  }
}

}  // namespace
}  // namespace hanverto
