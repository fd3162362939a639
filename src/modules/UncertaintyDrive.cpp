#include "modules/UncertaintyDrive.h"
#include "dsp/ModuleRules.h"

#include <algorithm>
#include <cmath>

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

    pink1 = pink2 = pink3 = red = 0.0f;
    rngState = seed;

    for (auto& fluct : flucts)
        fluct = Fluct {};

    // The held values run on; only the edge detectors start again.
    qrvWasHigh = srv1WasHigh = srv2WasHigh = false;
}

namespace
{
    enum Input
    {
        rateCv1In,
        rateCv2In,
        qrvPulseIn,
        srvPulse1In,
        srvPulse2In
    };

    enum Output
    {
        whiteOut,
        pinkOut,
        redOut,
        fluct1Out,
        fluct2Out,
        qrvOut,
        srv1Out,
        srv2Out,
        numOutputs
    };

    // Rounds halves away from zero, then clamps to lo..hi.
    inline int roundClamped (float x, int lo, int hi) noexcept
    {
        if (! (x >= (float) lo))
            return lo;
        if (x >= (float) hi)
            return hi;
        return (int) std::round (x);
    }
} // namespace

void UncertaintyDrive::process (int numSamples)
{
    if (resetRequest.exchange (false))
    {
        qrvValue = srv1Value = srv2Value = 0.0f;
        qrvWasHigh = srv1WasHigh = srv2WasHigh = false;
    }

    const int levelsExponent = roundClamped (n->load(), 1, 6);
    const int levelCount = 1 << levelsExponent;                    // "qrv" has 2^N levels
    const float skewPower = std::exp2 ((skew->load() - 5.0f) / 2.5f); // 0.25 .. 1 .. 4
    const float rates[numFlucts] = { rate1->load(), rate2->load() };
    const int m = std::min (numSamples, (int) outputs[0].buffer.size());

    const float* rateCv[numFlucts] = { inputs[rateCv1In].buffer.data(), inputs[rateCv2In].buffer.data() };
    const float* qrvPulse = inputs[qrvPulseIn].buffer.data();
    const float* srvPulse1 = inputs[srvPulse1In].buffer.data();
    const float* srvPulse2 = inputs[srvPulse2In].buffer.data();

    float* out[numOutputs];
    for (int k = 0; k < numOutputs; ++k)
        out[k] = outputs[(size_t) k].buffer.data();

    for (int i = 0; i < m; ++i)
    {
        // The draws come in a fixed order: noise, fluct 1 and 2 targets, qrv, srv1, srv2.
        const float v = 2.0f * xorshiftStar (rngState) - 1.0f;

        pink1 = v * 0.0555179f + pink1 * 0.99886f;
        pink2 = v * 0.0750759f + pink2 * 0.99332f;
        red += (v - red) * 0.004f;
        pink3 = v * 0.153852f + pink3 * 0.969f;

        out[whiteOut][i] = 5.0f * v;
        out[pinkOut][i] = juce::jlimit (-5.0f, 5.0f, (pink1 + pink2 + pink3 + 0.1848f * v) * 0.11f * 5.0f);
        out[redOut][i] = juce::jlimit (-5.0f, 5.0f, 40.0f * red);

        for (int k = 0; k < numFlucts; ++k)
        {
            auto& fluct = flucts[(size_t) k];

            // Linear rate CV: +10 V doubles the rate, -10 V stops it at the floor. A non-finite
            // sample reads as 0 V so the phase stays finite.
            const float cv = std::isfinite (rateCv[k][i]) ? rateCv[k][i] : 0.0f;
            const float f = juce::jlimit (0.01f, 50.0f, (cv * 0.1f + 1.0f) * rates[k]);

            fluct.phase += (float) (f / sampleRate);
            if (fluct.phase >= 1.0f)
            {
                fluct.from = fluct.to;
                fluct.phase -= 1.0f;
                fluct.to = xorshiftStar (rngState);
            }

            out[fluct1Out + k][i] = (fluct.from + (fluct.to - fluct.from) * fluct.phase) * 10.0f;
        }

        const bool qrvHigh = isGateHigh (qrvPulse[i]);
        if (qrvHigh && ! qrvWasHigh)
        {
            const float r = xorshiftStar (rngState);
            const int level = (int) (r * (float) levelCount) % levelCount;
            qrvValue = (float) level / (float) (levelCount - 1) * 10.0f; // evenly 0..10 V
        }
        qrvWasHigh = qrvHigh;
        out[qrvOut][i] = qrvValue;

        const bool srv1High = isGateHigh (srvPulse1[i]);
        if (srv1High && ! srv1WasHigh)
            srv1Value = std::pow (xorshiftStar (rngState), skewPower) * 10.0f;
        srv1WasHigh = srv1High;
        out[srv1Out][i] = srv1Value;

        const bool srv2High = isGateHigh (srvPulse2[i]);
        if (srv2High && ! srv2WasHigh)
            srv2Value = std::pow (xorshiftStar (rngState), skewPower) * 10.0f;
        srv2WasHigh = srv2High;
        out[srv2Out][i] = srv2Value;
    }

    for (int k = 0; k < numFlucts; ++k)
    {
        const auto& fluct = flucts[(size_t) k];
        fluctLeds[(size_t) k].store (fluct.from + (fluct.to - fluct.from) * fluct.phase, std::memory_order_relaxed);
    }
}

} // namespace tulvex
