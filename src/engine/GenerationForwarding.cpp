// The processor's members for generation, animation and program slots: each forwards to
// src/generation. Message thread.

#include "engine/TulvexProcessor.h"
#include "generation/Animator.h"
#include "generation/FilterVoicing.h"
#include "generation/GenerationSettings.h"
#include "generation/KnobVariation.h"
#include "generation/PatchIdeas.h"

// Holds stateLock throughout and returns early when the state asked for is already in place, so
// the setting is written only on a real change. Turning on replaces any existing Animator; turning
// off keeps it, clears on and glideTick and starts its timer again at timerHz.
void TulvexProcessor::setAnimating (bool shouldAnimate)
{
    const juce::ScopedLock state (stateLock);
    const auto animating = animator != nullptr && animator->on;
    if (shouldAnimate == animating)
        return;

    if (shouldAnimate)
    {
        // A fresh Animator each time (an unfinished glide-back stops where it is), so two
        // starts on one rack and settings move alike.
        auto fresh = std::make_unique<Animator> (*this);
        fresh->startTimerHz (Animator::timerHz);
        animator = std::move (fresh);
        animator->buildTargets (false);
    }
    else
    {
        animator->on = false;
        animator->glideTick = 0;
        animator->startTimerHz (Animator::timerHz);
    }

    tulvex::settings::writeSetting (parameters.state, tulvex::settings::animOn, shouldAnimate);
}

// Targets are cleared even while animation is off, but they are rebuilt at once only while it is
// on.
void TulvexProcessor::resetAnimationTargets()
{
    if (animator == nullptr)
        return;

    animator->targets.clear();
    if (animator->on)
        animator->buildTargets (false);
}

void TulvexProcessor::refreshAnimation()
{
    if (animator != nullptr && animator->on)
        animator->buildTargets (false);
}

// Same as refreshAnimation except for the true passed to buildTargets; neither does anything
// without an Animator that is on.
void TulvexProcessor::retargetAnimation()
{
    if (animator != nullptr && animator->on)
        animator->buildTargets (true);
}

void TulvexProcessor::varyKnobs (juce::Random& rng, const juce::StringArray& keys, float amount, bool melodic,
                                 const std::set<juce::String>& skip)
{
    tulvex::varyKnobs (*this, rng, keys, amount, melodic, skip);
}

// Returns the whole list from tulvex::patchIdeas by reference.
const std::vector<tulvex::PatchIdea>& TulvexProcessor::patchIdeaName()
{
    return tulvex::patchIdeas();
}

void TulvexProcessor::voiceCascades (juce::Random& rng, bool melodic, const std::set<juce::String>& skip)
{
    tulvex::voiceCascades (*this, rng, melodic, skip);
}

void TulvexProcessor::voiceParadoxes (juce::Random& rng, bool melodic, const std::set<juce::String>& skip)
{
    tulvex::voiceParadoxes (*this, rng, melodic, skip);
}

std::vector<tulvex::Cable> TulvexProcessor::copyCables() const
{
    // Returns the graph's cables by value, as a vector the caller owns.
    return graph.getCables();
}

void TulvexProcessor::setSlotSource (int slot, const juce::String& source)
{
    // Stored under the key programSlotKey gives for this slot, with no undo manager.
    parameters.state.setProperty (tulvex::settings::programSlotKey (slot), source, nullptr);
}

tulvex::FlightComputer* TulvexProcessor::programComputer() const
{
    return modulePointers.prg[0];
}
