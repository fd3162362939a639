#include "modules/WaveformReactor.h"
#include "dsp/ModuleRules.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

const ParameterRows& WaveformReactor::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".coarse", "Frequency", 27.5f, 3520.0f, 261.63f, 261.63f), // Hz
        knobRow (".fine", "Fine", -1.0f, 1.0f, 0.0f),                       // semitones
        intRow (".transpose", "Transpose", -24, 24, 0),                      // semitones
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

WaveformReactor::WaveformReactor (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("pitch", PortKind::cv);
    addInput ("timbre", PortKind::cv);
    addInput ("symmetry", PortKind::cv);
    addInput ("modfreq", PortKind::cv);
    addInput ("modindex", PortKind::cv);

    addOutput ("final", PortKind::audio);
    addOutput ("sine", PortKind::audio);
    addOutput ("modosc", PortKind::audio);

    bindRows (params, state, key, { &parameterRows() });
}

void WaveformReactor::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    decimator.reset();
}

namespace
{
    constexpr float pi = 3.14159265358979f;
    constexpr float twoPi = 6.28318530717959f;

    // Clamp with the upper bound tested first.
    inline float clampHighFirst (float x, float lo, float hi) noexcept
    {
        if (x > hi)
            return hi;
        return x < lo ? lo : x;
    }

    // Polynomial band-limited step residual around a discontinuity at t = 0 (and t = 1).
    inline float blep (float t, float dt) noexcept
    {
        if (t < dt)
        {
            const float x = t / dt;
            return x + x - x * x - 1.0f;
        }
        if (t > 1.0f - dt)
        {
            const float x = (t - 1.0f) / dt;
            return x * x + x + x + 1.0f;
        }
        return 0.0f;
    }

    enum ModWave
    {
        sineWave = 0,
        triangleWave = 1,
        sawWave = 2,
        squareWave = 3
    };

    enum ModDest
    {
        toNothing = 0,
        toPitch = 1,
        toTimbre = 2,
        toAmp = 3
    };

    inline float modulationValue (int wave, float p, float dt) noexcept
    {
        switch (wave)
        {
            case triangleWave: return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
            case sawWave: return 2.0f * p - 1.0f - blep (p, dt);
            case squareWave: return (p < 0.5f ? 1.0f : -1.0f) + blep (p, dt) - blep (std::fmod (p + 0.5f, 1.0f), dt);
            default: return std::sin (twoPi * p);
        }
    }
} // namespace

float cvPlusKnob (float knob, float cv, float scale, float lo, float hi) noexcept
{
    return clampHighFirst (knob + readCv (cv) * scale, lo, hi);
}

float expoFrequency (float f, float cv, float voltsPerOctave, float lo, float hi) noexcept
{
    const float volts = readCv (cv); // non-finite reads 0 V: f unchanged

    if (volts != 0.0f)
        f *= std::exp2 (volts / voltsPerOctave);

    return clampHighFirst (f, lo, hi);
}

