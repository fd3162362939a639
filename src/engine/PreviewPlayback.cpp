/*
 * Reads a looped audition buffer into an output block with linear interpolation. Every sample is
 * scaled by a fade gain that is 0 at both ends of the loop.
 */
#include "engine/PreviewPlayback.h"

namespace tulvex
{

float previewFadeGain (double position, int length) noexcept
{
    // The distance to the nearer end is divided by 960. With length 48000, position 480 gives 0.5,
    // as does 47520; anything 960 or more from both ends gives 1.
    return juce::jlimit (0.0f, 1.0f, (float) juce::jmin ((double) length - position, position) / previewFadeSamples);
}

double renderPreview (const juce::AudioBuffer<float>& source, double position, double step,
                      juce::AudioBuffer<float>& destination, int numSamples) noexcept
{
    const auto length = source.getNumSamples();
    const auto sourceChannels = source.getNumChannels();
    if (length <= 1 || sourceChannels <= 0)
        return position;

    // Never writes past the destination's own length.
    const auto n = juce::jmin (numSamples, destination.getNumSamples());
    // A position from outside the source (set under the preview lock by another caller) starts
    // the loop again rather than reading past the buffer.
    auto p = position >= 0.0 && position < (double) length ? position : 0.0;
    for (int i = 0; i < n; ++i)
    {
        // k is the whole sample index and f the fraction between k and the next sample. next is
        // clamped so the last sample interpolates against itself rather than reading past the
        // buffer.
        const auto k = (int) p;
        const auto f = (float) (p - k);
        const auto gain = previewFadeGain (p, length);
        const auto next = juce::jmin (k + 1, length - 1);

        for (int j = 0; j < destination.getNumChannels(); ++j)
        {
            // Destination channels beyond the source reuse its last channel, so a mono source
            // fills every channel.
            const auto* samples = source.getReadPointer (juce::jmin (j, sourceChannels - 1));
            destination.setSample (j, i, (samples[k] + (samples[next] - samples[k]) * f) * gain);
        }

        p += step;
        // The wrap goes to exactly 0, not to p minus length: 47999.5 plus a step of 1 gives
        // 48000.5, and the next read starts at 0.
        if (p >= (double) length)
            p = 0.0;
    }
    return p;
}

} // namespace tulvex
