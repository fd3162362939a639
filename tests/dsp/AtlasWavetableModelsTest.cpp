#include "AtlasTestSupport.h"
#include "modules/atlas/AtlasTables.h"

#include <gtest/gtest.h>
#include <cmath>
#include <complex>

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

// Harmonic h (complex, peak amplitude) of a wave of the wave data read at `points` evenly
// spaced samples per cycle, each held until the next: the 128 bytes (points = 128, where the
// engine's linear interpolation differs from holding by well under 0.1 % up to harmonic 17
// once the hold's sinc is taken out) or every (128 / points)-th byte.
std::complex<double> waveCoefficient (int wave, int h, int points = 128)
{
    std::complex<double> sum;
    const int stride = 128 / points;
    for (int k = 0; k < points; ++k)
    {
        const double v = (atlasWaveData[(size_t) (wave * atlasWaveLength + k * stride)] * 256.0 - 32768.0) / 32768.0;
        sum += v * std::polar (1.0, -twoPi * h * k / points);
    }
    const double x = 3.141592653589793 * h / points;
    const double hold = points == 128 ? 1.0 : std::sin (x) / x;
    return 2.0 * sum / (double) points * hold;
}

double waveHarmonic (int wave, int h)
{
    return std::abs (waveCoefficient (wave, h));
}

// Integer knob value v as the engine's 0..1 control (it truncates control x 32767).
float knob (int v)
{
    return ((float) v + 0.25f) / 32767.0f;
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

// Wave Line: timbre scans the line (position glides to twice the timbre: entry p >> 10, the next
// blended by the low 10 bits), at the note's pitch; colour 8192 plays that smooth pair, colour 0
// the entry half the line away alone, colour 24576 the nearer wave at 64 points per cycle and
// full colour at (nearly) 16, whose images of the fundamental sit at 15 and 17 times the note.
// Expectations come from the wave bytes.
TEST (AtlasWavetableModels, WaveLineScansItsWavesAtTheNote)
{
    constexpr int waveLine = 39;
    const float note = 57.0f;
    const double f = noteFrequency (note);
    const auto play = [&] (int timbre, int colour) {
        auto e = makeEngine (rate);
        renderEngine (*e, { note, knob (timbre), knob (colour), waveLine }, 4800);
        return renderEngine (*e, { note, knob (timbre), knob (colour), waveLine }, 48000);
    };
    // The glide settles 0..3 below twice the timbre: weights are within 0.1 % of w.
    const auto timbreFor = [] (int entry, double w) { return (int) ((entry * 1024 + w * 1024) / 2); };

    struct Scan
    {
        int entry;
        double weight;
    };
    for (const auto& [entry, w] :
         { Scan { 3, 0.5 }, Scan { 17, 0.25 }, Scan { 30, 0.75 }, Scan { 46, 0.5 }, Scan { 62, 0.3 } })
    {
        const auto out = play (timbreFor (entry, w), 8192);
        const int a = atlasWaveLine[(size_t) entry], b = atlasWaveLine[(size_t) entry + 1];
        EXPECT_NEAR (peakFrequency (out, f, rate) / f, 1.0, 0.001) << "entry " << entry;
        for (int h = 1; h <= 5; ++h)
        {
            const double expected = std::abs ((1.0 - w) * waveCoefficient (a, h) + w * waveCoefficient (b, h));
            EXPECT_NEAR (componentAmplitude (out, h * f, rate), expected, 0.01)
                << "entry " << entry << " weight " << w << " harmonic " << h;
        }
    }

    // Colour 0: the entry half the line away from the scanned one, alone; colour 4096: halfway
    // between it and the smooth pair.
    {
        const int entry = 10;
        const int a = atlasWaveLine[(size_t) entry], b = atlasWaveLine[(size_t) entry + 1];
        const int third = atlasWaveLine[(size_t) ((entry + 32) & 63)];
        const auto alone = play (timbreFor (entry, 0.5), 0);
        const auto halfway = play (timbreFor (entry, 0.5), 4096);
        for (int h = 1; h <= 5; ++h)
        {
            const auto pair = 0.5 * (waveCoefficient (a, h) + waveCoefficient (b, h));
            EXPECT_NEAR (componentAmplitude (alone, h * f, rate), waveHarmonic (third, h), 0.01) << "harmonic " << h;
            EXPECT_NEAR (componentAmplitude (halfway, h * f, rate),
                         std::abs (0.5 * (waveCoefficient (third, h) + pair)), 0.01)
                << "harmonic " << h;
        }
    }

    // Colour 24576 and full colour: the nearer wave (weight 0.25: the entry itself) held at 64
    // and at 16 points per cycle (full colour is 65528 / 65536 of the way to 16). A hold at N
    // points puts images of the fundamental at N - 1 and N + 1 times the note, each the
    // fundamental's line scaled by the hold's sinc there; an octave lower keeps them in band.
    {
        const int entry = 21;
        const int wave = atlasWaveLine[(size_t) entry];
        const float low = note - 12.0f;
        for (const auto& [colour, points] : { std::pair { 24576, 64 }, std::pair { 32767, 16 } })
        {
            auto e = makeEngine (rate);
            renderEngine (*e, { low, knob (timbreFor (entry, 0.25)), knob (colour), waveLine }, 4800);
            const auto out = renderEngine (*e, { low, knob (timbreFor (entry, 0.25)), knob (colour), waveLine }, 48000);
            for (int h : { 1, 2, 3, points - 1, points + 1 })
            {
                const double expected = std::abs (waveCoefficient (wave, h, points));
                EXPECT_NEAR (componentAmplitude (out, h * f / 2, rate), expected, h <= 3 ? 0.006 : 0.1 * expected)
                    << points << " points, harmonic " << h;
            }
        }
    }
}

} // namespace
} // namespace tulvex
