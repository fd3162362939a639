#include "modules/Bridge.h"
#include "support/ModuleRig.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace tulvex
{
namespace
{

constexpr int blockSize = 64;
constexpr float quarterPi = 0.78539816f;

// One Bridge on its own parameters, prepared at 48 kHz.
struct BridgeRig : test::ModuleRig<Bridge>
{
    BridgeRig() : ModuleRig ("out", 48000.0, tulvex::blockSize) {}

    // Sets a parameter (".lev1", ".master") in its own units and returns the value the module
    // will read.
    float set (const juce::String& suffix, float value)
    {
        ModuleRig::set (suffix, value);
        return ModuleRig::value (suffix);
    }

    // Every channel silent: level knobs at 0 unless a case raises one.
    void muteAll()
    {
        for (int c = 1; c <= Bridge::numChannels; ++c)
            set (".lev" + juce::String (c), 0.0f);
    }

    std::vector<float>& jack (int index) { return module.inputs[(size_t) index].buffer; }
};

int audioIn (int channel)
{
    return Bridge::in1 + channel - 1;
}
int levelIn (int channel)
{
    return Bridge::level1 + channel - 1;
}
int panIn (int channel)
{
    return Bridge::pan1 + channel - 1;
}

TEST (Bridge, NothingPatchedIsSilent)
{
    BridgeRig rig;
    std::fill (rig.module.leftBuffer.begin(), rig.module.leftBuffer.end(), 0.5f);
    std::fill (rig.module.rightBuffer.begin(), rig.module.rightBuffer.end(), -0.5f);
    rig.module.process (blockSize);

    for (int j = 0; j < blockSize; ++j)
    {
        ASSERT_EQ (rig.module.leftBuffer[(size_t) j], 0.0f) << j;
        ASSERT_EQ (rig.module.rightBuffer[(size_t) j], 0.0f) << j;
    }

    EXPECT_EQ (rig.module.meterLeft.load(), 0.0f);
    EXPECT_EQ (rig.module.meterRight.load(), 0.0f);
}

TEST (Bridge, DefaultKnobsGiveTheDocumentedGain)
{
    // 5 V on channel 1 (x = 1): 0.7 level at centre pan, master 7 (gain 0.686) before tanh.
    BridgeRig rig;
    rig.fill (audioIn (1), 5.0f);
    rig.module.process (blockSize);

    const auto expected = std::tanh (0.686f * 0.7f * 0.70710678f);
    EXPECT_NEAR (rig.module.leftBuffer[10], expected, 1e-4f);
    EXPECT_NEAR (rig.module.rightBuffer[10], expected, 1e-4f);
}

// Level and pan from knob and CV, measured through master 10 (gain 1.4) and tanh.
TEST (Bridge, LevelAndPanLaw)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* what;
        int channel;
        float levelKnob, panKnob, levelCv, panCv;
        float gainL, gainR; // expected channel gains, before master
    };

    const float centre = 0.70710678f;
    const Case cases[] = {
        { "full level, centre", 1, 10.0f, 0.0f, 0.0f, 0.0f, centre, centre },
        { "hard left", 2, 10.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f },
        { "hard right", 3, 10.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f },
        { "half level, quarter right", 4, 5.0f, 0.5f, 0.0f, 0.0f, 0.5f * std::cos (1.5f * quarterPi),
          0.5f * std::sin (1.5f * quarterPi) },
        { "+10 V level CV on a closed knob", 1, 0.0f, 0.0f, 10.0f, 0.0f, centre, centre },
        { "-10 V level CV on an open knob", 2, 10.0f, 0.0f, -10.0f, 0.0f, 0.0f, 0.0f },
        { "level CV sums with the knob", 3, 3.0f, 0.0f, 2.0f, 0.0f, 0.5f * centre, 0.5f * centre },
        { "level CV past 10 V is clamped", 4, 0.0f, -1.0f, 50.0f, 0.0f, 1.0f, 0.0f },
        { "+5 V pan CV moves centre fully right", 1, 10.0f, 0.0f, 0.0f, 5.0f, 0.0f, 1.0f },
        { "pan CV sums and clamps", 2, 10.0f, 0.5f, 0.0f, -10.0f, 1.0f, 0.0f },
        { "NaN level CV leaves the knob", 3, 4.0f, -1.0f, nan, 0.0f, 0.4f, 0.0f },
        { "infinite pan CV leaves the knob", 4, 10.0f, -1.0f, 0.0f, inf, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BridgeRig rig;
        rig.muteAll();
        const auto id = juce::String (c.channel);
        rig.set (".lev" + id, c.levelKnob);
        rig.set (".pan" + id, c.panKnob);
        const auto g = std::pow (rig.set (".master", 10.0f) * 0.1f, 2.0f) * 1.4f;

        // 1 V keeps the master stage well inside tanh's curve.
        rig.fill (audioIn (c.channel), 1.0f);
        rig.fill (levelIn (c.channel), c.levelCv);
        rig.fill (panIn (c.channel), c.panCv);
        rig.module.process (blockSize);

        for (int j : { 0, blockSize - 1 })
        {
            EXPECT_NEAR (rig.module.leftBuffer[(size_t) j], std::tanh (g * 0.2f * c.gainL), 2e-4f);
            EXPECT_NEAR (rig.module.rightBuffer[(size_t) j], std::tanh (g * 0.2f * c.gainR), 2e-4f);
        }
    }
}

TEST (Bridge, PanIsEqualPowerAcrossItsTravel)
{
    BridgeRig rig;
    rig.muteAll();
    rig.set (".lev1", 10.0f);
    rig.set (".master", 10.0f);

    // A small signal keeps tanh linear to 1e-6, so L² + R² shows the pan law's power.
    rig.fill (audioIn (1), 0.01f);

    for (float pan = -1.0f; pan <= 1.0f; pan += 0.125f)
    {
        rig.set (".pan1", pan);
        rig.module.process (blockSize);
        const auto l = rig.module.leftBuffer[5];
        const auto r = rig.module.rightBuffer[5];
        const auto x = 0.01f * 0.2f * 1.4f;
        EXPECT_NEAR ((l * l + r * r) / (x * x), 1.0f, 1e-3f) << pan;
    }
}

TEST (Bridge, ChannelsSumAndTheMasterLawShapesTheSum)
{
    struct Case
    {
        float master;
        float gain; // (master / 10)² × 1.4
    };

    const Case cases[] = { { 0.0f, 0.0f }, { 3.5f, 0.1715f }, { 7.0f, 0.686f }, { 10.0f, 1.4f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.master);
        BridgeRig rig;
        rig.set (".master", c.master);

        for (int channel = 1; channel <= Bridge::numChannels; ++channel)
        {
            rig.set (".lev" + juce::String (channel), 10.0f);
            rig.set (".pan" + juce::String (channel), -1.0f);
            rig.fill (audioIn (channel), 0.05f * (float) channel); // 0.05 .. 0.2 V
        }

        rig.module.process (blockSize);

        // Hard left: the four inputs add on the left, nothing on the right.
        const auto sum = (0.05f + 0.1f + 0.15f + 0.2f) * 0.2f;
        EXPECT_NEAR (rig.module.leftBuffer[7], std::tanh (c.gain * sum), 1e-5f);
        EXPECT_NEAR (rig.module.rightBuffer[7], 0.0f, 1e-6f);
    }
}

TEST (Bridge, LoudInputIsSoftClippedAndMeteredAtFullScale)
{
    BridgeRig rig;
    rig.set (".master", 10.0f);

    for (int channel = 1; channel <= Bridge::numChannels; ++channel)
    {
        rig.set (".lev" + juce::String (channel), 10.0f);
        rig.fill (audioIn (channel), 100.0f);
    }

    rig.module.process (blockSize);

    for (int j = 0; j < blockSize; ++j)
    {
        ASSERT_LE (std::abs (rig.module.leftBuffer[(size_t) j]), 1.0f);
        ASSERT_LE (std::abs (rig.module.rightBuffer[(size_t) j]), 1.0f);
    }

    EXPECT_GT (rig.module.leftBuffer[0], 0.99f);
    EXPECT_EQ (rig.module.meterLeft.load(), 1.0f);
    EXPECT_EQ (rig.module.meterRight.load(), 1.0f);
}

TEST (Bridge, MetersReadThreeTimesTheBlockRms)
{
    BridgeRig rig;
    rig.muteAll();
    rig.set (".lev1", 10.0f);
    rig.set (".pan1", -1.0f);
    rig.set (".master", 10.0f);

    // A full-cycle square of ±a on the left: RMS a, meter 3a; the right stays at 0.
    const auto a = std::tanh (1.4f * 0.2f * 0.25f);
    for (int j = 0; j < blockSize; ++j)
        rig.jack (audioIn (1))[(size_t) j] = j % 2 == 0 ? 0.25f : -0.25f;

    rig.module.process (blockSize);
    EXPECT_NEAR (rig.module.meterLeft.load(), 3.0f * a, 1e-4f);
    EXPECT_EQ (rig.module.meterRight.load(), 0.0f);

    // An empty block leaves the meters as they were.
    rig.module.process (0);
    EXPECT_NEAR (rig.module.meterLeft.load(), 3.0f * a, 1e-4f);
}

TEST (Bridge, RendersOnlyTheRequestedSamplesWithinThePreparedBlock)
{
    BridgeRig rig;
    rig.fill (audioIn (1), 5.0f);

    // Samples past n keep what they held.
    std::fill (rig.module.leftBuffer.begin(), rig.module.leftBuffer.end(), 9.0f);
    rig.module.process (16);
    EXPECT_GT (rig.module.leftBuffer[15], 0.0f);
    EXPECT_LT (rig.module.leftBuffer[15], 1.0f);
    EXPECT_EQ (rig.module.leftBuffer[16], 9.0f);

    // A block longer than prepared renders the prepared length only.
    rig.module.process (blockSize * 4);
    EXPECT_EQ (rig.module.leftBuffer.size(), (size_t) blockSize);
    EXPECT_LT (rig.module.leftBuffer[blockSize - 1], 1.0f);
}

TEST (Bridge, NonFiniteOrHugeInputNeverReachesTheOutput)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const auto huge = std::numeric_limits<float>::max();

    BridgeRig rig;
    rig.set (".master", 10.0f);

    for (int channel = 1; channel <= Bridge::numChannels; ++channel)
        rig.set (".lev" + juce::String (channel), 10.0f);

    // Channel 1 carries a clean 1 V; the others carry garbage, sample by sample. Every CV is
    // non-finite, which reads as 0 V: the knobs alone set level and pan.
    const float garbage[] = { nan, inf, -inf, huge, -huge, nan };
    const float garbageCv[] = { nan, inf, -inf };
    rig.fill (audioIn (1), 1.0f);

    for (int channel = 2; channel <= Bridge::numChannels; ++channel)
        for (int j = 0; j < blockSize; ++j)
            rig.jack (audioIn (channel))[(size_t) j] = garbage[(size_t) ((j + channel) % 6)];

    for (int channel = 1; channel <= Bridge::numChannels; ++channel)
        for (int j = 0; j < blockSize; ++j)
        {
            rig.jack (levelIn (channel))[(size_t) j] = garbageCv[(size_t) (j % 3)];
            rig.jack (panIn (channel))[(size_t) j] = garbageCv[(size_t) ((j + 1) % 3)];
        }

    rig.module.process (blockSize);

    const auto channelOneAlone = std::tanh (1.4f * 0.2f * 0.70710678f);
    int nonFiniteInputSamples = 0;

    for (int j = 0; j < blockSize; ++j)
    {
        const auto l = rig.module.leftBuffer[(size_t) j];
        const auto r = rig.module.rightBuffer[(size_t) j];
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << j;
        ASSERT_LE (std::abs (l), 1.0f);
        ASSERT_LE (std::abs (r), 1.0f);

        // Where every garbage channel is non-finite, channel 1 is heard as if alone.
        bool allNonFinite = true;
        for (int channel = 2; channel <= Bridge::numChannels; ++channel)
            allNonFinite = allNonFinite && ! std::isfinite (rig.jack (audioIn (channel))[(size_t) j]);

        if (allNonFinite)
        {
            ++nonFiniteInputSamples;
            EXPECT_NEAR (l, channelOneAlone, 1e-4f) << j;
            EXPECT_NEAR (r, channelOneAlone, 1e-4f) << j;
        }
    }

    EXPECT_GT (nonFiniteInputSamples, 0);
    EXPECT_TRUE (std::isfinite (rig.module.meterLeft.load()));
    EXPECT_TRUE (std::isfinite (rig.module.meterRight.load()));
}

} // namespace
} // namespace tulvex
