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

} // namespace
} // namespace tulvex
