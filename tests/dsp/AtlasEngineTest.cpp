#include "AtlasTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tulvex
{
namespace
{

using test::componentAmplitude;
using test::Controls;
using test::makeEngine;
using test::noteFrequency;
using test::peakFrequency;
using test::renderEngine;

// Renders host samples until the engine has started a new internal block.
void renderUntilNewBlock (AtlasEngine& e, const Controls& c, bool trigger)
{
    do
        e.render (c.note, c.timbre, c.colour, c.model, trigger);
    while (e.blockIndex > 2);
}

TEST (AtlasEngine, ResamplerFollowsTheHostRate)
{
    struct Case
    {
        double rate;
        double step;
    };
    for (const auto& c :
         { Case { 96000.0, 1.0 }, Case { 44100.0, 2.1768707 }, Case { 192000.0, 0.5 }, Case { 1000.0, 12.0 } })
    {
        auto e = makeEngine (c.rate);
        EXPECT_NEAR (e->step, c.step, 1e-6) << c.rate;

        // Every row has unity gain at DC, and the centre tap carries phase 0.
        for (const auto& row : e->sincTable)
        {
            double sum = 0.0;
            for (float v : row)
                sum += v;
            ASSERT_NEAR (sum, 1.0, 1e-5);
        }
        EXPECT_EQ (std::max_element (e->sincTable[0].begin(), e->sincTable[0].end()) - e->sincTable[0].begin(), 15);
    }

    // At 96 kHz fc = 0.9: the centre coefficient of phase 0 is 0.9 / (sum of the windowed sinc).
    auto e = makeEngine (96000.0);
    double sum = 0.0;
    for (int i = 0; i < 32; ++i)
    {
        const double h = i - 15;
        const double s = h == 0.0 ? 0.9 : std::sin (3.141592653589793 * 0.9 * h) / (3.141592653589793 * h);
        sum += s
               * (0.42 - 0.5 * std::cos (2.0 * 3.141592653589793 * i / 31.0)
                  + 0.08 * std::cos (4.0 * 3.141592653589793 * i / 31.0));
    }
    const double centreWindow = 0.42 - 0.5 * std::cos (2.0 * 3.141592653589793 * 15 / 31.0)
                                + 0.08 * std::cos (4.0 * 3.141592653589793 * 15 / 31.0);
    EXPECT_NEAR (e->sincTable[0][15], 0.9 * centreWindow / sum, 1e-6);
}

TEST (AtlasEngine, SincTableIsRebuiltOnlyWhenTheRateChanges)
{
    auto e = makeEngine (48000.0);
    const float original = e->sincTable[100][10];
    e->sincTable[100][10] = 123.0f; // a marker a rebuild would overwrite

    e->setSampleRate (48000.0);
    EXPECT_EQ (e->sincTable[100][10], 123.0f);

    e->setSampleRate (44100.0);
    e->setSampleRate (48000.0);
    EXPECT_EQ (e->sincTable[100][10], original);
}

TEST (AtlasEngine, ResampledSineKeepsItsLevelBelowTheCutoff)
{
    // FM at timbre 0 is a full-scale sine; the resampler passes 1 kHz and 8 kHz at unity.
    for (double rate : { 44100.0, 48000.0 })
        for (double hz : { 1000.0, 8000.0 })
        {
            auto e = makeEngine (rate);
            const float note = (float) (69.0 + 12.0 * std::log2 (hz / 440.0));
            const auto out = renderEngine (*e, { note, 0.0f, 0.5f, 25 }, (int) rate);
            const double f = peakFrequency (out, hz, rate);
            EXPECT_NEAR (componentAmplitude (out, f, rate), 32767.0 / 32768.0, 0.03) << rate << " " << hz;
        }
}

// The fundamental of each model family, at three host rates and two notes.
struct FamilyCase
{
    const char* family;
    int model;
    float timbre;
    float colour;
};

void PrintTo (const FamilyCase& c, std::ostream* os)
{
    *os << c.family;
}

class AtlasModelPitch : public testing::TestWithParam<FamilyCase>
{
};

TEST_P (AtlasModelPitch, PlaysAtItsNote)
{
    const auto& c = GetParam();
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (float note : { 48.0f, 67.3f })
        {
            auto e = makeEngine (rate);
            const Controls controls { note, c.timbre, c.colour, c.model };
            renderEngine (*e, controls, (int) (rate * 0.05)); // settle
            const auto out = renderEngine (*e, controls, (int) (rate * 0.5));
            const double expected = noteFrequency (note);
            EXPECT_NEAR (peakFrequency (out, expected, rate) / expected, 1.0, 0.002)
                << c.family << " at " << rate << " Hz, note " << note;
        }
}

INSTANTIATE_TEST_SUITE_P (
    Families, AtlasModelPitch,
    testing::Values (FamilyCase { "CsSaw", 0, 0.4f, 0.5f }, FamilyCase { "WaveMorph", 1, 0.4f, 0.5f },
                     FamilyCase { "SawSquare", 2, 0.4f, 0.5f }, FamilyCase { "Fold", 3, 0.4f, 0.5f },
                     FamilyCase { "Buzz", 4, 0.4f, 0.0f }, FamilyCase { "SquareSub", 5, 0.4f, 0.5f },
                     FamilyCase { "SawSub", 6, 0.4f, 0.5f }, FamilyCase { "SquareSync", 7, 0.0f, 0.5f },
                     FamilyCase { "SawSync", 8, 0.3f, 0.5f }, FamilyCase { "TripleSaw", 9, 0.5f, 0.5f },
                     FamilyCase { "TripleSquare", 10, 0.5f, 0.5f }, FamilyCase { "TripleTriangle", 11, 0.5f, 0.5f },
                     FamilyCase { "TripleSine", 12, 0.5f, 0.5f }, FamilyCase { "Ring", 13, 0.5f, 0.5f },
                     FamilyCase { "SawSwarm", 14, 0.2f, 0.5f }, FamilyCase { "Comb", 15, 0.5f, 0.3f },
                     FamilyCase { "CircuitToy", 16, 1.0f, 0.0f }, FamilyCase { "DigitalLp", 17, 0.5f, 0.2f },
                     FamilyCase { "DigitalPeak", 18, 0.5f, 0.2f }, FamilyCase { "DigitalBp", 19, 0.5f, 0.2f },
                     FamilyCase { "DigitalHp", 20, 0.5f, 0.2f }, FamilyCase { "Vosim", 21, 0.5f, 0.5f },
                     FamilyCase { "Vowel", 22, 0.4f, 0.5f }, FamilyCase { "VowelFof", 23, 0.4f, 0.5f },
                     FamilyCase { "Harmonics", 24, 0.0f, 0.5f }, FamilyCase { "Fm", 25, 0.3f, 0.5f },
                     FamilyCase { "FeedbackFm", 26, 0.3f, 0.5f }),
    [] (const testing::TestParamInfo<FamilyCase>& info) { return std::string (info.param.family); });

TEST (AtlasEngine, PitchClampsAtBothEnds)
{
    const auto render = [] (float note) {
        auto e = makeEngine (48000.0);
        return renderEngine (*e, { note, 0.0f, 0.5f, 25 }, 4800);
    };
    EXPECT_EQ (render (200.0f), render (16383.0f / 128.0f));
    EXPECT_EQ (render (-40.0f), render (0.0f));
    EXPECT_NE (render (60.0f), render (0.0f));

    auto e = makeEngine (48000.0);
    renderEngine (*e, { 1e9f, 0.0f, 0.5f, 25 }, 100);
    EXPECT_EQ (e->pitch, 16383);
    renderEngine (*e, { std::nanf (""), std::nanf (""), std::nanf (""), 25 }, 100);
    EXPECT_EQ (e->pitch, 0);
    EXPECT_EQ (e->timbre, 0);
}

// Amplitudes of harmonics 1..count of f relative to the fundamental.
std::vector<double> harmonicProfile (const std::vector<float>& out, double f, double rate, int count)
{
    std::vector<double> profile;
    const double fundamental = componentAmplitude (out, f, rate);
    for (int h = 1; h <= count; ++h)
        profile.push_back (componentAmplitude (out, f * h, rate) / fundamental);
    return profile;
}

TEST (AtlasEngine, ModelFamiliesHaveTheirSpectra)
{
    const double rate = 48000.0;
    const float note = 57.0f; // 220 Hz
    const double f = 220.0;
    const auto play = [&] (int model, float timbre, float colour) {
        auto e = makeEngine (rate);
        renderEngine (*e, { note, timbre, colour, model }, 4800);
        return renderEngine (*e, { note, timbre, colour, model }, 48000);
    };

    // Pure sines: Buzz at timbre 0 (colour 0 keeps its two oscillators in unison) and the
    // three FM models at timbre 0.
    for (const auto& [model, colour] : { std::pair { 4, 0.0f }, { 25, 0.5f }, { 26, 0.5f }, { 27, 0.7f } })
    {
        const auto profile = harmonicProfile (play (model, 0.0f, colour), f, rate, 8);
        for (size_t h = 1; h < profile.size(); ++h)
            EXPECT_LT (profile[h], 0.01) << "model " << model << " harmonic " << h + 1;
    }

    // Wave Morph at timbre and colour 0: a triangle, odd harmonics at 1 / n^2.
    {
        const auto profile = harmonicProfile (play (1, 0.0f, 0.0f), f, rate, 7);
        EXPECT_NEAR (profile[2], 1.0 / 9.0, 0.01);
        EXPECT_NEAR (profile[4], 1.0 / 25.0, 0.01);
        EXPECT_LT (profile[1], 0.01);
        EXPECT_LT (profile[3], 0.01);
    }

    // Square + Sub and Saw + Sub: colour at the centre has no sub; at 0 the sub is two octaves
    // down, at full colour one octave down.
    for (int model : { 5, 6 })
    {
        const auto centre = play (model, 0.0f, 0.5f);
        const auto low = play (model, 0.0f, 0.0f);
        const auto high = play (model, 0.0f, 1.0f);
        const double main = componentAmplitude (centre, f, rate);
        EXPECT_LT (componentAmplitude (centre, f / 4, rate), 0.01 * main) << model;
        EXPECT_LT (componentAmplitude (centre, f / 2, rate), 0.01 * main) << model;
        EXPECT_GT (componentAmplitude (low, f / 4, rate), 0.3 * componentAmplitude (low, f, rate)) << model;
        EXPECT_GT (componentAmplitude (high, f / 2, rate), 0.3 * componentAmplitude (high, f, rate)) << model;
        EXPECT_LT (componentAmplitude (high, f / 4, rate), 0.01 * main) << model;
    }

    // Triple Sine at timbre and colour 0: oscillators 1 and 2 both two octaves down, each at
    // 21/64 of full scale, so the sub line is twice the fundamental.
    {
        const auto out = play (12, 0.0f, 0.0f);
        EXPECT_NEAR (componentAmplitude (out, f, rate), 21.0 / 64.0, 0.01);
        EXPECT_NEAR (componentAmplitude (out, f / 4, rate), 2.0 * 21.0 / 64.0, 0.02);
    }

    // Triple Sine with timbre in the lower half of the fifth's knob cell: oscillator 1 exactly
    // 7 semitones up, level with the fundamental.
    {
        const float fifth = (42 * 512 + 100 + 0.5f) / 32767.0f;
        const auto out = play (12, fifth, 0.0f);
        const double up = f * std::pow (2.0, 7.0 / 12.0);
        EXPECT_NEAR (peakFrequency (out, up, rate) / up, 1.0, 0.001);
        EXPECT_NEAR (componentAmplitude (out, up, rate), componentAmplitude (out, f, rate), 0.01);
    }

    // Square Sync at timbre 0: master and slave in unison, the plain square at 3/4: a 50 %
    // square of amplitude 0.75 has a fundamental of 0.75 x 4 / pi.
    {
        const auto out = play (7, 0.0f, 0.5f);
        EXPECT_NEAR (componentAmplitude (out, f, rate), 0.75 * 4.0 / 3.141592653589793, 0.02);
        EXPECT_LT (componentAmplitude (out, 2 * f, rate), 0.01);
    }
}

// The FM models at a sounding timbre. The colour knob picks the modulator-to-carrier ratio (0.5
// is 1:1, 0.59375 is 2:1, 0.40625 is 1:2); FM puts lines at the carrier plus and minus whole
// multiples of the modulator, so each ratio has lines it must show and lines it must not, and a
// modulator an octave off shows the wrong set. Chaotic FM's modulator moves at about a quarter of
// its nominal increment (the output-driven step averages 129 / 512), so its lines sit an octave
// below those of plain FM at the same colour. Frequencies in quarters of the note.
TEST (AtlasEngine, FmModelsPutTheirLinesWhereTheModulatorRatioSays)
{
    struct Case
    {
        int model;
        float colour;
        std::vector<int> present, absent;
    };
    const Case cases[] {
        { 25, 0.5f, { 4, 8, 12 }, { 1, 2, 3, 6 } },
        { 25, 0.59375f, { 4, 12 }, { 2, 6, 8 } },
        { 25, 0.40625f, { 2, 6 }, { 1, 3, 5 } },
        { 26, 0.5f, { 4, 8 }, { 1, 2, 6 } },
        { 26, 0.59375f, { 4, 12 }, { 2, 6 } },
        { 26, 0.40625f, { 2, 6 }, { 1, 3 } },
        { 27, 0.5f, { 2, 6 }, { 1, 3, 5 } },
        { 27, 0.59375f, { 4, 8 }, { 2, 6 } },
        { 27, 0.40625f, { 3, 5 }, {} },
    };

    const double rate = 48000.0;
    const double f = 220.0;
    for (const auto& c : cases)
    {
        auto e = makeEngine (rate);
        renderEngine (*e, { 57.0f, 0.5f, c.colour, c.model }, 4800);
        const auto out = renderEngine (*e, { 57.0f, 0.5f, c.colour, c.model }, 48000);
        for (const auto quarter : c.present)
            EXPECT_GT (componentAmplitude (out, quarter * f / 4.0, rate), 0.05)
                << "model " << c.model << " colour " << c.colour << " line at " << quarter << "/4";
        for (const auto quarter : c.absent)
            EXPECT_LT (componentAmplitude (out, quarter * f / 4.0, rate), 0.01)
                << "model " << c.model << " colour " << c.colour << " line at " << quarter << "/4";
    }
}

TEST (AtlasEngine, SustainedModelsSoundWithoutATrigger)
{
    for (int model = 0; model < AtlasEngine::numModels; ++model)
    {
        const bool decays = model == 28 || (model >= 32 && model <= 36 && model != 35); // struck
        if (decays)
            continue;
        auto e = makeEngine (48000.0);
        const auto out = renderEngine (*e, { 60.0f, 0.4f, 0.5f, model }, 48000);
        double sum = 0.0;
        for (size_t i = 24000; i < out.size(); ++i)
            sum += (double) out[i] * out[i];
        EXPECT_GT (std::sqrt (sum / 24000.0), 0.02) << "model " << model;
    }
}

TEST (AtlasEngine, ModelIsClampedAndAChangeStrikesTheDigitalOscillator)
{
    auto e = makeEngine (48000.0);
    renderUntilNewBlock (*e, { 60.0f, 0.4f, 0.5f, 99 }, false);
    EXPECT_EQ (e->model, 46);
    renderUntilNewBlock (*e, { 60.0f, 0.4f, 0.5f, -5 }, false);
    EXPECT_EQ (e->model, 0);

    // Vowel uses up its strike on the first block; the strike comes back with a change of
    // model, as with a trigger.
    renderUntilNewBlock (*e, { 60.0f, 0.4f, 0.5f, 22 }, false);
    renderUntilNewBlock (*e, { 60.0f, 0.4f, 0.5f, 22 }, false);
    EXPECT_FALSE (e->digital.strike);
    renderUntilNewBlock (*e, { 60.0f, 0.4f, 0.5f, 21 }, false);
    EXPECT_TRUE (e->digital.strike);

    renderUntilNewBlock (*e, { 60.0f, 0.4f, 0.5f, 22 }, false);
    renderUntilNewBlock (*e, { 60.0f, 0.4f, 0.5f, 22 }, false);
    EXPECT_FALSE (e->digital.strike);
    renderUntilNewBlock (*e, { 60.0f, 0.4f, 0.5f, 22 }, true);
    EXPECT_FALSE (e->digital.strike); // struck and used up within the block
    EXPECT_EQ (e->blockFlags[0], 1);
}

TEST (AtlasEngine, TriggerRestartsTheAnalogOscillatorsAtTheNextBlock)
{
    auto e = makeEngine (48000.0);              // two host samples per internal sample
    const Controls c { 60.0f, 0.3f, 0.6f, 12 }; // Triple Sine: three oscillators
    renderEngine (*e, c, 1000);
    renderUntilNewBlock (*e, c, false);

    // A trigger in the middle of a block waits for the block's end.
    for (int i = 0; i < 4; ++i)
        e->render (c.note, c.timbre, c.colour, c.model, i == 0);
    const uint32_t before = e->analog[0].phase;
    EXPECT_GT (e->blockIndex, 2);
    EXPECT_EQ (e->triggerLatch, 1);

    renderUntilNewBlock (*e, c, false);
    EXPECT_NE (e->analog[0].phase, before);
    EXPECT_EQ (e->blockFlags[0], 1);
    // Restarted at the first sample, then 23 steps of a steady increment.
    // (The increment ramp ends a few units short of its target when the division rounds down.)
    for (const auto& osc : e->analog)
        EXPECT_NEAR ((double) osc.phase, 23.0 * osc.increment, 1e-5 * osc.phase);
}

TEST (AtlasEngine, ShapeChangeResetsAnAnalogOscillator)
{
    auto e = makeEngine (48000.0);
    renderEngine (*e, { 60.0f, 0.4f, 0.5f, 0 }, 1000);          // CS saw
    renderUntilNewBlock (*e, { 60.0f, 0.4f, 0.5f, 12 }, false); // sine: restarts from phase 0
    const auto& osc = e->analog[0];
    EXPECT_EQ (osc.shape, AtlasAnalogOscillator::sine);
    // The first block after the change starts at middle C's increment ramp from the old one,
    // from phase 0: the phase is the sum of 24 ramp steps, well under a cycle at this pitch.
    EXPECT_LT (osc.phase, 24u * (osc.increment + osc.previousIncrement));
}

TEST (AtlasEngine, RenderIsDeterministicAndInstancesAreIndependent)
{
    const auto play = [] (AtlasEngine& e, AtlasEngine* other) {
        std::vector<float> out;
        for (int i = 0; i < 20000; ++i)
        {
            const int model = 13 + (i / 2000) % 15; // through the noise models too
            out.push_back (e.render (50.0f + (float) (i % 700) * 0.01f, 0.6f, 0.3f, model, i % 1500 == 0));
            if (other != nullptr)
                other->render (70.0f, 0.9f, 0.9f, 14, i % 100 == 0); // Saw Swarm draws on every strike
        }
        return out;
    };

    auto a = makeEngine (44100.0);
    auto b = makeEngine (44100.0);
    const auto first = play (*a, nullptr);
    EXPECT_EQ (play (*b, nullptr), first);

    a->setSampleRate (44100.0);
    EXPECT_EQ (play (*a, nullptr), first) << "a second prepare replays the first render";

    auto c = makeEngine (44100.0);
    auto noisy = makeEngine (44100.0);
    EXPECT_EQ (play (*c, noisy.get()), first) << "another engine's noise does not leak";
}

// Saw Swarm keeps its saws' increments between blocks: a voice that moves its note follows it,
// and one that opens its timbre detunes the saws (the fundamental loses most of its share to
// the neighbouring detuned lines), as a voice set there from the start does.
TEST (AtlasEngine, SawSwarmRetunesWhenNoteOrTimbreMoves)
{
    constexpr double rate = 48000.0;
    const int n = (int) (rate * 0.5);
    auto e = makeEngine (rate);
    renderEngine (*e, { 48.0f, 0.0f, 0.5f, 14 }, n);
    const auto low = renderEngine (*e, { 48.0f, 0.0f, 0.5f, 14 }, n);
    const auto high = renderEngine (*e, { 67.3f, 0.0f, 0.5f, 14 }, n);
    EXPECT_NEAR (peakFrequency (low, noteFrequency (48.0), rate) / noteFrequency (48.0), 1.0, 0.002);
    EXPECT_NEAR (peakFrequency (high, noteFrequency (67.3), rate) / noteFrequency (67.3), 1.0, 0.002);

    renderEngine (*e, { 67.3f, 1.0f, 0.5f, 14 }, n / 10);
    const auto opened = renderEngine (*e, { 67.3f, 1.0f, 0.5f, 14 }, n);
    auto fresh = makeEngine (rate);
    renderEngine (*fresh, { 67.3f, 1.0f, 0.5f, 14 }, n / 10);
    const auto openFromStart = renderEngine (*fresh, { 67.3f, 1.0f, 0.5f, 14 }, n);

    const auto fundamentalShare = [] (const std::vector<float>& x) {
        double power = 0.0;
        for (const float y : x)
            power += (double) y * y;
        return componentAmplitude (x, noteFrequency (67.3), rate) / std::sqrt (power / (double) x.size());
    };
    EXPECT_LT (fundamentalShare (opened), 0.6 * fundamentalShare (high));
    EXPECT_NEAR (fundamentalShare (opened) / fundamentalShare (openFromStart), 1.0, 0.25);
}

// A run renders what the same samples one by one render: at host rates above, at and far below
// the internal one, with notes, model changes and triggers moving inside the run, in runs of
// several lengths; the controls are asked for once per internal block.
TEST (AtlasEngine, RunsRenderAsSampleBySample)
{
    struct Source
    {
        std::vector<AtlasControls> controls;
        int offset = 0;
        std::vector<int> asked; // absolute indices
    };
    const auto ask = [] (const void* context, int index) noexcept {
        auto& s = *static_cast<Source*> (const_cast<void*> (context));
        s.asked.push_back (s.offset + index);
        return s.controls[(size_t) (s.offset + index)];
    };

    const int n = 3000;
    Source source;
    std::vector<uint8_t> triggers ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const float note = 48.0f + 24.0f * (float) std::sin (0.003 * i);
        const float timbre = 0.5f + 0.5f * (float) std::sin (0.011 * i);
        const float colour = (float) (i % 300) / 300.0f;
        const int model = (i / 250) * 6 % AtlasEngine::numModels; // analog, digital, percussion
        source.controls.push_back ({ note, timbre, colour, model });
        triggers[(size_t) i] = i % 97 == 5 || i % 97 == 6 ? 1 : 0;
    }

    for (const double rate : { 192000.0, 96000.0, 48000.0, 44100.0, 8000.0 })
        for (const int run : { 64, 1, 13, 512 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, runs of " << run);
            auto one = makeEngine (rate);
            auto together = makeEngine (rate);
            std::vector<float> expected ((size_t) n), actual ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                const auto& c = source.controls[(size_t) i];
                expected[(size_t) i] = one->render (c.note, c.timbre, c.colour, c.model, triggers[(size_t) i] != 0);
            }

            source.asked.clear();
            for (int start = 0; start < n; start += run)
            {
                source.offset = start;
                together->renderRun (triggers.data() + start, ask, &source, actual.data() + start,
                                     std::min (run, n - start));
            }
            EXPECT_EQ (actual, expected);
            EXPECT_GT (*std::max_element (expected.begin(), expected.end()), 0.01f); // it sounds
            EXPECT_EQ (together->model, one->model);
            EXPECT_EQ (together->triggerLatch, one->triggerLatch);
            // Once per internal block: 24 internal samples per block, `step` of them per sample.
            const double blocks = n * together->step / AtlasEngine::blockSize;
            EXPECT_NEAR ((double) source.asked.size(), blocks, 1.0);
        }
}

// Every model, extreme knobs and notes, triggers and model flips: finite, about +-1 (the
// resampler rings a little on full-scale content near the internal Nyquist frequency).
TEST (AtlasEngine, ExtremeControlsStayFiniteAndBounded)
{
    const float notes[] { -1000.0f, 0.0f, 24.0f, 90.5f, 127.99f, 1000.0f };
    const float knobs[] { 0.0f, 1.0f, -5.0f, 5.0f, 0.5f };

    for (int model = 0; model < AtlasEngine::numModels; ++model)
        for (double rate : { 44100.0, 192000.0 })
        {
            auto e = makeEngine (rate);
            float worst = 0.0f;
            bool finite = true;
            for (int i = 0; i < 40000; ++i)
            {
                const float note = notes[(i / 1000) % 6];
                const float timbre = knobs[(i / 6000) % 5];
                const float colour = knobs[(i / 2000) % 5];
                const int m = i % 9000 < 8900 ? model : (model + 7) % AtlasEngine::numModels;
                const float y = e->render (note, timbre, colour, m, i % 777 == 0);
                finite = finite && std::isfinite (y);
                worst = std::max (worst, std::abs (y));
            }
            EXPECT_TRUE (finite) << model;
            EXPECT_LT (worst, 2.0f) << "model " << model << " at " << rate;
        }
}

} // namespace
} // namespace tulvex
