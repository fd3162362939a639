/*
 * Dual step sequencer module. Each channel's knobs bind under the instance key plus the channel
 * letter. Each block, each channel gathers its parameters once into a Step, then runs sample by
 * sample through SequencerPlayhead::advance, writing its CV and gate outputs and publishing its
 * step for the lamps. prepare restarts both channels and sets the trigger length. A reset request
 * raised on another thread restarts both channels at the start of the next block. Knob changes
 * therefore take effect only at block boundaries.
 */
#include "modules/FlightPath.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

const ParameterRows& FlightPath::channelRows()
{
    // Each row list is a function-local static built once, shared by every instance and by both
    // channels.
    static const ParameterRows rows = sequencerChannelRows (numStages);
    return rows;
}

const ParameterRow& FlightPath::gateRow()
{
    static const ParameterRow row = sequencerGateRow();
    return row;
}

const ParameterRows& FlightPath::playRows()
{
    static const ParameterRows rows = sequencerPlayRows (numStages);
    return rows;
}

FlightPath::FlightPath (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);

    // Channel c binds under the instance key followed by channelLetters[c].
    for (size_t c = 0; c < channels.size(); ++c)
        channels[c].knobs.bind (state, key + channelLetters[c], channelRows(), gateRow(), playRows());
}

void FlightPath::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    for (auto& channel : channels)
        channel.restart();

    // The trigger length is in samples, so it must follow the new rate.
    triggerSamples = triggerLengthSamples (newSampleRate, triggerSecondsLong);
}

void FlightPath::process (int numSamples)
{
    // exchange clears the flag as it reads it, so one request restarts the channels once.
    if (resetRequest.exchange (false))
        for (auto& channel : channels)
            channel.restart();

    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = channels[(size_t) c];
        processChannel (channel, c, numSamples);
        // A relaxed store is enough here, because the value only drives the lamps.
        stepDisplay[(size_t) c].store (channel.step, std::memory_order_relaxed);
    }
}

void FlightPath::processChannel (Channel& ch, int channelIndex, int numSamples) noexcept
{
    // With no tempo ratio set, the rate runs at the knob value (ratio 1).
    const float ratio = tempoRatio != nullptr ? tempoRatio->load() : 1.0f;
    const float rate = ch.knobs.load (rateKnob) * ratio; // steps per second

    SequencerPlayhead::Step step;
    // The steps knob is rounded and then clamped to 1..16; for example, 3.6 gives 4 stages.
    step.stageCount = juce::jlimit (1, numStages, static_cast<int> (std::round (ch.knobs.load (stepsKnob))));
    step.glideCoefficient = glideCoefficient (ch.knobs.load (glideKnob), sampleRate);
    step.running = ch.knobs.load (runKnob) > 0.5f;
    step.gatePercent = ch.knobs.gate->load();
    // Steps per sample; for example, 4 steps per second at 48 kHz gives about 0.0000833.
    step.increment = static_cast<float> (rate / sampleRate);
    // The rate is floored at 0.01 steps per second, so a rate of 0 gives 100 seconds' worth of
    // samples instead of a division by zero.
    step.internalStepLength = sampleRate / std::max (static_cast<double> (rate), 0.01); // samples
    // 120 seconds in samples, which is 5,760,000 at 48 kHz.
    step.longestClockInterval = static_cast<int32_t> (sampleRate * 120.0);
    step.triggerSamples = triggerSamples;

    // Stage values and play switches act from the next block on.
    std::array<float, numStages> targets {};
    std::array<bool, numStages> plays {};
    ch.knobs.readStages (targets, plays);

    const float* clockIn = inputBuffer (clkA + channelIndex);
    // The outputs interleave CV and pulse by channel, so channel c's pair starts at output 2c.
    float* cvOut = outputBuffer (cvA + 2 * channelIndex);
    float* pulseOut = outputBuffer (pulseA + 2 * channelIndex);
    // The block is limited to the shorter of this channel's two output buffers.
    const int count = std::min ({ numSamples, (int) outputs[(size_t) (cvA + 2 * channelIndex)].buffer.size(),
                                  (int) outputs[(size_t) (pulseA + 2 * channelIndex)].buffer.size() });

    // Work on a copy of the state: the output stores could otherwise alias it.
    SequencerPlayhead state = ch;

    for (int i = 0; i < count; ++i)
    {
        const bool gateOn = state.advance (clockIn[i], step, targets.data(), plays.data(), numStages);
        cvOut[i] = state.cv;
        pulseOut[i] = gateOn ? gateHighVolts : 0.0f;
    }

    // Only the SequencerPlayhead part is copied back, so the knob bindings stay as they are.
    static_cast<SequencerPlayhead&> (ch) = state;
}

} // namespace tulvex
