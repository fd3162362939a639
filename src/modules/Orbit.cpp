#include "modules/Orbit.h"
#include "modules/FlightPath.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

const ParameterRows& Orbit::parameterRows()
{
    static const ParameterRows rows = sequencerChannelRows (numStages);
    return rows;
}

const ParameterRow& Orbit::gateRow()
{
    static const ParameterRow row = sequencerGateRow();
    return row;
}

const ParameterRows& Orbit::playRows()
{
    static const ParameterRows rows = sequencerPlayRows (numStages);
    return rows;
}

Orbit::Orbit (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("clk", PortKind::gate);
    addInput ("rate", PortKind::cv);
    addInput ("glide", PortKind::cv);
    addInput ("stages", PortKind::cv);

    addOutput ("cv", PortKind::cv);
    addOutput ("pulse", PortKind::gate);

    knobs.bind (state, key);
}

void Orbit::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    restart();
    triggerSamples = triggerLengthSamples (newSampleRate, triggerSecondsLong);
}

void Orbit::process (int numSamples)
{
    if (resetRequest.exchange (false))
        restart();

    const float ratio = tempoRatio != nullptr ? tempoRatio->load() : 1.0f;
    const float rateKnob = knobs.rate->load();   // steps per second
    const float stepsKnob = knobs.steps->load(); // stages
    const float glideKnob = knobs.glide->load(); // seconds
    const bool running = knobs.run->load() > 0.5f;
    const float gatePct = knobs.gate->load(); // percent of a step; 0 = fixed trigger

    // Stage values and play switches act from the next block on.
    std::array<float, numStages> targets {};
    std::array<bool, numStages> playing {};
    knobs.readStages (targets, playing);

    const float* clockIn = inputs[0].buffer.data();
    const float* rateCv = inputs[1].buffer.data();
    const float* glideCv = inputs[2].buffer.data();
    const float* stagesCv = inputs[3].buffer.data();
    auto& cvOut = outputs[0].buffer;
    auto& pulseOut = outputs[1].buffer;
    const int count = std::min ({ numSamples, (int) cvOut.size(), (int) pulseOut.size() });
    const auto longestClockInterval = static_cast<int32_t> (sampleRate * 120.0);

    // The rate and the glide coefficient change only with their CVs, so they are recomputed
    // only when a CV sample differs from the one before.
    float rateVolts = 0.0f;
    float r = 0.0f;
    float increment = 0.0f;
    double internalStepLength = 0.0;

    const auto updateRate = [&]
    {
        // 1.2 V per doubling; clamped before the tempo ratio applies.
        r = juce::jlimit (0.01f, 100.0f, rateKnob * std::exp2 (rateVolts / 1.2f)) * ratio;
        increment = static_cast<float> (r / sampleRate);
        internalStepLength = sampleRate / std::max (static_cast<double> (r), 0.01);
    };

    updateRate();

    float glideSeconds = -1.0f;
    float glideCoef = 1.0f;

    // The float state is worked on in locals: the output stores could otherwise alias it.
    float clockPhase = phase;
    float glided = cv;

    for (int i = 0; i < count; ++i)
    {
        if (const float x = readCv (rateCv[i]); x != rateVolts)
        {
            rateVolts = x;
            updateRate();
        }

        // One stage per volt, 0.05 s of glide per volt.
        const float stagesVolts = juce::jlimit (1.0f, 12.0f, readCv (stagesCv[i]) + stepsKnob);
        const int stageCount = static_cast<int> (std::round (stagesVolts));

        if (const float g = juce::jlimit (0.0f, 0.5f, readCv (glideCv[i]) * 0.05f + glideKnob); g != glideSeconds)
        {
            glideSeconds = g;
            glideCoef = glideCoefficient (g, sampleRate);
        }

        // A lower stage count moves the running step into range at once, without a trigger.
        step %= stageCount;

        if (startPending)
        {
            if (running && gatePct > 0.0f)
            {
                clockPhase = 1.0f;
                step = stageCount - 1;
            }

            startPending = false;
        }

        const bool tick = running && advanceRatePhase (clockPhase, increment);
        const bool high = isGateHigh (clockIn[i]);
        const bool edge = high && ! clockWasHigh;
        samplesSinceClock = std::min (samplesSinceClock + 1, longestClockInterval);

        if (tick || edge)
        {
            double stepLength = internalStepLength;

            if (edge)
            {
                if (clockSeen)
                    stepLength = samplesSinceClock;

                clockSeen = true;
                samplesSinceClock = 0;
            }

            step = (step + 1) % stageCount;
            gateCountdown =
                playing[(size_t) step] ? FlightPath::stageGateSamples (gatePct, stepLength, triggerSamples) : 0;
        }

        clockWasHigh = high;

        const auto stage = (size_t) std::min (step, numStages - 1);

        if (playing[stage])
            glided += (targets[stage] - glided) * glideCoef;

        cvOut[(size_t) i] = glided;
        pulseOut[(size_t) i] = gateCountdown > 0 ? gateHighVolts : 0.0f;

        if (gateCountdown > 0)
            --gateCountdown;
    }

    phase = clockPhase;
    cv = glided;
    stepDisplay.store (step, std::memory_order_relaxed);
}

} // namespace tulvex
