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

int32_t AtlasSvf::process (int32_t x) noexcept
{
    if (dirty)
    {
        f = atlasCutoff (frequency);
        damp = atlasDamp (resonance);
        dirty = false;
    }

    const int64_t g = lp < 4097 ? 2048 : lp;
    const int64_t fPunched = f + ((punch * (g >> 4)) >> 9);
    lp = clampSample (lp + ((fPunched * bp) >> 15));
    const int64_t d = punch != 0 ? damp + ((g - 2048) >> 3) : damp;
    const int64_t hp = x - ((d * bp) >> 15) - lp;
    bp = clampSample (bp + ((fPunched * hp) >> 15));

    switch (mode)
    {
        case bandPass: return bp;
        case highPass: return clampSample (hp);
        default: return lp;
    }
}

} // namespace tulvex
