#pragma once

#include <juce_core/juce_core.h>
#include <set>

class TulvexProcessor;

namespace tulvex
{

// An AI Random or AI Repatch from the toolbar: the prompt written from the random settings and
// what is forced onto the reply.
struct AiRollRequest
{
    juce::String prompt;
    bool repatch = false;
    int rackCapacity = 0;
    int theme = -1;      // -1 keeps the current finish
    int cableTheme = -1; // -1 keeps the current cable style
    int direction = 0;
    double tempo = 0.0;
    bool tempoFromClock = false;   // the tempo is the followed MIDI clock's
    std::set<juce::String> locked; // parameter ids the reply must not change
};

namespace ai
{

// Every draw comes from one generator seeded with `seed`, so the same seed, settings and patch
// give the same request.
AiRollRequest buildRollRequest (TulvexProcessor& processor, bool repatch, int seed);

// Forces the roll's appearance and case size onto an object reply and drops rows of locked controls.
void applyRollOverrides (const AiRollRequest& roll, juce::var& reply);

// The capacity bounds as the roll reads them: either order, any value; always even, 4..24.
int rollCapacity (int sizeMin, int sizeMax, juce::Random& rng);

} // namespace ai
} // namespace tulvex
