/*
 * Tests the Atlas module through a rig that sets its knobs by id, feeds steady or per-sample volts
 * to its inputs and records the output port. Each test sets knobs, then calls play or record, and
 * checks either the output or fields that the module's engine exposes: its model, timbre, colour
 * and block flags. Output checks use peak frequency, level, mean, RMS, or exact equality with
 * another run. The tests cover pitch and control-voltage scaling, trigger edges, the 5 V output
 * clamp, guarding of non-finite and huge volts, and independence from host block size. They also
 * cover repeatability across instances and after prepare, every model under hostile inputs, and
 * processing without allocation.
 */
#include "dsp/AtlasTestSupport.h"
#include "modules/Atlas.h"
#include "support/AllocationCounter.h"
#include "support/ModuleRig.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace tulvex
{
namespace
{

struct AtlasRig : test::ModuleRig<Atlas>
{
    explicit AtlasRig (double rate = 48000.0, int block = 256) : ModuleRig ("atlA", rate, block) {}

    // The output for `count` samples with steady volts on the listed inputs.
    std::vector<float> play (int count, std::initializer_list<std::pair<int, float>> volts = {})
    {
        // The lambda below is called for each port at each sample. The first entry whose port
        // matches supplies that port's volts; any port not listed reads 0 V.
        const std::vector<std::pair<int, float>> steady (volts);
        return record (count, [&] (int port, int) {
            for (const auto& [p, v] : steady)
                if (p == port)
                    return v;
            return 0.0f;
        })[Atlas::out];
    }
};

TEST (AtlasModule, PitchFollowsKnobsAndInputs)
{
    struct Case
    {
        const char* what;
        float fine;
        int transpose;
        float fmAmount;
        float pitchVolts;
        float fmVolts;
        // The semitones follow from the table: pitch volts × 10 (1.2 V → 12), plus fm volts × fm
        // amount × 2 (3 V × 1 → 6, 2 V × -0.5 → -2). In the last case, 0.3 V gives 3 and -1 V ×
        // 0.5 × 2 gives -1.
        double inputSemitones; // from the pitch and fm inputs
    };
    const Case cases[] {
        { "defaults", 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0 },
        { "pitch input, 1.2 V per octave", 0.0f, 0, 0.0f, 1.2f, 0.0f, 12.0 },
        { "negative pitch input", 0.0f, 0, 0.0f, -0.7f, 0.0f, -7.0 },
        { "transpose", 0.0f, -12, 0.0f, 0.0f, 0.0f, 0.0 },
        { "fine", 0.5f, 0, 0.0f, 0.0f, 0.0f, 0.0 },
        { "fm input at full amount", 0.0f, 0, 1.0f, 0.0f, 3.0f, 6.0 },
        { "fm input inverted", 0.0f, 0, -0.5f, 0.0f, 2.0f, -2.0 },
        { "everything at once", -0.25f, 5, 0.5f, 0.3f, -1.0f, 3.0 - 1.0 },
    };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            AtlasRig rig (rate);
            rig.set (".model", 25); // FM at timbre 0: a pure sine at the note
            rig.set (".timbre", 0.0f);
            rig.set (".fine", c.fine);
            rig.set (".transpose", (float) c.transpose);
            rig.set (".fm", c.fmAmount);
            rig.prepare();

            // One second of output at each rate.
            const auto out = rig.play ((int) rate, { { Atlas::pitchIn, c.pitchVolts }, { Atlas::fmIn, c.fmVolts } });
            // The first quarter second is dropped, 12000 samples at 48 kHz, so that settling does
            // not skew the frequency estimate.
            const std::vector<float> tail (out.begin() + (long) (rate / 4), out.end());

            // The raw knob values the module reads (the skewed range does not keep 261.6256
            // exactly).
            const double expected =
                rig.value (".coarse") * std::pow (2.0, (rig.value (".fine") + c.transpose + c.inputSemitones) / 12.0);
            // The measured-to-expected ratio must be within 0.2%. For example, transpose -12
            // halves the expected frequency.
            EXPECT_NEAR (test::peakFrequency (tail, expected, rate) / expected, 1.0, 0.002) << c.what << " at " << rate;
        }
}

TEST (AtlasModule, ModelInputMovesByFourPointSixModelsPerVolt)
{
    struct Case
    {
        int knob;
        float volts;
        int model;
    };
    // The cases fit knob + volts × 4.6, with the volts term truncated toward zero and the sum kept
    // within 0..46. So 1.0 V adds 4 and 1.1 V adds 5, while 10 - 4.6 gives 6 and 20 + 2.3 gives
    // 22.
    const Case cases[] {
        { 0, 0.0f, 0 },   { 0, 1.0f, 4 },   { 0, 1.1f, 5 },   { 0, -1.0f, 0 },  { 10, -1.0f, 6 },
        { 0, 10.0f, 46 }, { 0, -10.0f, 0 }, { 20, 0.5f, 22 }, { 46, 3.0f, 46 },
    };

    for (const auto& c : cases)
    {
        AtlasRig rig;
        rig.set (".model", (float) c.knob);
        // 200 samples with the model input held, so that the module has read it before the
        // engine's model is checked.
        rig.play (200, { { Atlas::modelIn, c.volts } });
        EXPECT_EQ (rig.module.engine->model, c.model) << c.knob << " + " << c.volts << " V";
    }
}

TEST (AtlasModule, TriggerFiresOnEachRiseAboveOneVolt)
{
    // At 96 kHz the engine takes one internal sample per host sample: a new block starts every
    // 24 samples, and its flag says whether a trigger arrived during the previous one.
    AtlasRig rig (96000.0, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each level is held for 100 samples. 1.0 after 5 is not a rise, because only values above 1 V
    // count as high. NaN reads as low, so the step from NaN to 100 fires.
    const float levels[] { 0.0f, 5.0f, 5.0f, 1.0f, 1.5f, 0.9f, 1.0001f, 1.0001f, nan, 100.0f, 100.0f, 0.0f };
    int triggers = 0;

    for (float level : levels)
        for (int i = 0; i < 100; ++i)
        {
            rig.play (1, { { Atlas::triggerIn, level } });
            // blockIndex is 1 only once per 24-sample block. Each block's flag is therefore
            // counted once.
            if (rig.module.engine->blockIndex == 1 && rig.module.engine->blockFlags[0] == 1)
                ++triggers;
        }

    // 0 -> 5, 1.0 -> 1.5, 0.9 -> 1.0001, NaN (low) -> 100.
    EXPECT_EQ (triggers, 4);
}

TEST (AtlasModule, ControlInputsScaleThroughTheirAttenuverters)
{
    struct Case
    {
        float knob;
        float amount;
        float volts;
        int engineValue; // 0..32767
    };
    // The cases fit knob/10 + amount × volts/10, clamped to 0..1 and scaled to 32767. For example,
    // 0.2 + 0.5 × 0.4 = 0.4. Both -1 and 11 clamp to the ends.
    const Case cases[] {
        { 10.0f, -1.0f, 10.0f, 0 },
        { 0.0f, 1.0f, -10.0f, 0 },
        { 2.0f, 0.5f, 4.0f, (int) (0.4f * 32767.0f) },
        { 10.0f, 1.0f, 100.0f, 32767 },
    };

    for (const auto& c : cases)
    {
        AtlasRig rig;
        rig.set (".timbre", c.knob);
        rig.set (".timbreCv", c.amount);
        rig.set (".colour", c.knob);
        rig.set (".colourCv", c.amount);
        rig.play (100, { { Atlas::timbreIn, c.volts }, { Atlas::colourIn, c.volts } });
        // A tolerance of 1 absorbs rounding of the scaled value.
        EXPECT_NEAR (rig.module.engine->timbre, c.engineValue, 1) << c.knob << " " << c.amount << " " << c.volts;
        EXPECT_NEAR (rig.module.engine->colour, c.engineValue, 1) << c.knob << " " << c.amount << " " << c.volts;
    }
}

TEST (AtlasModule, LevelScalesAndTheOutputIsClampedToFiveVolts)
{
    // Defaults: Wave Morph at note 60, timbre 0.4, colour 0.5, through a 4 Hz DC blocker and
    // level 7 (x 0.7 x 5 V); the same engine driven directly gives the expectation.
    AtlasRig defaults;
    const auto out = defaults.play (48000);
    auto engine = test::makeEngine (48000.0);
    // This converts the coarse frequency to a note number with 440 Hz as note 69.
    const float note = 12.0f * std::log2 (defaults.value (".coarse") / 440.0f) + 69.0f;
    EXPECT_NEAR (note, 60.0f, 1e-3f);
    // The pole of a 4 Hz one-pole DC blocker: exp(-2π·4/48000).
    const double pole = std::exp (-8.0 * 3.141592653589793 / 48000.0);
    double previousIn = 0.0, previousOut = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double y = engine->render (note, 0.4f, 0.5f, 1, false);
        // y[n] = x[n] - x[n-1] + pole·y[n-1], run sample for sample alongside the module.
        previousOut = y - previousIn + pole * previousOut;
        previousIn = y;
        ASSERT_NEAR (out[i], previousOut * 0.7 * 5.0, 1e-3) << i;
    }
    // The second half must peak above 2 V, so the match above is not a match on near silence.
    EXPECT_GT (test::peak (out, 24000, 48000), 2.0f);

    AtlasRig loud;
    loud.set (".level", 10.0f);
    loud.set (".model", 7); // Square Sync: a full-scale square through the DC blocker overshoots
    loud.set (".colour", 10.0f);
    loud.set (".timbre", 10.0f);
    const auto clipped = loud.play (48000);
    // Clamped at 5 V, yet still above 3 V, so the case does reach the clamp range.
    EXPECT_LE (test::peak (clipped, 0, 48000), 5.0f);
    EXPECT_GT (test::peak (clipped, 0, 48000), 3.0f);
}

TEST (AtlasModule, VosimLeavesNoOffsetAfterTheDcBlocker)
{
    AtlasRig rig;
    rig.set (".model", 21);
    const auto out = rig.play (96000);
    // The mean over the last half second (samples 72000..96000) must be near 0 V. The RMS check
    // shows that the output is not simply silent.
    EXPECT_NEAR (test::mean (out, 72000, 96000), 0.0, 0.02);
    EXPECT_GT (test::rms (out, 72000, 96000), 0.1);
}

TEST (AtlasModule, InstancesAreIdenticalAndPrepareReplays)
{
    const auto play = [] (AtlasRig& rig) {
        return rig.record (20000, [] (int port, int i) {
            switch (port)
            {
                // Steps every 2500 samples through 0, 0.75 … 5.25 V, then repeats.
                case Atlas::modelIn: return (float) ((i / 2500) % 8) * 0.75f; // through noise models
                // 10-sample 5 V pulses every 1000 samples.
                case Atlas::triggerIn: return i % 1000 < 10 ? 5.0f : 0.0f;
                case Atlas::pitchIn: return 0.3f * std::sin (0.001f * (float) i);
                default: return 0.0f;
            }
        })[Atlas::out];
    };

    AtlasRig a, b;
    a.set (".model", 13.0f);
    b.set (".model", 13.0f);
    const auto first = play (a);
    // Exact float equality: a second instance must produce the same samples.
    EXPECT_EQ (play (b), first);
    // After prepare, the same instance must replay the first run exactly.
    a.prepare();
    EXPECT_EQ (play (a), first);
}

// NaN and infinities on the control inputs read as 0 V and beyond +-100 V as +-100 V: the
// output is the one those volts give, sample for sample.
TEST (AtlasModule, NonFiniteAndHugeControlVoltsReadAsTheGuardSays)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float given, meant;
    };
    const Case cases[] { { nan, 0.0f }, { inf, 0.0f }, { -inf, 0.0f }, { 1.0e6f, 100.0f }, { -250.0f, -100.0f } };
    const int ports[] { Atlas::pitchIn, Atlas::timbreIn, Atlas::colourIn, Atlas::fmIn, Atlas::modelIn };

    for (const int port : ports)
        for (const auto& c : cases)
        {
            // A fresh rig for each call, so the given and meant runs start from the same state.
            const auto play = [port] (float volts) {
                AtlasRig rig;
                rig.set (".model", 20.0f);
                rig.set (".fm", 0.5f);
                return rig.play (3000, { { port, volts } });
            };
            const auto expected = play (c.meant);
            // Guards against both runs agreeing only because they are silent.
            EXPECT_GT (test::rms (expected, 0, 3000), 0.01) << port;
            EXPECT_EQ (play (c.given), expected) << "port " << port << " given " << c.given;
        }
}

