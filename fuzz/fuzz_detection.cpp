// The encoding detector on any bytes, as a whole text and as a window cut from a longer one:
// every encoding it names or lists decodes the input strictly (a cut last character aside in a
// window), a byte-order mark it reports is there, and its confidence is a percentage.

#include <cstring>
#include <string>

#include "conversion/codepage.h"
#include "conversion/detection.h"
#include "fuzz_support.h"

using namespace hanverto;

namespace {

void checkDecodes(const Encoding& e, const std::string& bytes, size_t skip, bool whole) {
  const CodePage* page = CodePage::find(e.number);
  FUZZ_CHECK(page != nullptr, "a named encoding is one of the registry's");
  std::u16string units(bytes.size() + 1, u'\0');
  const CodecResult r = page->decode(bytes.data() + skip, bytes.size() - skip, &units[0], whole);
  FUZZ_CHECK(r.replaced == 0, "a named encoding decodes the input without a replacement");
  FUZZ_CHECK(bytes.size() - skip - r.read < page->maxBytesPerChar(),
             "only a cut last character stays unread");
}

void check(const std::string& bytes, bool whole) {
  const Detection d = detectEncoding(bytes, whole);
  using Kind = Detection::Kind;
  FUZZ_CHECK((d.kind == Kind::Empty) == bytes.empty(), "empty exactly for no bytes");
  FUZZ_CHECK(d.kind != Kind::Unsure || !d.candidates.empty() || d.invalidUtf8Sequences != 0,
             "unsure lists its candidates, or says the text is UTF-8 but for a few bytes");
  FUZZ_CHECK(d.invalidUtf8Sequences == 0 || d.kind == Kind::Unsure,
             "only unsure text is UTF-8 but for a few bytes");
  size_t skip = 0;
  if (d.byteOrderMark) {
    skip = d.encoding->number == kCodePageUtf8 ? 3 : 2;
    FUZZ_CHECK(bytes.size() >= skip, "a reported byte-order mark is there");
  }
  if (d.kind == Kind::Encoding) {
    FUZZ_CHECK(d.confidence >= 0 && d.confidence <= 100, "confidence is a percentage");
    checkDecodes(*d.encoding, bytes, skip, whole);
  }
  if (d.kind == Kind::Ascii) {
    for (const char c : bytes) FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80, "ASCII is ASCII");
  }
  for (const Encoding* e : d.candidates) checkDecodes(*e, bytes, 0, whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  check(bytes, true);
  check(bytes, false);
  return 0;
}
