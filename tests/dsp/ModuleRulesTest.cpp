/*
 * Checks the shared module rules: scale quantizing over three octaves, glide coefficients, CV and
 * input clamping, the gate threshold, trigger lengths, the xorshift-star generator and the rate
 * phase accumulator. Each test pins exact values at the edges, non-finite inputs included. Most
 * also add a sweep or a long run that checks a property over many inputs.
 */
#include "dsp/ModuleRules.h"
#include "dsp/MusicTables.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <set>

namespace tulvex
{
namespace
{

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST (ModuleRules, QuantizerMapsKnownValues)
{
    struct Case
    {
        float volts, scale, root, expected;
    };

    // Output is 0.1 V per semitone around MIDI 60, so the bottom chromatic note 48 is -1.2 V;
    // 0..10 V picks N among three times the scale's note count, clamped to the last.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, -1.2f },  // chromatic bottom note, MIDI 48
        { 10.0f, 0.0f, 0.0f, 2.3f },  // N = 36 clamps to 35: 11 + 24 - 12
        { -3.0f, 0.0f, 0.0f, -1.2f }, // negative clamps to the bottom note
        { 14.0f, 0.0f, 0.0f, 2.3f },  // above 10 V clamps to the top note
        { 5.0f, 10.0f, 2.0f, 0.6f },  // MAJ PENT from D: N = 7 -> 4 + 12 + 2 - 12
        { 5.0f, 1.0f, 0.0f, 0.5f },   // MAJOR: N = 10 -> semitones[3] = 5, octave 1
        { 1.0f, 15.0f, 0.0f, -0.8f }, // PHRYG DOM: N = 2 -> 4 - 12
        { 1.0f, 99.0f, 0.0f, -0.8f }, // scale above the table clamps to PHRYG DOM
        { 1.0f, 0.0f, 0.0f, -0.9f },  // CHROMATIC: N = 3
        { 1.0f, -4.0f, 0.0f, -0.9f }, // negative scale clamps to CHROMATIC
        { 1.0f, 15.9f, 0.0f, -0.8f }, // scale is truncated, not rounded
        { nan, 0.0f, 0.0f, -1.2f },   // non-finite reads as the bottom note
        { 5.0f, nan, 0.0f, 0.6f },    // non-finite scale reads as CHROMATIC: N = 18
    };

