// The UTF-8 codec against ICU on every input. The strict validator and converter accept exactly
// what ICU accepts, report the first ill-formed sequence where ICU's iteration meets it, and
// decode to ICU's UTF-16; the lenient decoder replaces exactly as ICU's substituting conversion
// does (one U+FFFD per maximal ill-formed subpart).

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "conversion/utf8_codec.h"
#include "fuzz_support.h"

using namespace hanverto;
using namespace hanverto::fuzz;

namespace {

constexpr size_t kNotFound = static_cast<size_t>(-1);

// Offset of the first ill-formed sequence by ICU's iteration, or kNotFound.
size_t icuFirstIllFormed(const std::string& text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) return static_cast<size_t>(start);
  }
  return kNotFound;
}

// ICU's conversion, strict (subchar U_SENTINEL) or with U+FFFD; false when ICU reports an error.
bool icuToUtf16(const std::string& text, UChar32 subchar, std::u16string* out,
                int32_t* substitutions) {
  std::u16string buffer(text.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(buffer.data(), static_cast<int32_t>(buffer.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), subchar, substitutions, &status);
  if (U_FAILURE(status)) return false;
  buffer.resize(static_cast<size_t>(length));
  *out = buffer;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ExactArray<char> src = exactCopy(text);

  const size_t icuPosition = icuFirstIllFormed(text);
  std::u16string icuStrict;
  int32_t ignored = 0;
  const bool icuAccepts = icuToUtf16(text, U_SENTINEL, &icuStrict, &ignored);
  FUZZ_CHECK(icuAccepts == (icuPosition == kNotFound), "ICU's two strict views agree");

  const Utf8Result verdict = validateUtf8WithErrors(src.data(), src.size());
  FUZZ_CHECK(verdict.ok() == icuAccepts, "the validator accepts exactly what ICU accepts");
  FUZZ_CHECK(verdict.ok() ? verdict.position == text.size() : verdict.position == icuPosition,
             "the validator stops where ICU meets the first ill-formed sequence");

  GuardedOutput<char16_t> units(text.size());
  const Utf8Result converted = convertUtf8ToUtf16WithErrors(src.data(), src.size(), units.data());
  FUZZ_CHECK(converted.error == verdict.error && converted.position == verdict.position,
             "the converter and the validator give the same verdict");
  if (converted.ok()) {
    FUZZ_CHECK(!units.writesBeyond(converted.written), "nothing written past the count");
    FUZZ_CHECK(units.prefix(converted.written) == icuStrict, "well-formed input decodes as ICU");
    FUZZ_CHECK(utf16LengthFromValidUtf8(src.data(), src.size()) == converted.written,
               "the length function predicts the converter's count");
  }

  std::u16string icuLenient;
  int32_t icuSubstitutions = 0;
  FUZZ_CHECK(icuToUtf16(text, 0xFFFD, &icuLenient, &icuSubstitutions),
             "ICU's substituting conversion never fails");
  GuardedOutput<char16_t> lenient(text.size());
  const CodecResult r = decodeUtf8Lenient(src.data(), src.size(), lenient.data(), true);
  FUZZ_CHECK(r.read == text.size(), "a last chunk is read to its end");
  FUZZ_CHECK(!lenient.writesBeyond(r.written), "nothing written past the count");
  FUZZ_CHECK(lenient.prefix(r.written) == icuLenient,
             "the lenient decoder replaces maximal subparts as ICU does");
  FUZZ_CHECK(r.replaced == static_cast<size_t>(icuSubstitutions),
             "and counts the same replacements");
  return 0;
}
