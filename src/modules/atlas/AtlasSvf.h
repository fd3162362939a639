#pragma once

#include "modules/atlas/AtlasMath.h"

#include <cstdint>

namespace tulvex
{

// Fixed-point state-variable filter of the percussion models. Coefficients come from the
// cutoff table (by pitch) and the damp table (by resonance) and are recomputed only after a
// change; `punch` raises the cutoff and the damping with the low-pass level (the kick's thump).
// Integrators are clamped to +-32767; products are 64-bit, so any input is safe. Plain record;
// audio thread only.
struct AtlasSvf
{
    enum Mode : int32_t
    {
        lowPass = 0,
        bandPass = 1,
        highPass = 2
    };

    // Puts the filter back to its start: band-pass at pitch 4224, resonance 16384, no punch.
    void reset() noexcept;

    // Inline: the kick retunes at every step.
    void setFrequency (int32_t pitch) noexcept // 1/128 semitone, clamped to 0..32767
    {
        const auto p = (int16_t) std::clamp (pitch, 0, 32767);
        dirty = dirty || p != frequency;
        frequency = p;
    }

    void setResonance (int32_t value) noexcept // 0..32767
    {
        const auto r = (int16_t) std::clamp (value, 0, 32767);
        dirty = dirty || r != resonance;
        resonance = r;
    }

    // Inline: the percussion models call it for every sample, often two filters side by side.
    __attribute__ ((always_inline)) int32_t process (int32_t x) noexcept
    {
        switch (mode)
        {
            case bandPass: return processAs<bandPass> (x);
            case highPass: return processAs<highPass> (x);
            default: return processAs<lowPass> (x);
        }
    }

    // process for a filter known to be in mode `fixedMode`, for loops that check the mode once.
    template <int32_t fixedMode>
    int32_t processAs (int32_t x) noexcept
    {
        if (dirty)
            updateCoefficients();

        const int64_t g = lp < 4097 ? 2048 : lp;
        const int64_t fPunched = f + ((punch * (g >> 4)) >> 9);
        lp = clampSampleRarely (lp + ((fPunched * bp) >> 15));
        const int64_t d = punch != 0 ? damp + ((g - 2048) >> 3) : damp;
        const int64_t hp = x - ((d * bp) >> 15) - lp;
        bp = clampSampleRarely (bp + ((fPunched * hp) >> 15));

        if constexpr (fixedMode == bandPass)
            return bp;
        else if constexpr (fixedMode == highPass)
            return clampSample (hp);
        else
            return lp;
    }

    // For loops that hoist the checks of process out of their samples: brings the coefficients
    // up to date and says whether the filter runs without punch, as processPlain needs.
    bool readyPlain() noexcept
    {
        if (dirty)
            updateCoefficients();
        return punch == 0;
    }

    // process for a filter with up-to-date coefficients, no punch and mode `fixedMode`: the same
    // arithmetic with the branches taken out.
    template <int32_t fixedMode>
    int32_t processPlain (int32_t x) noexcept
    {
        const int64_t fPlain = f;
        lp = clampSampleRarely (lp + ((fPlain * bp) >> 15));
        const int64_t hp = x - (((int64_t) damp * bp) >> 15) - lp;
        bp = clampSampleRarely (bp + ((fPlain * hp) >> 15));

        if constexpr (fixedMode == bandPass)
            return bp;
        else if constexpr (fixedMode == highPass)
            return clampSample (hp);
        else
            return lp;
    }

    bool dirty;
    int16_t frequency; // pitch, 1/128 semitone
    int16_t resonance;
    int32_t punch;
    int32_t f;
    int32_t damp;
    int32_t lp;
    int32_t bp;
    int32_t mode; // 1 band-pass, 2 high-pass, else low-pass

private:
    // Inline, so a filter copied into a loop's locals stays in registers.
    void updateCoefficients() noexcept
    {
        f = atlasCutoff (frequency);
        damp = atlasDamp (resonance);
        dirty = false;
    }
};

} // namespace tulvex
