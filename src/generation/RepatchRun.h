#pragma once

#include "engine/RackEntry.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace tulvex
{

// The working state of one generation, shared by its stages. The pipeline owns it; the
// placement and cable operations read and write the parts named here.
struct RepatchRun
{
    // Rack placement.
    std::vector<bool> spaceUsed;                           // one flag per rack space
    std::vector<RackEntry> entries;                        // in placing order
    std::map<juce::String, std::vector<int>> rackedByType; // type key -> instance ordinals placed
    std::map<std::pair<int, int>, int> cableCount;         // (module, input) -> cables laid into it

    // Options of the run.
    bool allowNoise = true;
    bool melodicDir = false;
    bool allowMidi = true;
    bool allowReverb = true;
    bool allowDelay = true;
    float stackAmount = 0.0f;
    bool stackLimitOn = false;
    bool keepRack = false;
    int rackSize = 24;

    // Guarded parameter writes: with lockOn, float parameters whose ID is in skipSet keep their
    // values.
    bool lockOn = false;
    std::set<juce::String> skipSet;

    // Re-clocking: (group number, jack reference such as "envA1", a key and a 1-based input
    // digit), and the groups already served.
    std::vector<std::pair<int, juce::String>> clockJacks;
    std::set<int> clockGroupsDone;

    // The Pulsar whose divisions setPulsarDivision writes.
    juce::String pulsarKey;

    // Empties the placement state for a rack of `spaces` spaces.
    void resetRack (int spaces)
    {
        rackSize = spaces;
        spaceUsed.assign ((size_t) juce::jmax (0, spaces), false);
        entries.clear();
        rackedByType.clear();
    }
};

} // namespace tulvex
