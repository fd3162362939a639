#include "dsp/AttackDecayEnvelope.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tulvex
{
namespace
{

// Renders the envelope at 1 kHz with the gate high on [gateFrom, gateTo) and steady CVs.
std::vector<float> renderEnvelope (AttackDecayEnvelope& env, int mode, float attack, float decay, int count,
                                   int gateFrom, int gateTo, float attackVolts = 0.0f, float decayVolts = 0.0f)
{
    std::vector<float> gate ((size_t) count), attackCv ((size_t) count, attackVolts),
        decayCv ((size_t) count, decayVolts), out ((size_t) count);
    for (int i = 0; i < count; ++i)
        gate[(size_t) i] = i >= gateFrom && i < gateTo ? 10.0f : 0.0f;

    AttackDecayEnvelope::Settings settings;
    settings.mode = mode;
    settings.attackSeconds = attack;
    settings.decaySeconds = decay;
    settings.secondsPerSample = 0.001f;
    env.render (gate.data(), attackCv.data(), decayCv.data(), out.data(), count, settings);
    return out;
}

int firstAtOrAbove (const std::vector<float>& v, float threshold)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] >= threshold)
            return (int) i;
    return -1;
}

int firstZeroAfter (const std::vector<float>& v, int from)
{
    for (size_t i = (size_t) from; i < v.size(); ++i)
        if (v[i] == 0.0f)
            return (int) i;
    return -1;
}

TEST (AttackDecayEnvelope, TransientRisesLinearlyAndFallsExponentially)
{
    // Attack 10 ms: 0.1 per sample, the top (10 V) at sample 9. Decay 100 ms: exp (-0.05) per
    // sample, so it falls below 0.001 after ceil (ln (1000) / 0.05) = 139 samples.
    AttackDecayEnvelope env;
    const auto out = renderEnvelope (env, AttackDecayEnvelope::transient, 0.01f, 0.1f, 400, 0, 1);
    EXPECT_NEAR (out[0], 1.0f, 1.0e-5f);
    EXPECT_NEAR (out[4], 5.0f, 1.0e-4f);
    EXPECT_EQ (firstAtOrAbove (out, 10.0f), 9);
    EXPECT_NEAR (out[9 + 20], 10.0f * std::exp (-1.0f), 1.0e-3f);
    EXPECT_NEAR (firstZeroAfter (out, 10), 9 + 139, 1);
    EXPECT_EQ (env.stage, AttackDecayEnvelope::idle);

    // Each volt of attack CV scales the time by sqrt 2: +2 V doubles it.
    AttackDecayEnvelope slower;
    EXPECT_EQ (
        firstAtOrAbove (renderEnvelope (slower, AttackDecayEnvelope::transient, 0.01f, 0.1f, 100, 0, 1, 2.0f), 10.0f),
        19);
}

TEST (AttackDecayEnvelope, SustainedHoldsWhileTheGateIsHigh)
{
    AttackDecayEnvelope env;
    const auto out = renderEnvelope (env, AttackDecayEnvelope::sustained, 0.01f, 0.05f, 600, 0, 300);
    EXPECT_EQ (out[100], 10.0f);
    EXPECT_EQ (out[299], 10.0f);

    // The release is seen at 300; the decay (50 ms: 10 samples per time constant) runs from 301.
    EXPECT_EQ (out[300], 10.0f);
    EXPECT_NEAR (out[301], 10.0f * std::exp (-0.1f), 1.0e-4f);
    EXPECT_NEAR (out[310], 10.0f * std::exp (-1.0f), 1.0e-3f);

    // Released during the attack, the release sample still takes its attack step; the decay
    // then starts from there, without a jump.
    AttackDecayEnvelope early;
    const auto cut = renderEnvelope (early, AttackDecayEnvelope::sustained, 0.01f, 0.05f, 50, 0, 5);
    EXPECT_NEAR (cut[4], 5.0f, 1.0e-4f);
    EXPECT_NEAR (cut[5], 6.0f, 1.0e-4f);
    EXPECT_NEAR (cut[6], 6.0f * std::exp (-0.1f), 1.0e-4f);
    EXPECT_EQ (early.stage, AttackDecayEnvelope::decay);
}

