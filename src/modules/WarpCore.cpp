#include "modules/WarpCore.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

const ParameterRows& WarpCore::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".coarse", "Frequency", 27.5f, 3520.0f, 261.63f, 261.63f), // Hz
        knobRow (".fine", "Fine", -1.0f, 1.0f, 0.0f),                       // semitones
        intRow (".transpose", "Transpose", -24, 24, 0),                      // semitones
        knobRow (".twist", "Twist", 0.0f, 10.0f, 3.0f),
        knobRow (".crush", "Crush", 0.0f, 10.0f, 0.0f),
        knobRow (".modfreq", "Mod Freq", 0.05f, 1000.0f, 5.0f, 6.0f), // Hz
        choiceRow (".moddest", "Mod Dest", { "Off", "Pitch", "Twist", "Crush" }, 0),
        knobRow (".modindex", "Mod Index", 0.0f, 10.0f, 0.0f),
    };
    return rows;
}

WarpCore::WarpCore (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("pitch", PortKind::cv);
    addInput ("twist", PortKind::cv);

    addOutput ("final", PortKind::audio);
    addOutput ("modosc", PortKind::audio);

    bindRows (params, state, key, { &parameterRows() });
}

void WarpCore::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    decimator.reset();
}

namespace
{
    constexpr float twoPi = 6.28318530717959f;

    enum ModDest
    {
        toNothing = 0,
        toPitch = 1,
        toTwist = 2,
        toCrush = 3
    };

    // Number of amplitude steps per unit for crush 0..10: 2^10 down to 2^2.2.
    inline float crushLevels (float crushAmount) noexcept
    {
        return std::exp2 (10.0f - 0.78f * crushAmount);
    }

    // One oversampled value: the phase bent at the knee (the part before it rises through the
    // first half of the cosine, the rest falls), then quantised to `levels` steps per unit.
    inline float warpedCosine (float phase, float knee, bool crushOn, float levels) noexcept
    {
        const float warped = phase < knee ? 0.5f / std::max (knee, 0.01f) * phase
                                          : 0.5f / std::max (1.0f - knee, 0.01f) * (phase - knee) + 0.5f;
        const float y = -std::cos (twoPi * warped);

        // std::round rounds halves away from zero.
        return crushOn ? std::round (y * levels) / levels : y;
    }
} // namespace

void WarpCore::process (int numSamples)
{
    const int m = std::min (numSamples, (int) outputs[0].buffer.size());

    const float coarseHz = params[coarse]->load();
    const float fineSemis = params[fine]->load();
    const float transposeSemis = params[transpose]->load();
    const float twistKnob = params[twist]->load();
    const float crushKnob = params[crush]->load();
    const float modFreqHz = params[modfreq]->load();
    const int dest = (int) params[moddest]->load();
    const float index = params[modindex]->load(); // used as it is: no CV, no clamp

    const auto invSr = (float) (1.0 / sampleRate);
    const float modInc = modFreqHz * invSr; // below 0.023 over the knob's range
    const float octaveOffset = (fineSemis + transposeSemis) / 12.0f;
    const auto maxF = (float) (0.45 * sampleRate);

    // Without crush modulation the crush amount is the same for the whole block.
    const float blockCrush = juce::jlimit (0.0f, 10.0f, crushKnob);
    const float blockLevels = crushLevels (blockCrush);

    // The pitch exponential is recomputed only when the pitch input changes.
    float pitchIn = 0.0f;
    float baseFreq = coarseHz * std::exp2 (octaveOffset);

    const float* pitchInput = inputs[0].buffer.data();
    const float* twistInput = inputs[1].buffer.data();
    float* finalOut = outputs[0].buffer.data();
    float* modOut = outputs[1].buffer.data();

    float mod = 0.0f;

    for (int i = 0; i < m; ++i)
    {
        modPhase += modInc;
        if (modPhase >= 1.0f)
            modPhase -= 1.0f;
        mod = std::sin (twoPi * modPhase);
        modOut[i] = 5.0f * mod;

        // Pitch in volts, unclamped (the frequency clamp catches any finite value); a non-finite
        // sample reads as 0 V so the phase stays finite.
        const float pitchVolts = finiteOrZero (pitchInput[i]);
        if (pitchVolts != pitchIn)
        {
            pitchIn = pitchVolts;
            baseFreq = coarseHz * std::exp2 (pitchIn / 1.2f + octaveOffset);
        }

        float f = baseFreq;
        if (dest == toPitch)
            f *= std::exp2 (index * mod * 0.2f);
        f = f < 0.01f ? 0.01f : std::min (f, maxF);

        // Twist input unclamped, then the sum clamped; non-finite reads as 0 V so the decimator
        // state stays finite.
        float t = twistKnob + finiteOrZero (twistInput[i]);
        if (dest == toTwist)
            t += index * mod;
        const float d = juce::jlimit (0.0f, 10.0f, t) * 0.1f;

        float c = blockCrush;
        float levels = blockLevels;
        if (dest == toCrush)
        {
            c = juce::jlimit (0.0f, 10.0f, crushKnob + index * mod);
            levels = crushLevels (c);
        }
        const bool crushOn = c > 0.05f;

        const float inc = f * invSr * 0.5f;
        const float knee = 0.5f - 0.45f * d; // 0.5 at twist 0, 0.05 at twist 10

        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float x0 = warpedCosine (phase, knee, crushOn, levels);

        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float x1 = warpedCosine (phase, knee, crushOn, levels);

        finalOut[i] = 5.0f * decimator.process (x0, x1);
    }

    modLevel.store (m > 0 ? (mod + 1.0f) * 0.5f : 0.5f, std::memory_order_relaxed);
}

} // namespace tulvex
