#include "modules/MemoryCore.h"

namespace tulvex
{

const ParameterRows& MemoryCore::parameterRows()
{
    // ".bars" indexes loopBarCounts and ".quant" loopGridBeats.
    static const ParameterRows rows {
        choiceRow (".bars", "Length", { "1 bar", "2 bars", "4 bars", "8 bars", "16 bars" }, 2),
        knobRow (".tempo", "Tempo", 20.0f, 300.0f, 120.0f), // BPM when the host gives none
        toggleRow (".rec", "Record", false),
        toggleRow (".play", "Play", false),
        toggleRow (".overdub", "Overdub", false),
        choiceRow (".quant", "Quantize", { "Off", "1/4", "1/8", "1/16", "1/32" }, 0),
    };

    return rows;
}

MemoryCore::MemoryCore (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("pitchIn", PortKind::cv);
    addInput ("gateIn", PortKind::gate);
    addInput ("clkIn", PortKind::gate);

    addOutput ("pitch", PortKind::cv);
    addOutput ("gate", PortKind::gate);
    addOutput ("bar", PortKind::gate);

    events.reserve ((size_t) maxEvents);

    bars = bindParameter (state, key + ".bars");
    tempo = bindParameter (state, key + ".tempo");
    rec = bindParameter (state, key + ".rec");
    play = bindParameter (state, key + ".play");
    overdub = bindParameter (state, key + ".overdub");
    quant = bindParameter (state, key + ".quant");
}

void MemoryCore::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
