#pragma once
// Which optional instruction sets the conversions may use. Each fast path that needs more than the
// x86-64 baseline asks here first and has a plain path for processors without it. Setting the
// environment variable HANVERTO_SIMD=off makes every answer "no", so that the plain paths can be
// tested (and compared) on any machine.

namespace hanverto {

enum class CpuFeature { Ssse3, Avx2 };

bool cpuHas(CpuFeature feature);

}  // namespace hanverto
