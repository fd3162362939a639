#pragma once

#include "engine/Module.h"
#include "dsp/WavetableOscillator.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Dual wavetable oscillator: a sine carrier drives the read position of two of eight tables,
// warped before the lookup and morphed between them, with a modulation oscillator.
class Paradox : public Module
{
public:
    static constexpr const char* typeKey = "pdx";
    static constexpr int numTables = dsp::WavetableOscillator::numTables;
    static constexpr int tableSize = dsp::WavetableOscillator::tableSize;

    // Table indices from which on a table is a stepped random "Memory" table.
    static constexpr int firstMemoryTable = dsp::WavetableOscillator::firstMemoryTable;

    enum InputId : int
    {
        pitchIn,
        warpIn,
        morphIn,
        modPitchIn,
        indexIn,
        fmIn,
        modFmIn,
        syncIn,
        numInputIds
    };
    enum OutputId : int
    {
        finalOut,
        sineOut,
        modulatorOut,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "pitch", PortKind::cv },
        { "warp", PortKind::cv },
        { "morph", PortKind::cv },
        { "mod pitch", PortKind::cv },
        { "index", PortKind::cv },
        { "FM / scan A", PortKind::audio },
        { "mod FM / scan B", PortKind::audio },
        { "sync", PortKind::gate },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "final", PortKind::audio },
        { "sine", PortKind::audio },
        { "modulator", PortKind::audio },
    } };

    // Parameter handles: the four rows shared with Atlas (newSoundSharedRows) first, then the
    // rows of parameterRows(), in that order.
    enum ParamId : int
    {
        coarse,
        fine,
        transpose,
        level,
        warp,
        morph,
        tableA,
        tableB,
        modfreq,
        modwave,
        range,
        track,
        sync,
        index,
        pitchMod,
        warpMod,
        morphMod,
        fm,
        modfm,
        numParamIds
    };

    // Only the Paradox's own rows; the layout makes newSoundSharedRows() before them.
    static const ParameterRows& parameterRows();

    Paradox (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // The named members below refer into this instance's oscillator; a copy would share it.
    Paradox (const Paradox&) = delete;
    Paradox& operator= (const Paradox&) = delete;

    // Resets both phases, the sync edge detector, the DC blocker and the decimator.
    void prepare (double newSampleRate, int maxBlockSize) override;

    void process (int numSamples) override;

    // The oscillator's maths, its tables and its state (audio thread only, but for the tables).
    dsp::WavetableOscillator oscillator;

    // One cycle per table, -1..1 - 2/1024 across the cycle; filled by the constructor, read-only
    // afterwards (any thread may read).
    const dsp::WavetableOscillator::Tables& tables = oscillator.tables;

    // Raw parameter values, bound once here and read once per block on the audio thread.
    std::array<std::atomic<float>*, numParamIds> params {};

    // Audio thread only. Phases in cycles, [0, 1); both advance twice per output sample.
    float& phase = oscillator.core.phase;
    float& modPhase = oscillator.core.modPhase;
    DcBlocker& dcBlocker = oscillator.dcBlocker;
    bool& syncHigh = oscillator.syncHigh; // the sync input was above 1 V at the previous sample
    HalfbandDecimator& decimator = oscillator.core.decimator;
};

} // namespace tulvex