    for (const auto& c : cases)
        EXPECT_NEAR (quantizeToScale (c.volts, c.scale, c.root), c.expected, 1.0e-5f)
            << "v " << c.volts << " scale " << c.scale << " root " << c.root;
}

TEST (ModuleRules, QuantizerCoversThreeOctavesOfEveryScaleInOrder)
{
    for (int s = 0; s < numScales; ++s)
    {
        const auto& entry = scaleTable[(size_t) s];
        std::set<int> notes;
        int previous = -1000;

        for (int i = 0; i <= 10000; ++i)
        {
            const float v = (float) i * 0.001f;
            // Multiplying by 10 turns the 0.1 V-per-semitone output into semitones, and lround
            // absorbs float error before the integer comparisons.
            const int semis = (int) std::lround (quantizeToScale (v, (float) s, 3.0f) * 10.0f);

            EXPECT_GE (semis, previous) << entry.name << " at " << v;
            previous = semis;
            notes.insert (semis);

            // Every note lies on the scale from root 3, within the three octaves above 3 - 12.
            const int degree = ((semis - 3) % 12 + 12) % 12;
            bool onScale = false;
            for (int k = 0; k < entry.count; ++k)
                onScale = onScale || entry.semitones[(size_t) k] == degree;
            EXPECT_TRUE (onScale) << entry.name << " at " << v;
            // With root 3 the range runs from 3 - 12 = -9 up to, but not including, 3 + 24 = 27.
            EXPECT_GE (semis, -9);
            EXPECT_LT (semis, 27);
        }

        // The 1 mV sweep must reach every note, giving three octaves' worth of the scale's count
        // as distinct values.
        EXPECT_EQ ((int) notes.size(), 3 * entry.count) << entry.name;
    }
}

TEST (ModuleRules, GlideCoefficient)
{
    // Glide times under 1 ms, and NaN, give 1, so the output jumps straight to the target.
    EXPECT_EQ (glideCoefficient (0.0, 48000.0), 1.0f);
    EXPECT_EQ (glideCoefficient (0.0009, 48000.0), 1.0f);
    EXPECT_EQ (glideCoefficient (std::nan (""), 48000.0), 1.0f);

    const float c = glideCoefficient (0.001, 48000.0);
    // 1 ms at 48 kHz is 48 samples, and this coefficient is a time constant of 12 samples, a
    // quarter of the glide; the runs below therefore reach 1 - e^-4 after the full glide time.
    EXPECT_NEAR (c, 1.0 - std::exp (-1.0 / 12.0), 1.0e-6);

    // A glided step reaches 1 - e^-4 (about 98 %) after the glide time, at several rates.
    for (const double sr : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const double glideTime = 0.25;
        const float coefficient = glideCoefficient (glideTime, sr);
        float y = 0.0f;
        const int samples = (int) (glideTime * sr);

        for (int i = 0; i < samples; ++i)
            y += (1.0f - y) * coefficient;

        EXPECT_NEAR (y, 1.0 - std::exp (-4.0), 1.0e-3) << sr;
    }
}

TEST (ModuleRules, CvReadGateTestAndInputGuard)
{
    struct Case
    {
        float in, expected;
    };

    // readCv turns non-finite values into 0 and clamps to ±10 V; guardInput does the same with the
    // limit it is given.
    for (const auto& c : { Case { nan, 0.0f }, Case { inf, 0.0f }, Case { -inf, 0.0f }, Case { 12.0f, 10.0f },
                           Case { -11.0f, -10.0f }, Case { 3.3f, 3.3f }, Case { -10.0f, -10.0f } })
        EXPECT_EQ (readCv (c.in), c.expected) << c.in;

    for (const auto& c : { Case { nan, 0.0f }, Case { 250.0f, 100.0f }, Case { -1.0e30f, -100.0f }, Case { 3.5f, 3.5f },
                           Case { -inf, 0.0f } })
        EXPECT_EQ (guardInput (c.in, 100.0f), c.expected) << c.in;

    // The threshold is strictly above 2.5 V: 2.5 itself is low, the next float up is high, NaN is
    // low and infinity is high.
    EXPECT_FALSE (isGateHigh (2.5f));
    EXPECT_TRUE (isGateHigh (std::nextafter (2.5f, 3.0f)));
    EXPECT_TRUE (isGateHigh (10.0f));
    EXPECT_FALSE (isGateHigh (nan));
    EXPECT_TRUE (isGateHigh (inf));
    EXPECT_FALSE (isGateHigh (-10.0f));
}

TEST (ModuleRules, TriggerLengths)
{
    struct Case
    {
        double sampleRate;
        int longSamples, shortSamples;
    };

    // Long and short triggers are 5 ms and 4 ms; fractional counts such as 220.5 at 44.1 kHz come
    // out as the lower whole sample.
    for (const auto& c : { Case { 44100.0, 220, 176 }, Case { 48000.0, 240, 192 }, Case { 96000.0, 480, 384 },
                           Case { 192000.0, 960, 768 }, Case { 22050.0, 110, 88 } })
    {
        EXPECT_EQ (triggerLengthSamples (c.sampleRate, triggerSecondsLong), c.longSamples) << c.sampleRate;
        EXPECT_EQ (triggerLengthSamples (c.sampleRate, triggerSecondsShort), c.shortSamples) << c.sampleRate;
    }

    EXPECT_EQ (triggerSamplesLongDefault, triggerLengthSamples (48000.0, triggerSecondsLong));
    EXPECT_EQ (triggerSamplesShortDefault, triggerLengthSamples (48000.0, triggerSecondsShort));
}

TEST (ModuleRules, XorshiftStarSequence)
{
    // First steps from the Pulsar's seed, worked out independently.
    uint64_t state = UINT64_C (0x243F6A8885A308D3);
    // Results are whole multiples of 1/16777216, so exact equality holds; the state is checked
    // after the first and the fourth step.
    EXPECT_EQ (xorshiftStar (state), 9408290.0f / 16777216.0f);
    EXPECT_EQ (state, UINT64_C (0xD8677FC0E7C4A99E));
    EXPECT_EQ (xorshiftStar (state), 10024377.0f / 16777216.0f);
    EXPECT_EQ (xorshiftStar (state), 5353136.0f / 16777216.0f);
    EXPECT_EQ (xorshiftStar (state), 7277195.0f / 16777216.0f);
    EXPECT_EQ (state, UINT64_C (0x044CBFFC5C75032A));

    // Long run: always in [0, 1), spread evenly.
    double sum = 0.0;
    int low = 0;
    const int draws = 100000;
    // Over 100000 draws, the mean and the share below 0.25 must each fall within 0.01 of an even
    // spread.
    for (int i = 0; i < draws; ++i)
    {
        const float r = xorshiftStar (state);
        ASSERT_GE (r, 0.0f);
        ASSERT_LT (r, 1.0f);
        sum += r;
        low += r < 0.25f ? 1 : 0;
    }
    EXPECT_NEAR (sum / draws, 0.5, 0.01);
    EXPECT_NEAR ((double) low / draws, 0.25, 0.01);
}

TEST (ModuleRules, RatePhaseTicksAtItsFrequency)
{
    struct Case
    {
        double frequency, sampleRate;
    };

    for (const auto& c : { Case { 1000.0, 48000.0 }, Case { 3.0, 44100.0 }, Case { 100.0, 192000.0 } })
    {
        double phase = 0.0;
        int ticks = 0;
        int firstTick = -1;

        for (int i = 0; i < (int) c.sampleRate; ++i)
        {
            // advanceRatePhase returns true when the phase wraps; at 1000 Hz and 48 kHz the first
            // wrap comes at index 47, the 48th sample.
            if (advanceRatePhase (phase, c.frequency / c.sampleRate))
            {
                ++ticks;
                if (firstTick < 0)
                    firstTick = i;
            }
            ASSERT_GE (phase, 0.0);
            ASSERT_LT (phase, 1.0);
        }

        // Over one second the tick count stays within one of the frequency.
        EXPECT_NEAR (ticks, c.frequency, 1.0) << c.frequency;
        EXPECT_NEAR (firstTick + 1, c.sampleRate / c.frequency, 1.0) << c.frequency;
    }
}

} // namespace
} // namespace tulvex
