// The block paths of GB 18030, Big5-HKSCS and UTF-16LE (CodePage) against the codecs' exact code
// on long text that mixes ASCII runs, common and rare characters and bad input, so that the
// blocks, the runs after them and the exact code all take turns: the same units or bytes, the same
// count of replacements and where the first one is, whole and cut into two chunks.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/codepage.h"
#include "conversion/codepages/big5_hkscs_codec.h"
#include "conversion/codepages/gb18030_codec.h"
#include "conversion/codepages/utf16_codec.h"
#include "conversion/encodings.h"
#include "conversion/utf8_codec.h"

namespace hanverto {
namespace {

// A fixed sequence of pseudo-random numbers, so a failure repeats.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  unsigned below(unsigned n) { return next() % n; }
  unsigned between(unsigned lo, unsigned hi) { return lo + below(hi - lo + 1); }

 private:
  uint32_t state_;
};

using ExactDecode = CodecResult (*)(const unsigned char*, size_t, char16_t*, bool);
using ExactEncode = CodecResult (*)(const char16_t*, size_t, unsigned char*, bool);

// Bytes of a double-byte encoding: ASCII runs long enough for whole blocks, runs of two-byte
// codes, and now and then a piece from `rare`.
std::string byteText(Random& random, std::string (*rare)(Random&)) {
  std::string s;
  while (s.size() < 3000) {
    switch (random.below(4)) {
      case 0:
        s.append(random.between(1, 100), static_cast<char>(random.between(0x01, 0x7F)));
        break;
      case 1:
      case 2:
        for (unsigned k = random.between(1, 80); k > 0; --k) {
          s += static_cast<char>(random.between(0xA1, 0xF7));
          s += static_cast<char>(random.between(0xA1, 0xFE));
        }
        break;
      default:
        s += rare(random);
    }
  }
  return s;
}

std::string rareGb18030(Random& random) {
  const unsigned lead = random.below(3) == 0 ? random.between(0x90, 0xE3) : random.between(0x81, 0x84);
  switch (random.below(6)) {
    case 0:  // a four-byte code, valid or not
    case 1:
      return {static_cast<char>(lead), static_cast<char>(random.between(0x30, 0x39)),
              static_cast<char>(random.between(0x81, 0xFE)),
              static_cast<char>(random.between(0x30, 0x39))};
    case 2:  // one that breaks off before an ASCII byte or another lead byte
      return {static_cast<char>(lead), static_cast<char>(random.between(0x30, 0x39)),
              static_cast<char>(random.below(2) ? '"' : 0x81), '7'};
    case 3:  // a two-byte code beyond U+FFFF, or the euro sign's
      return random.below(2) ? "\xFE\x51" : "\xA2\xE3";
    default:  // any bytes
      return {static_cast<char>(random.below(256)), static_cast<char>(random.below(256))};
  }
}

std::string rareBig5Hkscs(Random& random) {
  switch (random.below(5)) {
    case 0:  // the codes of two characters, Ê and ê with a combining mark
      return random.below(2) ? "\x88\x62" : "\x88\xA5";
    case 1:  // codes of characters beyond U+FFFF and other HKSCS codes
      return {static_cast<char>(random.between(0x87, 0xA0)),
              static_cast<char>(random.between(0x40, 0xFE))};
    case 2:  // 80, a character of one byte, after FF, where the blocks stop
      return random.below(2) ? "\x80" : "\xFF\x80\xA4\x40";
    default:
      return {static_cast<char>(random.below(256)), static_cast<char>(random.below(256))};
  }
}

// UTF-16 text: ASCII runs, CJK, characters GB 18030 writes in four bytes, pairs, lone surrogates,
// Ê and ê with and without their combining marks, and private-use characters without a code.
std::u16string unitText(Random& random) {
  std::u16string s;
  while (s.size() < 2000) {
    switch (random.below(8)) {
      case 0:
        s.append(random.between(1, 70), static_cast<char16_t>(random.between(0x01, 0x7F)));
        break;
      case 1:
      case 2:
        for (unsigned k = random.between(1, 60); k > 0; --k)
          s += static_cast<char16_t>(random.between(0x4E00, 0x9FA5));
        break;
      case 3:
        s += static_cast<char16_t>(random.between(0x0080, 0x33FF));
        s += static_cast<char16_t>(random.between(0x3400, 0x4DBF));
        break;
      case 4:
        s += static_cast<char16_t>(random.between(0xD800, 0xDBFF));
        if (random.below(4) != 0) s += static_cast<char16_t>(random.between(0xDC00, 0xDFFF));
        break;
      case 5:
        s += random.below(2) ? u'\u00CA' : u'\u00EA';
        if (random.below(2)) s += random.below(2) ? u'\u0304' : u'\u030C';
        break;
      case 6:
        s += static_cast<char16_t>(random.between(0xDC00, 0xDFFF));
        s += static_cast<char16_t>(random.between(0xE000, 0xFFFF));
        break;
      default:
        s += static_cast<char16_t>(random.between(0x00A0, 0xFFFF));
    }
  }
  return s;
}

// UTF-8 of unitText(), with a bad byte now and then.
std::string utf8Text(Random& random) {
  const std::u16string units = unitText(random);
  std::string s(3 * units.size(), '\0');
  s.resize(encodeUtf8Lenient(units.data(), units.size(), s.data()).written);
  for (unsigned k = random.between(0, 6); k > 0; --k)
    s[random.below(static_cast<unsigned>(s.size()))] = static_cast<char>(random.between(0x80, 0xFF));
  return s;
}

struct Outcome {
  std::string output;  // the units' bytes, or the bytes
  size_t read, replaced, firstReplaced;
};

void expectSame(const Outcome& ours, const Outcome& exact, const char* what, unsigned seed) {
  EXPECT_EQ(ours.read, exact.read) << what << ", seed " << seed;
  EXPECT_EQ(ours.replaced, exact.replaced) << what << ", seed " << seed;
  EXPECT_EQ(ours.firstReplaced, exact.firstReplaced) << what << ", seed " << seed;
  EXPECT_TRUE(ours.output == exact.output) << what << ", seed " << seed << ": output differs";
}

Outcome fromUnits(const char16_t* units, const CodecResult& r) {
  return {std::string(reinterpret_cast<const char*>(units), 2 * r.written), r.read, r.replaced,
          r.firstReplaced};
}

Outcome fromBytes(const char* bytes, const CodecResult& r) {
  return {std::string(bytes, r.written), r.read, r.replaced, r.firstReplaced};
}

// The exact decoding of `text`, then to UTF-8 with the lenient encoder.
Outcome exactToUtf8(ExactDecode exact, const std::string& text, bool last) {
  std::u16string units(text.size(), u'\0');
  const CodecResult d = exact(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                              units.data(), last);
  std::string bytes(3 * d.written, '\0');
  bytes.resize(encodeUtf8Lenient(units.data(), d.written, bytes.data()).written);
  return {bytes, d.read, d.replaced, d.firstReplaced};
}

void checkDecoding(unsigned codePage, ExactDecode exact, std::string (*rare)(Random&)) {
  const CodePage& page = *CodePage::find(codePage);
  for (unsigned seed = 1; seed <= 150; ++seed) {
    Random random(seed);
    const std::string text = byteText(random, rare);
    const size_t cut = random.below(static_cast<unsigned>(text.size()));
    for (const size_t n : {text.size(), cut}) {
      const bool last = n == text.size();
      std::u16string ours(n, u'\0'), theirs(n, u'\0');
      const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
      expectSame(fromUnits(ours.data(), page.decode(text.data(), n, ours.data(), last)),
                 fromUnits(theirs.data(), exact(bytes, n, theirs.data(), last)), "decode", seed);
      std::string utf8(CodePage::maxUtf8FromBytes(n), '\0');
      expectSame(fromBytes(utf8.data(), page.decodeToUtf8(text.data(), n, utf8.data(), last)),
                 exactToUtf8(exact, text.substr(0, n), last), "to UTF-8", seed);
    }
  }
}

// Whether anything but `fill` lies in out past the first `written` bytes.
bool writtenPast(const std::string& out, size_t written, char fill) {
  return out.find_first_not_of(fill, written) != std::string::npos;
}

// Encoding, with the text's end anywhere: the last characters of each text are often ones the
// blocks leave to the exact code (pairs, Ê, lone surrogates).
void checkEncoding(unsigned codePage, ExactEncode exact) {
  const CodePage& page = *CodePage::find(codePage);
  for (unsigned seed = 1; seed <= 300; ++seed) {
    Random random(seed);
    const std::u16string text = unitText(random);
    const size_t cut = random.below(static_cast<unsigned>(text.size()));
    for (const size_t n : {text.size(), cut, text.size() - random.below(12)}) {
      const bool last = n == text.size();
      std::string ours(page.maxEncodedBytes(n), '\xEE'), theirs(ours.size(), '\0');
      const CodecResult r = page.encode(text.data(), n, ours.data(), last);
      EXPECT_FALSE(writtenPast(ours, r.written, '\xEE')) << "seed " << seed << ", " << n;
      expectSame(fromBytes(ours.data(), r),
                 fromBytes(theirs.data(), exact(text.data(), n,
                                                reinterpret_cast<unsigned char*>(theirs.data()),
                                                last)),
                 "encode", seed);
    }
  }
}

// From UTF-8: the bytes and the count of the lenient decoder followed by the exact encoder (a
// U+FFFD of the decoder counted once, by the encoder where the target lacks it).
void checkEncodingFromUtf8(unsigned codePage, ExactEncode exact, bool lacksReplacement) {
  const CodePage& page = *CodePage::find(codePage);
  for (unsigned seed = 1; seed <= 150; ++seed) {
    Random random(seed);
    const std::string text = utf8Text(random);
    std::u16string units(text.size(), u'\0');
    const CodecResult d = decodeUtf8Lenient(text.data(), text.size(), units.data());
    std::string theirs(page.maxEncodedBytes(d.written), '\0');
    const CodecResult e =
        exact(units.data(), d.written, reinterpret_cast<unsigned char*>(theirs.data()), true);
    theirs.resize(e.written);
    std::string ours(page.maxEncodedBytesFromUtf8(text.size()), '\xEE');
    const CodecResult r = page.encodeFromUtf8(text.data(), text.size(), ours.data());
    EXPECT_FALSE(writtenPast(ours, r.written, '\xEE')) << "seed " << seed;
    ours.resize(r.written);
    EXPECT_EQ(r.read, text.size()) << "seed " << seed;
    EXPECT_EQ(r.replaced, e.replaced + (lacksReplacement ? 0 : d.replaced)) << "seed " << seed;
    EXPECT_TRUE(ours == theirs) << "seed " << seed << ": output differs";
  }
}

// Endings that write less than a byte per unit (pairs the target lacks are one '?'), or hold back
// their last unit, after characters the blocks store four bytes at a time: the stores' spare bytes
// must still lie inside what the call returns.
TEST(CodecBlocks, EncodingWritesNothingPastItsEnd) {
  const std::u16string endings[] = {u"a\U0001F600\U0001F600", u"a\U0001F600\U0001F600\U0001F600",
                                    u"a\U0001F600\U0001F600\xD83D", u"a\U0001F600\U0001F600\u00CA",
                                    u"a\xDC00\U0001F600"};
  for (const unsigned codePage : {kCodePageGb18030, kCodePageBig5Hkscs}) {
    const CodePage& page = *CodePage::find(codePage);
    for (const std::u16string& ending : endings) {
      for (size_t before = 20; before <= 40; ++before) {
        const std::u16string text = std::u16string(before, u'\u4E2D') + ending;
        for (const bool last : {true, false}) {
          std::string out(page.maxEncodedBytes(text.size()), '\xEE');
          const CodecResult r = page.encode(text.data(), text.size(), out.data(), last);
          EXPECT_FALSE(writtenPast(out, r.written, '\xEE'))
              << codePage << ", " << before << " before, last " << last;
        }
      }
    }
  }
}

TEST(CodecBlocks, Gb18030AsItsExactCode) {
  checkDecoding(kCodePageGb18030, gb18030::decode, rareGb18030);
  checkEncoding(kCodePageGb18030, gb18030::encode);
  checkEncodingFromUtf8(kCodePageGb18030, gb18030::encode, false);
}

TEST(CodecBlocks, Big5HkscsAsItsExactCode) {
  checkDecoding(kCodePageBig5Hkscs, big5hkscs::decode, rareBig5Hkscs);
  checkEncoding(kCodePageBig5Hkscs, big5hkscs::encode);
  checkEncodingFromUtf8(kCodePageBig5Hkscs, big5hkscs::encode, true);
}

CodecResult utf16LeDecode(const unsigned char* src, size_t n, char16_t* dst, bool last) {
  return utf16::decode(src, n, dst, last, false);
}
CodecResult utf16LeEncode(const char16_t* src, size_t n, unsigned char* dst, bool last) {
  return utf16::encode(src, n, dst, last, false);
}

// UTF-16LE with lone surrogates of both halves, a pair cut by the chunk's end, and an odd byte at
// the end of the input.
TEST(CodecBlocks, Utf16LeToAndFromUtf8AsItsExactCode) {
  const CodePage& page = *CodePage::find(kCodePageUtf16Le);
  for (unsigned seed = 1; seed <= 150; ++seed) {
    Random random(seed);
    const std::u16string units = unitText(random);
    std::string text(reinterpret_cast<const char*>(units.data()), 2 * units.size());
    if (seed % 2) text += 'x';
    const size_t cut = random.below(static_cast<unsigned>(text.size()));
    for (const size_t n : {text.size(), cut}) {
      const bool last = n == text.size();
      std::string utf8(CodePage::maxUtf8FromBytes(n), '\0');
      expectSame(fromBytes(utf8.data(), page.decodeToUtf8(text.data(), n, utf8.data(), last)),
                 exactToUtf8(utf16LeDecode, text.substr(0, n), last), "UTF-16LE to UTF-8", seed);
    }
  }
  checkEncodingFromUtf8(kCodePageUtf16Le, utf16LeEncode, false);
}

// The units with each lone surrogate as U+FFFD, and the offsets (in units) of those.
std::u16string withoutLoneSurrogates(const std::u16string& s, std::vector<size_t>& lone) {
  std::u16string out;
  for (size_t k = 0; k < s.size(); ++k) {
    const bool high = s[k] >= 0xD800 && s[k] <= 0xDBFF;
    if (high && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF) {
      out += s.substr(k++, 2);
    } else if (s[k] >= 0xD800 && s[k] <= 0xDFFF) {
      out += u'\uFFFD';
      lone.push_back(k);
    } else {
      out += s[k];
    }
  }
  return out;
}

std::string utf16Bytes(const std::u16string& units, bool bigEndian) {
  std::string bytes;
  for (const char16_t u : units) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// Both byte orders, decoding and encoding, against text built unit by unit here.
TEST(CodecBlocks, Utf16BothWays) {
  for (const unsigned codePage : {kCodePageUtf16Le, kCodePageUtf16Be}) {
    const CodePage& page = *CodePage::find(codePage);
    const bool bigEndian = codePage == kCodePageUtf16Be;
    for (unsigned seed = 1; seed <= 100; ++seed) {
      Random random(seed);
      const std::u16string units = unitText(random);
      std::vector<size_t> lone;
      const std::u16string expected = withoutLoneSurrogates(units, lone);
      const std::string bytes = utf16Bytes(units, bigEndian);
      std::u16string decoded(units.size(), u'\0');
      const CodecResult d = page.decode(bytes.data(), bytes.size(), decoded.data());
      decoded.resize(d.written);
      EXPECT_TRUE(decoded == expected) << codePage << ", seed " << seed;
      EXPECT_EQ(d.replaced, lone.size()) << codePage << ", seed " << seed;
      EXPECT_EQ(d.firstReplaced, lone.empty() ? kNothingReplaced : 2 * lone[0]) << seed;
      std::string encoded(page.maxEncodedBytes(units.size()), '\0');
      const CodecResult e = page.encode(units.data(), units.size(), encoded.data());
      encoded.resize(e.written);
      EXPECT_TRUE(encoded == utf16Bytes(expected, bigEndian)) << codePage << ", seed " << seed;
      EXPECT_EQ(e.replaced, lone.size()) << codePage << ", seed " << seed;
      EXPECT_EQ(e.firstReplaced, lone.empty() ? kNothingReplaced : lone[0]) << seed;
    }
  }
}

}  // namespace
}  // namespace hanverto