void WaveformReactor::process (int numSamples)
{
    const int m = std::min (numSamples, (int) outputs[0].buffer.size());

    const float coarseHz = params[coarse]->load();
    const float fineSemis = params[fine]->load();
    const float transposeSemis = params[transpose]->load();
    const float timbreKnob = params[timbre]->load();
    const float symKnob = params[sym]->load();
    const float orderValue = params[order]->load();
    const float modFreqKnob = params[modfreq]->load();
    const int wave = (int) params[modwave]->load();
    const int dest = (int) params[moddest]->load();
    const float indexKnob = params[modindex]->load();

    const float foldScale = orderValue > 0.5f ? 3.0f : 1.6f;
    const float octaveOffset = (fineSemis + transposeSemis) / 12.0f;
    const auto maxF = (float) (sampleRate * 0.45);
    const auto invSr = (float) (1.0 / sampleRate);

    // Values that depend on an input sample are recomputed only when that input changes; these
    // are the values for an input at 0 V, the state every block starts from.
    float pitchIn = 0.0f, symIn = 0.0f, modFreqIn = 0.0f, indexIn = 0.0f;
    float baseFreq = std::exp2 (octaveOffset) * coarseHz;
    float bias = (cvPlusKnob (symKnob, 0.0f, 1.0f, 0.0f, 10.0f) - 5.0f) / 5.0f * 1.1f;
    float index = cvPlusKnob (indexKnob, 0.0f, 1.0f, 0.0f, 10.0f);
    float modInc = expoFrequency (modFreqKnob, 0.0f, 1.2f, 0.01f, maxF) * invSr;

    const float* pitchInput = inputs[0].buffer.data();
    const float* timbreInput = inputs[1].buffer.data();
    const float* symInput = inputs[2].buffer.data();
    const float* modFreqInput = inputs[3].buffer.data();
    const float* indexInput = inputs[4].buffer.data();

    float* finalOut = outputs[0].buffer.data();
    float* sineOut = outputs[1].buffer.data();
    float* modOut = outputs[2].buffer.data();

    float mod = 0.0f;

    for (int i = 0; i < m; ++i)
    {
        // The != tests are also true for NaN, which then recomputes the 0 V value every sample.
        if (symInput[i] != symIn)
        {
            symIn = symInput[i];
            bias = (cvPlusKnob (symKnob, symIn, 1.0f, 0.0f, 10.0f) - 5.0f) / 5.0f * 1.1f;
        }

        if (indexInput[i] != indexIn)
        {
            indexIn = indexInput[i];
            index = cvPlusKnob (indexKnob, indexIn, 1.0f, 0.0f, 10.0f);
        }

        if (modFreqInput[i] != modFreqIn)
        {
            modFreqIn = modFreqInput[i];
            modInc = expoFrequency (modFreqKnob, modFreqIn, 1.2f, 0.01f, maxF) * invSr;
        }

        modPhase += modInc;
        if (modPhase >= 1.0f)
            modPhase -= 1.0f;

        mod = modulationValue (wave, modPhase, modInc);
        modOut[i] = 5.0f * mod;

        // Pitch in volts, unclamped (the frequency clamp below catches any finite value); a
        // non-finite sample reads as 0 V so the phase stays finite.
        const float pitchVolts = std::isfinite (pitchInput[i]) ? pitchInput[i] : 0.0f;
        if (pitchVolts != pitchIn)
        {
            pitchIn = pitchVolts;
            baseFreq = coarseHz * std::exp2 (pitchIn / 1.2f + octaveOffset);
        }

        float f = baseFreq;
        if (dest == toPitch)
            f *= std::exp2 (0.2f * mod * index);
        f = f < 0.01f ? 0.01f : std::min (f, maxF);

        // Fold depth: 0.35 pi .. 1.95 pi (First) or 3.35 pi (Higher). A non-finite timbre sample
        // reads as 0 V so the decimator state stays finite.
        const float timbreVolts = std::isfinite (timbreInput[i]) ? timbreInput[i] : 0.0f;
        float t = timbreKnob + timbreVolts;
        if (dest == toTimbre)
            t += mod * index;
        t = juce::jlimit (0.0f, 10.0f, t);
        const float depth = (t * 0.1f * foldScale + 0.35f) * pi;

        const float amp = dest == toAmp ? 1.0f - index * 0.05f * (1.0f - mod) : 1.0f;

        const float inc = f * invSr * 0.5f;

        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float s1 = std::sin (twoPi * phase);
        const float x0 = std::sin (depth * s1 + bias) * amp;

        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float s2 = std::sin (twoPi * phase);
        const float x1 = std::sin (depth * s2 + bias) * amp;

        sineOut[i] = 5.0f * s2;
        finalOut[i] = 5.0f * decimator.process (x0, x1);
    }

    modLevel.store (m > 0 ? (mod + 1.0f) * 0.5f : 0.5f, std::memory_order_relaxed);
}

} // namespace tulvex
