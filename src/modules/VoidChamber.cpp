/*
 * Wraps a dsp::FeedbackReverb. Seven parameters are read once per block into its Settings, and the
 * stereo inputs are rendered into the stereo outputs. prepare first sizes or releases the reverb's
 * sample-rate buffers, as holdsRateBuffers decides, and then resets the reverb at the current
 * Size. rateBufferSamples totals the lengths of those buffers.
 */
#include "modules/VoidChamber.h"

#include <algorithm>

namespace tulvex
{

const ParameterRows& VoidChamber::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".pre", "Pre-Delay", 0.0f, 0.25f, 0.02f),              // seconds
        knobRow (".size", "Size", 0.5f, 1.5f, 1.0f),                    // line-length factor
        knobRow (".decay", "Decay", 0.2f, 20.0f, 2.4f, 2.5f),           // seconds to -60 dB
        knobRow (".damp", "Damp", 1000.0f, 16000.0f, 5500.0f, 5000.0f), // Hz
        knobRow (".diff", "Diffusion", 0.0f, 0.7f, 0.55f),
        knobRow (".mod", "Mod", 0.0f, 1.0f, 0.35f),
        knobRow (".mix", "Mix", 0.0f, 1.0f, 1.0f),
    };
    return rows;
}

VoidChamber::VoidChamber (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);
    bindRows (params, state, key, { &parameterRows() });
}

void VoidChamber::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    sizeRateBuffers();
    reverb.reset (params[size]->load());
    light.store (0.0f);
}

void VoidChamber::sizeRateBuffers()
{
    // If holdsRateBuffers is true, the buffers are sized for the current sampleRate; otherwise
    // they are released.
    if (holdsRateBuffers())
        reverb.sizeBuffers (sampleRate);
    else
        reverb.releaseBuffers();
}

size_t VoidChamber::rateBufferSamples() const noexcept
{
    // The total is the pre-delay line's length, plus each feedback line's length, plus each
    // diffuser's buffer size, all counted in samples.
    auto samples = (size_t) reverb.preDelayLine.getLength();
    for (const auto& line : reverb.lines)
        samples += (size_t) line.getLength();
    for (const auto& diffuser : reverb.diffusers)
        samples += diffuser.buffer.size();
    return samples;
}

void VoidChamber::process (int numSamples)
{
    dsp::FeedbackReverb::Settings settings;
    settings.preDelaySeconds = params[preDelay]->load();
    settings.size = params[size]->load();
    settings.decaySeconds = params[decay]->load();
    settings.dampHz = params[damp]->load();
    settings.diffusion = params[diffusion]->load();
    settings.modulation = params[modulation]->load();
    settings.wet = params[mix]->load();

    // The block is capped at the left output buffer's length.
    const int m = std::min (numSamples, (int) outputs[outL].buffer.size());
    const float peak = reverb.process (inputBuffer (inL), inputBuffer (inR), outputBuffer (outL), outputBuffer (outR),
                                       m, settings, sampleRate);

    // The light shows twice the wet peak, capped at 1: a peak of 0.25 gives 0.5, and a peak of 0.5
    // or more gives full.
    light.exchange (std::min (2.0f * peak, 1.0f));
}

} // namespace tulvex
