/*
 * Randomises the movable knobs of a chosen set of modules in one pass over the processor's
 * parameters. Each knob gets a target from one of three rules, is clamped to its role's window and
 * is written through setHeldValueNotifyingHost.
 */
#include "generation/KnobVariation.h"

#include "engine/HeldValueNotification.h"
#include "generation/KnobRules.h"
#include "generation/RandomDraw.h"

#include <cmath>

namespace tulvex
{

namespace
{
bool ownedByAny (const juce::String& id, const juce::StringArray& keys)
{
    for (const auto& key : keys)
        if (id.startsWith (key))
            return true;
    return false;
}

bool isStepValue (const juce::String& id)
{
    // IDs with these endings stay on the plain random nudge even when they look like a stage, e.g.
    // "x.s1.swing".
    for (auto* suffix : { ".sym", ".size", ".skew", ".swing", ".shift" })
        if (id.endsWith (suffix))
            return false;
    return isSequencerStage (id);
}
} // namespace

void varyKnobs (juce::AudioProcessor& processor, juce::Random& rng, const juce::StringArray& moduleKeys, float amount,
                bool melodic, const std::set<juce::String>& skip)
{
    // Written as a negated comparison, so a NaN amount also returns early.
    if (! (amount > 0.0f))
        return;

    // Unison appears twice, so a melodic transpose stays put with twice the odds of any other
    // interval.
    static constexpr int semitones[] = { -12, -7, -5, 0, 0, 3, 4, 5, 7, 12 };

    for (auto* base : processor.getParameters())
    {
        if (! isMovableKnob (base))
            continue;
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        const auto id = parameter->getParameterID();
        if (! ownedByAny (id, moduleKeys) || skip.count (id) > 0)
            continue;

        const auto c = parameter->getValue();
        float u;
        if (melodic && id.endsWith (".transpose"))
            u = parameter->convertTo0to1 ((float) semitones[drawBelow (rng, 10)]);
        else if (melodic && isStepValue (id))
            u = ((float) drawBelow (rng, 15) + 0.5f) / 15.0f;
        else
            u = c + (2.0f * rng.nextFloat() - 1.0f) * amount;

        const auto window = knobWindowFor (id);
        // Example: with c = 1.0 in window 0.35..1 and u = 1.2, the clamp gives 1.0 and nothing
        // moves, so the mirror below sets 0.8.
        auto v = juce::jlimit (window.low, window.high, u);
        // A step the window cancels entirely (a knob at an edge pushed outward) is mirrored.
        if (std::abs (v - c) < 1.0e-7f && std::abs (u - c) > 1.0e-7f)
            v = juce::jlimit (window.low, window.high, c - (u - c));

        tulvex::setHeldValueNotifyingHost (*parameter, v);
    }
}

} // namespace tulvex
