#pragma once
// Which optional instruction sets the conversions may use. Each fast path that needs more than the
// x86-64 baseline asks here first and has a plain path for processors without it. Setting the
// environment variable HANVERTO_SIMD=off makes every answer "no", so that the plain paths can be
// tested (and compared) on any machine.

namespace hanverto {

enum class CpuFeature { Ssse3, Avx2 };

// What the processor has, and HANVERTO_SIMD allows; asked once per feature.
bool detectCpuFeature(CpuFeature feature);

// Inline so that a hot loop asking it pays a load, not a call.
inline bool cpuHas(CpuFeature feature) {
  static const bool ssse3 = detectCpuFeature(CpuFeature::Ssse3);
  static const bool avx2 = detectCpuFeature(CpuFeature::Avx2);
  return feature == CpuFeature::Avx2 ? avx2 : ssse3;
}

}  // namespace hanverto
