#include "modules/ThrusterArray.h"
#include "dsp/ModuleRules.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

const ParameterRows& ThrusterArray::channelRows()
{
    static const ParameterRows rows {
        knobRow (".attack", "Attack", 0.0005f, 10.0f, 0.003f, 0.05f), // seconds
        knobRow (".decay", "Decay", 0.002f, 10.0f, 0.35f, 0.3f),      // seconds
        choiceRow (".mode", "Mode", { "Transient", "Sustained", "Cyclic" }, 1),
    };
    return rows;
}

ThrusterArray::ThrusterArray (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    for (int c = 1; c <= numChannels; ++c)
        addInput ("trig" + juce::String (c), PortKind::gate);
    for (int c = 1; c <= numChannels; ++c)
        addInput ("attack" + juce::String (c), PortKind::cv);
    for (int c = 1; c <= numChannels; ++c)
        addInput ("decay" + juce::String (c), PortKind::cv);
    for (int c = 1; c <= numChannels; ++c)
        addOutput ("env" + juce::String (c), PortKind::cv);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto prefix = key + juce::String (c + 1);
        attack[(size_t) c] = bindParameter (state, prefix + ".attack");
        decay[(size_t) c] = bindParameter (state, prefix + ".decay");
        mode[(size_t) c] = bindParameter (state, prefix + ".mode");
    }
}

void ThrusterArray::process (int numSamples)
{
    constexpr float minAttack = 0.0005f; // seconds
    constexpr float maxAttack = 10.0f;
    constexpr float minDecay = 0.002f;
    constexpr float maxDecay = 10.0f;

    // Levels move per sample by inc / time (attack, linear) and by exp (-5 inc / time) (decay),
    // so a faster external clock shortens every time by the same ratio.
    const float ratio = tempoRatio != nullptr ? tempoRatio->load() : 1.0f;
    const float inc = (float) (1.0 / sampleRate) * ratio;
    const float k = -5.0f * inc;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        auto& env = envelopes[ch];
        const auto channelMode = (int) mode[ch]->load();
        const float attackKnob = std::max (attack[ch]->load(), minAttack);
        const float decayKnob = std::max (decay[ch]->load(), minDecay);

        // The times that produced step and mult; an unmodulated channel never recomputes them.
        float stepTime = attackKnob;
        float multTime = decayKnob;
        float step = inc / stepTime;
        float mult = std::exp (k / multTime);

        const float* gateIn = inputs[ch].buffer.data();
        const float* attackCv = inputs[(size_t) (4 + c)].buffer.data();
        const float* decayCv = inputs[(size_t) (8 + c)].buffer.data();
        auto& out = outputs[ch].buffer;
        const int count = std::min (numSamples, (int) out.size());

        for (int i = 0; i < count; ++i)
        {
            // Each volt of CV scales the time by sqrt 2.
            const float a = juce::jlimit (minAttack, maxAttack, attackKnob * std::exp2 (0.5f * readCv (attackCv[i])));
            const float d = juce::jlimit (minDecay, maxDecay, decayKnob * std::exp2 (0.5f * readCv (decayCv[i])));

            if (a != stepTime)
            {
                stepTime = a;
                step = inc / a;
            }

            if (d != multTime)
            {
                multTime = d;
                mult = std::exp (k / d);
            }

            const bool high = manualGate[ch].load (std::memory_order_relaxed) || isGateHigh (gateIn[i]);

            if (high && ! env.gateWasHigh)
                env.stage = 1; // restarts from the present level, never jumps down

            if (channelMode == 2 && env.stage == 0)
                env.stage = 1;

            switch (env.stage)
            {
                case 1:
                    env.level += step;

                    if (channelMode == 1 && ! high)
                        env.stage = 3;

                    if (env.level >= 1.0f)
                    {
                        env.level = 1.0f;
                        env.stage = (channelMode == 1 && high) ? 2 : 3;
                    }
                    break;

                case 2:
                    if (! high)
                        env.stage = 3;
                    break;

                case 3:
                    env.level *= mult;

                    if (env.level < 0.001f)
                    {
                        env.level = 0.0f;
                        env.stage = channelMode == 2 ? 1 : 0;
                    }
                    break;

                default:
                    break;
            }

            env.gateWasHigh = high;
            out[(size_t) i] = env.level * 10.0f;
        }

        ledLevels[ch].store (env.level, std::memory_order_relaxed);
    }
}

} // namespace tulvex
