#include "modules/VectorField.h"

namespace tulvex
{

const ParameterRows& VectorField::channelRows()
{
    static const ParameterRows rows {
        knobRow (".level", "Level", 0.0f, 10.0f, 7.0f),
        knobRow (".angle", "Angle", 0.0f, 10.0f, 0.0f),     // 10 = one full turn
        knobRow (".radius", "Radius", 0.0f, 10.0f, 7.0f),   // 10 reaches the field's edge
        knobRow (".rate", "Rate", 0.0f, 10.0f, 0.0f, 0.5f), // turns per second
        toggleRow (".dir", "Reverse", false),
    };
    return rows;
}

float VectorField::defaultFor (const juce::String& suffix, int channel)
{
    if (suffix == ".angle")
        return (float) (channel - 1) * 2.5f;

    for (const auto& row : channelRows())
        if (row.suffix == suffix)
            return row.defaultValue;

    jassertfalse; // not a row of this type
    return 0.0f;
}

VectorField::VectorField (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    for (int c = 1; c <= numChannels; ++c)
        addInput ("in" + juce::String (c), PortKind::audio);
    for (int c = 1; c <= numChannels; ++c)
        addInput ("xcv" + juce::String (c), PortKind::cv);
    for (int c = 1; c <= numChannels; ++c)
        addInput ("ycv" + juce::String (c), PortKind::cv);
    addOutput ("frontL", PortKind::audio);
    addOutput ("frontR", PortKind::audio);
    addOutput ("rearL", PortKind::audio);
    addOutput ("rearR", PortKind::audio);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto prefix = key + juce::String (c + 1);
        level[(size_t) c] = bindParameter (state, prefix + ".level");
        angle[(size_t) c] = bindParameter (state, prefix + ".angle");
        radius[(size_t) c] = bindParameter (state, prefix + ".radius");
        rate[(size_t) c] = bindParameter (state, prefix + ".rate");
        reverse[(size_t) c] = bindParameter (state, prefix + ".dir");
    }
}

void VectorField::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
