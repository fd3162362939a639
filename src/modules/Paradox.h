#pragma once

#include "engine/Module.h"
#include "dsp/DcBlocker.h"
#include "dsp/HalfbandDecimator.h"
#include "modules/ParameterRow.h"
#include <array>

namespace tulvex
{

// Dual wavetable oscillator: a sine carrier drives the read position of two of eight tables,
// warped before the lookup and morphed between them, with a modulation oscillator.
class Paradox : public Module
{
public:
    static constexpr const char* typeKey = "pdx";
    static constexpr int numTables = 8;
    static constexpr int tableSize = 1024;

    // Table indices from which on a table is a stepped random "Memory" table.
    static constexpr int firstMemoryTable = 5;

    // Parameter handles: the four rows shared with Atlas (newSoundSharedRows) first, then the
    // rows of parameterRows(), in that order.
    enum Param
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
        numParams
    };

    // Only the Paradox's own rows; the layout makes newSoundSharedRows() before them.
    static const ParameterRows& parameterRows();

    Paradox (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Resets both phases, the sync edge detector, the DC blocker and the decimator.
    void prepare (double newSampleRate, int maxBlockSize) override;

    void process (int numSamples) override;

    // One cycle per table, -1..1 - 2/1024 across the cycle; filled by the constructor, read-only
    // afterwards (any thread may read).
    std::array<std::array<float, tableSize>, numTables> tables {};

    // Raw parameter values, bound once here and read once per block on the audio thread.
    std::array<std::atomic<float>*, numParams> params {};

    // Audio thread only. Phases in cycles, [0, 1); both advance twice per output sample.
    float phase = 0.0f;
    float modPhase = 0.0f;
    DcBlocker dcBlocker;
    bool syncHigh = false; // the sync input was above 1 V at the previous sample
    HalfbandDecimator decimator;

private:
    void buildTables() noexcept;
};

} // namespace tulvex
