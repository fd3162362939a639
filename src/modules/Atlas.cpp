#include "modules/Atlas.h"

#include "dsp/FastMath.h"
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
    const float baseNote =
        12.0f * std::log2 (coarseHz / 440.0f) + 69.0f + params[fine]->load() + params[transpose]->load();
    const int modelKnob = (int) params[model]->load();
    const float gain = params[level]->load() * 0.1f;
    const float timbreKnob = params[timbre]->load();
    const float colourKnob = params[colour]->load();
    const float fmAmount = params[fm]->load();
    const float timbreAmount = params[timbreCv]->load();
    const float colourAmount = params[colourCv]->load();

    const float* pitchCv = inputBuffer (pitchIn);
    const float* timbreCvIn = inputBuffer (timbreIn);
    const float* colourCvIn = inputBuffer (colourIn);
    const float* fmCv = inputBuffer (fmIn);
    const float* modelCv = inputBuffer (modelIn);
    const float* triggerCv = inputBuffer (triggerIn);
    float* output = outputBuffer (out);

    // The controls of a run of samples first, in a loop that vectorises; then the voice,
    // sample by sample.
    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        std::array<float, chunk> notes, timbres, colours, triggers;
        std::array<int, chunk> models;

        for (int j = 0; j < count; ++j)
        {
            const int i = start + j;
            const auto k = (size_t) j;
            triggers[k] = guarded (triggerCv[i]);

            const int modelShift = (int) (guarded (modelCv[i]) * modelsPerVolt);
            models[k] = std::clamp (modelKnob - modelShift, 0, AtlasEngine::numModels - 1);

            colours[k] = (guarded (colourCvIn[i]) * colourAmount + colourKnob) * 0.1f;
            timbres[k] = (guarded (timbreCvIn[i]) * timbreAmount + timbreKnob) * 0.1f;
            notes[k] =
                guarded (pitchCv[i]) * semitonesPerVolt + baseNote + guarded (fmCv[i]) * fmAmount * fmSemitonesPerVolt;
        }

        for (int j = 0; j < count; ++j)
        {
            const auto k = (size_t) j;
            const bool high = triggers[k] > triggerThreshold;
            const bool trigger = high && ! triggerHigh;

            const float y = engine->render (notes[k], timbres[k], colours[k], models[k], trigger);
            triggerHigh = high;

            output[start + j] = std::clamp (dcBlocker.process (y) * outputVolts * gain, -outputVolts, outputVolts);
        }
    }
}

} // namespace tulvex
