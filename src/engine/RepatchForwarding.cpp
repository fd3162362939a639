// The processor's generation entry point and its utility bay steps: each forwards to
// src/generation. Message thread.

#include "engine/TulvexProcessor.h"
#include "generation/Reknob.h"
#include "generation/RepatchPipeline.h"
#include "generation/SmartVoicing.h"
#include "generation/UtilityBay.h"

// Hands the processor itself to runRepatch with the seed and mode unchanged and returns that
// function's text as is.
juce::String TulvexProcessor::repatch (int seed, bool repatchMode)
{
    return tulvex::runRepatch (*this, seed, repatchMode);
}

juce::String TulvexProcessor::reknob (int seed)
{
    return tulvex::runReknob (*this, seed);
}

void TulvexProcessor::smartVoicing (int seed, float amount, bool reknob, const std::set<juce::String>& skip)
{
    tulvex::smartVoicing (*this, seed, amount, reknob, skip);
}

std::map<juce::String, int> TulvexProcessor::captureUtilityTypes()
{
    return tulvex::captureUtilityTypes (*this);
}

// The generator, racked keys, previous types and skip set are passed through untouched, and the
// returned count is routeUtilityBays' own.
int TulvexProcessor::routeCables (juce::Random& rng, const juce::StringArray& rackedKeys,
                                  const std::map<juce::String, int>& previousTypes, const std::set<juce::String>& skip)
{
    return tulvex::routeUtilityBays (*this, rng, rackedKeys, previousTypes, skip);
}

std::pair<int, int> TulvexProcessor::findGateEnvelope (int module, int output) const
{
    // The finder takes and returns a module and port pair, which is unpacked here into (module,
    // port).
    const auto found = tulvex::findGateEnvelope (*this, { module, output });
    return { found.module, found.port };
}
