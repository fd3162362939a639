/*
 * Binds the twisting oscillator's parameter rows to handles at construction and, each block,
 * copies the parameter values into a settings struct that the oscillator renders from, reading the
 * pitch and twist inputs into the final and modosc outputs. prepare runs Module::prepare before
 * clearing the decimator.
 */
#include "modules/WarpCore.h"

#include <algorithm>

namespace tulvex
{

const ParameterRows& WarpCore::parameterRows()
{
    // Built once and shared by every instance; the row order must match ParamId, the indices
    // process reads params by.
    static const ParameterRows rows {
        knobRow (".coarse", "Frequency", 27.5f, 3520.0f, 261.63f, 261.63f), // Hz
        knobRow (".fine", "Fine", -1.0f, 1.0f, 0.0f),                       // semitones
        intRow (".transpose", "Transpose", -24, 24, 0),                     // semitones
        knobRow (".twist", "Twist", 0.0f, 10.0f, 3.0f),
        knobRow (".crush", "Crush", 0.0f, 10.0f, 0.0f),
        knobRow (".modfreq", "Mod Freq", 0.05f, 1000.0f, 5.0f, 6.0f), // Hz
        choiceRow (".moddest", "Mod Dest", { "Off", "Pitch", "Twist", "Crush" }, 0),
        knobRow (".modindex", "Mod Index", 0.0f, 10.0f, 0.0f),
    };
    return rows;
}

WarpCore::WarpCore (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);
    bindRows (params, state, key, { &parameterRows() });
}

void WarpCore::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    decimator.reset();
}

void WarpCore::process (int numSamples)
{
    // Never renders past the final output's buffer, even when asked for a longer block.
    const int m = std::min (numSamples, (int) outputs[finalOut].buffer.size());

    dsp::TwistOscillator::Settings settings;
    settings.tuning = { params[coarse]->load(), params[fine]->load(), params[transpose]->load() };
    settings.twist = params[twist]->load();
    settings.crush = params[crush]->load();
    settings.modFreqHz = params[modfreq]->load();
    settings.modDest = (int) params[moddest]->load();
    settings.modIndex = params[modindex]->load();

    const dsp::TwistOscillator::Inputs in { inputBuffer (pitchIn), inputBuffer (twistIn) };
    const dsp::TwistOscillator::Outputs out { outputBuffer (finalOut), outputBuffer (modoscOut) };

    // Relaxed is enough: modLevel is a lone display value with nothing else ordered after it.
    modLevel.store (oscillator.process (settings, in, out, m, sampleRate), std::memory_order_relaxed);
}

} // namespace tulvex
