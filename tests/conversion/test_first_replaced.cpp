// Every conversion of a code page says where its first replaced input starts (CodecResult::
// firstReplaced): checked against the place the smallest failing prefix gives, on random text
// that mixes characters, bytes that form none and characters the target lacks, for every code
// page of the registry and each way of converting.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "conversion/codepage.h"
#include "conversion/encodings.h"

namespace hanverto {
namespace {

// One conversion of n input units (bytes, or UTF-16 units as bytes' count / 2 for encode).
using Convert = std::function<CodecResult(size_t n, bool last)>;

// Where the first replaced input starts, from prefixes alone: the shortest prefix with a
// replacement ends inside it, and a prefix one unit shorter converts everything before it.
size_t firstReplacedByPrefixes(size_t n, const Convert& convert) {
  for (size_t j = 1; j <= n; ++j) {
    if (convert(j, false).replaced != 0) return convert(j - 1, false).read;
  }
  if (convert(n, true).replaced != 0) return convert(n, false).read;  // cut at the very end
  return kNothingReplaced;
}

std::string randomBytes(std::mt19937& rng, const std::string& sample) {
  std::string s;
  const size_t length = rng() % 48;
  while (s.size() < length) {
    switch (rng() % 4) {
      case 0:  // a piece of real text
        if (!sample.empty()) {
          const size_t at = rng() % sample.size();
          s += sample.substr(at, 1 + rng() % 6);
        }
        break;
      case 1:
        s += static_cast<char>(0x80 + rng() % 0x80);
        break;
      default:
        s += static_cast<char>(rng() % 0x80);
    }
  }
  return s;
}

std::u16string randomUnits(std::mt19937& rng, const std::u16string& sample) {
  std::u16string s;
  const size_t length = rng() % 32;
  while (s.size() < length) {
    const unsigned kind = rng() % 6;
    if (kind == 0) s += static_cast<char16_t>(0xD800 + rng() % 0x800);  // surrogates, paired or not
    if (kind == 1) s += static_cast<char16_t>(0x80 + rng() % 0xFF80);
    if (kind == 2) s += static_cast<char16_t>(rng() % 0x80);
    if (kind >= 3) s += sample[rng() % sample.size()];
  }
  return s;
}

const std::u16string kText = u"中文字发展頭髮乾淨ÀéЖжΩשׁعไทยかなカナ한국어 abc\r\n€…";

TEST(FirstReplaced, EveryConversionPlacesItsFirstReplacement) {
  std::mt19937 rng(20261215);
  const CodePage& utf8 = *CodePage::find(kCodePageUtf8);
  for (const Encoding& e : encodings()) {
    const CodePage& page = *CodePage::find(e.number);
    SCOPED_TRACE(e.name);
    std::string sample(page.maxEncodedBytes(kText.size()), '\0');
    sample.resize(page.encode(kText.data(), kText.size(), sample.data()).written);
    std::string utf8Sample(utf8.maxEncodedBytes(kText.size()), '\0');
    utf8Sample.resize(utf8.encode(kText.data(), kText.size(), utf8Sample.data()).written);
    for (int round = 0; round < 300; ++round) {
      const std::string bytes = randomBytes(rng, sample);
      const std::string fromUtf8 = randomBytes(rng, utf8Sample);
      const std::u16string units = randomUnits(rng, kText);
      std::u16string wide(bytes.size() + 4, u'\0');
      std::string out(4 * (bytes.size() + units.size() + fromUtf8.size()) + 16, '\0');
      const CodePage& other =
          *CodePage::find(e.number == kCodePageGbk ? kCodePageBig5 : kCodePageGbk);
      const std::pair<const char*, Convert> conversions[] = {
          {"decode",
           [&](size_t n, bool last) { return page.decode(bytes.data(), n, wide.data(), last); }},
          {"decodeToUtf8",
           [&](size_t n, bool last) {
             return page.decodeToUtf8(bytes.data(), n, out.data(), last);
           }},
          {"encodeFromUtf8",
           [&](size_t n, bool last) {
             return page.encodeFromUtf8(fromUtf8.data(), n, out.data(), last);
           }},
          {"transcode",
           [&](size_t n, bool last) {
             return page.transcode(other, bytes.data(), n, out.data(), last);
           }},
          {"encode",
           [&](size_t n, bool last) { return page.encode(units.data(), n, out.data(), last); }},
      };
      for (const auto& [name, convert] : conversions) {
        const size_t n = std::string(name) == "encode"           ? units.size()
                         : std::string(name) == "encodeFromUtf8" ? fromUtf8.size()
                                                                 : bytes.size();
        const CodecResult whole = convert(n, true);
        ASSERT_EQ(whole.replaced == 0, whole.firstReplaced == kNothingReplaced) << name;
        if (e.scheme == EncodingScheme::Hz) {
          // HZ's prefixes stop where the text is back in ASCII mode, not before the first
          // replacement: its decoding is held to the start of the character of its first U+FFFD.
          if (std::string(name) != "decode" || whole.replaced == 0) continue;
          const size_t unit = std::u16string(wide.data(), whole.written).find(u'\uFFFD');
          ASSERT_EQ(whole.firstReplaced, page.offsetOfUnit(bytes.data(), n, unit)) << bytes;
          continue;
        }
        ASSERT_EQ(whole.firstReplaced, firstReplacedByPrefixes(n, convert))
            << name << " of " << (std::string(name) == "encodeFromUtf8" ? fromUtf8 : bytes);
      }
    }
  }
}

}  // namespace
}  // namespace hanverto
