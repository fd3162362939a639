#include "dsp/RandomSource.h"
#include "dsp/ModuleRules.h"

#include <algorithm>
#include <cmath>

namespace tulvex::dsp
{

namespace
{
// Rounds halves away from zero, then clamps to lo..hi.
inline int roundClamped (float x, int lo, int hi) noexcept
{
    if (! (x >= (float) lo))
        return lo;
    if (x >= (float) hi)
        return hi;
    return (int) std::round (x);
}

// On a rising edge of a trigger input, value becomes draw (); the held value either way.
template <typename Draw>
float sampleOnEdge (float volts, bool& wasHigh, float& value, Draw&& draw) noexcept
{
    const bool high = isGateHigh (volts);
    if (high && ! wasHigh)
        value = draw();
    wasHigh = high;
    return value;
}
} // namespace

void RandomSource::restart() noexcept
{
    pink1 = pink2 = pink3 = red = 0.0f;
    rngState = seed;

    for (auto& fluct : flucts)
        fluct = Fluct {};

    qrvWasHigh = srv1WasHigh = srv2WasHigh = false;
}

void RandomSource::clearHeld() noexcept
{
    qrvValue = srv1Value = srv2Value = 0.0f;
    qrvWasHigh = srv1WasHigh = srv2WasHigh = false;
}

float RandomSource::fluctLevel (int k) const noexcept
{
    const auto& fluct = flucts[(size_t) k];
    return fluct.from + (fluct.to - fluct.from) * fluct.phase;
}

void RandomSource::process (const Settings& settings, const Inputs& in, const Outputs& out, int numSamples,
                            double sampleRate) noexcept
{
    const int levelsExponent = roundClamped (settings.n, 1, 6);
    const int levelCount = 1 << levelsExponent;                        // "qrv" has 2^N levels
    const float skewPower = std::exp2 ((settings.skew - 5.0f) / 2.5f); // 0.25 .. 1 .. 4

    const auto skewedDraw = [this, skewPower] { return std::pow (xorshiftStar (rngState), skewPower) * 10.0f; };

    for (int i = 0; i < numSamples; ++i)
    {
        // The draws come in a fixed order: noise, fluct 1 and 2 targets, qrv, srv1, srv2.
        const float v = 2.0f * xorshiftStar (rngState) - 1.0f;

        pink1 = v * 0.0555179f + pink1 * 0.99886f;
        pink2 = v * 0.0750759f + pink2 * 0.99332f;
        red += (v - red) * 0.004f;
        pink3 = v * 0.153852f + pink3 * 0.969f;

        out.white[i] = 5.0f * v;
        out.pink[i] = std::clamp ((pink1 + pink2 + pink3 + 0.1848f * v) * 0.11f * 5.0f, -5.0f, 5.0f);
        out.red[i] = std::clamp (40.0f * red, -5.0f, 5.0f);

        for (int k = 0; k < numFlucts; ++k)
        {
            auto& fluct = flucts[(size_t) k];

            // Linear rate CV: +10 V doubles the rate, -10 V stops it at the floor. A non-finite
            // sample reads as 0 V so the phase stays finite.
            const float cv = finiteOrZero (in.rateCv[(size_t) k][i]);
            const float f = std::clamp ((cv * 0.1f + 1.0f) * settings.rates[(size_t) k], 0.01f, 50.0f);

            fluct.phase += (float) (f / sampleRate);
            if (fluct.phase >= 1.0f)
            {
                fluct.from = fluct.to;
                fluct.phase -= 1.0f;
                fluct.to = xorshiftStar (rngState);
            }

            out.fluct[(size_t) k][i] = fluctLevel (k) * 10.0f;
        }

        out.qrv[i] = sampleOnEdge (in.qrvPulse[i], qrvWasHigh, qrvValue, [&] {
            const float r = xorshiftStar (rngState);
            const int level = (int) (r * (float) levelCount) % levelCount;
            return (float) level / (float) (levelCount - 1) * 10.0f; // evenly 0..10 V
        });
        out.srv1[i] = sampleOnEdge (in.srvPulse1[i], srv1WasHigh, srv1Value, skewedDraw);
        out.srv2[i] = sampleOnEdge (in.srvPulse2[i], srv2WasHigh, srv2Value, skewedDraw);
    }
}

} // namespace tulvex::dsp
