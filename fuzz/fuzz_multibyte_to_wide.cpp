// MultiByteToWideChar on arbitrary bytes in every code page, with an exact source length and with
// -1 (through the terminator), at every kind of capacity. The result must be what one
// whole-buffer CodePage::decode gives, whatever the capacity, and an unknown code page must fail.

#include <cstring>

#include "conversion/codepage.h"
#include "conversion/codepage_services.h"
#include "fuzz_support.h"
#include "service_conventions.h"

using namespace hanverto;
using namespace hanverto::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool unsupported = in.ConsumeIntegralInRange<unsigned>(0, 31) == 0;
  const unsigned codePage = unsupported ? kUnsupportedCodePage : pickByteStringCodePage(in);
  const bool terminated = in.ConsumeBool();
  const size_t fuzzedCapacity = in.ConsumeIntegralInRange<size_t>(0, 64);
  const std::string text = remainingBytes(in, consumePadding(in));

  noteContext("code page %u, source length %s, %zu bytes", codePage, terminated ? "-1" : "exact",
              text.size());
  const ExactArray<char> src = exactCopy(text, terminated);
  const int length = terminated ? -1 : static_cast<int>(text.size());
  // With -1 the service reads up to and including the first zero byte.
  const size_t readLength = terminated ? std::strlen(src.data()) + 1 : text.size();

  const std::u16string result =
      checkServiceCapacities<char16_t>(fuzzedCapacity, [&](char16_t* dst, int capacity) {
        return MultiByteToWideChar(codePage, 0, src.data(), length, dst, capacity);
      });
  if (unsupported || readLength == 0) {
    FUZZ_CHECK(result.empty(), "an unknown code page or an empty source fails");
    return 0;
  }

  const CodePage* page = CodePage::find(codePage);
  GuardedOutput<char16_t> whole(CodePage::maxDecodedUnits(readLength));
  const CodecResult r = page->decode(src.data(), readLength, whole.data(), true);
  FUZZ_CHECK(r.read == readLength, "a last chunk is read to its end");
  FUZZ_CHECK(!whole.writesBeyond(r.written), "decode writes nothing past its count");
  FUZZ_CHECK(result == whole.prefix(r.written),
             "the service gives what one whole-buffer decode gives");
  if (terminated) {
    FUZZ_CHECK(result.back() == 0 && result.find(u'\0') == result.size() - 1,
               "with length -1 the terminator is converted and is the only zero unit");
  }
  return 0;
}
