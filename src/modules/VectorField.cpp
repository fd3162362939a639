/*
 * Binds five parameters per channel under keys numbered 1 to 4. Once per block it gathers each
 * channel's knob values and its audio, X CV and Y CV input pointers, and hands them to one
 * QuadRouter, which renders the four corner outputs. The router's per-channel results (peak and
 * point position) are then published to atomics for the editor. prepare resets the router's
 * rotations.
 */
#include "modules/VectorField.h"

#include <algorithm>

namespace tulvex
{

const ParameterRows& VectorField::channelRows()
{
    static const ParameterRows rows {
        knobRow (".level", "Level", 0.0f, 10.0f, 7.0f),
        knobRow (".angle", "Angle", 0.0f, 10.0f, 0.0f),     // 10 = one full turn
        knobRow (".radius", "Radius", 0.0f, 10.0f, 7.0f),   // 10 reaches the field's edge
        knobRow (".rate", "Rate", 0.0f, 10.0f, 0.0f, 0.5f), // turns per second
        toggleRow (".dir", "Reverse", false),
    };
    return rows;
}

float VectorField::defaultFor (const juce::String& suffix, int channel)
{
    // Channel 3, for example, gives 2 * 2.5 = 5.0, which is half of the 0..10 turn scale.
    if (suffix == ".angle")
        return (float) (channel - 1) * 2.5f;

    // Any other suffix is looked up in the table. An unknown suffix asserts in debug builds and
    // returns 0.
    for (const auto& row : channelRows())
        if (row.suffix == suffix)
            return row.defaultValue;

    jassertfalse; // not a row of this type
    return 0.0f;
}

VectorField::VectorField (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);

    // Appending the channel number to the key gives each channel's rows distinct IDs, e.g. key +
    // "2" + ".rate".
    for (int c = 0; c < numChannels; ++c)
        bindRows (channelParams[(size_t) c], state, key + juce::String (c + 1), { &channelRows() });
}

void VectorField::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    router.reset();
}

void VectorField::process (int numSamples)
{
    // Cables already turn non-finite sums into 0 V; the router reads any other non-finite
    // sample as 0 V too.
    std::array<QuadRouter::Knobs, numChannels> knobs;
    const float* in[numChannels];
    const float* xcv[numChannels];
    const float* ycv[numChannels];

    for (int c = 0; c < numChannels; ++c)
    {
        const auto& p = channelParams[(size_t) c];
        // The reverse toggle is stored as a float, and any value above 0.5 counts as on.
        knobs[(size_t) c] = { p[level]->load(), p[angle]->load(), p[radius]->load(), p[rate]->load(),
                              p[reverse]->load() > 0.5f };
        in[c] = inputBuffer (in1 + c);
        xcv[c] = inputBuffer (xcv1 + c);
        ycv[c] = inputBuffer (ycv1 + c);
    }

    float* out[QuadRouter::numCorners] { outputBuffer (frontL), outputBuffer (frontR), outputBuffer (rearL),
                                         outputBuffer (rearR) };
    // m is clamped to the range 0 to the frontL buffer length, so a negative numSamples renders
    // nothing.
    const int m = std::max (0, std::min (numSamples, (int) outputs[(size_t) frontL].buffer.size()));
    const auto states = router.render (in, xcv, ycv, out, m, sampleRate, knobs);

    for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
    {
        // The light shows a quarter of the peak, capped at 1: a peak of 2 gives 0.5, and a peak of
        // 4 or more gives full.
        lights[ch].exchange (std::min (states[ch].peak * 0.25f, 1.0f));
        pointX[ch].exchange (states[ch].x);
        pointY[ch].exchange (states[ch].y);
    }
}

} // namespace tulvex
