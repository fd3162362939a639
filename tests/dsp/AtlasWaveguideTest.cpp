#include "AtlasTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

namespace tulvex
{
namespace
{

using test::cents;
using test::makeEngine;
using test::noteFrequency;
using test::periodFrequency;
using test::renderEngine;

constexpr double rate = 48000.0;
constexpr int bowed = 29;

struct BowSetting
{
    float timbre; // bow pressure
    float colour; // bow position
};

// A model held at a note for half a second, then a quarter second of it.
std::vector<float> held (int model, float note, float timbre, float colour)
{
    auto e = makeEngine (rate);
    const test::Controls controls { note, timbre, colour, model };
    renderEngine (*e, controls, (int) (rate * 0.5));
    return renderEngine (*e, controls, (int) (rate * 0.25));
}

// The pitch heard, in cents from the note.
double heardCents (const std::vector<float>& out, float note)
{
    const double f0 = noteFrequency (note);
    return cents (periodFrequency (out, rate, f0 / 2.5, f0 * 2.5), f0);
}

// The bowed string, held: after half a second of bowing (the attack ramp takes 30 ms), the
// signal repeats at the note's period, not at a half or a third of it as a string caught in a
// higher mode would. The repetition period is measured (YIN), since the body filter, a broad
// resonance near 500 Hz with a zero at DC, lifts upper partials above a low note's fundamental.
// 6 cents: linear interpolation of the lines and the loss filter's phase delay, which falls by
// about a twentieth of a step from DC to the top note here, move the loop by at most a tenth of
// a step in 46 steps (1 kHz), under 4 cents; the rest is room for the friction's own pull.
TEST (AtlasWaveguide, BowedStringSoundsItsNoteAcrossTheRange)
{
    const BowSetting settings[] = { { 0.5f, 0.5f }, { 1.0f, 0.5f }, { 0.5f, 1.0f },
                                    { 0.8f, 0.8f }, { 0.3f, 0.6f }, { 0.6f, 0.35f } };
    const float notes[] = { 28.0f, 36.0f, 43.0f, 48.0f, 55.0f, 60.0f, 67.0f, 72.0f, 79.0f, 84.0f };

    for (const auto& s : settings)
        for (float note : notes)
        {
            const auto out = held (bowed, note, s.timbre, s.colour);
            double sum = 0.0;
            for (float y : out)
                sum += (double) y * y;
            ASSERT_GT (std::sqrt (sum / (double) out.size()), 0.02)
                << "silent at note " << note << ", timbre " << s.timbre << ", colour " << s.colour;
            EXPECT_NEAR (heardCents (out, note), 0.0, 6.0)
                << "note " << note << ", timbre " << s.timbre << ", colour " << s.colour;
        }
}

// The flute, held, in its register (G4 to C7; below about G3 the DC blocker in the loop, whose
// corner is near 150 Hz, takes the fundamental's loop gain and the tube overblows to its
// twelfth). The loop is two periods long at the note, split by colour between the jet and the
// bore: at a quarter for the jet (colour about 0.52) the bore's and the jet's resonance
// conditions meet at the note, and what remains (up to 5 cents flat, at the bottom of the
// register) is the non-linear jet's own pull; colour 0.5 puts the jet one split step (1/256 of
// the loop) short of that, measured at up to 8 cents flat, and 0.45, five steps short, at up to
// 9. Timbre from 0.5 up keeps the breath noise low enough for the period to stand out.
TEST (AtlasWaveguide, FluteSoundsItsNoteAcrossItsRegister)
{
    constexpr int flute = 31;
    struct Breath
    {
        float timbre;
        float colour;
        double tolerance; // cents
    };
    const Breath settings[] = { { 0.5f, 0.52f, 6.0 }, { 0.75f, 0.52f, 6.0 }, { 1.0f, 0.52f, 6.0 },
                                { 0.5f, 0.5f, 10.0 }, { 1.0f, 0.5f, 10.0 },  { 0.7f, 0.45f, 11.0 } };
    const float notes[] = { 67.0f, 70.0f, 72.0f, 76.0f, 79.0f, 84.0f, 88.0f, 91.0f, 96.0f };

    for (const auto& s : settings)
        for (float note : notes)
            EXPECT_NEAR (heardCents (held (flute, note, s.timbre, s.colour), note), 0.0, s.tolerance)
                << "note " << note << ", timbre " << s.timbre << ", colour " << s.colour;
}

// The period measure itself, on signals whose pitch is known: a sawtooth at 55 Hz whose upper
// partials are boosted well above the fundamental, and a pure 3 f tone, which must read as 3 f.
TEST (AtlasWaveguide, PeriodMeasureHearsTheRepetitionNotTheLoudestPartial)
{
    const double f = 55.0;
    std::vector<float> boosted (12000), third (12000);
    for (size_t i = 0; i < boosted.size(); ++i)
    {
        const double t = (double) i / rate;
        double y = 0.0;
        for (int h = 1; h <= 8; ++h)
            y += (h == 1 ? 0.05 : 0.3 / h) * std::sin (2.0 * 3.141592653589793 * f * h * t);
        boosted[i] = (float) y;
        third[i] = (float) std::sin (2.0 * 3.141592653589793 * 3.0 * f * t);
    }
    EXPECT_NEAR (cents (periodFrequency (boosted, rate, f / 2.5, f * 2.5), f), 0.0, 0.5);
    EXPECT_NEAR (cents (periodFrequency (third, rate, f / 2.5, f * 3.5), 3.0 * f), 0.0, 0.5);
}

} // namespace
} // namespace tulvex
