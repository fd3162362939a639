/*
 * Binds four parameters (two rates, a level count and a skew) and drives one dsp::RandomSource,
 * feeding it the two rate CVs, the three trigger inputs and the eight output buffers once per
 * block. Afterwards it publishes the two smooth randoms' levels for the editor. prepare restarts
 * the generator. A pending resetRequest is consumed at the start of the next process, before that
 * block is rendered.
 */
#include "modules/UncertaintyDrive.h"

#include <algorithm>

namespace tulvex
{

const ParameterRows& UncertaintyDrive::parameterRows()
{
    // A function-local static is built once and shared by every instance; bindRows fills params in
    // this row order, so it must match ParamId.
    static const ParameterRows rows {
        knobRow (".rate1", "Fluct Rate 1", 0.05f, 25.0f, 1.0f, 1.5f), // Hz
        knobRow (".rate2", "Fluct Rate 2", 0.05f, 25.0f, 3.0f, 1.5f),
        steppedRow (".n", "Quantized N", 1.0f, 6.0f, 3.0f),  // "qrv" has 2^N levels
        knobRow (".skew", "Stored Skew", 0.0f, 10.0f, 5.0f), // 5 = uniform
    };

    return rows;
}

UncertaintyDrive::UncertaintyDrive (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);
    bindRows (params, state, key, { &parameterRows() });
}

void UncertaintyDrive::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    for (auto& led : fluctLeds)
        led.store (0.0f);

    source.restart();
}

void UncertaintyDrive::process (int numSamples)
{
    // exchange reads and clears in one step, so a request raised from any thread clears the held
    // values exactly once.
    if (resetRequest.exchange (false))
        source.clearHeld();

    dsp::RandomSource::Settings settings;
    settings.rates = { params[rate1]->load(), params[rate2]->load() };
    settings.n = params[n]->load();
    settings.skew = params[skew]->load();

    const dsp::RandomSource::Inputs in { { inputBuffer (rateCv1In), inputBuffer (rateCv2In) },
                                         inputBuffer (qrvPulseIn),
                                         inputBuffer (srvPulse1In),
                                         inputBuffer (srvPulse2In) };
    const dsp::RandomSource::Outputs out {
        outputBuffer (whiteOut), outputBuffer (pinkOut),
        outputBuffer (redOut),   { outputBuffer (fluct1Out), outputBuffer (fluct2Out) },
        outputBuffer (qrvOut),   outputBuffer (srv1Out),
        outputBuffer (srv2Out)
    };

    // The sample count is capped at the white output's buffer length.
    source.process (settings, in, out, std::min (numSamples, (int) outputs[whiteOut].buffer.size()), sampleRate);

    // A relaxed store is enough here, because only the display reads these levels.
    for (int k = 0; k < numFlucts; ++k)
        fluctLeds[(size_t) k].store (source.fluctLevel (k), std::memory_order_relaxed);
}

} // namespace tulvex
