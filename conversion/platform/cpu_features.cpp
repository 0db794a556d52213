/*
 * Asks the processor through compiler built-ins, unless the environment says no; builds for other
 * than x86 always answer no.
 */
#include "conversion/platform/cpu_features.h"

#include <cstdlib>
#include <cstring>

namespace hanverto {

bool detectCpuFeature(CpuFeature feature) {
#if defined(__x86_64__) || defined(__i386__)
  const char* setting = std::getenv("HANVERTO_SIMD");
  if (setting != nullptr && std::strcmp(setting, "off") == 0) return false;
  __builtin_cpu_init();
  switch (feature) {
    case CpuFeature::Ssse3:
      return __builtin_cpu_supports("ssse3") != 0;
    case CpuFeature::Avx2:
      // AVX2 counts only together with POPCNT, so paths behind this answer may use both.
      return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
  }
  return false;
#else
  (void)feature;
  return false;
#endif
}

}  // namespace hanverto
