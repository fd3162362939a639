#pragma once

#include "dsp/DcBlocker.h"
#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include "modules/atlas/AtlasEngine.h"

#include <array>
#include <atomic>
#include <memory>

namespace tulvex
{

// Macro oscillator: turns its knobs and inputs into the pitch, timbre, colour, model and
// trigger of one Atlas engine voice, removes DC and scales the result to audio level.
class Atlas : public Module
{
public:
    static constexpr const char* typeKey = "atl";

    enum InputId : int
    {
        pitchIn,
        timbreIn,
        colourIn,
        fmIn,
        modelIn,
        triggerIn,
        numInputIds
    };
    enum OutputId : int
    {
        out,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "pitch", PortKind::cv },
        { "timbre", PortKind::cv },
        { "colour", PortKind::cv },
        { "fm", PortKind::cv },
        { "model", PortKind::cv },
        { "trigger", PortKind::gate },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "out", PortKind::audio },
    } };

    // Parameter handles in layout order: the four rows shared with Paradox
    // (newSoundSharedRows) first, then the rows of parameterRows().
    enum ParamId : int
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
        numParamIds
    };

    // Only the Atlas's own rows; the layout makes newSoundSharedRows() before them.
    static const ParameterRows& parameterRows();

    Atlas (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Resets the engine's voice (its resampler follows the rate), the trigger edge and the DC
    // blocker.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    struct EngineDeleter
    {
        void operator() (AtlasEngine* e) const noexcept { AtlasEngine::destroy (e); }
    };

    // Raw parameter values, bound once here and read once per block on the audio thread.
    std::array<std::atomic<float>*, numParamIds> params {};

    // Audio thread only after construction.
    std::unique_ptr<AtlasEngine, EngineDeleter> engine;
    bool triggerHigh = false; // the trigger input was above 1 V at the previous sample
    DcBlocker dcBlocker;
};

} // namespace tulvex
