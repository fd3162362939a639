#pragma once

#include "engine/TulvexProcessor.h"

#include <vector>

namespace tulvex::test
{

// Every space of a 24-space rack taken, a cable into every free input of the racked modules
// that accepts one and every knob off its default (drawn from `seed`). Loops are left to the caller.
inline void fillFullRack (TulvexProcessor& processor, int seed)
{
    processor.setRackSize (24);
    processor.setStarterRack (6);
    processor.initStarterCables (6);
    for (const auto* key : { "loopA", "rotA", "kbd", "spcA", "atlA", "pdxA", "mixA", "shfA", "fltB", "envB" })
        processor.placeModule (key, 0);

    std::vector<int> racked;
    for (const auto& key : processor.getRackModuleKeys())
        racked.push_back (processor.moduleIndexForKey (key));

    for (const auto source : racked)
        for (const auto dest : racked)
            for (int port = 0; port < 4; ++port)
                processor.addCable ({ source, port % 2, dest, port, -1 });

    juce::Random random (seed);
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}

} // namespace tulvex::test
