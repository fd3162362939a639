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

    // The running state in locals: stores to the outputs could otherwise alias it and force
    // every step through memory. Written back at the end.
    uint64_t rng = rngState;
    float p1 = pink1, p2 = pink2, p3 = pink3, r = red;
    auto fl = flucts;
    bool qrvHigh = qrvWasHigh, srv1High = srv1WasHigh, srv2High = srv2WasHigh;
    float qrvHeld = qrvValue, srv1Held = srv1Value, srv2Held = srv2Value;

    const auto skewedDraw = [&rng, skewPower] { return std::pow (xorshiftStar (rng), skewPower) * 10.0f; };

    for (int i = 0; i < numSamples; ++i)
    {
        // The draws come in a fixed order: noise, fluct 1 and 2 targets, qrv, srv1, srv2.
        const float v = 2.0f * xorshiftStar (rng) - 1.0f;

        p1 = v * 0.0555179f + p1 * 0.99886f;
        p2 = v * 0.0750759f + p2 * 0.99332f;
        r += (v - r) * 0.004f;
        p3 = v * 0.153852f + p3 * 0.969f;

        out.white[i] = 5.0f * v;
        out.pink[i] = std::clamp ((p1 + p2 + p3 + 0.1848f * v) * 0.11f * 5.0f, -5.0f, 5.0f);
        out.red[i] = std::clamp (40.0f * r, -5.0f, 5.0f);

        for (int k = 0; k < numFlucts; ++k)
        {
            auto& fluct = fl[(size_t) k];

            // Linear rate CV: +10 V doubles the rate, -10 V stops it at the floor. A non-finite
            // sample reads as 0 V so the phase stays finite.
            const float cv = finiteOrZero (in.rateCv[(size_t) k][i]);
            const float f = std::clamp ((cv * 0.1f + 1.0f) * settings.rates[(size_t) k], 0.01f, 50.0f);

            fluct.phase += (float) (f / sampleRate);
            if (fluct.phase >= 1.0f)
            {
                fluct.from = fluct.to;
                fluct.phase -= 1.0f;
                fluct.to = xorshiftStar (rng);
            }

            out.fluct[(size_t) k][i] = (fluct.from + (fluct.to - fluct.from) * fluct.phase) * 10.0f;
        }

        out.qrv[i] = sampleOnEdge (in.qrvPulse[i], qrvHigh, qrvHeld, [&] {
            const float x = xorshiftStar (rng);
            const int level = (int) (x * (float) levelCount) % levelCount;
            return (float) level / (float) (levelCount - 1) * 10.0f; // evenly 0..10 V
        });
        out.srv1[i] = sampleOnEdge (in.srvPulse1[i], srv1High, srv1Held, skewedDraw);
        out.srv2[i] = sampleOnEdge (in.srvPulse2[i], srv2High, srv2Held, skewedDraw);
    }

    rngState = rng;
    pink1 = p1;
    pink2 = p2;
    pink3 = p3;
    red = r;
    flucts = fl;
    qrvWasHigh = qrvHigh;
    srv1WasHigh = srv1High;
    srv2WasHigh = srv2High;
    qrvValue = qrvHeld;
    srv1Value = srv1Held;
    srv2Value = srv2Held;
}

} // namespace tulvex::dsp