// The host's block size changes nothing: the trigger edge, the resampler and the voice carry
// across blocks (edges land on block boundaries too), at a rate where a host sample takes two
// internal samples and at one where it takes a fraction.
TEST (AtlasModule, OutputDoesNotDependOnTheBlockSize)
{
    const auto play = [] (double rate, int block) {
        AtlasRig rig (rate, block);
        rig.set (".model", 34.0f); // Kick, struck by the trigger
        return rig.record (6000, [] (int port, int i) {
            switch (port)
            {
                // A 64-sample high pulse, then a single-sample pulse at 300, repeating every 700
                // samples. The edges fall on block boundaries for some block sizes.
                case Atlas::triggerIn: return i % 700 < 64 || i % 700 == 300 ? 5.0f : 0.0f;
                case Atlas::pitchIn: return 0.5f * std::sin (0.002f * (float) i);
                case Atlas::modelIn: return i > 4000 ? -0.5f : 0.0f; // two models on
                case Atlas::colourIn: return (float) (i % 900) * 0.01f;
                default: return 0.0f;
            }
        })[Atlas::out];
    };

    for (const double rate : { 48000.0, 192000.0 })
    {
        // The 512-sample run is the reference; blocks of 1, 7, 64 and 300 must reproduce it
        // exactly.
        const auto whole = play (rate, 512);
        EXPECT_GT (test::rms (whole, 0, 6000), 0.05) << rate;
        for (const int block : { 1, 7, 64, 300 })
            EXPECT_EQ (play (rate, block), whole) << rate << " Hz in blocks of " << block;
    }
}

