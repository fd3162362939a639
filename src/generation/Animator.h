#pragma once

#include "engine/TulvexProcessor.h"

#include <set>
#include <vector>

// Moves every free knob of the racked modules along its own slow sine around the value it had
// (20 Hz, message thread), and glides each back to its centre over eight ticks when switched
// off. Knobs locked in the instance's "knobHeld", knobs the mouse holds and knobs the user has
// moved since the last write are never fought.
class TulvexProcessor::Animator : public juce::Timer
{
public:
    static constexpr int timerHz = 20;
    static constexpr int glideTicks = 8;

    struct Target
    {
        juce::RangedAudioParameter* parameter = nullptr; // null once the glide-back gives it up
        float lastWritten = 0.0f;                        // normalised, read back after each tick
        float base = 0.0f;                               // normalised centre of the motion
        float low = 0.0f, high = 1.0f;                   // window, always containing base
        float baseRate = 0.0f;                           // cycles per second before the speed factor
        float rate = 0.0f;                               // baseRate x speed factor
        float phase = 0.0f;                              // radians, 0..2 pi
        float depth = 0.0f;                              // sine amplitude, normalised
        bool stepped = false;                            // rounded to whole units of its range
    };

    explicit Animator (TulvexProcessor& owner);
    ~Animator() override;

    // Rebuilds the targets. keepRunning keeps existing targets as they are (a knob moved since
    // the last write is re-centred); otherwise new rates and depths are drawn, and knobs that
    // were not touched keep their centre and phase. Fresh draws advance buildCount, which seeds
    // the draws, so equal racks and settings give equal motion.
    void buildTargets (bool keepRunning);

    // Sets every target's rate from "animSpeed" on the processor's Animator, if it has one.
    static void applySpeed (TulvexProcessor& processor);

    // 2^((clamped "animSpeed" - 0.5) x 5).
    static float speedFactor (const juce::ValueTree& root);

    // Runs only while no host thread is restoring the state (the tick is skipped otherwise).
    void timerCallback() override;

    bool on = true;
    int glideTick = 0;
    TulvexProcessor& processor;
    std::vector<Target> targets;
    int buildCount = 0;

private:
    void animateTick();
    void glideBackTick();
};
