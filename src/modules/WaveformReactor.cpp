/*
 * Binds the complex oscillator's parameter rows to handles at construction and, each block, copies
 * the parameter values into a settings struct for the fold oscillator, which reads five CV inputs
 * and writes up to three outputs. prepare runs Module::prepare before clearing the decimator;
 * process stores the oscillator's return value in modLevel for the editor.
 */
#include "modules/WaveformReactor.h"

#include <algorithm>

namespace tulvex
{

const ParameterRows& WaveformReactor::parameterRows()
{
    // Built once and shared by every instance; the row order must match ParamId, the indices
    // process reads params by.
    static const ParameterRows rows {
        knobRow (".coarse", "Frequency", 27.5f, 3520.0f, 261.63f, 261.63f), // Hz
        knobRow (".fine", "Fine", -1.0f, 1.0f, 0.0f),                       // semitones
        intRow (".transpose", "Transpose", -24, 24, 0),                     // semitones
        knobRow (".timbre", "Timbre", 0.0f, 10.0f, 2.5f),
        knobRow (".sym", "Symmetry", 0.0f, 10.0f, 5.0f),
        choiceRow (".order", "Order", { "First", "Higher" }, 0),
        knobRow (".modfreq", "Mod Freq", 0.05f, 1000.0f, 5.0f, 6.0f), // Hz
        choiceRow (".modwave", "Mod Wave", { "Sine", "Triangle", "Saw", "Square" }, 0),
        choiceRow (".moddest", "Mod Dest", { "Off", "Pitch", "Timbre", "Amp" }, 0),
        knobRow (".modindex", "Mod Index", 0.0f, 10.0f, 0.0f),
    };
    return rows;
}

WaveformReactor::WaveformReactor (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);
    bindRows (params, state, key, { &parameterRows() });
}

void WaveformReactor::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    decimator.reset();
}

void WaveformReactor::process (int numSamples)
{
    // Clamped to the final output's buffer length, so a longer block request cannot overrun it.
    const int m = std::min (numSamples, (int) outputs[finalOut].buffer.size());

    dsp::FoldOscillator::Settings settings;
    settings.tuning = { params[coarse]->load(), params[fine]->load(), params[transpose]->load() };
    settings.timbre = params[timbre]->load();
    settings.symmetry = params[sym]->load();
    // The two-entry choice holds 0 or 1, so anything above 0.5 selects Higher.
    settings.higherOrder = params[order]->load() > 0.5f;
    settings.modFreqHz = params[modfreq]->load();
    settings.modWave = (int) params[modwave]->load();
    // Choice indices arrive as floats and are truncated; for example 2.0 selects Timbre.
    settings.modDest = (int) params[moddest]->load();
    settings.modIndex = params[modindex]->load();

    const dsp::FoldOscillator::Inputs in { inputBuffer (pitchIn), inputBuffer (timbreIn), inputBuffer (symmetryIn),
                                           inputBuffer (modfreqIn), inputBuffer (modindexIn) };
    // The fold always runs (its decimator carries on into the next block); the plain sine and
    // the modulation wave are written only for a reader.
    const auto readOrNull = [this] (int id) { return outputs[(size_t) id].patched ? outputBuffer (id) : nullptr; };
    const dsp::FoldOscillator::Outputs out { outputBuffer (finalOut), readOrNull (sineOut), readOrNull (modoscOut) };

    // Relaxed is enough: the editor reads only this one value.
    modLevel.store (oscillator.process (settings, in, out, m, sampleRate), std::memory_order_relaxed);
}

} // namespace tulvex
