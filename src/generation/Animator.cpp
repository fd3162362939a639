#include "generation/Animator.h"

TulvexProcessor::Animator::Animator (TulvexProcessor* owner) : processor (owner)
{
}

TulvexProcessor::Animator::~Animator()
{
    stopTimer();
}
