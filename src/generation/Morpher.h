#pragma once

#include "engine/TulvexProcessor.h"

// Glides the patch between program slots, 30 times a second on the message thread.
class TulvexProcessor::Morpher : public juce::Timer
{
public:
    struct Value
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float value = 0.0f; // normalised 0..1
    };

    explicit Morpher (TulvexProcessor* owner);
    ~Morpher() override;

    // Starts a glide from the current values to the targets over the given seconds.
    void startMorph (std::vector<Value> targetValues, double seconds);

    void timerCallback() override;

    TulvexProcessor* processor = nullptr;
    std::vector<Value> startValues;
    std::vector<Value> targetValues;
    double elapsed = 0.0;  // seconds
    double duration = 0.0; // seconds
    int lastSlotChangeCount = 0;
    bool running = false;

    // Loads program slot 0..7 from the state ("prgSlot" + slot: "f:" and a factory index, or
    // "l:" and a patch file path) and glides to it over the first Flight Computer's morph time.
    void loadSlot (int slot);

private:
    void stepMorph();
};
