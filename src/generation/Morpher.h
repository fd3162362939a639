#pragma once

#include "engine/TulvexProcessor.h"

#include <utility>
#include <vector>

// Follows the first Flight Computer through its eight program slots (30 Hz, message thread):
// at each slot change it loads the slot's patch and carries every knob from where it was to
// where the patch puts it over the computer's morph time, with a smoothstep ease. The program
// computers' own "prg" parameters never change.
class TulvexProcessor::Morpher : public juce::Timer
{
public:
    static constexpr int timerHz = 30;
    static constexpr double instantMorphSeconds = 0.02; // at or below: the patch stands at once

    using Value = std::pair<juce::RangedAudioParameter*, float>; // normalised value

    explicit Morpher (TulvexProcessor* owner);
    ~Morpher() override;

    void timerCallback() override;

    // Loads program slot 0..7: "f:" + factory index, "l:" + patch file, or, when empty, a roll
    // over the factory and library patches that the slot then keeps.
    void loadSlot (int slot);

    // Stops a morph and takes the computer's current slot-change counter as seen.
    void cancel();

    TulvexProcessor& processor;
    std::vector<Value> startValues;
    std::vector<Value> targetValues;
    double elapsed = 0.0;  // seconds
    double duration = 0.0; // seconds
    int lastSlotChange = 0;
    int rollCount = 0; // rolls done for empty slots
    bool active = false;

private:
    juce::String rollSlot (int slot, int clampedSlot, int factoryCount);
    bool loadLibrarySlot (const juce::File& file);
    void stepMorph();
};

namespace tulvex
{
// The roll seed of an empty slot: rollCount x 40503 + slot x 977 in unsigned 32-bit arithmetic,
// read as a signed 32-bit value.
int32_t morpherRollSeed (int rollCount, int slot);

// Smoothstep (3 - 2t) t^2 of t clamped to 0..1.
double morphEase (double t);
} // namespace tulvex
