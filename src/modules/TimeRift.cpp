/*
 * Drives a two-line DualDelay. Prepare sizes or releases the lines and starts the glided times at
 * the Time knobs, and rateBufferSamples reports the lines' combined length. Process builds one
 * Settings per block, runs both lines and sets the wet lights from their peaks.
 */
#include "modules/TimeRift.h"
#include "modules/SharedTables.h"

#include <algorithm>

namespace tulvex
{

const ParameterRows& TimeRift::parameterRows()
{
    // The Division rows take their choices from the shared note-division table, so the defaults 8
    // and 5 are indices into that list.
    static const ParameterRows rows {
        knobRow (".timeA", "Time A", 0.01f, 2.5f, 0.36f, 0.3f), // seconds
        knobRow (".timeB", "Time B", 0.01f, 2.5f, 0.48f, 0.3f), // seconds
        knobRow (".fb", "Feedback", 0.0f, 1.1f, 0.45f),
        knobRow (".xfeed", "Cross Feed", 0.0f, 1.0f, 0.3f),
        knobRow (".damp", "Damp", 500.0f, 16000.0f, 6000.0f, 5000.0f), // Hz
        knobRow (".modrate", "Mod Rate", 0.05f, 5.0f, 0.4f, 0.5f),     // Hz
        knobRow (".moddepth", "Mod Depth", 0.0f, 10.0f, 1.5f),         // ms
        knobRow (".mix", "Mix", 0.0f, 1.0f, 1.0f),
        toggleRow (".sync", "Tempo Sync", false),
        toggleRow (".pingpong", "Ping-Pong", false),
        knobRow (".tempo", "Tempo", 20.0f, 300.0f, 120.0f),        // BPM
        choiceRow (".divA", "Division A", noteDivisionNames(), 8), // "1/8"
        choiceRow (".divB", "Division B", noteDivisionNames(), 5), // "1/4"
    };
    return rows;
}

TimeRift::TimeRift (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);
    bindRows (params, state, key, { &parameterRows() });
}

void TimeRift::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    // Runs after Module::prepare, so the sampleRate that sizeRateBuffers reads is already the new
    // rate.
    sizeRateBuffers();
    delay.reset (newSampleRate, params[timeA]->load(), params[timeB]->load());

    lightA.store (0.0f);
    lightB.store (0.0f);
}

void TimeRift::sizeRateBuffers()
{
    // The lines get full size for the current rate only while holdsRateBuffers is true; otherwise
    // they are released.
    if (holdsRateBuffers())
        delay.sizeLines (sampleRate);
    else
        delay.releaseLines();
}

size_t TimeRift::rateBufferSamples() const noexcept
{
    return (size_t) delay.lineA.getLength() + (size_t) delay.lineB.getLength();
}

void TimeRift::process (int numSamples)
{
    // Target times in seconds: tempo-synced divisions or the knobs.
    const bool syncOn = params[sync]->load() > 0.5f;
    // With sync off, tempoBpm is not read and 0 is passed in its place.
    const double followed = syncOn ? tempoBpm.load() : 0.0;
    const float tempoKnob = params[tempo]->load();

    dsp::DualDelay::Settings settings;
    settings.targetA =
        dsp::DualDelay::targetTime (syncOn, followed, tempoKnob, params[divisionA]->load(), params[timeA]->load());
    settings.targetB =
        dsp::DualDelay::targetTime (syncOn, followed, tempoKnob, params[divisionB]->load(), params[timeB]->load());
    settings.pingPong = params[pingPong]->load() > 0.5f;
    settings.feedback = params[feedback]->load();
    settings.crossFeed = params[crossFeed]->load();
    settings.wet = params[mix]->load();
    settings.modDepthMs = params[modDepth]->load();
    settings.dampHz = params[damp]->load();
    settings.modRateHz = params[modRate]->load();

    // Only outA bounds the count, so outB must be at least as long.
    const int m = std::min (numSamples, (int) outputs[outA].buffer.size());
    float peakA = 0.0f;
    float peakB = 0.0f;
    delay.process (inputBuffer (inA), inputBuffer (inB), inputBuffer (tcvA), inputBuffer (tcvB), outputBuffer (outA),
                   outputBuffer (outB), m, settings, sampleRate, peakA, peakB);

    // Example: a wet peak of 0.4 lights 0.6; peaks of two thirds or more show full.
    lightA.exchange (std::min (peakA * 1.5f, 1.0f));
    lightB.exchange (std::min (peakB * 1.5f, 1.0f));
}

} // namespace tulvex
