/*
 * Animates knobs from a message-thread timer. buildTargets collects every movable, unlocked knob
 * of a racked module and gives each one a centre, window, depth and rate, drawn from a Random
 * seeded by buildCount. Each timer tick runs under a try-lock of the processor's stateLock. While
 * on, the tick moves each knob along its sine. While off, it walks each knob back to its centre
 * over glideTicks ticks, then clears the targets and stops the timer. Both tick kinds compare the
 * live value with lastWritten to notice a knob the user has moved.
 */
#include "generation/Animator.h"

#include "engine/HeldValueNotification.h"
#include "generation/GenerationSettings.h"
#include "generation/KnobLocks.h"
#include "generation/KnobRules.h"

#include <cmath>
#include <map>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float touchTolerance = 0.002f; // a larger difference from the last write is the user's

// The module that owns the ID when it is racked, else empty. The pool decides the owner, since a
// racked key may merely begin another module's IDs ("osc1" and "osc10.coarse").
juce::String owningRackKey (const TulvexProcessor& processor, const juce::String& id,
                            const std::vector<tulvex::RackEntry>& entries)
{
    // moduleKeyForParameter decides the owner. The loop only confirms that this owner is currently
    // racked.
    const auto owner = processor.moduleKeyForParameter (id);
    for (const auto& entry : entries)
        if (entry.key == owner)
            return owner;
    return {};
}
} // namespace

TulvexProcessor::Animator::Animator (TulvexProcessor& owner) : processor (owner) {}

TulvexProcessor::Animator::~Animator()
{
    stopTimer();
}

float TulvexProcessor::Animator::speedFactor (const juce::ValueTree& root)
{
    const auto speed = tulvex::settings::readSetting (root, tulvex::settings::animSpeed);
    // With speed 0.5 this returns 1; with 0 it returns about 0.18, and with 1 about 5.66.
    return (float) std::pow (2.0, (speed - 0.5) * 5.0);
}

void TulvexProcessor::Animator::applySpeed (TulvexProcessor& owner)
{
    // This is static so callers can use it when no Animator exists. Only rate is rewritten, so
    // phase and base carry on smoothly.
    if (owner.animator == nullptr)
        return;

    const auto factor = speedFactor (owner.parameters.state);
    for (auto& target : owner.animator->targets)
        target.rate = factor * target.baseRate;
}

void TulvexProcessor::Animator::buildTargets (bool keepRunning)
{
    namespace settings = tulvex::settings;

    // Old targets are keyed by parameter pointer, so a rebuild can carry a knob's centre, phase
    // and last write forward.
    std::map<juce::RangedAudioParameter*, Target> previous;
    for (const auto& target : targets)
        if (target.parameter != nullptr)
            previous[target.parameter] = target;
    targets.clear();

    // A keepRunning rebuild reuses the current seed. The very first build still bumps the count
    // from 0 to 1.
    if (! keepRunning || buildCount == 0)
        ++buildCount;
    const auto seed = (uint32_t) buildCount * 2654435761u;
    juce::Random rng ((juce::int64) seed);

    const auto root = processor.parameters.state;
    // A rolled amount falls in 0.15..0.9 and a rolled variance in 0..1. Fixed values come straight
    // from the settings.
    const auto amount = settings::readSetting (root, settings::animAmountRandom)
                            ? 0.15f + 0.75f * rng.nextFloat()
                            : (float) settings::readSetting (root, settings::animAmount);
    const auto variance = settings::readSetting (root, settings::animVarianceRandom)
                              ? rng.nextFloat()
                              : (float) settings::readSetting (root, settings::animVariance);
    const auto melodic = settings::readSetting (root, settings::animMelodic);
    const auto speed = speedFactor (root);

    const auto entries = processor.getRackEntries();
    std::map<juce::String, float> moduleRates;
    for (const auto& entry : entries)
        moduleRates[entry.key] = 0.03f + 0.12f * (variance + 0.25f) * rng.nextFloat();

    const auto locked = tulvex::readKnobSet (root);

    for (auto* base : processor.getParameters())
    {
        if (! tulvex::isMovableKnob (base))
            continue;
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        const auto id = parameter->getParameterID();

        const auto owner = owningRackKey (processor, id, entries);
        // Knobs of modules that are not racked, and knobs in the lock set, get no target.
        if (owner.isEmpty() || locked.count (id) > 0)
            continue;

        const auto found = previous.find (parameter);
        const auto* old = found != previous.end() ? &found->second : nullptr;
        const auto value = parameter->getValue();
        // Untouched means the knob had a target and still sits within touchTolerance of what the
        // Animator last wrote.
        const auto untouched = old != nullptr && std::abs (value - old->lastWritten) <= touchTolerance;

        // In keepRunning mode the old depth and rate stay. Only a knob the user moved is
        // re-centred on its new value, with its phase restarted.
        if (keepRunning && old != nullptr)
        {
            auto kept = *old;
            if (! untouched)
            {
                kept.lastWritten = kept.base = value;
                kept.phase = 0.0f;
            }
            targets.push_back (kept);
            continue;
        }

        Target target;
        target.parameter = parameter;
        target.lastWritten = value;
        // old is non-null whenever untouched is true, so dereferencing it here is guarded.
        target.base = untouched ? old->base : value;
        // For example, amount 0.5 gives a sine amplitude of 0.15 in normalised units.
        target.depth = 0.3f * amount;
        // The knob's multiplier on its module rate is 0.6 + 0.8 x (variance + 0.2) x r. For
        // variance 0.5 that is 0.6..1.16.
        target.baseRate = (0.6f + 0.8f * (variance + 0.2f) * rng.nextFloat()) * moduleRates[owner];
        target.rate = target.baseRate * speed;

        const auto window = tulvex::knobWindowFor (id);
        // The window is widened to include base, so a centre outside the knob's usual window is
        // never clamped away.
        target.low = juce::jmin (window.low, target.base);
        target.high = juce::jmax (window.high, target.base);
        if (target.base >= target.high - 0.0001f)
            target.phase = juce::MathConstants<float>::pi; // at the top: start by moving down
        if (melodic)
            target.stepped = id.endsWith (".transpose");
        // An untouched knob keeps its old phase, which overrides the pi start set just above.
        if (untouched)
            target.phase = old->phase;
        targets.push_back (target);
    }
}

