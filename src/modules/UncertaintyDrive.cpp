#include "modules/UncertaintyDrive.h"

namespace tulvex
{

const ParameterRows& UncertaintyDrive::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".rate1", "Fluct Rate 1", 0.05f, 25.0f, 1.0f, 1.5f), // Hz
        knobRow (".rate2", "Fluct Rate 2", 0.05f, 25.0f, 3.0f, 1.5f),
        steppedRow (".n", "Quantized N", 1.0f, 6.0f, 3.0f), // "qrv" has 2^N levels
        knobRow (".skew", "Stored Skew", 0.0f, 10.0f, 5.0f), // 5 = uniform
    };

    return rows;
}

UncertaintyDrive::UncertaintyDrive (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("rateCv1", PortKind::cv);
    addInput ("rateCv2", PortKind::cv);
    addInput ("qrvPulse", PortKind::gate);
    addInput ("srvPulse1", PortKind::gate);
    addInput ("srvPulse2", PortKind::gate);

    addOutput ("white", PortKind::audio);
    addOutput ("pink", PortKind::audio);
    addOutput ("red", PortKind::audio);
    addOutput ("fluct1", PortKind::cv);
    addOutput ("fluct2", PortKind::cv);
    addOutput ("qrv", PortKind::cv);
    addOutput ("srv1", PortKind::cv);
    addOutput ("srv2", PortKind::cv);

    rate1 = bindParameter (state, key + ".rate1");
    rate2 = bindParameter (state, key + ".rate2");
    n = bindParameter (state, key + ".n");
    skew = bindParameter (state, key + ".skew");
}

void UncertaintyDrive::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    for (auto& led : fluctLeds)
        led.store (0.0f);
}

void UncertaintyDrive::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
