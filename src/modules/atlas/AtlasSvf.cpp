#include "modules/atlas/AtlasSvf.h"

#include "modules/atlas/AtlasMath.h"

namespace tulvex
{

void AtlasSvf::reset() noexcept
{
    dirty = true;
    frequency = 4224;
    resonance = 16384;
    punch = 0;
    lp = bp = 0;
    mode = bandPass;
}

void AtlasSvf::setFrequency (int32_t pitch) noexcept
{
    const auto p = (int16_t) std::clamp (pitch, 0, 32767);
    dirty = dirty || p != frequency;
    frequency = p;
}

void AtlasSvf::setResonance (int32_t value) noexcept
{
    const auto r = (int16_t) std::clamp (value, 0, 32767);
    dirty = dirty || r != resonance;
    resonance = r;
}

void AtlasSvf::updateCoefficients() noexcept
{
    f = atlasCutoff (frequency);
    damp = atlasDamp (resonance);
    dirty = false;
}

} // namespace tulvex
