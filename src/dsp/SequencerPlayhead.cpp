#include "dsp/SequencerPlayhead.h"
#include "dsp/ModuleRules.h"

#include <algorithm>

namespace tulvex
{

int32_t stageGateSamples (float gatePercent, double stepLength, int32_t triggerSamples) noexcept
{
    if (! (gatePercent > 0.0f))
        return triggerSamples;

    // trunc, at least one sample; the cap only keeps the conversion defined.
    const double length = gatePercent * stepLength * 0.01;
    return length >= 1.0 ? static_cast<int32_t> (std::min (length, 2.0e9)) : 1;
}

} // namespace tulvex
