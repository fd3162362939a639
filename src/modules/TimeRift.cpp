#include "modules/TimeRift.h"
#include "modules/SharedTables.h"

namespace tulvex
{

const ParameterRows& TimeRift::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".timeA", "Time A", 0.01f, 2.5f, 0.36f, 0.3f),        // seconds
        knobRow (".timeB", "Time B", 0.01f, 2.5f, 0.48f, 0.3f),        // seconds
        knobRow (".fb", "Feedback", 0.0f, 1.1f, 0.45f),
        knobRow (".xfeed", "Cross Feed", 0.0f, 1.0f, 0.3f),
        knobRow (".damp", "Damp", 500.0f, 16000.0f, 6000.0f, 5000.0f), // Hz
        knobRow (".modrate", "Mod Rate", 0.05f, 5.0f, 0.4f, 0.5f),     // Hz
        knobRow (".moddepth", "Mod Depth", 0.0f, 10.0f, 1.5f),         // ms
        knobRow (".mix", "Mix", 0.0f, 1.0f, 1.0f),
        toggleRow (".sync", "Tempo Sync", false),
        toggleRow (".pingpong", "Ping-Pong", false),
        knobRow (".tempo", "Tempo", 20.0f, 300.0f, 120.0f),            // BPM
        choiceRow (".divA", "Division A", noteDivisionNames(), 8),     // "1/8"
        choiceRow (".divB", "Division B", noteDivisionNames(), 5),     // "1/4"
    };
    return rows;
}

TimeRift::TimeRift (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    addInput ("inA", PortKind::audio);
    addInput ("inB", PortKind::audio);
    addInput ("tcvA", PortKind::cv); // time of A
    addInput ("tcvB", PortKind::cv); // time of B
    addOutput ("outA", PortKind::audio);
    addOutput ("outB", PortKind::audio);

    timeA = bindParameter (state, key + ".timeA");
    timeB = bindParameter (state, key + ".timeB");
    feedback = bindParameter (state, key + ".fb");
    crossFeed = bindParameter (state, key + ".xfeed");
    damp = bindParameter (state, key + ".damp");
    modRate = bindParameter (state, key + ".modrate");
    modDepth = bindParameter (state, key + ".moddepth");
    mix = bindParameter (state, key + ".mix");
    sync = bindParameter (state, key + ".sync");
    pingPong = bindParameter (state, key + ".pingpong");
    tempo = bindParameter (state, key + ".tempo");
    divisionA = bindParameter (state, key + ".divA");
    divisionB = bindParameter (state, key + ".divB");
}

void TimeRift::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
