#include "modules/Orbit.h"

#include "dsp/BlockChecks.h"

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

Orbit::Orbit (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);
    knobs.bind (state, key, parameterRows(), gateRow(), playRows());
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
    const float rateValue = knobs.load (rateKnob);   // steps per second
    const float stepsValue = knobs.load (stepsKnob); // stages
    const float glideValue = knobs.load (glideKnob); // seconds

    SequencerPlayhead::Step s;
    s.running = knobs.load (runKnob) > 0.5f;
    s.gatePercent = knobs.gate->load(); // percent of a step; 0 = fixed trigger
    s.triggerSamples = triggerSamples;
    s.longestClockInterval = static_cast<int32_t> (sampleRate * 120.0);

    // Stage values and play switches act from the next block on.
    std::array<float, numStages> targets {};
    std::array<bool, numStages> playing {};
    knobs.readStages (targets, playing);

    const float* clockIn = inputBuffer (clk);
    const float* rateVoltsIn = inputBuffer (rateCv);
    const float* glideVoltsIn = inputBuffer (glideCv);
    const float* stagesVoltsIn = inputBuffer (stagesCv);
    float* cvSamples = outputBuffer (cvOut);
    float* pulseSamples = outputBuffer (pulseOut);
    const int count = std::min (
        { numSamples, (int) outputs[(size_t) cvOut].buffer.size(), (int) outputs[(size_t) pulseOut].buffer.size() });

    // The rate and the glide coefficient change only with their CVs, so they are recomputed
    // only when a CV sample differs from the one before.
    float rateVolts = 0.0f;

    const auto updateRate = [&] {
        // 1.2 V per doubling; clamped before the tempo ratio applies.
        const float r = juce::jlimit (0.01f, 100.0f, rateValue * std::exp2 (rateVolts / 1.2f)) * ratio;
        s.increment = static_cast<float> (r / sampleRate);
        s.internalStepLength = sampleRate / std::max (static_cast<double> (r), 0.01);
    };

    updateRate();

    float glideSeconds = -1.0f;
    s.glideCoefficient = 1.0f;

    // The state is worked on in a copy: the output stores could otherwise alias it.
    SequencerPlayhead state = *this;

    // Silent CV inputs (unpatched ones) leave the rate, stage count and glide of the first
    // sample for every sample: worked out once, the loop then only steps the sequence.
    const bool steadyCvs = count > 0 && dsp::isSilentBlock (rateVoltsIn, count)
                           && dsp::isSilentBlock (glideVoltsIn, count) && dsp::isSilentBlock (stagesVoltsIn, count);

    for (int i = 0; i < count; ++i)
    {
        if (! steadyCvs || i == 0)
        {
            if (const float x = readCv (rateVoltsIn[i]); x != rateVolts)
            {
                rateVolts = x;
                updateRate();
            }

            // One stage per volt, 0.05 s of glide per volt.
            const float stagesVolts = juce::jlimit (1.0f, 12.0f, readCv (stagesVoltsIn[i]) + stepsValue);
            s.stageCount = static_cast<int> (std::round (stagesVolts));

            if (const float g = juce::jlimit (0.0f, 0.5f, readCv (glideVoltsIn[i]) * 0.05f + glideValue);
                g != glideSeconds)
            {
                glideSeconds = g;
                s.glideCoefficient = glideCoefficient (g, sampleRate);
            }
        }

        // A lower stage count moves the running step into range at once, without a trigger.
        state.step %= s.stageCount;

        const bool gateOn = state.advance (clockIn[i], s, targets.data(), playing.data(), numStages);
        cvSamples[i] = state.cv;
        pulseSamples[i] = gateOn ? gateHighVolts : 0.0f;
    }

    static_cast<SequencerPlayhead&> (*this) = state;
    stepDisplay.store (step, std::memory_order_relaxed);
}

} // namespace tulvex
