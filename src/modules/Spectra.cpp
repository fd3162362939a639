#include "modules/Spectra.h"

#include "dsp/InputGuard.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

const ParameterRows& Spectra::parameterRows()
{
    static const ParameterRows rows = []
    {
        ParameterRows table;

        for (int band = 1; band <= numBands; ++band)
            table.push_back (knobRow (".b" + juce::String (band), "Band " + juce::String (band), 0.0f, 10.0f, 6.0f));

        table.push_back (knobRow (".q", "Q", 0.0f, 10.0f, 5.0f));
        table.push_back (knobRow (".response", "Response", 0.0f, 10.0f, 0.0f)); // 0 equaliser, 10 vocoder
        table.push_back (knobRow (".tilt", "Tilt", 0.0f, 10.0f, 5.0f));         // 5 = flat
        table.push_back (knobRow (".level", "Level", 0.0f, 10.0f, 7.0f));
        return table;
    }();
    return rows;
}

Spectra::Spectra (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    addInput ("in", PortKind::audio);  // carrier
    addInput ("mod", PortKind::audio); // modulator
    addInput ("tiltCv", PortKind::cv);
    addOutput ("odd", PortKind::audio);
    addOutput ("even", PortKind::audio);
    addOutput ("all", PortKind::audio);

    for (int band = 0; band < numBands; ++band)
        bandLevel[(size_t) band] = bindParameter (state, key + ".b" + juce::String (band + 1));

    q = bindParameter (state, key + ".q");
    response = bindParameter (state, key + ".response");
    tilt = bindParameter (state, key + ".tilt");
    level = bindParameter (state, key + ".level");
}

void Spectra::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    for (size_t j = 0; j < bands.size(); ++j)
    {
        bands[j].carrier.reset();
        bands[j].modulator.reset();
        bands[j].envelope = 0.0f;
        bands[j].centre = bandCentres[j];
    }

    // The exponential in double, the subtraction in float.
    attack = 1.0f - (float) std::exp (-1.0 / (newSampleRate * 0.008));
    release = 1.0f - (float) std::exp (-1.0 / (newSampleRate * 0.12));

    for (auto& light : bandLights)
        light.store (0.0f);
}

void Spectra::process (int numSamples)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float quietLevel = 1.0e-6f;
    constexpr float unclamped = std::numeric_limits<float>::max();

    const auto srf = (float) sampleRate;
    const float qKnob = q->load();
    const float resp = response->load() * 0.1f; // 0 equaliser .. 1 vocoder
    const float tiltKnob = tilt->load();
    const float gain = level->load() * 0.1f;

    const float* in = inputs[0].buffer.data();
    const float* mod = inputs[1].buffer.data();
    const float* tiltCv = inputs[2].buffer.data();
    auto& odd = outputs[0].buffer;
    auto& even = outputs[1].buffer;
    auto& all = outputs[2].buffer;
    const int count = std::min (numSamples, (int) all.size());

    // Silent inputs and rung-out filters: skip all work. The modulator filters are not counted.
    const auto isQuiet = [quietLevel] (float v) { return std::abs (v) < quietLevel; };

    if (std::all_of (in, in + count, isQuiet) && std::all_of (mod, mod + count, isQuiet))
    {
        float energy = 0.0f;
        for (const auto& band : bands)
            energy += std::abs (band.carrier.ic1) + std::abs (band.carrier.ic2) + band.envelope;

        if (energy < quietLevel)
        {
            for (auto* buffer : { &odd, &even, &all })
                std::fill_n (buffer->begin(), count, 0.0f);

            for (auto& light : bandLights)
                light.exchange (0.0f);

            return;
        }
    }

    const float damping = 1.0f / (qKnob * 0.9f + 1.0f); // 1 / Q, Q = 1..10
    const float cutoffLimit = 0.45f * srf;               // Hz

    std::array<TrapezoidalSvf::Coefficients, numBands> coefficients;
    std::array<float, numBands> levels;    // band knobs, 0..1
    std::array<float, numBands> tiltSlope; // -0.5 at band 1 .. +0.5 at band 16
    std::array<float, numBands> peaks {};

    for (int j0 = 0; j0 < numBands; ++j0)
    {
        const auto j = (size_t) j0;
        const float centre = bands[j].centre;
        const float fc = centre < 20.0f ? 20.0f : std::min (cutoffLimit, centre);
        coefficients[j] = TrapezoidalSvf::Coefficients::make (std::tan (fc * pi / srf), damping);
        levels[j] = bandLevel[j]->load() * 0.1f;
        tiltSlope[j] = (float) j0 / 15.0f - 0.5f;
    }

    const float tiltBase = (tiltKnob - 5.0f) * 0.2f;

    for (int i = 0; i < count; ++i)
    {
        // No clamp on these reads; a non-finite sample (never from a cable) reads as 0.
        const float x = guardInput (in[i], unclamped) * 0.2f;
        const float v = guardInput (mod[i], unclamped) * 0.2f;
        const float w = juce::jlimit (-1.0f, 1.0f, guardInput (tiltCv[i], unclamped) * 0.1f + tiltBase);

        float oddSum = 0.0f;
        float evenSum = 0.0f;

        for (size_t j = 0; j < (size_t) numBands; ++j)
        {
            auto& band = bands[j];
            const float b = band.carrier.process (x, coefficients[j]).band * damping;
            const float e = std::abs (band.modulator.process (v, coefficients[j]).band * damping);

            band.envelope += (e - band.envelope) * (e > band.envelope ? attack : release);

            const float follow = std::min (band.envelope * 4.0f, 1.0f);
            float bandGain = (follow * resp + levels[j] * (1.0f - resp)) * (tiltSlope[j] * w * 1.8f + 1.0f);
            bandGain = std::max (bandGain, 0.0f);

            const float s = b * bandGain;
            (j % 2 == 0 ? oddSum : evenSum) += s; // band j + 1
            peaks[j] = std::max (peaks[j], std::abs (s));
        }

        const float oddT = std::tanh (oddSum * gain * 1.5f);
        const float evenT = std::tanh (evenSum * gain * 1.5f);
        odd[(size_t) i] = 5.0f * oddT;
        even[(size_t) i] = 5.0f * evenT;
        all[(size_t) i] = (evenT + oddT) * 0.5f * 5.0f;
    }

    for (size_t j = 0; j < (size_t) numBands; ++j)
        bandLights[j].exchange (std::min (peaks[j] * 3.0f, 1.0f));
}

} // namespace tulvex
