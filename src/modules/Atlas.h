#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>

namespace tulvex
{

// Macro oscillator: turns its knobs and inputs into the pitch, timbre, colour, model and
// trigger of one Atlas engine voice.
class Atlas : public Module
{
public:
    static constexpr const char* typeKey = "atl";

    // Parameter handles: the four rows shared with Paradox (newSoundSharedRows) first, then the
    // rows of parameterRows(), in that order.
    enum Param
    {
        coarse,
        fine,
        transpose,
        level,
        model,
        timbre,
        colour,
        fm,
        timbreCv,
        colourCv,
        numParams
    };

    // Only the Atlas's own rows; the layout makes newSoundSharedRows() before them.
    static const ParameterRows& parameterRows();

    Atlas (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void process (int numSamples) override;

    // Raw parameter values, bound once here and read once per block on the audio thread.
    std::array<std::atomic<float>*, numParams> params {};
};

} // namespace tulvex
