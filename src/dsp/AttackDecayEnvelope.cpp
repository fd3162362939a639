#include "dsp/AttackDecayEnvelope.h"
#include "dsp/BlockChecks.h"
#include "dsp/FastMath.h"
#include "dsp/ModuleRules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tulvex
{

namespace
{
// Samples per pass of the per-sample loops.
constexpr int chunk = 64;

// v held to lo..hi, chosen by bit masks so the loops that use it vectorise.
inline float clampTo (float lo, float hi, float v) noexcept
{
    return dsp::fast::select (v < lo, lo, dsp::fast::select (hi < v, hi, v));
}

// A time knob scaled by its CV (each volt by sqrt 2, the CV read as readCv does) and held to
// lo..hi.
inline float modulatedTime (float knob, float cv, float lo, float hi) noexcept
{
    const float volts = clampTo (-10.0f, 10.0f, dsp::fast::finiteOrZero (cv));
    return clampTo (lo, hi, knob * dsp::fast::exp2 (0.5f * volts));
}
} // namespace

void AttackDecayEnvelope::render (const float* gateIn, const float* attackCv, const float* decayCv, float* out, int n,
                                  const Settings& settings) noexcept
{
    // Levels move per sample by inc / time (attack, linear) and by exp (-5 inc / time) (decay).
    const float inc = settings.secondsPerSample;
    const float k = -5.0f * inc;
    const int mode = settings.mode;
    const float attackKnob = std::max (settings.attackSeconds, minAttack);
    const float decayKnob = std::max (settings.decaySeconds, minDecay);

    // The knobs' own step and factor, exact; a CV that moves the time gets the fast forms. The
    // fast e^x - 1 holds while the exponent stays small, at any rate above 8.4 kHz at tempo 1.
    const float knobStep = inc / attackKnob;
    const float knobMult = std::exp (k / decayKnob);
    const bool smallExponents = std::abs (k) / minDecay <= 0.34f;

    // Resting with the gate low all block: nothing moves, the level is held.
    if (stage == idle && mode != cyclic && ! settings.manualGate && ! anyGateHigh (gateIn, n))
    {
        std::fill_n (out, std::max (n, 0), level * 10.0f);
        if (n > 0)
            gateWasHigh = false;
        return;
    }

    const auto stepFor = [&] (float cv) {
        const float a = modulatedTime (attackKnob, cv, minAttack, maxAttack);
        return dsp::fast::select (a == attackKnob, knobStep, inc / a);
    };
    const auto multFor = [&] (float time) {
        return smallExponents
                   ? dsp::fast::select (time == decayKnob, knobMult, 1.0f + dsp::fast::expMinusOne (k / time))
                   : std::exp (k / time);
    };

    // A silent time CV gives the same step or factor on every sample: worked out once.
    const bool steadyAttack = dsp::isSilentBlock (attackCv, n);
    const bool steadyDecay = dsp::isSilentBlock (decayCv, n);
    const float restingStep = stepFor (0.0f);
    const float restingMult = multFor (modulatedTime (decayKnob, 0.0f, minDecay, maxDecay));

    // The state in locals while the loop runs: the output stores could otherwise alias the
    // members, and every step would wait for its level to go through memory.
    float lvl = level;
    int32_t stg = stage;
    bool was = gateWasHigh;

    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        std::array<float, chunk> steps, mults;

        if (steadyAttack)
            std::fill_n (steps.begin(), count, restingStep);
        else
            for (size_t j = 0; j < (size_t) count; ++j)
                steps[j] = stepFor (attackCv[(size_t) start + j]);

        if (steadyDecay)
        {
            std::fill_n (mults.begin(), count, restingMult);
        }
        else
        {
            for (size_t j = 0; j < (size_t) count; ++j)
                mults[j] = modulatedTime (decayKnob, decayCv[(size_t) start + j], minDecay, maxDecay);

            if (smallExponents)
                for (size_t j = 0; j < (size_t) count; ++j)
                    mults[j] = dsp::fast::select (mults[j] == decayKnob, knobMult,
                                                  1.0f + dsp::fast::expMinusOne (k / mults[j]));
            else
                for (size_t j = 0; j < (size_t) count; ++j)
                    mults[j] = std::exp (k / mults[j]);
        }

        for (int j = 0; j < count;)
        {
            const int i = start + j;
            const bool high = settings.manualGate || isGateHigh (gateIn[i]);

            if (high && ! was)
                stg = attack; // restarts from the present level, never jumps down

            if (mode == cyclic && stg == idle)
                stg = attack;

            switch (stg)
            {
                case attack:
                    lvl += steps[(size_t) j];

                    if (mode == sustained && ! high)
                        stg = decay;

                    if (lvl >= 1.0f)
                    {
                        lvl = 1.0f;
                        stg = (mode == sustained && high) ? sustain : decay;
                    }
                    break;

                case sustain:
                    if (! high)
                        stg = decay;
                    break;

                case decay:
                    lvl *= mults[(size_t) j];

                    if (lvl < 0.001f)
                    {
                        lvl = 0.0f;
                        stg = mode == cyclic ? attack : idle;
                    }
                    break;

                default: break;
            }

            was = high;
            out[i] = lvl * 10.0f;
            ++j;

            // The samples after it whose gate reads as this one's, while the stg holds: the
            // same steps as above with the edge and the gate's own tests known to fail.
            const bool releasing = mode == sustained && ! high;
            const float* gate = gateIn + start;
            float* o = out + start;
            const auto unchanged = [&] (int at) { return (settings.manualGate || isGateHigh (gate[at])) == high; };
            if (stg == decay)
            {
                for (; j < count && unchanged (j); ++j)
                {
                    lvl *= mults[(size_t) j];
                    if (lvl < 0.001f)
                    {
                        lvl = 0.0f;
                        stg = mode == cyclic ? attack : idle;
                        o[j++] = 0.0f;
                        break;
                    }
                    o[j] = lvl * 10.0f;
                }
            }
            else if (stg == attack && ! releasing)
            {
                for (; j < count && unchanged (j); ++j)
                {
                    lvl += steps[(size_t) j];
                    if (lvl >= 1.0f)
                    {
                        lvl = 1.0f;
                        stg = (mode == sustained && high) ? sustain : decay;
                        o[j++] = 10.0f;
                        break;
                    }
                    o[j] = lvl * 10.0f;
                }
            }
            else if ((stg == sustain && high) || (stg == idle && mode != cyclic))
            {
                for (; j < count && unchanged (j); ++j)
                    o[j] = lvl * 10.0f;
            }
        }
    }

    level = lvl;
    stage = stg;
    gateWasHigh = was;
}

} // namespace tulvex