// Each model at extreme knobs with +-100 V, NaN and fast edges on every input but the
// model's, for 10 s: finite and within +-5 V.
class AtlasModelRobustness : public testing::TestWithParam<int>
{
};

TEST_P (AtlasModelRobustness, HostileInputsGiveBoundedOutput)
{
    const int model = GetParam();
    AtlasRig rig (48000.0, 512);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto hostile = [nan] (int port, int i) {
        if (port == Atlas::modelIn)
            return 0.0f;
        // NaN on every port once every 4801 samples.
        if (i % 4801 == 0)
            return nan;
        // Each port cycles through +100 V, -100 V, 0 V and a 100 V sine. Each phase lasts 7 +
        // 3·port samples, so the ports switch at different times.
        const int phase = (i / (7 + 3 * port)) % 4;
        return phase == 0 ? 100.0f : phase == 1 ? -100.0f : phase == 2 ? 0.0f : 100.0f * std::sin (0.01f * (float) i);
    };

    struct Knobs
    {
        float coarse, timbre, colour, fm, amount, level;
    };
    const Knobs settings[] {
        { 27.5f, 0.0f, 0.0f, -1.0f, -1.0f, 10.0f },
        { 7040.0f, 10.0f, 10.0f, 1.0f, 1.0f, 10.0f },
        { 7040.0f, 0.0f, 10.0f, 1.0f, -1.0f, 10.0f },
        { 27.5f, 10.0f, 0.0f, -1.0f, 1.0f, 10.0f },
    };

    rig.set (".model", (float) model);
    rig.set (".transpose", 36.0f);
    // Passed to record so the sample index continues across settings: 4 × 120000 samples, 10 s at
    // 48 kHz.
    int first = 0;
    for (const auto& k : settings)
    {
        rig.set (".coarse", k.coarse);
        rig.set (".timbre", k.timbre);
        rig.set (".colour", k.colour);
        rig.set (".fm", k.fm);
        rig.set (".timbreCv", k.amount);
        // The colour amount takes the opposite sign to the timbre amount.
        rig.set (".colourCv", -k.amount);
        rig.set (".level", k.level);
        const auto out = rig.record (120000, hostile, first)[Atlas::out];
        first += 120000;
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE (std::isfinite (out[i]) && std::abs (out[i]) <= 5.0f) << "model " << model << " at " << i;
    }
    EXPECT_EQ (rig.module.engine->model, model);
}

// One instance for each model from 0 to numModels - 1.
INSTANTIATE_TEST_SUITE_P (AllModels, AtlasModelRobustness, testing::Range (0, AtlasEngine::numModels));

TEST (AtlasModule, NoAllocationWhileProcessing)
{
    AtlasRig rig (44100.0, 512);
    for (auto& input : rig.module.inputs)
        for (size_t i = 0; i < input.buffer.size(); ++i)
            input.buffer[i] = i % 64 < 8 ? 5.0f : 0.1f;

    // Created after setup, so only the processing loop's allocations are counted.
    const test::AllocationCounter counter;
    for (int model = 0; model < AtlasEngine::numModels; ++model)
    {
        // The model parameter is stored directly, so each model switch happens inside process.
        rig.module.params[Atlas::model]->store ((float) model);
        rig.module.process (512);
    }
    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.deallocations(), 0);
}

} // namespace
} // namespace tulvex
