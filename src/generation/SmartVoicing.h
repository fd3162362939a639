#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <set>

class TulvexProcessor;

namespace tulvex
{

// A sound idea: how envelopes, modulation and effects lean.
struct SoundIdea
{
    const char* name;
    float attack;      // envelope attack as a share of the clock period
    float decay;       // envelope decay as a share of the clock period
    float modIndex;    // oscillator modulation index
    float effectMix;   // delay and reverb mix
    float reverbDecay; // seconds
};

const std::array<SoundIdea, 5>& soundIdeas();

// Pulls the racked modules' knobs toward targets chosen from one sound idea, the tempo and the
// scale, `amount` of the way (1 sets them), and names the idea in "smartIdea". Float parameters
// in `skip` keep their values. amount <= 0 only removes "smartIdea". Message thread.
void smartVoicing (TulvexProcessor& processor, int seed, float amount, bool reknob, const std::set<juce::String>& skip);

} // namespace tulvex
