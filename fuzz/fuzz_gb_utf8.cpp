// The window's UTF-8 commands, GB to UTF-8 = EncodeUtf8(AnsiToWide(t)) and UTF-8 to GB =
// WideToAnsi(DecodeUtf8(t)), with code page 936 as the user code page, and their named-code-page
// forms GbToUtf8 / Utf8ToGb in every code page. Every byte counts (zero bytes included); GB to
// UTF-8 always gives well-formed UTF-8 that converts back; UTF-8 to GB gives an empty result for
// ill-formed input, says where it fails, and otherwise text that converts back to the input when
// the code page holds every character. GbToUtf8 and Utf8ToGb, which convert in one pass, give the
// bytes of their two-step forms. Texts run past the 2046-element scratch areas.

#include <algorithm>
#include <cstdlib>

#include "conversion/codepage.h"
#include "conversion/gb_utf8.h"
#include "conversion/user_codepage.h"
#include "conversion/utf8_codec.h"
#include "fuzz_support.h"

using namespace hanverto;
using namespace hanverto::fuzz;

namespace {

size_t replacementsDecoding(const CodePage& page, const std::string& bytes) {
  std::u16string units(CodePage::maxDecodedUnits(bytes.size()), u'\0');
  return page.decode(bytes.data(), bytes.size(), units.data(), true).replaced;
}

size_t substitutionsEncoding(const CodePage& page, const std::u16string& units) {
  std::string bytes(page.maxEncodedBytes(units.size()), '\0');
  return page.encode(units.data(), units.size(), bytes.data(), true).replaced;
}

void checkGbToUtf8(const std::string& text, unsigned codePage) {
  const AnsiText utf8 = GbToUtf8(text, codePage);
  FUZZ_CHECK(utf8 == EncodeUtf8(CodePageToWide(text, codePage)),
             "GbToUtf8 gives the bytes of its two steps");
  if (codePage == userCodePage()) {
    FUZZ_CHECK(utf8 == EncodeUtf8(AnsiToWide(text)), "the command is GbToUtf8 in the user page");
  }
  FUZZ_CHECK(text.empty() == utf8.empty(), "only an empty text gives an empty result");
  FUZZ_CHECK(utf8.size() <= 3 * text.size(), "at most three UTF-8 bytes per byte");
  FUZZ_CHECK(validateUtf8WithErrors(utf8.data(), utf8.size()).ok(), "the result is well-formed");
  FUZZ_CHECK(
      std::count(utf8.begin(), utf8.end(), '\0') == std::count(text.begin(), text.end(), '\0'),
      "a zero byte is a character like any other");
  const Utf8ToGbResult back = Utf8ToGb(utf8, codePage);
  FUZZ_CHECK(back.utf8.ok(), "UTF-8 that GB to UTF-8 wrote is accepted by UTF-8 to GB");
  const CodePage& page = *CodePage::find(codePage);
  if (replacementsDecoding(page, text) == 0) {
    FUZZ_CHECK(CodePageToWide(back.text, codePage) == CodePageToWide(text, codePage),
               "GB text converts to UTF-8 and back to the same characters");
  }
}

void checkUtf8ToGb(const std::string& text, unsigned codePage) {
  const Utf8ToGbResult result = Utf8ToGb(text, codePage);
  FUZZ_CHECK(result.text == WideToCodePage(DecodeUtf8(text), codePage),
             "Utf8ToGb gives the bytes of its two steps");
  if (codePage == userCodePage()) {
    FUZZ_CHECK(result.text == WideToAnsi(DecodeUtf8(text)),
               "the command is Utf8ToGb in the user page");
  }
  const Utf8Result verdict = validateUtf8WithErrors(text.data(), text.size());
  FUZZ_CHECK(result.utf8.error == verdict.error && result.utf8.position == verdict.position,
             "the verdict on the input is the validator's");
  if (!verdict.ok()) {
    FUZZ_CHECK(result.text.empty(), "ill-formed UTF-8 gives an empty result");
    return;
  }
  FUZZ_CHECK(text.empty() == result.text.empty(), "only an empty text gives an empty result");
  const CodePage& page = *CodePage::find(codePage);
  const WideText units = DecodeUtf8(text);
  FUZZ_CHECK(result.text.size() <= page.maxEncodedBytes(units.size()), "within the worst case");
  if (substitutionsEncoding(page, units) == 0) {
    FUZZ_CHECK(GbToUtf8(result.text, codePage) == text,
               "UTF-8 whose characters the code page holds converts to it and back unchanged");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The user code page is read once from the locale; make it GB, as on a Chinese system.
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  if (userCodePage() != 936) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const unsigned codePage = in.ConsumeBool() ? userCodePage() : pickByteStringCodePage(in);
  const std::string text = remainingBytes(in, consumePadding(in));
  noteContext("code page %u, GB to UTF-8", codePage);
  checkGbToUtf8(text, codePage);
  noteContext("code page %u, UTF-8 to GB", codePage);
  checkUtf8ToGb(text, codePage);
  return 0;
}
