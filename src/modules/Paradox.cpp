/*
 * Runs one Paradox voice by reading its parameters once per block into the settings of
 * dsp::WavetableOscillator, gathering its input and output buffers, and leaving all per-sample
 * work and state to that oscillator. The constructor binds the parameter handles, shared rows
 * first. prepare runs Module::prepare and then resets the oscillator at the new sample rate, and
 * process relies on both having happened.
 */
#include "modules/Paradox.h"
#include "modules/ChoiceLists.h"
#include "modules/NewSoundRows.h"

#include <algorithm>

namespace tulvex
{

// Built once. From warp onward this table's order must match ParamId, since the handles are bound
// row by row after the four shared rows.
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

Paradox::Paradox (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);
    // The shared rows fill params[0..3] and the rows above fill params[4..]. If the two row counts
    // do not match numParamIds, the assertions in bindRows fire.
    bindRows (params, state, key, { &newSoundSharedRows(), &parameterRows() });
}

void Paradox::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    oscillator.reset (newSampleRate);
}

void Paradox::process (int numSamples)
{
    using Oscillator = dsp::WavetableOscillator;

    // Never past the prepared buffers, whatever the caller passes.
    const int m = std::min (numSamples, (int) outputs[finalOut].buffer.size());
    // Loaded once because the sync choice below is tested against two thresholds.
    const float syncValue = params[sync]->load();

    Oscillator::Settings settings;
    settings.tuning = { params[coarse]->load(), params[fine]->load(), params[transpose]->load() };
    settings.level = params[level]->load();
    settings.warp = params[warp]->load();
    settings.morph = params[morph]->load();
    // The choice index is stored as a float, and the cast truncates it to the table number.
    settings.tableA = (int) params[tableA]->load();
    settings.tableB = (int) params[tableB]->load();
    settings.modFreqHz = params[modfreq]->load();
    settings.modWave = params[modwave]->load();
    // Index 1 of each two-item choice ("Low", "Track") switches the option on.
    settings.lowRange = params[range]->load() > 0.5f;
    settings.tracking = params[track]->load() > 0.5f;
    // Thresholds sit halfway between choice indices: 2.0 is above 1.5 and gives syncSoft, 1.0
    // gives syncHard, and 0.0 gives syncOff.
    settings.syncMode =
        syncValue > 1.5f ? Oscillator::syncSoft : (syncValue > 0.5f ? Oscillator::syncHard : Oscillator::syncOff);
    settings.index = params[index]->load();
    settings.pitchMod = params[pitchMod]->load() > 0.5f;
    settings.warpMod = params[warpMod]->load() > 0.5f;
    settings.morphMod = params[morphMod]->load() > 0.5f;
    settings.fm = params[fm]->load();
    settings.modFm = params[modfm]->load();

    // Aggregate initialisation fills the Inputs fields in declaration order, so this listing order
    // is what pairs each buffer with its role.
    const Oscillator::Inputs in { inputBuffer (pitchIn),    inputBuffer (warpIn),  inputBuffer (morphIn),
                                  inputBuffer (modPitchIn), inputBuffer (indexIn), inputBuffer (fmIn),
                                  inputBuffer (modFmIn),    inputBuffer (syncIn) };
    const Oscillator::Outputs out { outputBuffer (finalOut), outputBuffer (sineOut), outputBuffer (modulatorOut) };

    // m may be below numSamples when the output buffers are shorter than requested.
    oscillator.process (settings, in, out, m, sampleRate);
}

} // namespace tulvex
