#include "modules/ContactPlate.h"

namespace tulvex
{

const ParameterRows& ContactPlate::parameterRows()
{
    static const ParameterRows rows {
        intRow (".transpose", "Transpose", -24, 24, 0), // semitones added to the pad number
        knobRow (".glide", "Glide", 0.0f, 0.5f, 0.02f), // seconds
    };

    return rows;
}

ContactPlate::ContactPlate (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addOutput ("pitch", PortKind::cv);
    addOutput ("pulse", PortKind::gate);
    addOutput ("press", PortKind::cv);

    transpose = bindParameter (state, key + ".transpose");
    glide = bindParameter (state, key + ".glide");
}

void ContactPlate::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
