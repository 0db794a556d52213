// WideCharToMultiByte on arbitrary UTF-16 (lone surrogates included) into every code page, with an
// exact source length and with -1, at every kind of capacity. The result must be what one
// whole-buffer CodePage::encode gives, whatever the capacity, and usedDefaultChar must tell
// whether a substitute was written.

#include "conversion/codepage.h"
#include "conversion/codepage_services.h"
#include "fuzz_support.h"
#include "service_conventions.h"

using namespace hanverto;
using namespace hanverto::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // One value in 32 picks the unsupported page, so the failure path is exercised while most inputs
  // still reach a real encoder.
  const bool unsupported = in.ConsumeIntegralInRange<unsigned>(0, 31) == 0;
  const unsigned codePage = unsupported ? kUnsupportedCodePage : pickByteStringCodePage(in);
  const bool terminated = in.ConsumeBool();
  const size_t fuzzedCapacity = in.ConsumeIntegralInRange<size_t>(0, 64);
  const std::u16string text = remainingUnits(in, consumePadding(in));

  noteContext("code page %u, source length %s, %zu units", codePage, terminated ? "-1" : "exact",
              text.size());
  const ExactArray<char16_t> src = exactCopy(text, terminated);
  const int length = terminated ? -1 : static_cast<int>(text.size());
  // With -1 the source ends at its first zero unit, which is itself converted: units a, b, 0, c
  // give 3. Without a zero inside, the appended terminator counts, so a, b also give 3.
  size_t readLength = text.size();
  if (terminated)
    readLength = text.find(u'\0') == std::u16string::npos ? text.size() + 1 : text.find(u'\0') + 1;

  bool usedDefaultChar = false;
  bool usedAny = false;
  const std::string result =
      checkServiceCapacities<char>(fuzzedCapacity, [&](char* dst, int capacity) {
        // Cleared before each call so that a value left by an earlier capacity cannot pass for
        // this call's answer.
        usedDefaultChar = false;
        const int count = WideCharToMultiByte(codePage, 0, src.data(), length, dst, capacity,
                                              nullptr, &usedDefaultChar);
        // Calls that return 0, such as those short of room, leave the last successful call's flag
        // in place.
        if (count > 0) usedAny = usedDefaultChar;
        return count;
      });
  // Only an exact length can be empty here, since a terminated source has at least its zero unit.
  // Returning now also keeps the unsupported number from the page lookup and dereference below.
  if (unsupported || readLength == 0) {
    FUZZ_CHECK(result.empty(), "an unknown code page or an empty source fails");
    return 0;
  }

  const CodePage* page = CodePage::find(codePage);
  GuardedOutput<char> whole(page->maxEncodedBytes(readLength));
  const CodecResult r = page->encode(src.data(), readLength, whole.data(), true);
  FUZZ_CHECK(r.read == readLength, "a last chunk is read to its end");
  FUZZ_CHECK(!whole.writesBeyond(r.written), "encode writes nothing past its count");
  FUZZ_CHECK(result == whole.prefix(r.written),
             "the service gives what one whole-buffer encode gives");
  FUZZ_CHECK(usedAny == (r.replaced != 0), "usedDefaultChar says whether a '?' was substituted");
  if (terminated) {
    // The first zero found must sit at the last index: "ab" converted with its terminator has size
    // 3 and its first zero at 2.
    FUZZ_CHECK(result.back() == 0 && result.find('\0') == result.size() - 1,
               "with length -1 the terminator is converted and is the only zero byte");
  }
  return 0;
}
