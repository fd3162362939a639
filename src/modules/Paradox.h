#pragma once

#include "engine/Module.h"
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

    void process (int numSamples) override;

    // Raw parameter values, bound once here and read once per block on the audio thread.
    std::array<std::atomic<float>*, numParams> params {};
};

} // namespace tulvex
