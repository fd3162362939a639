#pragma once

#include "engine/TulvexProcessor.h"

// Moves the chosen knobs while animation is on (20 Hz, message thread). It exists only while
// animation is switched on; the knob motion itself comes with patch generation.
class TulvexProcessor::Animator : public juce::Timer
{
public:
    explicit Animator (TulvexProcessor* owner);
    ~Animator() override;

    // Runs only while no host thread is restoring the state (the tick is skipped otherwise).
    void timerCallback() override;

    TulvexProcessor* processor = nullptr;
};
