/*
 * Builds the parameter rows that sequencer channels share and binds their play switches;
 * SequencerKnobId and SequencerKnobs index these rows by position.
 */
#include "modules/SequencerChannel.h"
#include "modules/SharedTables.h"

namespace tulvex
{

ParameterRows sequencerChannelRows (int numStages)
{
    ParameterRows table {
        knobRow (".rate", "Rate", 0.1f, 30.0f, 2.0f, 2.0f), // steps per second
        steppedRow (".steps", "Stages", 1.0f, (float) numStages, 8.0f),
        knobRow (".glide", "Glide", 0.0f, 0.5f, 0.0f), // seconds
        toggleRow (".run", "Run", false),
        choiceRow (".root", "Root", rootNames(), 0),
        choiceRow (".scale", "Scale", scaleNames(), 2),
        toggleRow (".quant", "Quantize", true),
    };

    // Stage knobs follow the seven fixed rows, so stage n sits at firstStageKnob + n - 1; e.g.
    // numStages 8 yields 15 rows.
    for (int stage = 1; stage <= numStages; ++stage) // volts 0..10
        table.push_back (knobRow (".s" + juce::String (stage), "Stage " + juce::String (stage), 0.0f, 10.0f, 0.0f));

    return table;
}

ParameterRow sequencerGateRow()
{
    return knobRow (".gate", "Gate Length", 0.0f, 95.0f, 0.0f);
}

ParameterRows sequencerPlayRows (int numStages)
{
    ParameterRows table;

    for (int stage = 1; stage <= numStages; ++stage)
        table.push_back (toggleRow (".play" + juce::String (stage), "Step " + juce::String (stage) + " Play", true));

    return table;
}

std::atomic<float>* bindPlaySwitch (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* value = bindParameter (state, id);
    // A null return for an ID the layout lacks makes readStages treat that stage as playing.
    return state.getRawParameterValue (id) != nullptr ? value : nullptr;
}

} // namespace tulvex
