#include "AtlasTestSupport.h"
#include "modules/atlas/AtlasTables.h"

#include <gtest/gtest.h>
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

// Amplitude of harmonic h of a wave of the wave data, from its 128 bytes.
double waveHarmonic (int wave, int h)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < 128; ++i)
    {
        const double v = (atlasWaveData[(size_t) (wave * atlasWaveLength + i)] * 256.0 - 32768.0) / 32768.0;
        re += v * std::cos (twoPi * h * i / 128.0);
        im += v * std::sin (twoPi * h * i / 128.0);
    }
    return 2.0 * std::hypot (re, im) / 128.0;
}

TEST (AtlasWavetableModels, WaveMapCornerPlaysItsFirstEntryAlone)
{
    // The top-left entry's harmonic profile, read from the table, against the played note.
    const int wave = atlasWaveMap[0][0];
    auto e = makeEngine (rate);
    const float note = 57.0f;
    renderEngine (*e, { note, 0.0f, 0.0f, 38 }, 4800);
    const auto out = renderEngine (*e, { note, 0.0f, 0.0f, 38 }, 48000);
    const double f = noteFrequency (note);
    for (int h = 1; h <= 4; ++h)
        EXPECT_NEAR (componentAmplitude (out, h * f, rate), waveHarmonic (wave, h), 0.02) << "harmonic " << h;
}

TEST (AtlasWavetableModels, WavetableBankIgnoresColourMovesOfSixtyFourOrLess)
{
    // Colour 1630 is bank 0; 1639 and up is bank 1.
    const auto play = [] (int secondColour) {
        auto e = makeEngine (rate);
        renderEngine (*e, { 60.0f, 0.3f, 1630.0f / 32767.0f, 37 }, 4800);
        return renderEngine (*e, { 60.0f, 0.3f, (float) secondColour / 32767.0f, 37 }, 4800);
    };
    EXPECT_EQ (play (1630 + 60), play (1630));
    EXPECT_NE (play (1630 + 70), play (1630));
}

TEST (AtlasWavetableModels, ChordsPlayTheirIntervals)
{
    // Chord 4 (colour cell 4, below the glide): the root and 3, 7 and 12 semitones above.
    const float colour = (4 * 2048 + 100) / 32767.0f;
    auto e = makeEngine (rate);
    const float note = 48.0f;
    renderEngine (*e, { note, 0.0f, colour, 40 }, 4800);
    const auto out = renderEngine (*e, { note, 0.0f, colour, 40 }, 48000);
    const double root = componentAmplitude (out, noteFrequency (note), rate);
    EXPECT_GT (root, 0.05);
    for (double interval : { 3.0, 7.0, 12.0 })
        EXPECT_GT (componentAmplitude (out, noteFrequency (note + interval), rate), 0.5 * root) << interval;
    EXPECT_LT (componentAmplitude (out, noteFrequency (note + 5.0), rate), 0.1 * root);
}

} // namespace
} // namespace tulvex
