#include "modules/WaveformReactor.h"

namespace tulvex
{

const ParameterRows& WaveformReactor::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".coarse", "Frequency", 27.5f, 3520.0f, 261.63f, 261.63f), // Hz
        knobRow (".fine", "Fine", -1.0f, 1.0f, 0.0f),                       // semitones
        intRow (".transpose", "Transpose", -24, 24, 0),                      // semitones
        knobRow (".timbre", "Timbre", 0.0f, 10.0f, 2.5f),
        knobRow (".sym", "Symmetry", 0.0f, 10.0f, 5.0f),
        choiceRow (".order", "Order", { "First", "Higher" }, 0),
        knobRow (".modfreq", "Mod Freq", 0.05f, 1000.0f, 5.0f, 6.0f), // Hz
        choiceRow (".modwave", "Mod Wave", { "Sine", "Triangle", "Saw", "Square" }, 0),
        choiceRow (".moddest", "Mod Dest", { "Off", "Pitch", "Timbre", "Amp" }, 0),
        knobRow (".modindex", "Mod Index", 0.0f, 10.0f, 0.0f),
    };
    return rows;
}

WaveformReactor::WaveformReactor (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("pitch", PortKind::cv);
    addInput ("timbre", PortKind::cv);
    addInput ("symmetry", PortKind::cv);
    addInput ("modfreq", PortKind::cv);
    addInput ("modindex", PortKind::cv);

    addOutput ("final", PortKind::audio);
    addOutput ("sine", PortKind::audio);
    addOutput ("modosc", PortKind::audio);

    const auto& rows = parameterRows();
    jassert (rows.size() == params.size());

    for (size_t i = 0; i < params.size(); ++i)
        params[i] = bindParameter (state, key + rows[i].suffix);
}

void WaveformReactor::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
