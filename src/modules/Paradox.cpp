#include "modules/Paradox.h"
#include "modules/ChoiceLists.h"
#include "modules/NewSoundRows.h"

namespace tulvex
{

const ParameterRows& Paradox::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".warp", "Warp", 0.0f, 10.0f, 1.0f),
        knobRow (".morph", "Morph", 0.0f, 10.0f, 3.0f),
        choiceRow (".tableA", "Table A", paradoxTableNames(), 0),
        choiceRow (".tableB", "Table B", paradoxTableNames(), 1),
        knobRow (".modfreq", "Mod Frequency", 27.0f, 7040.0f, 440.0f, 440.0f), // Hz
        choiceRow (".modwave", "Mod Wave", { "Sine", "Triangle", "Square" }, 0),
        choiceRow (".range", "Mod Range", { "Audio", "Low" }, 0),
        choiceRow (".track", "Pitch Track", { "Free", "Track" }, 1),
        choiceRow (".sync", "Sync", { "Off", "Hard", "Soft" }, 0),
        knobRow (".index", "Mod Index", 0.0f, 10.0f, 0.0f),
        choiceRow (".pitchMod", "pitchMod", offOnNames(), 0), // the word is the suffix itself
        choiceRow (".warpMod", "warpMod", offOnNames(), 0),
        choiceRow (".morphMod", "morphMod", offOnNames(), 0),
        knobRow (".fm", "FM / Memory Scan A", -1.0f, 1.0f, 0.0f),
        knobRow (".modfm", "Mod FM / Memory Scan B", -1.0f, 1.0f, 0.0f),
    };
    return rows;
}

Paradox::Paradox (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("pitch", PortKind::cv);
    addInput ("warp", PortKind::cv);
    addInput ("morph", PortKind::cv);
    addInput ("mod pitch", PortKind::cv);
    addInput ("index", PortKind::cv);
    addInput ("FM / scan A", PortKind::audio);
    addInput ("mod FM / scan B", PortKind::audio);
    addInput ("sync", PortKind::gate);

    addOutput ("final", PortKind::audio);
    addOutput ("sine", PortKind::audio);
    addOutput ("modulator", PortKind::audio);

    size_t next = 0;

    for (const auto* rows : { &newSoundSharedRows(), &parameterRows() })
        for (const auto& row : *rows)
        {
            jassert (next < params.size());
            params[next++] = bindParameter (state, key + row.suffix);
        }

    jassert (next == params.size());
}

void Paradox::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
