#include "dsp/TwistOscillator.h"
#include "dsp/Constants.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>

namespace tulvex::dsp
{

float TwistOscillator::crushLevels (float crushAmount) noexcept
{
    return std::exp2 (10.0f - 0.78f * crushAmount);
}

float TwistOscillator::warpedCosine (float phase, float knee, bool crushOn, float levels) noexcept
{
    const float warped = phase < knee ? 0.5f / std::max (knee, 0.01f) * phase
                                      : 0.5f / std::max (1.0f - knee, 0.01f) * (phase - knee) + 0.5f;
    const float y = -std::cos (twoPiF * warped);

    // std::round rounds halves away from zero.
    return crushOn ? std::round (y * levels) / levels : y;
}

float TwistOscillator::process (const Settings& settings, const Inputs& in, const Outputs& out, int numSamples,
                                double sampleRate) noexcept
{
    const int dest = settings.modDest;
    const float index = settings.modIndex;
    const auto invSr = (float) (1.0 / sampleRate);
    const float modInc = settings.modFreqHz * invSr; // below 0.023 over the knob's range
    const auto maxF = (float) (0.45 * sampleRate);

    // Without crush modulation the crush amount is the same for the whole block.
    const float blockCrush = std::clamp (settings.crush, 0.0f, 10.0f);
    const float blockLevels = crushLevels (blockCrush);

    PitchFollower pitchFrequency (settings.tuning.coarseHz, settings.tuning.offsetOctaves());

    float mod = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        mod = std::sin (twoPiF * core.advanceModPhase (modInc));
        out.modOsc[i] = 5.0f * mod;

        // Pitch in volts, unclamped (the frequency clamp catches any finite value); a non-finite
        // sample reads as 0 V so the phase stays finite.
        float f = pitchFrequency (finiteOrZero (in.pitch[i]));
        if (dest == toPitch)
            f *= std::exp2 (index * mod * 0.2f);
        f = clampOscillatorFrequency (f, maxF);

        // Twist input unclamped, then the sum clamped; non-finite reads as 0 V so the decimator
        // state stays finite.
        float t = settings.twist + finiteOrZero (in.twist[i]);
        if (dest == toTwist)
            t += index * mod;
        const float d = std::clamp (t, 0.0f, 10.0f) * 0.1f;

        float c = blockCrush;
        float levels = blockLevels;
        if (dest == toCrush)
        {
            c = std::clamp (settings.crush + index * mod, 0.0f, 10.0f);
            levels = crushLevels (c);
        }
        const bool crushOn = c > 0.05f;
        const float knee = 0.5f - 0.45f * d; // 0.5 at twist 0, 0.05 at twist 10

        out.final[i] = 5.0f * core.renderTwice (f * invSr * 0.5f, [&] (float phase) {
            return warpedCosine (phase, knee, crushOn, levels);
        });
    }

    return modulationLedLevel (mod, numSamples);
}

} // namespace tulvex::dsp
