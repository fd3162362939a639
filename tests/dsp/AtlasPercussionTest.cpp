#include "AtlasTestSupport.h"
#include "dsp/CpuFeatures.h"
#include "modules/atlas/AtlasDigitalShapes.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tulvex
{
namespace
{

using test::componentAmplitude;
using test::makeEngine;
using test::noteFrequency;
using test::renderEngine;

constexpr double rate = 48000.0;

// Peak deviation from the window's mean: the fixed-point smoothers can settle a few LSB off
// zero, a constant the module's DC blocker removes.
float peakIn (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    const auto from = x.begin() + (long) (fromSeconds * rate);
    const auto to = x.begin() + (long) std::min ((double) x.size(), toSeconds * rate);
    double mean = 0.0;
    for (auto it = from; it < to; ++it)
        mean += *it;
    mean /= (double) (to - from);
    float peak = 0.0f;
    for (auto it = from; it < to; ++it)
        peak = std::max (peak, (float) std::abs (*it - mean));
    return peak;
}

// The strongest line between `low` and `high` Hz, on a grid of 1/50 semitone.
double strongestLine (const std::vector<float>& x, double low, double high)
{
    double best = 0.0, bestFrequency = low;
    for (double f = low; f <= high; f *= std::pow (2.0, 1.0 / 600.0))
    {
        const double a = componentAmplitude (x, f, rate);
        if (a > best)
        {
            best = a;
            bestFrequency = f;
        }
    }
    return bestFrequency;
}

std::vector<float> slice (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    return { x.begin() + (long) (fromSeconds * rate), x.begin() + (long) (toSeconds * rate) };
}

struct Percussion
{
    const char* name;
    int model;
};
constexpr Percussion percussion[] { { "Bell", 32 }, { "MetalDrum", 33 }, { "Kick", 34 }, { "Snare", 36 } };

TEST (AtlasPercussion, OneStrikeOnPrepareAndOnModelSelectionThenSixtyDecibelsOfDecayWithinThreeSeconds)
{
    struct Knobs
    {
        float timbre, colour, note;
    };
    const Knobs knobs[] { { 0.4f, 0.5f, 60.0f }, { 0.0f, 0.0f, 36.0f }, { 0.7f, 1.0f, 48.0f }, { 0.5f, 0.2f, 84.0f } };

    for (const auto& p : percussion)
        for (const auto& k : knobs)
        {
            // Prepared straight onto the model.
            auto e = makeEngine (rate);
            const auto out = renderEngine (*e, { k.note, k.timbre, k.colour, p.model }, (int) (3.0 * rate));
            const float peak = peakIn (out, 0.0, 0.1);
            EXPECT_GT (peak, 0.05f) << p.name;
            EXPECT_LT (peakIn (out, 2.9, 3.0), peak * 1e-3f)
                << p.name << " timbre " << k.timbre << " colour " << k.colour;

            // Selected after another model has played: one strike, the same decay.
            auto f = makeEngine (rate);
            renderEngine (*f, { k.note, k.timbre, k.colour, 0 }, (int) (0.5 * rate));
            const auto selected = renderEngine (*f, { k.note, k.timbre, k.colour, p.model }, (int) (3.0 * rate));
            EXPECT_GT (peakIn (selected, 0.0, 0.1), 0.05f) << p.name;
            EXPECT_LT (peakIn (selected, 2.9, 3.0), peakIn (selected, 0.0, 0.1) * 1e-3f) << p.name;
        }
}

TEST (AtlasPercussion, EachTriggerStrikesOnceWithinAMillisecond)
{
    for (const auto& p : percussion)
    {
        auto e = makeEngine (rate);
        renderEngine (*e, { 55.0f, 0.3f, 0.5f, p.model }, (int) (3.0 * rate)); // the prepare strike dies away

        std::vector<float> out;
        const int spacing = (int) (0.7 * rate);
        for (int hit = 0; hit < 3; ++hit)
            for (int i = 0; i < spacing; ++i)
                out.push_back (e->render (55.0f, 0.3f, 0.5f, p.model, i == 0));

        for (int hit = 0; hit < 3; ++hit)
        {
            const double start = hit * 0.7;
            const float peak = peakIn (out, start, start + 0.1);
            EXPECT_GT (peak, 0.05f) << p.name << " hit " << hit;
            EXPECT_GT (peakIn (out, start, start + 0.001), 0.1f * peak) << p.name << " onset of hit " << hit;
            // Nothing new starts later in the gap: the level only falls.
            EXPECT_LT (peakIn (out, start + 0.4, start + 0.7), 0.5f * peakIn (out, start + 0.1, start + 0.4))
                << p.name << " after hit " << hit;
        }
    }
}

TEST (AtlasPercussion, BellRingsOnAtTheNoDecayThreshold)
{
    for (float timbre : { 32000.0f / 32767.0f + 1e-5f, 1.0f })
    {
        auto e = makeEngine (rate);
        const auto out = renderEngine (*e, { 60.0f, timbre, 0.0f, 32 }, (int) (4.0 * rate));
        const double early = componentAmplitude (slice (out, 0.5, 1.0), noteFrequency (63.0), rate);
        const double late = componentAmplitude (slice (out, 3.5, 4.0), noteFrequency (63.0), rate);
        EXPECT_GT (early, 0.05);
        EXPECT_NEAR (late / early, 1.0, 0.02) << timbre;
    }

    // Just below the threshold it decays.
    auto e = makeEngine (rate);
    const auto out = renderEngine (*e, { 60.0f, 31990.0f / 32767.0f, 0.0f, 32 }, (int) (4.0 * rate));
    EXPECT_LT (peakIn (out, 3.5, 4.0), 0.8f * peakIn (out, 0.5, 1.0));
}

TEST (AtlasPercussion, BandsSitWhereTheyBelong)
{
    // Bell at full timbre (no decay) and colour 0: partial 4, 385/128 semitones above the
    // note, is the loudest at 21872 x 32767 / 2^17 of full scale; partial 6 (an octave up)
    // has 11960, the pair at -1284 and -1283 together 13680.
    {
        auto e = makeEngine (rate);
        const auto out = renderEngine (*e, { 60.0f, 1.0f, 0.0f, 32 }, (int) rate);
        const auto line = [&out] (int offset) {
            return componentAmplitude (out, noteFrequency (60.0 + offset / 128.0), rate);
        };
        const double scale = 32767.0 / 131072.0 / 32768.0;
        EXPECT_NEAR (line (385), 21872 * scale, 0.03 * 21872 * scale);
        EXPECT_NEAR (line (1536), 11960 * scale, 0.03 * 11960 * scale);
        EXPECT_NEAR (line (-1284), 13680 * scale, 0.05 * 13680 * scale);
        for (int other : { 1175, 2233, 2434, 2934, 3110 })
            EXPECT_LT (line (other), line (385)) << other;
    }

    // Kick: once the pitch drop is over the body rings at the note (the punch lifts it by up
    // to a semitone while the ring is loud).
    for (float note : { 40.0f, 52.0f })
    {
        auto e = makeEngine (rate);
        const auto out = renderEngine (*e, { note, 0.8f, 0.5f, 34 }, (int) rate);
        const double ratio = strongestLine (slice (out, 0.3, 1.0), 20.0, 1000.0) / noteFrequency (note);
        EXPECT_GT (ratio, 0.99) << note;
        EXPECT_LT (ratio, std::pow (2.0, 1.0 / 12.0)) << note;
    }

    // Snare: its filters are tuned an octave, two octaves and five octaves above the note but
    // run once per pair of samples, so they sound an octave lower: the body modes at the note
    // and an octave up, timbre moving the balance between them; colour brings in the noise
    // band four octaves above the note.
    const auto snare = [] (float timbre, float colour) {
        auto e = makeEngine (rate);
        return renderEngine (*e, { 48.0f, timbre, colour, 36 }, (int) (0.5 * rate));
    };
    const double lowBody = noteFrequency (48.0), highBody = noteFrequency (60.0);
    for (float timbre : { 0.0f, 1.0f })
    {
        const auto out = slice (snare (timbre, 0.0f), 0.005, 0.2);
        const double low = componentAmplitude (out, lowBody, rate);
        const double high = componentAmplitude (out, highBody, rate);
        const double between = componentAmplitude (out, noteFrequency (54.0), rate);
        EXPECT_GT (std::min (low, high), 3.0 * between) << timbre;
        if (timbre == 0.0f)
            EXPECT_GT (low / high, 1.2);
        else
            EXPECT_LT (low / high, 1.0 / 1.2);
    }

    // Energy over a range of notes above the snare's note, on a grid of 1/10 semitone.
    const auto bandEnergy = [] (const std::vector<float>& x, double low, double high) {
        double sum = 0.0;
        for (double n = low; n < high; n += 0.1)
            sum += std::pow (componentAmplitude (x, noteFrequency (48.0 + n), rate), 2.0);
        return sum;
    };
    const auto quiet = slice (snare (0.5f, 0.0f), 0.005, 0.3);
    const auto noisy = slice (snare (0.5f, 1.0f), 0.005, 0.3);
    EXPECT_GT (bandEnergy (noisy, 44.0, 56.0), 10.0 * bandEnergy (quiet, 44.0, 56.0));
    EXPECT_GT (bandEnergy (noisy, 44.0, 56.0), 4.0 * bandEnergy (noisy, 20.0, 32.0));
}

TEST (AtlasPercussion, CymbalKeepsSoundingWithoutATrigger)
{
    auto e = makeEngine (rate);
    const auto out = renderEngine (*e, { 60.0f, 0.5f, 0.5f, 35 }, (int) (4.0 * rate));
    EXPECT_GT (peakIn (out, 3.5, 4.0), 0.5f * peakIn (out, 0.0, 0.5));
}

TEST (AtlasPercussion, PluckedStrikesTakeTheVoicesInTurn)
{
    auto e = makeEngine (rate);
    const auto& memory = e->digital.delayMemory;
    std::vector<int> struck;
    std::vector<int16_t> before (memory.begin(), memory.begin() + 3 * 1025);

    for (int hit = 0; hit < 4; ++hit)
    {
        // At note 0 and full timbre the lines barely change between strikes (a pass takes 0.12 s
        // and averages about one sample in 16), so the voice whose line changed most is the one
        // the noise burst rewrote.
        for (int i = 0; i < 4800; ++i)
            e->render (0.0f, 1.0f, 0.5f, 28, hit > 0 && i == 0);
        int best = -1;
        long most = 0;
        for (int v = 0; v < 3; ++v)
        {
            long changed = 0;
            for (int j = 0; j < 1024; ++j)
                changed += memory[(size_t) (v * 1025 + j)] != before[(size_t) (v * 1025 + j)] ? 1 : 0;
            if (changed > most)
            {
                most = changed;
                best = v;
            }
        }
        struck.push_back (best);
        before.assign (memory.begin(), memory.begin() + 3 * 1025);
    }
    EXPECT_EQ (struck, (std::vector<int> { 0, 1, 2, 0 }));
}

// Harmonics' AVX2 steps give what the scalar loop gives: each amplitude glides an eighth of a
// byte towards its target, then the sum of amplitude x sine at (k + 1) x phase; amplitudes
// and targets across 0..32767, phases over the whole cycle.
TEST (AtlasPercussion, WideHarmonicStepsMatchTheScalarSum)
{
    if (! dsp::cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";

    uint32_t random = 7;
    for (int trial = 0; trial < 100; ++trial)
    {
        atlas::HarmonicSteps h {};
        int64_t amplitude[atlas::HarmonicSteps::harmonics];
        for (int k = 0; k < atlas::HarmonicSteps::harmonics; ++k)
        {
            const bool extreme = trial % 3 == 0;
            h.amplitude[k] = extreme ? (k % 2 == 0 ? 32767 : 0) : (int32_t) (atlasRandom (random) % 32768);
            h.target[k] = extreme ? (k % 2 == 0 ? 0 : 32767) : (int32_t) (atlasRandom (random) % 32768);
            amplitude[k] = h.amplitude[k];
        }
        const int count = 1 + trial % atlas::HarmonicSteps::maxSteps;
        for (int n = 0; n < count; ++n)
            h.phases[n] = atlasRandom (random);

        const auto targets = h;
        atlas::runHarmonicStepsWide (h, count);
        for (int n = 0; n < count; ++n)
        {
            int64_t expected = 0;
            for (int k = 0; k < atlas::HarmonicSteps::harmonics; ++k)
            {
                amplitude[k] += (targets.target[k] - amplitude[k]) >> 8;
                expected += amplitude[k] * atlasSine (targets.phases[n] * (uint32_t) (k + 1));
            }
            ASSERT_EQ (h.sums[n], expected) << "trial " << trial << " step " << n;
        }
        for (int k = 0; k < atlas::HarmonicSteps::harmonics; ++k)
            EXPECT_EQ (h.amplitude[k], amplitude[k]) << trial;
    }
}

// A voice that moves to a new note sounds where a voice started at that note sounds: what the
// digital models keep of their tuning between blocks follows the note (Metal Drum ringing on,
// Saw Swarm, FM, a wavetable).
TEST (AtlasPercussion, VoicesFollowANoteChangeLikeAFreshVoice)
{
    struct Case
    {
        int model;
        float timbre;
    };
    const Case cases[] { { 33, 1.0f }, { 14, 0.0f }, { 25, 0.3f }, { 37, 0.2f } };
    for (const auto& c : cases)
    {
        auto moved = makeEngine (rate);
        renderEngine (*moved, { 48.0f, c.timbre, 0.0f, c.model }, (int) (0.3 * rate));
        const auto after = renderEngine (*moved, { 60.0f, c.timbre, 0.0f, c.model }, (int) (0.4 * rate));

        auto fresh = makeEngine (rate);
        renderEngine (*fresh, { 60.0f, c.timbre, 0.0f, c.model }, (int) (0.3 * rate));
        const auto reference = renderEngine (*fresh, { 60.0f, c.timbre, 0.0f, c.model }, (int) (0.4 * rate));

        const double expected = strongestLine (slice (reference, 0.1, 0.4), 100.0, 1500.0);
        EXPECT_NEAR (strongestLine (slice (after, 0.1, 0.4), 100.0, 1500.0) / expected, 1.0, 0.01)
            << "model " << c.model;
    }
}

// Metal Drum's partials with a held phase at the sine's peak (entry 128, 32766): the output is
// 32766 x amplitude >> 16, the amplitude ramping with truncation towards zero both ways.
TEST (AtlasPercussion, DrumPartialsRampTheirAmplitudesTowardsZero)
{
    for (const bool wide : { false, true })
    {
        if (wide && ! dsp::cpuHasAvx2())
            continue;
        atlas::DrumPartials d {};
        d.phase[0] = d.phase[1] = 1u << 31;
        d.from[0] = 0;
        d.to[0] = 12000; // 1000 per step
        d.from[1] = 7;
        d.to[1] = 0; // 7 + trunc (-7n / 12)
        d.steps = 12;
        atlas::runDrumPartials (d, 1, 12, wide);

        const int32_t rising[] { 499, 999, 1499, 1999, 2499, 2999, 3499, 3999, 4499, 4999, 5499, 5999 };
        const int32_t falling[] { 3, 2, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0 }; // amplitudes 7 6 6 5 5 4 3 3 2 2 1 0
        for (int n = 0; n < 12; ++n)
        {
            EXPECT_EQ (d.out[n][0], rising[n]) << "wide " << wide << " step " << n + 1;
            EXPECT_EQ (d.out[n][1], falling[n]) << "wide " << wide << " step " << n + 1;
            EXPECT_EQ (d.out[n][6], 0);
        }
    }
}

// The AVX2 partials give the scalar ones: moving phases over the whole table, ramps up, down
// and flat between the ends of the amplitude range, in runs of several lengths and ramps of
// several step counts.
TEST (AtlasPercussion, WideDrumPartialsMatchTheScalarOnes)
{
    if (! dsp::cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";

    uint32_t random = 99;
    for (int trial = 0; trial < 200; ++trial)
    {
        atlas::DrumPartials d {};
        for (int j = 0; j < atlas::DrumPartials::partials; ++j)
        {
            d.phase[j] = atlasRandom (random);
            d.increment[j] = atlasRandom (random) >> (trial % 8);
            d.from[j] = (int32_t) (atlasRandom (random) % 16987);
            d.to[j] = trial % 5 == 0 ? d.from[j] : (int32_t) (atlasRandom (random) % 16987);
        }
        const int stepCounts[] { 12, 1, 5, 30 };
        d.steps = stepCounts[trial % 4];

        auto narrow = d, wide = d;
        for (int first = 1; first <= d.steps;)
        {
            const int count = std::min ({ 1 + trial % atlas::DrumPartials::maxSteps, d.steps - first + 1 });
            atlas::runDrumPartials (narrow, first, count, false);
            atlas::runDrumPartials (wide, first, count, true);
            ASSERT_EQ (
                std::memcmp (narrow.out, wide.out, sizeof (int32_t) * atlas::DrumPartials::lanes * (size_t) count), 0)
                << "trial " << trial << " from step " << first;
            first += count;
        }
        EXPECT_EQ (std::memcmp (narrow.phase, wide.phase, sizeof narrow.phase), 0) << trial;
    }
}

} // namespace
} // namespace tulvex
