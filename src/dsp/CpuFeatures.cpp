/*
 * Probes the processor for AVX2 once, during static initialisation, and keeps the answer.
 */
#include "dsp/CpuFeatures.h"

namespace tulvex::dsp
{

namespace
{
const bool processorHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
} // namespace

bool cpuHasAvx2() noexcept
{
    return processorHasAvx2;
}

} // namespace tulvex::dsp
