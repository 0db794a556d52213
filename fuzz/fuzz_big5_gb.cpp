// Big52GB and GB2Big5 on arbitrary bytes. Each reads its input up to the first zero byte, writes
// text that is valid in its target code page (a character that code page lacks, or a byte that was
// not a character, comes out as '?'), at most two bytes per input byte, and converts character by
// character: what follows a line break does not depend on what came before it. The one-pass form
// gives the bytes of the step-by-step one (measure, UTF-16, zero-filled buffers, LCMapStringA).

#include <algorithm>

#include "conversion/big5_gb.h"
#include "conversion/reference/big5_gb_in_steps.h"
#include "conversion/codepage_services.h"
#include "conversion_checks.h"
#include "fuzz_support.h"

using namespace hanverto;
using namespace hanverto::fuzz;

namespace {

void checkConversion(AnsiText (*convert)(AnsiText), AnsiText (*inSteps)(const AnsiText&),
                     unsigned targetCodePage, const std::string& text, size_t cut) {
  const std::string result = convertTerminated(text, convert);
  FUZZ_CHECK(result == inSteps(text), "one pass gives the bytes of the steps");
  const std::string read = upToFirstZero(text);
  FUZZ_CHECK(result.size() <= 2 * read.size(), "at most two bytes per input byte");
  FUZZ_CHECK(decodesCleanly(targetCodePage, result), "the result is valid in its code page");
  if (std::all_of(read.begin(), read.end(), [](char c) { return (c & 0x80) == 0; })) {
    FUZZ_CHECK(result == read, "ASCII text, line breaks included, passes unchanged");
  }
  // A line break ends whatever character came before it in every step of the conversion.
  const std::string head = read.substr(0, std::min(cut, read.size())) + "\n";
  const std::string tail = read.substr(std::min(cut, read.size()));
  FUZZ_CHECK(convert(head + tail) == convert(head) + convert(tail),
             "text after a line break converts on its own");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t cut = in.ConsumeIntegral<uint16_t>();
  const std::string text = remainingBytes(in, consumePadding(in));
  noteContext("Big52GB, %zu bytes", text.size());
  checkConversion(Big52GB, big52GbInSteps, kCodePageGbk, text, cut);
  noteContext("GB2Big5, %zu bytes", text.size());
  checkConversion(GB2Big5, gb2Big5InSteps, kCodePageBig5, text, cut);
  return 0;
}
