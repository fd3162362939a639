#pragma once

#include "generation/RepatchRun.h"

#include <map>
#include <set>

class TulvexProcessor;

namespace tulvex
{

// Each racked utility bay channel's ".type" ID with its type as an integer (0 Atten, 1 Slew,
// 2 AR, 3 VCA, 4 LFO); taken before a generation so no channel keeps its type.
std::map<juce::String, int> captureUtilityTypes (TulvexProcessor& processor);

// Gives every racked utility bay a job: channels 1 and 2 modulate a free timbre, colour, warp,
// morph or cutoff input; channels 3 and 4 sit in the audio path beside a signal already going to
// the Bridge. Float parameters in `skip` keep their values. Returns the number of audio-path
// channels wired.
int routeUtilityBays (TulvexProcessor& processor, juce::Random& rng, const juce::StringArray& rackedKeys,
                      const std::map<juce::String, int>& previousTypes, const std::set<juce::String>& skip);

// The envelope output opening an Iris Gate channel upstream of an audio output, found by
// following audio cables back (channel modules only through the same channel); {-1, -1} when
// there is none.
PortRef findGateEnvelope (const TulvexProcessor& processor, PortRef start);

} // namespace tulvex
