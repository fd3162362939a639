#pragma once

#include "engine/Cable.h"
#include "generation/RepatchRun.h"

#include <juce_core/juce_core.h>
#include <set>
#include <vector>

class TulvexProcessor;

namespace tulvex
{

class Module;

// Completes a generated patch: threads unpatched sound modules into the audio path, then sends
// modulation from the control outputs to the control inputs worth moving, favouring unused
// sources and matching kinds, stacks extra cables when asked and makes free envelopes cycle.
// Built, run once and dropped by one generation. Message thread.
class ModulationPatcher
{
public:
    struct Options
    {
        float amount = 0.5f;      // how much patching, 0..1
        float stackAmount = 0.0f; // above 0.7 an input may take three cables instead of two
        float pitchChance = 0.7f; // chance that an oscillator's pitch input takes part
        bool patchAll = false;    // every unpatched module is patched
        bool allowMidi = true;
        bool allowReverb = true;
        bool allowDelay = true;
        bool steadyPitch = false; // pitch, FM and gate inputs are never modulated
    };

    ModulationPatcher (TulvexProcessor& processor, juce::Random& rng, const juce::StringArray& moduleKeys,
                       const Options& options, const std::set<juce::String>* skip);

    // The number of modules wired into the audio path.
    int run();

    bool addCable (PortRef source, PortRef destination);
    void setParam (const juce::String& id, float value);
    bool reaches (int from, int to) const;

    static constexpr int cableLimit = 192;

private:
    bool wireAudioInto (int m);
    bool inputWorthModulating (int m, int j) const;
    bool modulate (PortRef destination, bool stacking);
    void prepareSource (PortRef source);
    bool acceptsSource (PortRef source, PortRef destination) const;
    void collectSourcesAndDestinations();

    int cablesInto (PortRef destination) const;
    int cablesFrom (PortRef source) const;
    bool hasAnyCable (int m) const;
    bool hasAudioInputCable (int m) const;
    bool inputPatched (int m, int j) const;

    const Module& module (int m) const;
    juce::String keyOf (int m) const;
    bool keyStarts (int m, const char* prefix) const { return keyOf (m).startsWith (prefix); }
    bool isGateInput (PortRef destination) const;

    TulvexProcessor& processor;
    juce::Random& rng;
    Options options;
    const std::set<juce::String>* skip;
    int audioInserts = 0;
    std::vector<int> modules;
    std::vector<Cable> cables;
    std::vector<PortRef> sources, destinations;
    std::set<std::pair<int, int>> prepared;
};

} // namespace tulvex
