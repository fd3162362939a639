#include "AtlasTestSupport.h"
#include "modules/atlas/AtlasTables.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace tulvex
{
namespace
{

using test::componentAmplitude;
using test::makeEngine;
using test::noteFrequency;
using test::peakFrequency;
using test::renderEngine;

constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;

// Power at `frequency`, averaged over 8192-sample segments of a noisy signal.
double averagedPower (const std::vector<float>& x, double frequency)
{
    double sum = 0.0;
    int segments = 0;
    for (size_t from = 0; from + 8192 <= x.size(); from += 4096, ++segments)
        sum += std::pow (
            componentAmplitude ({ x.begin() + (long) from, x.begin() + (long) from + 8192 }, frequency, rate), 2.0);
    return sum / segments;
}

// The frequency of highest averaged power on a grid of 1/8 semitone between two notes.
double spectralPeak (const std::vector<float>& x, double lowNote, double highNote)
{
    double best = 0.0, bestNote = lowNote;
    for (double note = lowNote; note <= highNote; note += 0.125)
    {
        const double p = averagedPower (x, noteFrequency (note));
        if (p > best)
        {
            best = p;
            bestNote = note;
        }
    }
    return bestNote;
}

TEST (AtlasNoiseModels, FilteredNoisePeaksAtTheNoteAndFollowsIt)
{
    for (float note : { 57.0f, 69.0f })
    {
        auto e = makeEngine (rate);
        const auto out = renderEngine (*e, { note, 0.9f, 0.5f, 41 }, (int) (2.0 * rate));
        EXPECT_NEAR (spectralPeak (out, note - 12.0, note + 12.0), note, 0.5) << note;
    }
}

TEST (AtlasNoiseModels, TwinPeaksHasItsSecondPeakAtTheColourOffset)
{
    // Colour 0.75: the second resonator sits (24575 - 16384) / 2 / 128 = 32 semitones up.
    auto e = makeEngine (rate);
    const float note = 50.0f;
    const auto out = renderEngine (*e, { note, 0.8f, 0.75f, 42 }, (int) (2.0 * rate));
    const double second = note + 4095.0 / 128.0;
    EXPECT_NEAR (spectralPeak (out, note - 6.0, note + 6.0), note, 0.5);
    EXPECT_NEAR (spectralPeak (out, second - 6.0, second + 6.0), second, 0.5);
    const double valley = averagedPower (out, noteFrequency (note + 16.0));
    EXPECT_GT (averagedPower (out, noteFrequency (note)), 30.0 * valley);
    EXPECT_GT (averagedPower (out, noteFrequency (second)), 30.0 * valley);
}

TEST (AtlasNoiseModels, DigitalModHoldsItsPhaseThroughThePreamble)
{
    // At 96 kHz one host sample is one internal sample. With timbre at full, symbols run an
    // octave below the note: 32 zero symbols (64 carrier cycles), then the 0x99 and 0xCC sync
    // bytes, whose symbols turn the phase by quarter and half turns.
    const double hostRate = 96000.0;
    const float note = 60.0f;
    const double carrier = noteFrequency (note);
    const double symbol = 1.0 / noteFrequency (note - 12.0);
    auto e = makeEngine (hostRate);
    const auto out = renderEngine (*e, { note, 1.0f, 0.5f, 46 }, (int) (50 * symbol * hostRate));

    // Phase of the carrier over one symbol starting at symbol k (degrees).
    const auto phaseAt = [&] (double k) {
        const auto from = (size_t) ((k + 0.25) * symbol * hostRate);
        const auto count = (size_t) (0.5 * symbol * hostRate);
        double re = 0.0, im = 0.0;
        for (size_t i = from; i < from + count; ++i)
        {
            re += out[i] * std::cos (twoPi * carrier * (double) i / hostRate);
            im -= out[i] * std::sin (twoPi * carrier * (double) i / hostRate);
        }
        return std::atan2 (im, re) * 360.0 / twoPi;
    };
    const auto difference = [] (double a, double b) { return std::abs (std::remainder (a - b, 360.0)); };

    const double reference = phaseAt (1.0);
    for (int k = 2; k < 31; ++k)
        EXPECT_LT (difference (phaseAt (k), reference), 5.0) << "symbol " << k;

    double widest = 0.0;
    for (int k = 33; k < 48; ++k)
        widest = std::max (widest, difference (phaseAt (k), reference));
    EXPECT_GT (widest, 80.0);
}

TEST (AtlasNoiseModels, ClockedNoiseRepeatsAPatternSetByTimbre)
{
    // Timbre 0.75: the pattern restarts at pitch 24575 - 16384 = 8191 (note 64), every
    // 1 / f samples; the held values change at eight times the note.
    const double hostRate = 96000.0;
    auto e = makeEngine (hostRate);
    const auto out = renderEngine (*e, { 48.0f, 0.75f, 1.0f, 43 }, 96000);
    const double period = hostRate / noteFrequency (8191.0 / 128.0);
    const auto shift = (size_t) std::lround (period);
    double same = 0.0, total = 0.0;
    for (size_t i = 20000; i + shift < out.size(); ++i)
    {
        total += out[i] * out[i];
        same += std::pow (out[i] - out[i + shift], 2.0);
    }
    EXPECT_LT (same, 0.05 * total);

    // Timbre 0: no restart within a second, nothing repeats at that lag.
    auto f = makeEngine (hostRate);
    const auto free = renderEngine (*f, { 48.0f, 0.0f, 1.0f, 43 }, 96000);
    double apart = 0.0, energy = 0.0;
    for (size_t i = 20000; i + shift < free.size(); ++i)
    {
        energy += free[i] * free[i];
        apart += std::pow (free[i] - free[i + shift], 2.0);
    }
    EXPECT_GT (apart, 0.5 * energy);
}

TEST (AtlasNoiseModels, CloudGrainsLastFromOneThousandTwentyFourToSixtyFourSamples)
{
    // Rates 2048 and 32768, times 8, over an envelope of 2^24.
    EXPECT_EQ (atlasGrainTables.rate.front(), 2048);
    EXPECT_EQ (atlasGrainTables.rate.back(), 32768);
    EXPECT_EQ ((1 << 24) / (atlasGrainTables.rate.front() * 8), 1024);
    EXPECT_EQ ((1 << 24) / (atlasGrainTables.rate.back() * 8), 64);
    // Past the end the envelope is silent.
    EXPECT_EQ (atlasGrainTables.envelope[256], 0);
    EXPECT_TRUE (std::all_of (atlasGrainTables.envelope.begin() + 256, atlasGrainTables.envelope.end(),
                              [] (uint16_t v) { return v == 0; }));
}

// Particle onsets: a particle sets its impulse to full scale at once, so the peak level over
// the next half millisecond jumps above four times that of the millisecond before; a new
// onset is counted at most every 3 ms.
std::vector<size_t> particleOnsets (const std::vector<float>& x)
{
    std::vector<size_t> onsets;
    const auto peak = [&x] (size_t from, size_t count) {
        float m = 0.0f;
        for (size_t i = from; i < from + count && i < x.size(); ++i)
            m = std::max (m, std::abs (x[i]));
        return m;
    };
    for (size_t i = 48; i + 24 < x.size(); ++i)
        if (peak (i, 24) > 4.0f * peak (i - 48, 48) + 1e-3f && (onsets.empty() || i > onsets.back() + 144))
            onsets.push_back (i);
    return onsets;
}

constexpr int particles = 45;

// Onsets of particles with no other within 50 ms before or after.
std::vector<size_t> isolatedOnsets (const std::vector<size_t>& onsets)
{
    const auto gap = (size_t) (0.05 * rate);
    std::vector<size_t> isolated;
    for (size_t k = 1; k + 1 < onsets.size(); ++k)
        if (onsets[k] >= onsets[k - 1] + gap && onsets[k + 1] >= onsets[k] + gap)
            isolated.push_back (onsets[k]);
    return isolated;
}

// Mean square of x over [from, from + count).
double meanSquare (const std::vector<float>& x, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += (double) x[i] * x[i];
    return sum / (double) count;
}

// Particles: with probability (timbre + 1024) / 2^23 per internal step (48 000 steps a second),
// a particle strikes three resonators 12, 19 and 15 1/8 semitones above the note (exactly
// there at colour 0), whose feedback of 32506 / 32768 per step sets the ring's decay:
// 20 log10 (32506 / 32768) x 48 = -3.35 dB per millisecond.
TEST (AtlasNoiseModels, ParticlesStrikeAtTheirRateAndRingAboveTheNote)
{
    const double stepsPerSecond = 48000.0;
    const auto play = [] (float note, float timbre, double seconds) {
        auto e = makeEngine (rate);
        return renderEngine (*e, { note, timbre, 0.0f, particles }, (int) (rate * seconds));
    };

    // At timbre 0 a particle every 170 ms on average: 30 s hold about 176 (Poisson, sigma 13;
    // onsets closer than the detector's 3 ms, under 2 %, count once).
    const auto sparse = play (84.0f, 0.0f, 30.0);
    const auto onsets = particleOnsets (sparse);
    const double expected = 1024.0 / 8388608.0 * stepsPerSecond * 30.0;
    EXPECT_NEAR ((double) onsets.size(), expected, 3.0 * std::sqrt (expected));

    // An isolated particle (at colour 0 every particle is the same): its ring decays at the
    // resonators' rate, measured over 5 ms windows (several beats of the three partials) from 8
    // and from 16 ms after the onset, when the impulse's own faster decay (64763 / 65536 per
    // step) has fallen 15 dB below the ring and the ring is still well above the 16-bit floor;
    // and its spectrum peaks at the three resonances (the impulse's exponential fall tilts
    // each 120 Hz wide resonance by under 0.3 %).
    const auto isolated = isolatedOnsets (onsets);
    ASSERT_FALSE (isolated.empty());
    const size_t at = isolated[0];
    const auto level = [&] (double ms) {
        return 10.0 * std::log10 (meanSquare (sparse, at + (size_t) (ms * rate / 1000.0), 240));
    };
    EXPECT_NEAR ((level (16.0) - level (8.0)) / 8.0, 20.0 * std::log10 (32506.0 / 32768.0) * 48.0, 0.15);
    const std::vector<float> ring (sparse.begin() + (long) at, sparse.begin() + (long) at + 4096);
    for (double offset : { 12.0, 15.125, 19.0 })
    {
        const double f = noteFrequency (84.0 + offset);
        EXPECT_NEAR (peakFrequency (ring, f, rate) / f, 1.0, 0.003) << "note 84 + " << offset;
    }

    // An octave lower, the same three peaks an octave lower.
    {
        const auto low = play (72.0f, 0.0f, 10.0);
        const auto lowIsolated = isolatedOnsets (particleOnsets (low));
        ASSERT_FALSE (lowIsolated.empty());
        const std::vector<float> lowRing (low.begin() + (long) lowIsolated[0],
                                          low.begin() + (long) lowIsolated[0] + 4096);
        for (double offset : { 12.0, 19.0 })
        {
            const double f = noteFrequency (84.0 + offset);
            EXPECT_NEAR (peakFrequency (ring, f, rate) / peakFrequency (lowRing, f / 2, rate), 2.0, 0.01) << offset;
        }
    }

    // Colour scatters each particle's resonators by up to (32768 x colour) >> 19 = 16 semitones
    // either way: at full colour the strongest line of isolated particles moves from particle to
    // particle, within 12 - 16 and 19 + 16 semitones of the note (a semitone's margin) and
    // often outside the band that small scatters could reach; at colour 0 every particle rings
    // the same.
    {
        const auto strongestNote = [] (const std::vector<float>& x, size_t at, double note) {
            const std::vector<float> ring (x.begin() + (long) at, x.begin() + (long) at + 2048);
            double best = 0.0, bestNote = 0.0;
            for (double n = note - 8.0; n <= note + 40.0; n += 0.125)
            {
                const double a = componentAmplitude (ring, noteFrequency (n), rate);
                if (a > best)
                {
                    best = a;
                    bestNote = n;
                }
            }
            return bestNote;
        };
        auto e = makeEngine (rate);
        const auto scattered = renderEngine (*e, { 60.0f, 0.0f, 1.0f, particles }, (int) (rate * 30));
        const auto scatteredOnsets = isolatedOnsets (particleOnsets (scattered));
        ASSERT_GE (scatteredOnsets.size(), 8u);
        int outside = 0; // of the band that detunes of 2 semitones at most could reach
        for (size_t k = 0; k < 8; ++k)
        {
            const double n = strongestNote (scattered, scatteredOnsets[k], 60.0);
            EXPECT_GE (n, 60.0 + 12.0 - 16.0 - 1.0);
            EXPECT_LE (n, 60.0 + 19.0 + 16.0 + 1.0);
            outside += n < 60.0 + 12.0 - 2.0 || n > 60.0 + 19.0 + 2.0 ? 1 : 0;
        }
        EXPECT_GE (outside, 2);
        EXPECT_EQ (strongestNote (sparse, isolated[0], 84.0), strongestNote (sparse, isolated[1], 84.0));
    }

    // Density with the knob: power is rate x energy per particle (particles arrive at random
    // phases, so their energies add), so timbre 3072 has (3072 + 1024) / 1024 = 4 times the
    // power of timbre 0, within 3 sigma of the sparse count (23 %).
    const auto denser = play (84.0f, 3072.25f / 32767.0f, 30.0);
    EXPECT_NEAR (meanSquare (denser, 0, denser.size()) / meanSquare (sparse, 0, sparse.size()) / 4.0, 1.0,
                 3.0 / std::sqrt (expected));
}

} // namespace
} // namespace tulvex
