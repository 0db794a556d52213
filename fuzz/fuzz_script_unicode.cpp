// The script mapping of Unicode text (script_mapping_unicode.h) against the GB mapping it reuses:
// any UTF-16 units, lone surrogates included, map as GB text does with every unit GB lacks written
// as ASCII and put back; in place and into another buffer alike; streamed in any chunks (inside
// surrogate pairs too) as whole; and UTF-8 as its lenient decoding. Tiled inputs cross the slices
// the mapping works in.

#include "conversion/codepage.h"
#include "conversion/encodings.h"
#include "conversion/script_mapping_unicode.h"
#include "conversion/utf8_codec.h"
#include "fuzz_support.h"

using namespace hanverto;
using namespace hanverto::fuzz;

namespace {

// The GB mapping of the units, each unit that is no 2-byte character of code page 936 (by a
// round trip through the code page) written as '?' and put back after.
std::u16string throughGb(ScriptTarget target, const std::u16string& units) {
  const CodePage& gb = *CodePage::find(kCodePageGbk);
  std::string bytes;
  std::vector<bool> kept(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const int32_t code = gb.encodeChar(units[i]);
    char16_t back = 0;
    const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    if (code > 0xFF) gb.decode(pair, 2, &back, true);
    if (code > 0xFF && back == units[i]) {
      bytes.append(pair, 2);
    } else {
      bytes += '?';
      kept[i] = true;
    }
  }
  std::string mapped(bytes.size(), '\0');
  mapScriptGb(target, bytes.data(), bytes.size(), mapped.data());
  std::u16string out(mapped.size(), u'\0');
  out.resize(gb.decode(mapped.data(), mapped.size(), out.data(), true).written);
  FUZZ_CHECK(out.size() == units.size(), "one unit for each character of the GB text");
  for (size_t i = 0; i < units.size(); ++i) {
    if (kept[i]) out[i] = units[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const ScriptTarget target =
      in.ConsumeBool() ? ScriptTarget::Simplified : ScriptTarget::Traditional;
  const bool tiled = in.ConsumeBool();
  const ChunkPlan plan(in, 24);
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  std::u16string units = unitsFromBytes(bytes);
  // Past the first slice boundaries: the same units again and again, shifted by one each time.
  while (tiled && !units.empty() && units.size() < 16500) units += units.substr(1) + u'x';
  noteContext("%s, %zu units%s",
              target == ScriptTarget::Simplified ? "to Simplified" : "to Traditional", units.size(),
              tiled ? ", tiled" : "");

  GuardedOutput<char16_t> out(units.size());
  const ExactArray<char16_t> src = exactCopy(units);
  mapScriptUtf16(target, src.data(), src.size(), out.data());
  const std::u16string whole = out.prefix(units.size());
  FUZZ_CHECK(whole == throughGb(target, units),
             "maps as the GB mapping maps the text, what GB lacks passing unchanged");

  ExactArray<char16_t> inPlace = exactCopy(units);
  mapScriptUtf16(target, inPlace.data(), inPlace.size(), inPlace.data());
  FUZZ_CHECK(std::u16string(inPlace.data(), inPlace.size()) == whole, "in place as elsewhere");

  Utf16ScriptStreamMapper mapper(target);
  std::u16string streamed;
  size_t at = 0;
  for (size_t length : plan.split(units.size())) {
    const ExactArray<char16_t> chunk(units.data() + at, length);  // the mapper copies what it keeps
    mapper.feed(chunk.data(), length, streamed);
    at += length;
  }
  mapper.finish(streamed);
  FUZZ_CHECK(streamed == whole, "streamed output equals the whole-text mapping");

  // The bytes as UTF-8: as their lenient decoding maps.
  std::u16string decoded(bytes.size(), u'\0');
  decoded.resize(decodeUtf8Lenient(bytes.data(), bytes.size(), decoded.data(), true).written);
  const std::string utf8 = mapScriptUtf8(target, bytes);
  std::u16string back(utf8.size(), u'\0');
  const CodecResult r = decodeUtf8Lenient(utf8.data(), utf8.size(), back.data(), true);
  back.resize(r.written);
  FUZZ_CHECK(validateUtf8WithErrors(utf8.data(), utf8.size()).ok(), "UTF-8 output is well-formed");
  std::u16string mappedDecoded = decoded;
  mapScriptUtf16(target, mappedDecoded.data(), mappedDecoded.size(), mappedDecoded.data());
  FUZZ_CHECK(back == mappedDecoded, "UTF-8 maps as its lenient decoding");
  return 0;
}
