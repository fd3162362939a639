// The processor's side of knob animation: the "animOn" switch and the Animator's lifetime. The
// knob motion itself belongs to the Animator. Message thread.

#include "engine/TulvexProcessor.h"
#include "generation/Animator.h"

namespace
{
constexpr int animatorRateHz = 20;
}

void TulvexProcessor::setAnimating (bool shouldAnimate)
{
    const juce::ScopedLock state (stateLock);
    parameters.state.setProperty ("animOn", shouldAnimate, nullptr);

    if (shouldAnimate && animator == nullptr)
    {
        animator = std::make_unique<Animator> (this);
        animator->startTimerHz (animatorRateHz);
    }
}

void TulvexProcessor::resetAnimationTargets()
{
    // The Animator keeps no knob targets yet, so a restore, clear or patch load leaves nothing
    // behind to reset.
}
