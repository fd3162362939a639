#include "modules/VoidChamber.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

const ParameterRows& VoidChamber::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".pre", "Pre-Delay", 0.0f, 0.25f, 0.02f),             // seconds
        knobRow (".size", "Size", 0.5f, 1.5f, 1.0f),                   // line-length factor
        knobRow (".decay", "Decay", 0.2f, 20.0f, 2.4f, 2.5f),          // seconds to -60 dB
        knobRow (".damp", "Damp", 1000.0f, 16000.0f, 5500.0f, 5000.0f), // Hz
        knobRow (".diff", "Diffusion", 0.0f, 0.7f, 0.55f),
        knobRow (".mod", "Mod", 0.0f, 1.0f, 0.35f),
        knobRow (".mix", "Mix", 0.0f, 1.0f, 1.0f),
    };
    return rows;
}

VoidChamber::VoidChamber (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    addInput ("inL", PortKind::audio);
    addInput ("inR", PortKind::audio);
    addOutput ("outL", PortKind::audio);
    addOutput ("outR", PortKind::audio);

    preDelay = bindParameter (state, key + ".pre");
    size = bindParameter (state, key + ".size");
    decay = bindParameter (state, key + ".decay");
    damp = bindParameter (state, key + ".damp");
    diffusion = bindParameter (state, key + ".diff");
    modulation = bindParameter (state, key + ".mod");
    mix = bindParameter (state, key + ".mix");
}

void VoidChamber::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    // Longest settings: pre-delay 0.25 s of 0.3 s, size 1.5 needs 0.125 s of the 0.25 s lines.
    preDelayLine.allocate (8 + (int) (0.3 * newSampleRate));
    for (auto& line : lines)
        line.allocate (8 + (int) (0.25 * newSampleRate));

    for (size_t i = 0; i < diffusers.size(); ++i)
    {
        auto& diffuser = diffusers[i];
        diffuser.length = std::max (1, (int) (diffuserMilliseconds[i] * 0.001 * newSampleRate));
        if ((int) diffuser.buffer.size() != diffuser.length)
            std::vector<float> ((size_t) diffuser.length, 0.0f).swap (diffuser.buffer);
        else
            std::fill (diffuser.buffer.begin(), diffuser.buffer.end(), 0.0f);
        diffuser.index = 0;
    }

    dampStates.fill (0.0f);
    modPhase = 0.0f;
    smoothedSize = size->load();
    light.store (0.0f);
}

void VoidChamber::process (int numSamples)
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    // Non-finite input reads as 0; finite input passes unclamped (the graph already zeroes
    // non-finite cable sums, this keeps a direct NaN out of the network).
    constexpr float noClamp = std::numeric_limits<float>::max();
    const auto srf = (float) sampleRate;

    const float g = diffusion->load();
    const float decaySeconds = std::max (decay->load(), 0.2f);
    const float mod = modulation->load();
    const float wet = mix->load();

    const float cD = 1.0f - std::exp (std::min (0.4f * srf, damp->load()) * -twoPi / srf);
    const float preSamples = std::max (preDelay->load() * srf, 2.0f);

    smoothedSize += (size->load() - smoothedSize) * 0.05f;

    // Per-line delay in samples and the gain that gives -60 dB after decaySeconds.
    std::array<float, numLines> delays;
    std::array<float, numLines> gains;
    for (size_t k = 0; k < (size_t) numLines; ++k)
    {
        delays[k] = smoothedSize * lineSeconds[k] * srf;
        gains[k] = std::pow (10.0f, -3.0f * smoothedSize * lineSeconds[k] / decaySeconds);
    }

    const float increment = (float) (1.0 / sampleRate) * 0.9f;

    const int m = std::min (numSamples, (int) outputs[0].buffer.size());
    const float* inL = inputs[0].buffer.data();
    const float* inR = inputs[1].buffer.data();
    float* outL = outputs[0].buffer.data();
    float* outR = outputs[1].buffer.data();
    float peak = 0.0f;

    for (int j = 0; j < m; ++j)
    {
        const float xL = guardInput (inL[j], noClamp); // volts
        const float xR = guardInput (inR[j], noClamp);

        // Mono feed; written first, so the 2-sample floor is the shortest pre-delay.
        preDelayLine.write ((xL + xR) * 0.1f);
        float t = preDelayLine.read (preSamples);

        for (auto& diffuser : diffusers)
        {
            float& slot = diffuser.buffer[(size_t) diffuser.index];
            const float u = slot - g * t;
            slot = u * g + t;
            if (++diffuser.index == diffuser.length)
                diffuser.index = 0;
            t = u;
        }

        modPhase += increment;
        if (modPhase >= 1.0f)
            modPhase -= 1.0f;
        const float a = modPhase * twoPi;

        std::array<float, numLines> y;
        for (size_t k = 0; k < (size_t) numLines; ++k)
        {
            float d = delays[k];
            if (k == 0)
                d += std::sin (a) * mod * 14.0f;
            else if (k == 3)
                d += std::cos (a) * mod * 10.0f;
            y[k] = lines[k].read (d);
        }

        // Householder mixing: subtract a quarter of the sum (2 / 8 of it, doubled).
        float sum = 0.0f;
        for (auto v : y)
            sum += v;
        const float c = sum * 0.25f;

        for (size_t k = 0; k < (size_t) numLines; ++k)
        {
            auto& z = dampStates[k];
            z += (y[k] - c - z) * cD;
            lines[k].write (z * gains[k] + ((k & 1) == 0 ? 0.7f * t : -0.7f * t));
        }

        const float left = (y[0] - y[2] + y[4] - y[6]) * 0.35f;
        const float right = (y[1] - y[3] + y[5] - y[7]) * 0.35f;
        outL[j] = left * 5.0f * wet + (1.0f - wet) * xL;
        outR[j] = right * 5.0f * wet + (1.0f - wet) * xR;

        peak = std::max (peak, std::max (std::abs (left), std::abs (right)));
    }

    light.exchange (std::min (2.0f * peak, 1.0f));
}

} // namespace tulvex
