#include "engine/PreviewPlayback.h"

#include <gtest/gtest.h>

namespace tulvex
{
namespace
{

// A source whose sample i on channel c is i + 100000 c, so every read names its position.
juce::AudioBuffer<float> ramp (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, (float) (i + 100000 * c));
    return buffer;
}

TEST (PreviewPlayback, FadesOverNineHundredSixtySamplesAtBothEnds)
{
    struct Case
    {
        double position;
        float gain;
    };

    constexpr int length = 48000;
    for (const auto& c : { Case { 0.0, 0.0f }, Case { 480.0, 0.5f }, Case { 960.0, 1.0f }, Case { 24000.0, 1.0f },
                           Case { length - 240.0, 0.25f }, Case { (double) length, 0.0f } })
    {
        SCOPED_TRACE (c.position);
        EXPECT_FLOAT_EQ (previewFadeGain (c.position, length), c.gain);
    }
}

TEST (PreviewPlayback, InterpolatesBetweenSourceSamples)
{
    // A 96 kHz host reads a 48 kHz source at half a sample per output sample.
    const auto source = ramp (1, 4800);
    juce::AudioBuffer<float> out (2, 8);
    const auto end = renderPreview (source, 2000.0, 0.5, out, 8);

    EXPECT_DOUBLE_EQ (end, 2004.0);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ (out.getSample (0, i), 2000.0f + 0.5f * (float) i) << i;
        EXPECT_FLOAT_EQ (out.getSample (1, i), out.getSample (0, i)) << "a mono source plays on both channels";
    }
}

TEST (PreviewPlayback, ChannelsMapAndTheLoopWraps)
{
    const auto source = ramp (2, 2000);
    juce::AudioBuffer<float> out (3, 4);

    // From 1998 in whole steps: 1998, 1999, then back to 0 and 1; the fade scales each.
    const auto end = renderPreview (source, 1998.0, 1.0, out, 4);
    EXPECT_DOUBLE_EQ (end, 2.0);
    const float positions[] { 1998.0f, 1999.0f, 0.0f, 1.0f };
    for (int i = 0; i < 4; ++i)
    {
        const auto gain = previewFadeGain (positions[i], 2000);
        EXPECT_FLOAT_EQ (out.getSample (0, i), positions[i] * gain) << i;
        EXPECT_FLOAT_EQ (out.getSample (1, i), (positions[i] + 100000.0f) * gain) << i;
        EXPECT_FLOAT_EQ (out.getSample (2, i), out.getSample (1, i)) << "a third channel repeats the last";
    }
}

TEST (PreviewPlayback, UnplayableSourcesAndStrayPositionsAreSafe)
{
    juce::AudioBuffer<float> out (2, 4);
    out.clear();

    const auto single = ramp (1, 1);
    EXPECT_DOUBLE_EQ (renderPreview (single, 0.0, 1.0, out, 4), 0.0);
    EXPECT_EQ (out.getMagnitude (0, 4), 0.0f);

    // A start past the end or before the start plays from 0.
    const auto source = ramp (1, 3000);
    for (const auto start : { 5000.0, -3.0 })
    {
        EXPECT_DOUBLE_EQ (renderPreview (source, start, 1.0, out, 4), 4.0);
        EXPECT_FLOAT_EQ (out.getSample (0, 3), 3.0f * previewFadeGain (3.0, 3000));
    }
}

} // namespace
} // namespace tulvex
