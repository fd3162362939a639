#include "dsp/AttackDecayEnvelope.h"
#include "dsp/ModuleRules.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

namespace
{
inline float clampTo (float lo, float hi, float v) noexcept
{
    return v < lo ? lo : (hi < v ? hi : v);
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

    // The times that produced step and mult; an unmodulated envelope never recomputes them.
    float stepTime = attackKnob;
    float multTime = decayKnob;
    float step = inc / stepTime;
    float mult = std::exp (k / multTime);

    for (int i = 0; i < n; ++i)
    {
        const float a = clampTo (minAttack, maxAttack, attackKnob * std::exp2 (0.5f * readCv (attackCv[i])));
        const float d = clampTo (minDecay, maxDecay, decayKnob * std::exp2 (0.5f * readCv (decayCv[i])));

        if (a != stepTime)
        {
            stepTime = a;
            step = inc / a;
        }

        if (d != multTime)
        {
            multTime = d;
            mult = std::exp (k / d);
        }

        const bool high = settings.manualGate || isGateHigh (gateIn[i]);

        if (high && ! gateWasHigh)
            stage = attack; // restarts from the present level, never jumps down

        if (mode == cyclic && stage == idle)
            stage = attack;

        switch (stage)
        {
            case attack:
                level += step;

                if (mode == sustained && ! high)
                    stage = decay;

                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = (mode == sustained && high) ? sustain : decay;
                }
                break;

            case sustain:
                if (! high)
                    stage = decay;
                break;

            case decay:
                level *= mult;

                if (level < 0.001f)
                {
                    level = 0.0f;
                    stage = mode == cyclic ? attack : idle;
                }
                break;

            default: break;
        }

        gateWasHigh = high;
        out[i] = level * 10.0f;
    }
}

} // namespace tulvex
