#include "modules/Atlas.h"

#include "dsp/FastMath.h"
#include "dsp/InputGuard.h"
#include "modules/ChoiceLists.h"
#include "modules/NewSoundRows.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tulvex
{
namespace
{

constexpr float inputLimit = 100.0f;     // volts; the module scales its own inputs
constexpr float triggerThreshold = 1.0f; // volts, strictly above
constexpr float modelsPerVolt = -4.6f;   // negated so truncation runs towards zero either way
constexpr float semitonesPerVolt = 10.0f;
constexpr float fmSemitonesPerVolt = 2.0f;
constexpr float outputVolts = 5.0f;

// Samples per pass of the control loop.
constexpr int chunk = 64;

// guardInput (volts, inputLimit), its choices made by bit masks so the control loop vectorises.
inline float guarded (float volts) noexcept
{
    const float v = dsp::fast::finiteOrZero (volts);
    return dsp::fast::select (v < -inputLimit, -inputLimit, dsp::fast::select (v > inputLimit, inputLimit, v));
}

// What the voice's controls are made of during one block: the inputs and the knobs.
struct ControlInputs
{
    const float* pitch;
    const float* timbre;
    const float* colour;
    const float* fm;
    const float* model;
    int offset; // of the current run in the block
    int modelKnob;
    float baseNote, timbreKnob, colourKnob, fmAmount, timbreAmount, colourAmount;
};

AtlasControls controlsAt (const void* context, int index) noexcept
{
    const auto& in = *static_cast<const ControlInputs*> (context);
    const int i = in.offset + index;
    const int modelShift = (int) (guardInput (in.model[i], inputLimit) * modelsPerVolt);
    return {
        guardInput (in.pitch[i], inputLimit) * semitonesPerVolt + in.baseNote
            + guardInput (in.fm[i], inputLimit) * in.fmAmount * fmSemitonesPerVolt,
        (guardInput (in.timbre[i], inputLimit) * in.timbreAmount + in.timbreKnob) * 0.1f,
        (guardInput (in.colour[i], inputLimit) * in.colourAmount + in.colourKnob) * 0.1f,
        std::clamp (in.modelKnob - modelShift, 0, AtlasEngine::numModels - 1),
    };
}

} // namespace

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

Atlas::Atlas (juce::AudioProcessorValueTreeState& state, const juce::String& key) :
    Module (key), engine (AtlasEngine::create())
{
    declarePorts (inputPorts, outputPorts);
    bindRows (params, state, key, { &newSoundSharedRows(), &parameterRows() });
}

void Atlas::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    engine->setSampleRate (newSampleRate);
    triggerHigh = false;
    dcBlocker.reset (newSampleRate);
}

void Atlas::process (int numSamples)
{
    const int n = std::min (numSamples, (int) outputs[out].buffer.size());

    const float coarseHz = params[coarse]->load();
    ControlInputs in;
    in.baseNote = 12.0f * std::log2 (coarseHz / 440.0f) + 69.0f + params[fine]->load() + params[transpose]->load();
    in.modelKnob = (int) params[model]->load();
    const float gain = params[level]->load() * 0.1f;
    in.timbreKnob = params[timbre]->load();
    in.colourKnob = params[colour]->load();
    in.fmAmount = params[fm]->load();
    in.timbreAmount = params[timbreCv]->load();
    in.colourAmount = params[colourCv]->load();

    in.pitch = inputBuffer (pitchIn);
    in.timbre = inputBuffer (timbreIn);
    in.colour = inputBuffer (colourIn);
    in.fm = inputBuffer (fmIn);
    in.model = inputBuffer (modelIn);
    const float* triggerCv = inputBuffer (triggerIn);
    float* output = outputBuffer (out);

    // Per run: the trigger edges in a loop that vectorises, then the voice, which asks for the
    // other controls once per internal block.
    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        std::array<uint8_t, chunk> edges;
        std::array<uint8_t, chunk + 1> high;
        high[0] = triggerHigh ? 1 : 0;
        for (int j = 0; j < count; ++j)
            high[(size_t) j + 1] = guarded (triggerCv[start + j]) > triggerThreshold ? 1 : 0;
        for (int j = 0; j < count; ++j)
            edges[(size_t) j] = high[(size_t) j + 1] & (high[(size_t) j] ^ 1);
        triggerHigh = high[(size_t) count] != 0;

        in.offset = start;
        // The DC blocker and the level go in as each sample is made, so the blocker's chain
        // runs alongside the resampler's work. It works on a local copy: the stores into the
        // output could otherwise be the blocker's own floats, and its state would go through
        // memory at every sample.
        DcBlocker blocker = dcBlocker;
        float* voice = output + start;
        engine->renderRun (edges.data(), controlsAt, &in, count, [&blocker, voice, gain] (int j, float y) {
            voice[j] = std::clamp (blocker.process (y) * outputVolts * gain, -outputVolts, outputVolts);
        });
        dcBlocker = blocker;
    }
}

} // namespace tulvex
