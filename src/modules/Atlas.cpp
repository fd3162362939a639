#include "modules/Atlas.h"
#include "modules/ChoiceLists.h"
#include "modules/NewSoundRows.h"

namespace tulvex
{

const ParameterRows& Atlas::parameterRows()
{
    static const ParameterRows rows {
        choiceRow (".model", "Model", atlasModelNames(), 1), // "Wave Morph"
        knobRow (".timbre", "Timbre", 0.0f, 10.0f, 4.0f),
        knobRow (".colour", "Colour", 0.0f, 10.0f, 5.0f),
        knobRow (".fm", "FM amount", -1.0f, 1.0f, 0.0f),
        knobRow (".timbreCv", "Timbre CV", -1.0f, 1.0f, 0.3f), // attenuverter of the timbre input
        knobRow (".colourCv", "Colour CV", -1.0f, 1.0f, 0.3f), // attenuverter of the colour input
    };
    return rows;
}

Atlas::Atlas (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("pitch", PortKind::cv);
    addInput ("timbre", PortKind::cv);
    addInput ("colour", PortKind::cv);
    addInput ("fm", PortKind::cv);
    addInput ("model", PortKind::cv);
    addInput ("trigger", PortKind::gate);

    addOutput ("out", PortKind::audio);

    bindRows (params, state, key, { &newSoundSharedRows(), &parameterRows() });
}

void Atlas::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
