#include "generation/Animator.h"

TulvexProcessor::Animator::Animator (TulvexProcessor* owner) : processor (owner)
{
}

TulvexProcessor::Animator::~Animator()
{
    stopTimer();
}

void TulvexProcessor::Animator::timerCallback()
{
    const juce::ScopedTryLock state (processor->stateLock);
    if (! state.isLocked())
        return;

    // No knob moves yet: the motion comes with patch generation, inside this lock.
}
