// The knob and note corners where products pass 32 bits, shifts would go out of range or
// table indices would leave their tables. Run under AddressSanitizer and
// UndefinedBehaviorSanitizer too (the "sanitize" label).

#include "AtlasTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

namespace tulvex
{
namespace
{

using test::makeEngine;
using test::renderEngine;

struct Corner
{
    const char* what;
    int model;
    float note, timbre, colour;
};

constexpr Corner corners[] {
    { "Kick resonance and smoother products at timbre 0, full colour", 34, 0.0f, 0.0f, 1.0f },
    { "Kick at full timbre and the top note (the pitch drop passes the top)", 34, 127.99f, 1.0f, 1.0f },
    { "Cymbal square and noise clock products at the top note", 35, 127.99f, 1.0f, 1.0f },
    { "Cymbal at the bottom", 35, 0.0f, 0.0f, 0.0f },
    { "Snare at the top note and full colour", 36, 127.99f, 1.0f, 1.0f },
    { "Bell partials past both pitch ends", 32, 127.99f, 0.0f, 1.0f },
    { "Bell partials below note 0", 32, 0.0f, 0.0f, 1.0f },
    { "Metal Drum at the top note", 33, 127.99f, 0.0f, 1.0f },
    { "Twin Peaks second resonator past the top of its table", 42, 127.99f, 1.0f, 1.0f },
    { "Twin Peaks second resonator below note 0", 42, 0.0f, 0.0f, 0.0f },
    { "Particles retuned past the top", 45, 127.99f, 1.0f, 1.0f },
    { "Cloud grains read past the envelope's end at full timbre", 44, 127.99f, 1.0f, 1.0f },
    { "Chords intervals above the top note", 40, 127.99f, 1.0f, 1.0f },
    { "Chords at the last glide", 40, 60.0f, 1.0f, 1.0f },
    { "Digital Mod symbol clock below note 0", 46, 0.0f, 0.0f, 1.0f },
    { "Clocked Noise at the top note (fewer doublings)", 43, 127.99f, 1.0f, 1.0f },
    { "Plucked at the top note (shortest line)", 28, 127.99f, 1.0f, 1.0f },
    { "Plucked at the bottom note", 28, 0.0f, 0.0f, 0.0f },
    { "Bowed at the bottom (longest lines)", 29, 0.0f, 1.0f, 1.0f },
    { "Blown at the bottom", 30, 0.0f, 0.0f, 1.0f },
    { "Flute at both ends", 31, 0.0f, 1.0f, 0.0f },
    { "Flute at the top", 31, 127.99f, 0.0f, 1.0f },
    { "Wave Line at full timbre and colour", 39, 127.99f, 1.0f, 1.0f },
    { "Wavetable at the last bank and wave", 37, 127.99f, 1.0f, 1.0f },
    { "Wave Map at the last cell", 38, 127.99f, 1.0f, 1.0f },
    { "Filtered Noise at the top", 41, 127.99f, 1.0f, 1.0f },
};

TEST (AtlasRulingCases, ExtremeCornersStayFiniteAndBounded)
{
    for (const auto& c : corners)
    {
        auto e = makeEngine (44100.0);
        float worst = 0.0f;
        bool finite = true;
        for (int i = 0; i < 44100; ++i)
        {
            const float y = e->render (c.note, c.timbre, c.colour, c.model, i % 9000 == 0);
            finite = finite && std::isfinite (y);
            worst = std::max (worst, std::abs (y));
        }
        EXPECT_TRUE (finite) << c.what;
        EXPECT_LT (worst, 1.5f) << c.what;
    }
}

TEST (AtlasRulingCases, ResonatorPitchesPastTheTableReadItsLastEntry)
{
    // Twin Peaks at note 100 with full colour puts its second resonator at pitch 20991, past
    // the table; it must sound exactly as with the second resonator at the last entry
    // (pitch 134 x 128 + 127), reached here by a lower colour.
    const float note = 100.0f;
    const float atTableEnd = (16384.0f + 2.0f * (134 * 128 + 127 - 12800) + 0.5f) / 32767.0f;
    auto past = makeEngine (48000.0);
    auto end = makeEngine (48000.0);
    EXPECT_EQ (renderEngine (*past, { note, 0.5f, 1.0f, 42 }, 9600),
               renderEngine (*end, { note, 0.5f, atTableEnd, 42 }, 9600));
}

TEST (AtlasRulingCases, ChordsGlideOnlyInTheMiddleOfEachCell)
{
    // Colour 960..1087 of a cell glides the intervals; below they are the cell's chord, above
    // the next one's. Chord 2 is {256, 896, 1536}, chord 3 {384, 896, 1280}: compare renders at
    // the cell's edges with renders a little inside them.
    const auto play = [] (int colour) {
        auto e = makeEngine (48000.0);
        return renderEngine (*e, { 48.0f, 0.0f, (colour + 0.5f) / 32767.0f, 40 }, 4800);
    };
    const int cell = 2 * 2048;
    EXPECT_EQ (play (cell + 100), play (cell + 959));
    EXPECT_EQ (play (cell + 1088), play (cell + 2000));
    EXPECT_NE (play (cell + 959), play (cell + 1024));
    EXPECT_NE (play (cell + 1024), play (cell + 1088));
}

} // namespace
} // namespace tulvex
