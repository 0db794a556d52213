// LCMapStringA, the Simplified/Traditional script mapping of GB text, on arbitrary bytes: both
// mapping flags, invalid flags and locales, an exact source length and -1, every kind of capacity.
// The result keeps the text's byte length and GB structure whatever the capacity.

#include <cstring>

#include "conversion/codepage_services.h"
#include "fuzz_support.h"
#include "gb_characters.h"
#include "service_conventions.h"

using namespace hanverto;
using namespace hanverto::fuzz;

namespace {

constexpr unsigned long kFlags[] = {LCMAP_SIMPLIFIED_CHINESE, LCMAP_TRADITIONAL_CHINESE,
                                    LCMAP_SIMPLIFIED_CHINESE | LCMAP_TRADITIONAL_CHINESE, 0,
                                    0x00000100 /* LCMAP_LOWERCASE */};
constexpr unsigned kLocales[] = {kLocaleChinesePrc, 0x0404 /* Chinese, Taiwan */};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Mostly the two valid calls; now and then an invalid flag or locale, which must fail.
  const bool invalidCall = in.ConsumeIntegralInRange<unsigned>(0, 15) == 0;
  const unsigned long flags = invalidCall ? kFlags[in.ConsumeIntegralInRange<size_t>(2, 4)]
                                          : kFlags[in.ConsumeIntegralInRange<size_t>(0, 1)];
  const unsigned locale = kLocales[invalidCall ? in.ConsumeIntegralInRange<size_t>(0, 1) : 0];
  const bool valid = (flags == LCMAP_SIMPLIFIED_CHINESE || flags == LCMAP_TRADITIONAL_CHINESE) &&
                     locale == kLocaleChinesePrc;
  const bool terminated = in.ConsumeBool();
  const size_t fuzzedCapacity = in.ConsumeIntegralInRange<size_t>(0, 64);
  const std::string text = remainingBytes(in, consumePadding(in));

  noteContext("locale %#x, flags %#lx, source length %s, %zu bytes", locale, flags,
              terminated ? "-1" : "exact", text.size());
  const ExactArray<char> src = exactCopy(text, terminated);
  const int length = terminated ? -1 : static_cast<int>(text.size());
  const size_t readLength = terminated ? std::strlen(src.data()) + 1 : text.size();

  const std::string result =
      checkServiceCapacities<char>(fuzzedCapacity, [&](char* dst, int capacity) {
        return LCMapStringA(locale, flags, src.data(), length, dst, capacity);
      });
  if (!valid || readLength == 0) {
    FUZZ_CHECK(result.empty(), "an invalid flag or locale, or an empty source, fails");
    return 0;
  }
  checkSameGbStructure(std::string(src.data(), readLength), result);
  return 0;
}
