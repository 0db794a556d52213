// Round trips through every code page. Text that encodes without a substitute decodes back to
// itself, and bytes that decode without a replacement encode back to bytes that decode the same;
// in a code page where every character has one byte form (all but 932, 950 and GB 18030, which
// hold duplicate characters), they encode back to the very same bytes.

#include <map>

#include "conversion/codepage.h"
#include "fuzz_support.h"

using namespace hanverto;
using namespace hanverto::fuzz;

namespace {

template <typename Out, typename In, typename Convert>
std::basic_string<Out> convertWhole(const std::basic_string<In>& text, size_t room,
                                    size_t* replaced, Convert convert) {
  const ExactArray<In> input = exactCopy(text);
  GuardedOutput<Out> output(room);
  const CodecResult r = convert(input.data(), input.size(), output.data());
  FUZZ_CHECK(r.read == text.size(), "a whole-buffer call reads everything");
  FUZZ_CHECK(!output.writesBeyond(r.written), "nothing written past the returned count");
  *replaced = r.replaced;
  return output.prefix(r.written);
}

std::u16string decode(const CodePage& page, const std::string& bytes, size_t* replaced) {
  return convertWhole<char16_t>(
      bytes, CodePage::maxDecodedUnits(bytes.size()), replaced,
      [&](const char* s, size_t n, char16_t* d) { return page.decode(s, n, d, true); });
}

std::string encode(const CodePage& page, const std::u16string& units, size_t* replaced) {
  return convertWhole<char>(
      units, page.maxEncodedBytes(units.size()), replaced,
      [&](const char16_t* s, size_t n, char* d) { return page.encode(s, n, d, true); });
}

// Whether every byte sequence of the code page that decodes to one character is the one that
// character encodes to, found by trying every 1- and 2-byte sequence once.
bool hasOneFormPerCharacter(const CodePage& page) {
  static std::map<unsigned, bool> known;
  const auto found = known.find(page.number());
  if (found != known.end()) return found->second;
  // GB 18030 gives six characters beyond the BMP a two-byte code besides their four-byte one.
  bool oneForm = page.number() != kCodePageGb18030;
  if (oneForm &&
      page.number() != 65001) {  // UTF-8 is a bijection by construction; tested below anyway
    for (unsigned lead = 0; lead < 256 && oneForm; ++lead) {
      for (unsigned trail = 0; trail <= 256 && oneForm; ++trail) {
        std::string bytes(1, static_cast<char>(lead));
        if (trail < 256) bytes.push_back(static_cast<char>(trail));  // 256: the lead alone
        char16_t unit[2];
        const CodecResult d = page.decode(bytes.data(), bytes.size(), unit, true);
        if (d.replaced != 0 || d.written != 1) continue;
        char back[4];
        const CodecResult e = page.encode(unit, 1, back, true);
        oneForm = e.replaced == 0 && std::string(back, e.written) == bytes;
      }
    }
  }
  known[page.number()] = oneForm;
  return oneForm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const CodePage& page = *CodePage::find(pickCodePage(in));
  const std::string bytes = remainingBytes(in, 0);
  noteContext("code page %u", page.number());

  // Bytes -> text -> bytes.
  size_t replaced = 0;
  const std::u16string text = decode(page, bytes, &replaced);
  if (replaced == 0) {
    size_t substituted = 0;
    const std::string back = encode(page, text, &substituted);
    FUZZ_CHECK(substituted == 0, "every character a code page decodes to, it can encode");
    size_t again = 0;
    FUZZ_CHECK(decode(page, back, &again) == text && again == 0,
               "bytes encoded from decoded text decode to the same text");
    if (hasOneFormPerCharacter(page)) {
      FUZZ_CHECK(back == bytes, "decode then encode gives the bytes back");
    }
  }

  // Text -> bytes -> text, on the same data read as UTF-16.
  const std::u16string units = unitsFromBytes(bytes);
  size_t substituted = 0;
  const std::string encoded = encode(page, units, &substituted);
  if (substituted == 0) {
    size_t again = 0;
    FUZZ_CHECK(decode(page, encoded, &again) == units && again == 0,
               "text encoded without a substitute decodes back to itself");
  }
  return 0;
}
