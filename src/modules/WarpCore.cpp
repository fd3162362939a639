#include "modules/WarpCore.h"

namespace tulvex
{

const ParameterRows& WarpCore::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".coarse", "Frequency", 27.5f, 3520.0f, 261.63f, 261.63f), // Hz
        knobRow (".fine", "Fine", -1.0f, 1.0f, 0.0f),                       // semitones
        intRow (".transpose", "Transpose", -24, 24, 0),                      // semitones
        knobRow (".twist", "Twist", 0.0f, 10.0f, 3.0f),
        knobRow (".crush", "Crush", 0.0f, 10.0f, 0.0f),
        knobRow (".modfreq", "Mod Freq", 0.05f, 1000.0f, 5.0f, 6.0f), // Hz
        choiceRow (".moddest", "Mod Dest", { "Off", "Pitch", "Twist", "Crush" }, 0),
        knobRow (".modindex", "Mod Index", 0.0f, 10.0f, 0.0f),
    };
    return rows;
}

WarpCore::WarpCore (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("pitch", PortKind::cv);
    addInput ("twist", PortKind::cv);

    addOutput ("final", PortKind::audio);
    addOutput ("modosc", PortKind::audio);

    const auto& rows = parameterRows();
    jassert (rows.size() == params.size());

    for (size_t i = 0; i < params.size(); ++i)
        params[i] = bindParameter (state, key + rows[i].suffix);
}

void WarpCore::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