void TulvexProcessor::Animator::timerCallback()
{
    // A try-lock skips the tick instead of blocking the message thread while the state is held
    // elsewhere.
    const juce::ScopedTryLock state (processor.stateLock);
    if (! state.isLocked())
        return;

    if (on)
        animateTick();
    else
        glideBackTick();
}

void TulvexProcessor::Animator::animateTick()
{
    for (auto& target : targets)
    {
        auto* parameter = target.parameter;
        if (parameter == nullptr)
            continue;

        const auto value = parameter->getValue();
        // A knob held by the mouse or moved by the user is re-centred on its new value, and it is
        // not written this tick.
        if (tulvex::heldKnobs.count (parameter) > 0 || std::abs (value - target.lastWritten) > touchTolerance)
        {
            target.lastWritten = target.base = value;
            target.phase = 0.0f;
            continue;
        }

        // Each tick advances the phase by rate x 2 pi x 0.05 s, which is one tick at 20 Hz. For
        // example, rate 0.1 adds about 0.031 rad per tick, so one cycle takes 10 s.
        target.phase += target.rate * twoPi * 0.05f;
        if (target.phase > twoPi)
            target.phase -= twoPi;

        auto v = target.base + std::sin (target.phase) * target.depth;
        // A stepped knob is clamped to 0..1, converted to real units, rounded to a whole unit and
        // converted back.
        if (target.stepped)
            v = parameter->convertTo0to1 (std::round (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v))));
        v = juce::jlimit (juce::jmin (target.base, target.low), juce::jmax (target.base, target.high), v);

        // Changes under 0.0015 are not written. Reading the value back afterwards means that
        // quantisation by the parameter is not later mistaken for a user touch.
        if (std::abs (value - v) > 0.0015f)
            tulvex::setHeldValueNotifyingHost (*parameter, v);
        target.lastWritten = parameter->getValue();
    }
}

void TulvexProcessor::Animator::glideBackTick()
{
    // n counts the ticks left. With 8 glide ticks, the first tick moves 1/8 of the remaining
    // distance, and the tick with n = 1 lands exactly on base.
    const auto n = glideTicks - glideTick;
    const auto locked = tulvex::readKnobSet (processor.parameters.state);

    for (auto& target : targets)
    {
        auto* parameter = target.parameter;
        if (parameter == nullptr)
            continue;

        const auto value = parameter->getValue();
        if (locked.count (parameter->getParameterID()) > 0 || tulvex::heldKnobs.count (parameter) > 0
            || std::abs (value - target.lastWritten) > touchTolerance)
        {
            // A nulled target is skipped by every later tick of this glide.
            target.parameter = nullptr; // the user has it now
            continue;
        }

        // Each tick covers an equal share of the way; the last lands on the centre.
        const auto g = n > 1 ? value + (target.base - value) / (float) n : target.base;
        if (std::abs (value - g) > 0.00001f)
            tulvex::setHeldValueNotifyingHost (*parameter, g);
        target.lastWritten = parameter->getValue();
    }

    // After glideTicks ticks, every remaining knob has reached its base. The targets are dropped
    // and the timer stops.
    if (++glideTick >= glideTicks)
    {
        targets.clear();
        stopTimer();
    }
}
