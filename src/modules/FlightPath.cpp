#include "modules/FlightPath.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

const ParameterRows& FlightPath::channelRows()
{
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

int32_t FlightPath::stageGateSamples (float gatePercent, double stepLength, int32_t triggerSamples) noexcept
{
    if (! (gatePercent > 0.0f))
        return triggerSamples;

    // trunc, at least one sample; the cap only keeps the conversion defined.
    const double length = gatePercent * stepLength * 0.01;
    return length >= 1.0 ? static_cast<int32_t> (std::min (length, 2.0e9)) : 1;
}

FlightPath::FlightPath (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("clkA", PortKind::gate);
    addInput ("clkB", PortKind::gate);

    addOutput ("cvA", PortKind::cv);
    addOutput ("pulseA", PortKind::gate);
    addOutput ("cvB", PortKind::cv);
    addOutput ("pulseB", PortKind::gate);

    for (size_t c = 0; c < channels.size(); ++c)
        channels[c].knobs.bind (state, key + channelLetters[c]);
}

void FlightPath::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    for (auto& channel : channels)
        channel.restart();

    triggerSamples = triggerLengthSamples (newSampleRate, triggerSecondsLong);
}

void FlightPath::process (int numSamples)
{
    if (resetRequest.exchange (false))
        for (auto& channel : channels)
            channel.restart();

    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = channels[(size_t) c];
        processChannel (channel, c, numSamples);
        stepDisplay[(size_t) c].store (channel.step, std::memory_order_relaxed);
    }
}

void FlightPath::processChannel (Channel& ch, int channelIndex, int numSamples) noexcept
{
    const float ratio = tempoRatio != nullptr ? tempoRatio->load() : 1.0f;
    const float rate = ch.knobs.rate->load() * ratio; // steps per second
    const int steps = juce::jlimit (1, numStages, static_cast<int> (std::round (ch.knobs.steps->load())));
    const float glideCoef = glideCoefficient (ch.knobs.glide->load(), sampleRate);
    const bool running = ch.knobs.run->load() > 0.5f;
    const float gatePct = ch.knobs.gate->load(); // percent of a step; 0 = fixed trigger

    // Stage values and play switches act from the next block on.
    std::array<float, numStages> targets {};
    std::array<bool, numStages> plays {};
    ch.knobs.readStages (targets, plays);

    const auto increment = static_cast<float> (rate / sampleRate);
    const double internalStepLength = sampleRate / std::max (static_cast<double> (rate), 0.01); // samples
    const auto longestClockInterval = static_cast<int32_t> (sampleRate * 120.0);

    const float* clockIn = inputs[(size_t) channelIndex].buffer.data();
    auto& cvOut = outputs[(size_t) (2 * channelIndex)].buffer;
    auto& pulseOut = outputs[(size_t) (2 * channelIndex + 1)].buffer;
    const int count = std::min ({ numSamples, (int) cvOut.size(), (int) pulseOut.size() });

    // Work on a copy of the state: the output stores could otherwise alias it.
    Channel state = ch;

    for (int i = 0; i < count; ++i)
    {
        // With a gate length the running clock fires stage 1 on the first sample; a plain
        // trigger sequence starts silently on stage 1 instead.
        if (state.startPending)
        {
            if (running && gatePct > 0.0f)
            {
                state.phase = 1.0f;
                state.step = steps - 1;
            }

            state.startPending = false;
        }

        const bool tick = running && advanceRatePhase (state.phase, increment);
        const bool high = isGateHigh (clockIn[i]);
        const bool edge = high && ! state.clockWasHigh;
        state.samplesSinceClock = std::min (state.samplesSinceClock + 1, longestClockInterval);

        if (tick || edge)
        {
            double stepLength = internalStepLength;

            // From the second edge on, external steps last the measured clock interval.
            if (edge)
            {
                if (state.clockSeen)
                    stepLength = state.samplesSinceClock;

                state.clockSeen = true;
                state.samplesSinceClock = 0;
            }

            state.step = (state.step + 1) % steps;

            // A muted stage also cuts a gate still open.
            state.gateCountdown =
                plays[(size_t) state.step] ? stageGateSamples (gatePct, stepLength, triggerSamples) : 0;
        }

        state.clockWasHigh = high;

        // A muted stage holds the cv where the last playing stage left it.
        const auto stage = (size_t) std::min (state.step, numStages - 1);

        if (plays[stage])
            state.cv += (targets[stage] - state.cv) * glideCoef;

        cvOut[(size_t) i] = state.cv;
        pulseOut[(size_t) i] = state.gateCountdown > 0 ? gateHighVolts : 0.0f;

        if (state.gateCountdown > 0)
            --state.gateCountdown;
    }

    ch = state;
}

} // namespace tulvex
