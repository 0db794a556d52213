// EncodeUtf8 and DecodeUtf8, the UTF-8 halves of the window's GB/UTF-8 commands. DecodeUtf8 turns
// well-formed UTF-8 into UTF-16 that EncodeUtf8 turns back into the same bytes, and anything else
// into an empty result; EncodeUtf8 turns any UTF-16, lone surrogates included, into well-formed
// UTF-8 of the predicted length that decodes back to the text (a lone surrogate as U+FFFD).

#include "conversion/gb_utf8.h"
#include "conversion/utf8_codec.h"
#include "fuzz_support.h"

using namespace hanverto;
using namespace hanverto::fuzz;

namespace {

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The text with each surrogate that is not half of a pair replaced by U+FFFD.
std::u16string withLoneSurrogatesReplaced(const std::u16string& text) {
  std::u16string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (isHigh(out[i]) && i + 1 < out.size() && isLow(out[i + 1])) {
      ++i;
    } else if (isHigh(out[i]) || isLow(out[i])) {
      out[i] = 0xFFFD;
    }
  }
  return out;
}

void checkDecode(const std::string& bytes) {
  const WideText decoded = DecodeUtf8(bytes);
  const Utf8Result verdict = validateUtf8WithErrors(bytes.data(), bytes.size());
  if (!verdict.ok()) {
    FUZZ_CHECK(decoded.empty(), "ill-formed UTF-8 gives an empty result, never a partial one");
    return;
  }
  FUZZ_CHECK(decoded.size() == utf16LengthFromValidUtf8(bytes.data(), bytes.size()),
             "well-formed UTF-8 decodes to the predicted number of units");
  FUZZ_CHECK(EncodeUtf8(decoded) == bytes, "decoded well-formed UTF-8 encodes back to itself");
}

void checkEncode(const std::u16string& units) {
  const AnsiText encoded = EncodeUtf8(units);
  FUZZ_CHECK(encoded.size() == utf8LengthFromUtf16(units.data(), units.size()),
             "the length function predicts the encoder's count");
  FUZZ_CHECK(encoded.size() <= maxUtf8BytesForUtf16(units.size()), "within the worst case");
  FUZZ_CHECK(validateUtf8WithErrors(encoded.data(), encoded.size()).ok(),
             "the encoder writes only well-formed UTF-8");
  FUZZ_CHECK(DecodeUtf8(encoded) == withLoneSurrogatesReplaced(units),
             "encoded text decodes back, a lone surrogate as U+FFFD");

  // The encoder behind EncodeUtf8, into an exact worst-case buffer.
  const ExactArray<char16_t> src = exactCopy(units);
  GuardedOutput<char> out(maxUtf8BytesForUtf16(units.size()));
  const CodecResult r = encodeUtf8Lenient(src.data(), src.size(), out.data(), true);
  FUZZ_CHECK(!out.writesBeyond(r.written) && out.prefix(r.written) == encoded,
             "the codec writes EncodeUtf8's bytes and nothing past them");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  checkDecode(bytes);
  checkEncode(unitsFromBytes(bytes));
  return 0;
}