TEST (AttackDecayEnvelope, CyclicLoopsByItselfAndTimesClamp)
{
    // Attack 10 ms and decay 20 ms (about 28 samples to the end): a period near 38 samples.
    AttackDecayEnvelope env;
    const auto out = renderEnvelope (env, AttackDecayEnvelope::cyclic, 0.01f, 0.02f, 400, 1000, 1000);
    std::vector<int> tops;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i] == 10.0f && out[i - 1] < 10.0f)
            tops.push_back ((int) i);
    ASSERT_GE (tops.size(), 9u);
    for (size_t k = 1; k < tops.size(); ++k)
        EXPECT_NEAR (tops[k] - tops[k - 1], 10 + 29, 1);

    // A huge CV stops at the 10 s limit: 10000 samples of attack at 1 kHz.
    AttackDecayEnvelope slow;
    const auto crawl = renderEnvelope (slow, AttackDecayEnvelope::transient, 5.0f, 1.0f, 100, 0, 1, 50.0f);
    EXPECT_NEAR (crawl[99], 100.0f * 10.0f / 10000.0f, 1.0e-4f);
}

// The three modes against a plain sample-by-sample model of the stages, under gates that rise
// during the attack, the hold and the decay, fall during the attack, and flutter sample by sample;
// rendered in blocks of several sizes. With steady CVs the steps are the knobs' own: inc / attack
// up, exp (-5 inc / decay) down.
TEST (AttackDecayEnvelope, EveryModeFollowsTheStagesUnderAnyGate)
{
    constexpr int count = 4000;
    constexpr float inc = 0.001f, attackSeconds = 0.02f, decaySeconds = 0.05f;
    std::vector<float> gate ((size_t) count, 0.0f);
    const auto high = [&] (int from, int to) {
        for (int i = from; i < to; ++i)
            gate[(size_t) i] = 10.0f;
    };
    high (10, 300);    // a long hold
    high (310, 315);   // rises again early in the decay, falls during the attack
    high (600, 601);   // one sample
    high (1000, 1400); // retriggered below by a flutter
    for (int i = 1400; i < 1500; i += 2)
        gate[(size_t) i] = 10.0f;
    high (1700, 1750);

    for (const int mode :
         { AttackDecayEnvelope::transient, AttackDecayEnvelope::sustained, AttackDecayEnvelope::cyclic })
    {
        // The model.
        std::vector<float> expected ((size_t) count);
        int stage = AttackDecayEnvelope::idle;
        float level = 0.0f;
        bool was = false;
        const float step = inc / attackSeconds, factor = std::exp (-5.0f * inc / decaySeconds);
        for (int i = 0; i < count; ++i)
        {
            const bool on = gate[(size_t) i] > 1.0f;
            if ((on && ! was) || (mode == AttackDecayEnvelope::cyclic && stage == AttackDecayEnvelope::idle))
                stage = AttackDecayEnvelope::attack;
            if (stage == AttackDecayEnvelope::attack)
            {
                level += step;
                if (mode == AttackDecayEnvelope::sustained && ! on)
                    stage = AttackDecayEnvelope::decay;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = mode == AttackDecayEnvelope::sustained && on ? AttackDecayEnvelope::sustain
                                                                         : AttackDecayEnvelope::decay;
                }
            }
            else if (stage == AttackDecayEnvelope::sustain && ! on)
                stage = AttackDecayEnvelope::decay;
            else if (stage == AttackDecayEnvelope::decay)
            {
                level *= factor;
                if (level < 0.001f)
                {
                    level = 0.0f;
                    stage =
                        mode == AttackDecayEnvelope::cyclic ? AttackDecayEnvelope::attack : AttackDecayEnvelope::idle;
                }
            }
            was = on;
            expected[(size_t) i] = level * 10.0f;
        }

        for (const int block : { 1, 7, 64, 512, count })
        {
            AttackDecayEnvelope env;
            AttackDecayEnvelope::Settings settings;
            settings.mode = mode;
            settings.attackSeconds = attackSeconds;
            settings.decaySeconds = decaySeconds;
            settings.secondsPerSample = inc;
            const std::vector<float> cv ((size_t) count, 0.0f);
            std::vector<float> out ((size_t) count, -1.0f);
            for (int start = 0; start < count; start += block)
                env.render (gate.data() + start, cv.data() + start, cv.data() + start, out.data() + start,
                            std::min (block, count - start), settings);
            EXPECT_EQ (out, expected) << "mode " << mode << ", block " << block;
            EXPECT_EQ (env.stage, stage);
        }
    }
}

} // namespace
} // namespace tulvex
